/*
 * Talks to the account service to link a workspace by device pairing, to ask for the state of the
 * link and to undo it. A command that gets past its own checks builds an AccountClient, sends one
 * request through call and turns the answer into JSON for its caller. startAccountPairing obtains
 * the codes; pollAccountPairing takes a device code and, once the service answers "approved",
 * stores the access token as the shared access code. accountStatus and unlinkAccount read that
 * stored code back and answer without a request when there is none.
 */
#include "account.h"

#include "json_text.h"
#include "service_origin.h"
#include "shared_ai.h"
#include "workspace_store.h"

namespace kavilo {
namespace {

using Json = nlohmann::json;

constexpr const char* kCannotInitialize = "Cannot initialize account connection";
constexpr const char* kCannotConnect = "Cannot connect to Kavilo account";
constexpr const char* kInvalidResponse = "Invalid Kavilo account response";
constexpr const char* kExpired = "Account pairing expired. Start again.";
constexpr const char* kUnavailable = "Kavilo account is temporarily unavailable";
constexpr const char* kInvalidPairing = "Invalid account pairing response";
constexpr const char* kInvalidVerification = "Invalid account verification address";
constexpr const char* kInvalidDeviceCode = "Invalid account pairing code";
constexpr const char* kInvalidToken = "Invalid account token";
constexpr const char* kCannotSave = "Cannot save account";
constexpr const char* kCannotRemove = "Cannot remove account";

// One shape for three situations: no stored code, a 401 from the service, and a finished unlink.
Json notLinked() { return Json{{"linked", false}}; }

bool isCodeCharacter(char c, bool allowLowerAndUnderscore) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') return true;
    return allowLowerAndUnderscore && ((c >= 'a' && c <= 'z') || c == '_');
}

// Accepts nine characters from A-Z, 0-9 and '-', with the hyphen allowed at any position, so
// "ABCD-1234" passes and "abcd-1234" does not. None of these characters needs escaping, which lets
// startAccountPairing append the code to an address as it is.
bool isUserCode(const Json& value) {
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() != 9) return false;
    for (char c : text) {
        if (!isCodeCharacter(c, false)) return false;
    }
    return true;
}

bool isDeviceCode(const std::string& text) {
    if (text.size() != 43) return false;
    for (char c : text) {
        if (!isCodeCharacter(c, true)) return false;
    }
    return true;
}

// AccountClient: one per command.
class AccountClient {
  public:
    static Result<AccountClient> create(const NetworkContext& network) {
        auto origin = serviceOrigin(network.environment);
        if (!origin) return fail(kCannotInitialize);
        HttpClientOptions options;
        options.connectTimeout = std::chrono::seconds(15);
        options.requestTimeout = std::chrono::seconds(25);
        options.http1Only = true;
        options.proxyMode = serviceProxyMode(*origin);
        options.systemProxy = network.systemProxy;
        auto client = HttpClient::create(std::move(options));
        if (!client) return fail(kCannotInitialize);
        return AccountClient(*origin, std::shared_ptr<HttpClient>(std::move(client)));
    }

    const std::string& origin() const { return origin_; }

    // Sends one request and folds transport and HTTP status into a Result. A value does not always
    // mean status 200: 401 and 429 also come back as values, so callers must look at the members
    // they need.
    Result<Json> call(const std::string& method, const std::string& operation,
                      const std::optional<Json>& body, const std::optional<std::string>& code) {
        HttpRequest request;
        request.method = method;
        request.url = accountServiceBase(origin_) + operation;
        if (body) {
            // The replace handler swaps invalid UTF-8 for U+FFFD; with the default handler dump
            // would throw on such a string.
            request.body = body->dump(-1, ' ', false, Json::error_handler_t::replace);
            request.headers.emplace_back("Content-Type", "application/json");
        }
        if (code) request.headers.emplace_back("Authorization", "Bearer " + *code);
        HttpOutcome outcome = client_->send(request);
        if (!outcome.response) return fail(kCannotConnect);
        const HttpResponse& response = *outcome.response;
        switch (response.status) {
            case 200: {
                // Checked before parsing, because a cut-off body can still be valid JSON: 123
                // shortened to 12 parses without complaint.
                if (!response.bodyComplete) return fail(kInvalidResponse);
                Json parsed = parseJson(response.body);
                if (parsed.is_discarded()) return fail(kInvalidResponse);
                return parsed;
            }
            case 401:
                return notLinked();
            case 410:
                return fail(kExpired);
            case 429:
                // Shaped like a poll answer, so pollAccountPairing hands "slow_down" on as an
                // ordinary status and the pairing is not reported as failed.
                return Json{{"status", "slow_down"}};
            default:
                return fail(kUnavailable);
        }
    }

