/*
 * Performs HTTP requests through a libcurl easy handle and sorts each result into a response or a
 * transport failure. A client exists only if create got through curl's global setup, the explicit
 * proxy check and the handle's creation, so send relies on all three. send sets its options
 * afresh, lets collectBody gather the answer in a local buffer while the transfer blocks, then
 * builds the outcome from the status and curl's code. Calls on one client share its handle, so
 * they must not overlap.
 */
#include "http_client.h"

#include <curl/curl.h>

#include <mutex>

namespace kavilo {
namespace {

// A provider answer larger than this is treated as interrupted rather than exhausting memory.
constexpr std::size_t kMaxBodyBytes = 256u * 1024u * 1024u;

// The result of the single global setup is kept: after a failure every later call returns false
// without another try.
bool initializeCurl() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

struct Collected {
    std::string body;
    bool overflow = false;
};

// libcurl hands over the body piece by piece and aborts the transfer when fewer bytes are returned
// than it offered. The limit is tested before the append, so with 255 MiB held a 1 MiB piece still
// fits and one byte more is refused.
std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* collected = static_cast<Collected*>(user);
    std::size_t bytes = size * count;
    if (collected->body.size() + bytes > kMaxBodyBytes) {
        collected->overflow = true;
        return 0;  // makes the transfer fail
    }
    collected->body.append(data, bytes);
    return bytes;
}

TransportFailure classify(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return TransportFailure::None;
        case CURLE_OPERATION_TIMEDOUT:
            return TransportFailure::Timeout;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return TransportFailure::Connect;
        default:
            return TransportFailure::Other;
    }
}

}  // namespace

struct HttpClient::Handle {
    CURL* curl = nullptr;
    ~Handle() {
        if (curl != nullptr) curl_easy_cleanup(curl);
    }
};

HttpClient::HttpClient(HttpClientOptions options, std::unique_ptr<Handle> handle)
    : options_(std::move(options)), handle_(std::move(handle)) {}

// Defaulted here because unique_ptr needs the complete Handle to delete it, and the header only
// declares that type.
HttpClient::~HttpClient() = default;

std::unique_ptr<HttpClient> HttpClient::create(HttpClientOptions options) {
    if (!initializeCurl()) return nullptr;
    // send dereferences the result of this same normalization unchecked, so an unusable explicit
    // address has to stop here.
    if (options.proxyMode == ProxyMode::Explicit && !normalizeProxyUrl(options.proxyUrl)) return nullptr;
    auto handle = std::make_unique<Handle>();
    handle->curl = curl_easy_init();
    if (handle->curl == nullptr) return nullptr;
    return std::unique_ptr<HttpClient>(new HttpClient(std::move(options), std::move(handle)));
}

HttpOutcome HttpClient::send(const HttpRequest& request) {
    CURL* curl = handle_->curl;
    // Drops the options of an earlier send, among them pointers to its locals; open connections
    // stay with the handle.
    curl_easy_reset(curl);
    Collected collected;
    curl_slist* headers = nullptr;
    // curl would otherwise wait for a "100 Continue" before sending larger bodies.
    headers = curl_slist_append(headers, "Expect:");
    for (const auto& [name, value] : request.headers) {
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    }

    bool ok = true;
    // After the first option that fails, the rest are skipped and no transfer starts.
    auto set = [&](auto option, auto value) { ok = ok && curl_easy_setopt(curl, option, value) == CURLE_OK; };
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout.count() * 1000));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(options_.requestTimeout.count() * 1000));
    set(CURLOPT_HTTP_VERSION, options_.http1Only ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_2TLS);
    set(CURLOPT_HTTPHEADER, headers);
    set(CURLOPT_WRITEFUNCTION, collectBody);
    set(CURLOPT_WRITEDATA, &collected);
    static const std::string kNoBody;
    if (request.method == "POST") {
        // curl reads the body from this pointer during the transfer; `request` outlives it.
        const std::string& body = request.body ? *request.body : kNoBody;
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        set(CURLOPT_POSTFIELDS, body.data());
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }

    // curl reads the proxy variables itself unless told otherwise; the choice is made here so
    // that "no proxy" really means none and the system source is the only one consulted.
    std::string proxy;
    std::string noProxy;
    switch (options_.proxyMode) {
        case ProxyMode::None:
            break;
        case ProxyMode::Explicit:
            proxy = *normalizeProxyUrl(options_.proxyUrl);
            break;
        case ProxyMode::System:
            // A URL that parseUrl rejects leaves both strings empty, which means no proxy.
            if (auto target = parseUrl(request.url)) {
                SystemProxy system = options_.systemProxy(*target);
                proxy = system.proxyUrl.value_or("");
                noProxy = system.noProxyHosts;
            }
            break;
    }
    set(CURLOPT_PROXY, proxy.c_str());
    set(CURLOPT_NOPROXY, noProxy.c_str());

    HttpOutcome outcome;
    if (!ok) {
        curl_slist_free_all(headers);
        outcome.failure = TransportFailure::Other;
        return outcome;
    }
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // curl does not copy the header list, so it may be freed only once the transfer is over.
    curl_slist_free_all(headers);

    // A status wins over curl's error: a 200 whose body then times out gives a response with
    // bodyComplete false and failure None. Without a status, even CURLE_OK becomes Other, so a
    // missing response always comes with a failure.
    if (status > 0) {
        outcome.response =
            HttpResponse{status, std::move(collected.body), code == CURLE_OK && !collected.overflow};
        return outcome;
    }
    outcome.failure = code == CURLE_OK ? TransportFailure::Other : classify(code);
    return outcome;
}

}  // namespace kavilo
