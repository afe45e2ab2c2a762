#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ai_config.h"
#include "system_proxy.h"
#include "url.h"

namespace kavilo {

// What the network commands take from the outside world; tests replace each piece.
struct NetworkContext {
    EnvironmentReader environment = readProcessEnvironment;
    SystemProxySource systemProxy = systemProxyFor;
    // The waits between attempts; blocking is fine, the commands run on worker threads.
    std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds duration) {
        std::this_thread::sleep_for(duration);
    };
};

enum class ProxyMode {
    None,      // connect directly; the system settings are ignored too
    Explicit,  // every request through `proxyUrl`
    System,    // the operating system's settings
};

struct HttpClientOptions {
    std::chrono::seconds connectTimeout{15};
    std::chrono::seconds requestTimeout{90};
    bool http1Only = true;
    ProxyMode proxyMode = ProxyMode::System;
    std::string proxyUrl;  // for ProxyMode::Explicit, as normalizeProxyUrl returned it
    SystemProxySource systemProxy = systemProxyFor;
};

struct HttpRequest {
    std::string method;  // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
};

struct HttpResponse {
    long status = 0;
    std::string body;
    bool bodyComplete = true;  // false: the connection failed or timed out while the body was read
};

enum class TransportFailure {
    None,
    Connect,  // refused or unreachable: DNS, TCP connect, proxy resolution
    Timeout,  // connection or whole-request time-out before a response arrived
    Other,
};

struct HttpOutcome {
    std::optional<HttpResponse> response;  // set once a status line arrived
    TransportFailure failure = TransportFailure::None;
};

// The HTTP client's reading of a proxy address: a text without "://" is an http:// address; only
// http and https proxies with a host are accepted. Returns the address to hand to the transport.
std::optional<std::string> normalizeProxyUrl(const std::string& text);

// One client per request: a fresh transport handle configured from the options. Redirects are
// never followed; only http and https are spoken.
class HttpClient {
  public:
    // nullptr when the transport cannot be set up.
    static std::unique_ptr<HttpClient> create(HttpClientOptions options);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpOutcome send(const HttpRequest& request);

  private:
    struct Handle;
    HttpClient(HttpClientOptions options, std::unique_ptr<Handle> handle);

    HttpClientOptions options_;
    std::unique_ptr<Handle> handle_;
};

}  // namespace kavilo
