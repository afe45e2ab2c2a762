/*
 * Sends one chat request and returns the provider's JSON answer or a sentence for the person.
 * `relayChat` first looks for an access code in the workspace, which hands the call to the shared
 * service; otherwise it resolves the provider settings, chooses a proxy mode, builds the body and
 * sends it, at most twice. `buildProviderBody` reshapes messages for one particular host and
 * leaves them alone for others. No state is kept between calls, so settings are resolved again for
 * each request to the configured provider.
 */
#include "chat_relay.h"

#include <algorithm>

#include "json_text.h"
#include "shared_ai.h"

namespace kavilo {
namespace {

using Json = nlohmann::json;

// Transport failures are answered with these fixed sentences, so neither the provider's reply nor
// the transport's own error text is shown.
constexpr const char* kInvalidRequest = "Invalid AI request";
constexpr const char* kInvalidProxy = "Invalid AI proxy URL. Use an HTTP or HTTPS proxy URL.";
constexpr const char* kCannotInitialize = "Cannot initialize AI transport";
constexpr const char* kTimedOut =
    "AI request timed out. Check VPN/proxy, or increase KAVILO_AI_TIMEOUT_SECONDS. "
    "Thoughts and Graph still work offline.";
constexpr const char* kCannotConnect =
    "Cannot connect to AI provider. Check internet, VPN/proxy routing, DNS and the base URL. "
    "You can configure KAVILO_AI_PROXY_URL or explicitly set KAVILO_AI_NO_PROXY. Local data is safe.";
constexpr const char* kInterrupted =
    "AI response was interrupted or invalid. Check VPN/proxy stability and try again. Local data is saved.";

std::string statusMessage(long status) {
    return "AI provider returned HTTP " + std::to_string(status) +
           ". Check model, API key and quota. For 502/503/504, check VPN or proxy routing.";
}

// Compares the whole parsed host name, so a subdomain of that host gets the ordinary body.
bool isAdaptedProvider(const ProviderSettings& settings) {
    return settings.parsedBaseUrl.hostname() == kAdaptedProviderHost;
}

// One leading system message with every system text, then the other messages without the
// reasoning members that this provider refuses to take back.
Json adaptMessages(const Json& messages) {
    std::string systemText;
    // Tracks whether a text was taken, not whether `systemText` is empty. Texts A and B become A,
    // a blank line, then B, in the order they stood in the conversation.
    bool first = true;
    Json rest = Json::array();
    for (const auto& message : messages) {
        // `contains` must come before the index, because reading a missing key of a const object
        // is undefined in nlohmann's library.
        bool isSystem = message.is_object() && message.contains("role") && message["role"] == "system";
        if (isSystem) {
            auto content = message.find("content");
            if (content != message.end() && content->is_string()) {
                if (!first) systemText += "\n\n";
                systemText += content->get<std::string>();
                first = false;
            }
            continue;
        }
        Json copy = message;
        // Erasing a key from anything but an object throws, so other values are passed on
        // untouched.
        if (copy.is_object()) {
            copy.erase("reasoning");
            copy.erase("reasoning_content");
            copy.erase("reasoning_details");
        }
        rest.push_back(std::move(copy));
    }
    Json adapted = Json::array();
    // With no system text there is no system message at all, rather than an empty one.
    if (!systemText.empty()) adapted.push_back(Json{{"role", "system"}, {"content", systemText}});
    for (auto& message : rest) adapted.push_back(std::move(message));
    return adapted;
}

}  // namespace

Json buildProviderBody(const ProviderSettings& settings, const Json& messages, const Json& tools) {
    bool adapted = isAdaptedProvider(settings);
    Json body = Json::object();
    body["model"] = settings.model;
    body["messages"] = adapted ? adaptMessages(messages) : messages;
    body["tools"] = tools;
    body["tool_choice"] = "auto";
    if (settings.maxTokens) {
        // A configured value is pulled into the range for every provider: 100 becomes 256 and
        // 50000 becomes 16384. Without one, only the adapted host gets a limit and the member is
        // left out for others.
        body["max_tokens"] = std::clamp(*settings.maxTokens, kMinMaxTokens, kMaxMaxTokens);
    } else if (adapted) {
        body["max_tokens"] = kAdaptedDefaultMaxTokens;
    }
    if (adapted) body["chat_template_kwargs"] = Json{{"enable_thinking", false}};
    return body;
}

std::string chatCompletionsUrl(const ProviderSettings& settings) {
    std::string base = settings.baseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Trailing slashes are gone by now, so a base ending in /v1// gives /v1/chat/completions. If
    // the result does not parse, the joined text is returned and the failure shows up when
    // sending.
    std::string joined = base + "/chat/completions";
    // Sent as the URL parser reads it, as a browser would (upper-case host, stray blanks).
    auto url = parseUrl(joined);
    return url ? url->href() : joined;
}

Result<Json> relayChat(const std::filesystem::path& workspaceRoot, FileSystem& fileSystem,
                       const Json& messages, const Json& tools, const NetworkContext& network) {
    auto code = readSharedAccessCode(workspaceRoot, fileSystem);
    if (!code) return code.failure();
    // Two layers: the Result says whether reading worked, the optional inside whether a code
    // exists. With a code, the provider settings are not even resolved, so mistakes in them cannot
    // fail the call.
    if (code.value()) return sendSharedChat(*code.value(), messages, tools, network);

    auto resolved = resolveProviderSettings(workspaceRoot, fileSystem, network.environment);
    if (!resolved) return resolved.failure();
    const ProviderSettings& settings = resolved.value();
    if (!messages.is_array() || !tools.is_array()) return fail(kInvalidRequest);

    HttpClientOptions options;
    options.connectTimeout = std::chrono::seconds(15);
    options.requestTimeout = std::chrono::seconds(settings.timeoutSeconds);
    options.http1Only = settings.http1Only;
    options.systemProxy = network.systemProxy;
    // Comes before the configured proxy because a proxy would take a loopback address as its own
    // machine. A proxy URL is therefore neither checked nor used for a local provider.
    if (settings.noProxy || isLoopbackHost(settings.parsedBaseUrl.hostname())) {
        options.proxyMode = ProxyMode::None;
    } else if (settings.proxyUrl) {
        // Used only as a check; the client gets the URL as configured.
        if (!normalizeProxyUrl(*settings.proxyUrl)) return fail(kInvalidProxy);
        options.proxyMode = ProxyMode::Explicit;
        options.proxyUrl = *settings.proxyUrl;
    } else {
        options.proxyMode = ProxyMode::System;
    }
    auto client = HttpClient::create(std::move(options));
    if (!client) return fail(kCannotInitialize);

    // Built once, outside the loop, so that both attempts send the same bytes.
    HttpRequest request;
    request.method = "POST";
    request.url = chatCompletionsUrl(settings);
    request.headers.emplace_back("Content-Type", "application/json");
    // A provider without a key, such as a local one, gets no Authorization header instead of an
    // empty bearer token.
    if (!settings.apiKey.empty()) request.headers.emplace_back("Authorization", "Bearer " + settings.apiKey);
    request.body =
        buildProviderBody(settings, messages, tools).dump(-1, ' ', false, Json::error_handler_t::replace);

    // Needs no end condition: both `continue` branches require the first attempt, so the second
    // one returns on every path.
    for (int attempt = 1;; ++attempt) {
        HttpOutcome outcome = client->send(request);
        if (!outcome.response) {
            // Only a failed connection is tried again. After a timeout the provider may already
            // have worked on the request, and a repeat could double both the wait and the cost.
            if (attempt == 1 && outcome.failure == TransportFailure::Connect) {
                network.sleep(std::chrono::seconds(1));
                continue;
            }
            return fail(outcome.failure == TransportFailure::Timeout ? kTimedOut : kCannotConnect);
        }
        const HttpResponse& response = *outcome.response;
        // These gateway statuses are often brief, so they earn one more attempt after a second. A
        // 503 followed by another 503 falls through to the status message.
        bool gatewayTrouble = response.status == 502 || response.status == 503 || response.status == 504;
        if (attempt == 1 && gatewayTrouble) {
            network.sleep(std::chrono::seconds(1));
            continue;
        }
        // Checked before the body, so an error reply that was cut short or is not JSON still
        // reports its status.
        if (response.status < 200 || response.status > 299) return fail(statusMessage(response.status));
        if (!response.bodyComplete) return fail(kInterrupted);
        Json answer = parseJson(response.body);
        // `parseJson` marks bad text with a discarded value, which must not leave this function as
        // an answer.
        if (answer.is_discarded()) return fail(kInterrupted);
        return answer;
    }
}

}  // namespace kavilo