  private:
    AccountClient(std::string origin, std::shared_ptr<HttpClient> client)
        : origin_(std::move(origin)), client_(std::move(client)) {}

    std::string origin_;
    std::shared_ptr<HttpClient> client_;
};

// Returns a copy, and null for a missing member as well as for a value that is no object, so
// callers need only one type check.
Json memberOrNull(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it == object.end() ? Json(nullptr) : *it;
}

}  // namespace

Result<Json> startAccountPairing(const NetworkContext& network) {
    auto client = AccountClient::create(network);
    if (!client) return client.failure();
    auto answer = client.value().call("POST", "/start", Json::object(), std::nullopt);
    if (!answer) return answer.failure();
    const Json& pairing = answer.value();
    Json userCode = memberOrNull(pairing, "user_code");
    if (!isUserCode(userCode)) return fail(kInvalidPairing);
    // The page opens this address in the browser, so it must be our own account page exactly.
    std::string expected =
        accountPageAddress(client.value().origin()) + "?link=" + userCode.get<std::string>();
    // The whole address is compared, user code included, so even an extra parameter or a trailing
    // slash is refused.
    Json verification = memberOrNull(pairing, "verification_uri");
    if (!verification.is_string() || verification.get<std::string>() != expected)
        return fail(kInvalidVerification);
    return pairing;
}

Result<Json> pollAccountPairing(WorkspaceStore& store, const Json& deviceCode,
                                const NetworkContext& network) {
    // is_string has to come first, since get would throw on a number or null. A malformed code is
    // turned away before any client is created.
    if (!deviceCode.is_string() || !isDeviceCode(deviceCode.get<std::string>()))
        return fail(kInvalidDeviceCode);
    auto client = AccountClient::create(network);
    if (!client) return client.failure();
    auto answer = client.value().call("POST", "/poll", Json{{"device_code", deviceCode}}, std::nullopt);
    if (!answer) return answer.failure();
    Json status = memberOrNull(answer.value(), "status");
    if (status == "approved") {
        Json token = memberOrNull(answer.value(), "access_token");
        if (!token.is_string() || !isAccessCode(token.get<std::string>())) return fail(kInvalidToken);
        // The token is stored before success is reported, so a caller that sees "approved" can
        // rely on the write having succeeded.
        auto written = writeSharedAccessCode(store, token.get<std::string>(), kCannotSave);
        if (!written) return written.failure();
        return Json{{"status", "approved"}};
    }
    // Only the status is passed on. It is null when the answer has none, as with the 401 answer of
    // call.
    return Json{{"status", status}};
}

Result<Json> accountStatus(WorkspaceStore& store, const NetworkContext& network) {
    auto code = readSharedAccessCode(store.root(), store.fileSystem());
    if (!code) return code.failure();
    // Two layers are unwrapped here: a failed read was returned above, while an empty value means
    // that no code is stored.
    if (!code.value()) return notLinked();
    auto client = AccountClient::create(network);
    if (!client) return client.failure();
    return client.value().call("GET", "/status", std::nullopt, *code.value());
}

Result<Json> unlinkAccount(WorkspaceStore& store, const NetworkContext& network) {
    auto code = readSharedAccessCode(store.root(), store.fileSystem());
    if (!code) return code.failure();
    if (!code.value()) return notLinked();
    auto client = AccountClient::create(network);
    if (!client) return client.failure();
    auto answer = client.value().call("POST", "/unlink", Json::object(), *code.value());
    // A failure leaves the stored code in place, so unlinking can be tried again. A 401 is not a
    // failure here, so a code the service no longer accepts is still removed locally.
    if (!answer) return answer.failure();
    auto removed = removeSharedAccessCode(store, /*missingIsFine=*/false, kCannotRemove);
    if (!removed) return removed.failure();
    return notLinked();
}

}  // namespace kavilo
