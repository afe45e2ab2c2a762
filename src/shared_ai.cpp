/*
 * Connects a workspace to the shared AI service through an access code kept in a file.
 * configureSharedAi has a typed code confirmed by the service before storing it, or removes the
 * file for null; sharedAiStatus and recognizeMedia read the code back, while sendSharedChat gets
 * it from its caller. Requests meet in callService, whose outcome handleResponse turns into parsed
 * JSON or one fixed sentence. Writing and removing the file take the store's lock, which this code
 * does not hold during a request.
 */
#include "shared_ai.h"

#include "ai_config.h"
#include "json_text.h"
#include "service_origin.h"
#include "utf8.h"
#include "workspace_store.h"

namespace kavilo {
namespace {

using Json = nlohmann::json;

constexpr const char* kAccessFile = "ai-access.json";
constexpr const char* kCannotReadAccess = "Cannot read AI access";
constexpr const char* kInvalidCode = "Invalid AI access code";
constexpr const char* kCannotSave = "Cannot save AI access";
constexpr const char* kCannotRemove = "Cannot remove AI access";
constexpr const char* kCannotInitialize = "Cannot initialize AI transport";
constexpr const char* kInvalidRequest = "Invalid AI request";
constexpr const char* kInvalidMedia = "Invalid media request";
constexpr const char* kNotConnected = "Connect shared AI in Settings using your access code.";
constexpr const char* kTimedOut = "Shared AI timed out. Try again later.";
constexpr const char* kCannotConnect = "Cannot connect to shared AI. Check your internet connection.";
constexpr const char* kInvalidResponse = "Invalid shared AI response";
constexpr const char* kRejected = "Shared AI rejected the request. Start a new AI chat.";
constexpr const char* kExpired = "AI access expired or was revoked. Request a new code.";
constexpr const char* kTooLarge = "The conversation is too large. Start a new AI chat.";
constexpr const char* kDailyLimit = "Shared AI daily limit reached. Try again tomorrow.";
constexpr const char* kBusy = "Shared AI is busy. Wait a minute and try again.";
constexpr const char* kUnavailable = "Shared AI is temporarily unavailable. Try again later.";

std::string serialise(const Json& value) {
    // The replace handler puts U+FFFD where a string holds invalid UTF-8; the default handler
    // would throw. An indent of -1 keeps the text on one line.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json parseOrDiscarded(const std::string& text) { return parseJson(text); }

Result<Json> handleResponse(const HttpOutcome& outcome) {
    if (!outcome.response) {
        return fail(outcome.failure == TransportFailure::Timeout ? kTimedOut : kCannotConnect);
    }
    const HttpResponse& response = *outcome.response;
    if (response.status == 200) {
        // Checked before parsing, because a body cut short can still be valid JSON: 12 is a prefix
        // of 123.
        if (!response.bodyComplete) return fail(kInvalidResponse);
        Json parsed = parseOrDiscarded(response.body);
        if (parsed.is_discarded()) return fail(kInvalidResponse);
        return parsed;
    }
    switch (response.status) {
        case 400:
            return fail(kRejected);
        case 401:
        case 403:
            return fail(kExpired);
        case 413:
            return fail(kTooLarge);
        case 429: {
            Json parsed = parseOrDiscarded(response.body);
            // Each test guards the lookup after it, since indexing a string or number by key would
            // throw. A body that is not JSON, or has no such code, counts as busy.
            bool dailyLimit = parsed.is_object() && parsed.contains("error") && parsed["error"].is_object() &&
                              parsed["error"].contains("code") && parsed["error"]["code"] == "daily_limit";
            return fail(dailyLimit ? kDailyLimit : kBusy);
        }
        // Other 2xx answers, such as 204, end here too: only 200 counts as success.
        default:
            return fail(kUnavailable);
    }
}

// One request to the shared service with its own client settings; no retries on this service.
Result<Json> callService(const std::string& code, const std::string& method, const std::string& operation,
                         const std::optional<std::string>& body, const NetworkContext& network) {
    // Worked out anew for each request, so an address that serviceOrigin refuses stops the call
    // before the access code is sent.
    auto origin = serviceOrigin(network.environment);
    if (!origin) return fail(kCannotInitialize);
    HttpClientOptions options;
    options.connectTimeout = std::chrono::seconds(15);
    options.requestTimeout = std::chrono::seconds(100);
    options.http1Only = true;
    options.proxyMode = serviceProxyMode(*origin);
    options.systemProxy = network.systemProxy;
    auto client = HttpClient::create(std::move(options));
    if (!client) return fail(kCannotInitialize);
    // `operation` must begin with a slash, because sharedAiBase ends without one.
    HttpRequest request{
        method, sharedAiBase(*origin) + operation, {{"Authorization", "Bearer " + code}}, body};
    if (body) request.headers.emplace_back("Content-Type", "application/json");
    return handleResponse(client->send(request));
}

bool isWhiteSpaceAt(std::string_view text, std::size_t position, std::size_t length) {
    return isBlankText(text.substr(position, length));
}

// Reads the length of a UTF-8 sequence from its first byte: 0xE3, which starts U+3000, gives 3. A
// stray continuation byte counts as 1, so a scan still moves forward.
std::size_t codePointLength(unsigned char leading) {
    if (leading >= 0xF0) return 4;
    if (leading >= 0xE0) return 3;
    if (leading >= 0xC0) return 2;
    return 1;
}

Json notConfigured() { return Json{{"configured", false}, {"connected", false}}; }

Json withConfigured(Json status) {
    // The service answers an object; anything else is wrapped so the page still gets `configured`.
    if (!status.is_object()) status = Json{{"status", std::move(status)}};
    // Set last, so it overrides a `configured` member in the service's own answer.
    status["configured"] = true;
    return status;
}

}  // namespace

bool isAccessCode(std::string_view text) {
    // 46 is the three-character prefix plus 43. The size test comes first and counts bytes, not
    // characters.
    if (text.size() != 46 || text.substr(0, 3) != "kv_") return false;
    for (char c : text.substr(3)) {
        bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

std::string trimWhiteSpace(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t length = codePointLength(static_cast<unsigned char>(text[start]));
        // A sequence cut off at the end of the text may claim more bytes than remain; substr
        // shortens the piece.
        if (!isWhiteSpaceAt(text, start, length)) break;
        start += length;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Steps back over continuation bytes to the start of the last character. For "a" followed
        // by E3 80 80, end is 4 and begin moves from 3 to 1; the blank piece is dropped and end
        // becomes 1.
        std::size_t begin = end - 1;
        while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
        if (!isWhiteSpaceAt(text, begin, end - begin)) break;
        end = begin;
    }
    return std::string(text.substr(start, end - start));
}

// Callers need two tests: the Result for a failure, then the optional for a missing file.
Result<std::optional<std::string>> readSharedAccessCode(const std::filesystem::path& workspaceRoot,
                                                        FileSystem& fileSystem) {
    std::string bytes;
    const auto status = readHostFile(fileSystem, workspaceRoot, kAccessFile, bytes);
    if (status == FileSystem::EntryStatus::NotFound) return std::optional<std::string>();
    if (status != FileSystem::EntryStatus::Ok) return fail(kCannotReadAccess);
    // Tested before parsing, so broken bytes are reported as an unreadable file, not as an invalid
    // code.
    if (!isValidUtf8(bytes)) return fail(kCannotReadAccess);
    Json document = parseOrDiscarded(bytes);
    if (document.is_discarded() || !document.is_object()) return fail(kInvalidCode);
    auto code = document.find("code");
    // Nothing is trimmed here, unlike typed input: a stored code with a space around it is
    // refused.
    if (code == document.end() || !code->is_string() || !isAccessCode(code->get<std::string>())) {
        return fail(kInvalidCode);
    }
    return std::optional<std::string>(code->get<std::string>());
}

Status writeSharedAccessCode(WorkspaceStore& store, const std::string& code, const char* failureMessage) {
    // The lambda names its return type because fail gives a Failure and success a Status; without
    // it the two returns would not agree.
    return store.withLock<Unit>([&]() -> Status {
        // Compact, as the file format wants it; the code is a secret, so owner-only.
        std::string text = serialise(Json{{"code", code}});
        // The folder is spelled out for this call, while readHostFile and removeHostFile are given
        // the bare file name.
        auto written = store.writeFileAtomically(std::filesystem::path(".kavilo") / kAccessFile, text,
                                                 FileSystem::kOwnerOnly);
        if (!written) return fail(failureMessage);
        return success();
    });
}

Status removeSharedAccessCode(WorkspaceStore& store, bool missingIsFine, const char* failureMessage) {
    return store.withLock<Unit>([&]() -> Status {
        const auto removed = store.removeHostFile(kAccessFile);
        if (removed == FileSystem::EntryStatus::Ok) return success();
        if (removed == FileSystem::EntryStatus::NotFound && missingIsFine) return success();
        return fail(failureMessage);
    });
}

Result<Json> sendSharedChat(const std::string& code, const Json& messages, const Json& tools,
                            const NetworkContext& network) {
    if (!messages.is_array() || !tools.is_array()) return fail(kInvalidRequest);
    std::string body = serialise(Json{{"messages", messages}, {"tools", tools}});
    // Measures the serialised body in bytes, tools included; exactly 98,304 still goes out.
    // Anything larger gets the same sentence as a 413, without a request.
    if (body.size() > kMaxSharedChatBytes) return fail(kTooLarge);
    return callService(code, "POST", "/chat/completions", body, network);
}

// Sends the code as given; both callers here have already had it pass isAccessCode.
Result<Json> checkSharedAccess(const std::string& code, const NetworkContext& network) {
    return callService(code, "GET", "/access/status", std::nullopt, network);
}

Result<Json> configureSharedAi(WorkspaceStore& store, const Json& code, const NetworkContext& network) {
    // Only null disconnects. An empty string fails below as an invalid code and leaves the stored
    // file alone.
    if (code.is_null()) {
        auto removed = removeSharedAccessCode(store, /*missingIsFine=*/true, kCannotRemove);
        if (!removed) return removed.failure();
        return notConfigured();
    }
    if (!code.is_string()) return fail(kInvalidCode);
    std::string trimmed = trimWhiteSpace(code.get<std::string>());
    if (!isAccessCode(trimmed)) return fail(kInvalidCode);
    // The code is stored only after the service has accepted it.
    auto status = checkSharedAccess(trimmed, network);
    // A rejected code or a network failure returns here, so a code stored earlier stays in place.
    if (!status) return status.failure();
    auto written = writeSharedAccessCode(store, trimmed, kCannotSave);
    if (!written) return written.failure();
    return withConfigured(std::move(status).value());
}

Result<Json> sharedAiStatus(WorkspaceStore& store, const NetworkContext& network) {
    auto code = readSharedAccessCode(store.root(), store.fileSystem());
    if (!code) return code.failure();
    if (!code.value()) return notConfigured();
    auto status = checkSharedAccess(*code.value(), network);
    // A failed check is still a successful Result: the page learns that a code is on file and why
    // it did not connect. Only an unusable file makes this command fail.
    if (!status) return Json{{"configured", true}, {"connected", false}, {"error", status.error()}};
    return withConfigured(std::move(status).value());
}

Result<Json> recognizeMedia(WorkspaceStore& store, const Json& payload, const NetworkContext& network) {
    // Looked up before the payload is examined, so a user without a code is told to connect even
    // when the payload is malformed.
    auto code = readSharedAccessCode(store.root(), store.fileSystem());
    if (!code) return code.failure();
    if (!code.value()) return fail(kNotConnected);
    if (!payload.is_object()) return fail(kInvalidMedia);
    auto data = payload.find("data");
    auto name = payload.find("name");
    // The comparisons with end() must come before the iterators are dereferenced.
    if (data == payload.end() || !data->is_string() || name == payload.end() || !name->is_string()) {
        return fail(kInvalidMedia);
    }
    // The whole payload is forwarded, including members other than the two checked, and all of it
    // counts towards the limit.
    std::string body = serialise(payload);
    if (body.size() > kMaxMediaPayloadBytes) return fail(kInvalidMedia);
    return callService(*code.value(), "POST", "/media/recognize", body, network);
}

}  // namespace kavilo
