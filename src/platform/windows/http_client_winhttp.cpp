// The HTTP client on Windows: WinHTTP, synchronous, one request per send, behind the same
// interface and with the same rules as the libcurl client on Linux.
#include <windows.h>
// After windows.h, which it needs.
#include <winhttp.h>

#include <algorithm>

#include "app_info.h"
#include "http_client.h"
#include "platform/windows/windows_text.h"

namespace kavilo {
namespace {

// A provider answer larger than this is treated as interrupted rather than exhausting memory.
constexpr std::size_t kMaxBodyBytes = 256u * 1024u * 1024u;

struct InternetHandle {
    HINTERNET handle = nullptr;
    explicit InternetHandle(HINTERNET h) : handle(h) {}
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    ~InternetHandle() {
        if (handle != nullptr) WinHttpCloseHandle(handle);
    }
};

TransportFailure classify(DWORD error) {
    switch (error) {
        case ERROR_WINHTTP_TIMEOUT:
            return TransportFailure::Timeout;
        case ERROR_WINHTTP_CANNOT_CONNECT:
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            return TransportFailure::Connect;
        default:
            return TransportFailure::Other;
    }
}

// "host:port", the form every WinHTTP takes a proxy in (it speaks plain HTTP to a proxy; an
// https:// proxy address is reached the same way). nullopt when it is no proxy address.
std::optional<std::wstring> winHttpProxy(const std::string& address) {
    auto normalized = normalizeProxyUrl(address);
    if (!normalized) return std::nullopt;
    auto url = parseUrl(*normalized);
    if (!url) return std::nullopt;
    const std::uint16_t port = url->port.value_or(url->scheme == "https" ? 443 : 80);
    return utf8ToWide(url->hostname() + ":" + std::to_string(port));
}

// curl's NOPROXY list ("a.example, .b.example") as WinHTTP's bypass list ("a.example;*.b.example").
std::wstring bypassList(std::string_view hosts) {
    std::wstring list;
    std::string entry;
    auto flush = [&] {
        if (entry.empty()) return;
        if (entry.front() == '.') entry = "*" + entry;
        if (!list.empty()) list += L';';
        list += utf8ToWide(entry);
        entry.clear();
    };
    for (char c : hosts) {
        if (c == ',' || c == ' ' || c == ';') {
            flush();
        } else {
            entry += c;
        }
    }
    flush();
    return list;
}

// Milliseconds left until `deadline`, at least 1 while any is left and 0 after.
DWORD remainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) return 0;
    return static_cast<DWORD>(std::min<long long>(left, MAXDWORD - 1));
}

// A WinHTTP session: through the proxy "host:port" when one is given (with WinHTTP's bypass
// list), else direct. HTTP/2 where the system offers it (Windows 10 1607 on) unless HTTP/1.1 is
// asked for.
HINTERNET openSession(const std::optional<std::wstring>& proxy, const std::wstring& bypass, bool http1Only) {
    const std::wstring agent = utf8ToWide(std::string(kProductName) + "/" + kVersion);
    const HINTERNET session =
        proxy ? WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy->c_str(),
                            bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : bypass.c_str(), 0)
              : WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0);
    if (session != nullptr && !http1Only) {
        DWORD protocols = WINHTTP_PROTOCOL_FLAG_HTTP2;
        WinHttpSetOption(session, WINHTTP_OPTION_ENABLE_HTTP_PROTOCOL, &protocols, sizeof protocols);
    }
    return session;
}

}  // namespace

struct HttpClient::Handle {
    InternetHandle session{nullptr};
};

HttpClient::HttpClient(HttpClientOptions options, std::unique_ptr<Handle> handle)
    : options_(std::move(options)), handle_(std::move(handle)) {}

HttpClient::~HttpClient() = default;

std::unique_ptr<HttpClient> HttpClient::create(HttpClientOptions options) {
    std::optional<std::wstring> proxy;
    if (options.proxyMode == ProxyMode::Explicit) {
        proxy = winHttpProxy(options.proxyUrl);
        if (!proxy) return nullptr;
    }
    // The explicit proxy is the client's session's. The system's is chosen per request, for its
    // target, and gets a session of its own: a proxy set on the request handle alone is not
    // honoured by every WinHTTP (Wine's ignores it and goes direct).
    auto handle = std::make_unique<Handle>();
    handle->session.handle = openSession(proxy, L"", options.http1Only);
    if (handle->session.handle == nullptr) return nullptr;
    return std::unique_ptr<HttpClient>(new HttpClient(std::move(options), std::move(handle)));
}

HttpOutcome HttpClient::send(const HttpRequest& request) {
    HttpOutcome outcome;
    outcome.failure = TransportFailure::Other;
    const auto target = parseUrl(request.url);
    if (!target || (target->scheme != "http" && target->scheme != "https") || target->hostname().empty()) {
        return outcome;
    }
    const bool secure = target->scheme == "https";
    const auto deadline = std::chrono::steady_clock::now() + options_.requestTimeout;
    const INTERNET_PORT port =
        target->port.value_or(secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
    std::optional<InternetHandle> proxiedSession;
    HINTERNET session = handle_->session.handle;
    if (options_.proxyMode == ProxyMode::System) {
        const SystemProxy system = options_.systemProxy(*target);
        if (system.proxyUrl) {
            auto proxy = winHttpProxy(*system.proxyUrl);
            // A proxy setting that is no proxy address cannot be honoured; going direct instead
            // would bypass a proxy the user relies on, so the request fails.
            if (!proxy) {
                outcome.failure = TransportFailure::Connect;
                return outcome;
            }
            proxiedSession.emplace(openSession(proxy, bypassList(system.noProxyHosts), options_.http1Only));
            if (proxiedSession->handle == nullptr) return outcome;
            session = proxiedSession->handle;
        }
    }
    const InternetHandle connection(WinHttpConnect(session, utf8ToWide(target->hostname()).c_str(), port, 0));
    if (connection.handle == nullptr) return outcome;

    std::string object = target->pathname();
    if (target->query) object += "?" + *target->query;
    const InternetHandle call(WinHttpOpenRequest(
        connection.handle, utf8ToWide(request.method).c_str(), utf8ToWide(object).c_str(), nullptr,
        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
    if (call.handle == nullptr) return outcome;

    bool ok = true;
    // Redirects are never followed (an answer is the provider's own), and no cookie is kept.
    DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
    ok = ok && WinHttpSetOption(call.handle, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
    DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    ok = ok && WinHttpSetOption(call.handle, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects);

    // The connection time-out covers name resolution and the connection; the whole request is
    // bounded by giving each later wait only what is left of the request's time.
    auto setTimeouts = [&](DWORD left) {
        const DWORD connect = std::min<DWORD>(
            left, static_cast<DWORD>(std::max<long long>(options_.connectTimeout.count() * 1000, 1)));
        // The wait for the answer's headers has a time-out of its own, which is unbounded (or
        // 90 s) unless set; through a proxy it also covers the answer to the CONNECT.
        DWORD response = left;
        return WinHttpSetTimeouts(call.handle, static_cast<int>(connect), static_cast<int>(connect),
                                  static_cast<int>(left), static_cast<int>(left)) != 0 &&
               WinHttpSetOption(call.handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response,
                                sizeof response) != 0;
    };
    ok = ok && setTimeouts(std::max<DWORD>(remainingMs(deadline), 1));
    if (!ok) return outcome;

    std::wstring headers;
    for (const auto& [name, value] : request.headers) headers += utf8ToWide(name + ": " + value + "\r\n");
    static const std::string kNoBody;
    const std::string& body = request.body && request.method == "POST" ? *request.body : kNoBody;
    const auto bodySize = static_cast<DWORD>(body.size());
    BOOL sent = WinHttpSendRequest(
        call.handle, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
        headers.empty() ? 0 : static_cast<DWORD>(-1L),
        body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data()), bodySize, bodySize, 0);
    if (sent && remainingMs(deadline) == 0) {
        outcome.failure = TransportFailure::Timeout;
        return outcome;
    }
    if (sent)
        sent = setTimeouts(std::max<DWORD>(remainingMs(deadline), 1)) &&
               WinHttpReceiveResponse(call.handle, nullptr);
    if (!sent) {
        outcome.failure = remainingMs(deadline) == 0 ? TransportFailure::Timeout : classify(GetLastError());
        return outcome;
    }

    DWORD status = 0;
    DWORD statusSize = sizeof status;
    if (!WinHttpQueryHeaders(call.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX) ||
        status == 0) {
        return outcome;
    }
    HttpResponse response;
    response.status = static_cast<long>(status);
    std::vector<char> block(64 * 1024);
    while (true) {
        const DWORD left = remainingMs(deadline);
        DWORD receive = left;
        if (left == 0 ||
            !WinHttpSetOption(call.handle, WINHTTP_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive)) {
            response.bodyComplete = false;
            break;
        }
        DWORD got = 0;
        if (!WinHttpReadData(call.handle, block.data(), static_cast<DWORD>(block.size()), &got)) {
            response.bodyComplete = false;
            break;
        }
        if (got == 0) break;
        if (response.body.size() + got > kMaxBodyBytes) {
            response.bodyComplete = false;
            break;
        }
        response.body.append(block.data(), got);
    }
    outcome.failure = TransportFailure::None;
    outcome.response = std::move(response);
    return outcome;
}

}  // namespace kavilo
