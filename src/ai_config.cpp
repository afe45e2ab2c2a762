/*
 * Works out which AI provider a chat request uses, from the workspace's configuration file and
 * environment variables. resolveProviderSettings reads the file through readAiConfig, which yields
 * an empty AiConfig when there is no file, then picks each setting, checks it and fills in
 * defaults. The first failed check ends the work with its own sentence, so the order of the checks
 * decides what the user reads. Nothing is cached between calls.
 */
#include "ai_config.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "json_text.h"
#include "utf8.h"
#include "workspace_store.h"

namespace kavilo {
namespace {

using Json = nlohmann::json;

constexpr const char* kConfigFile = "ai-config.json";

constexpr const char* kBaseUrlKey = "KAVILO_AI_BASE_URL";
constexpr const char* kApiKeyKey = "KAVILO_AI_API_KEY";
constexpr const char* kModelKey = "KAVILO_AI_MODEL";
constexpr const char* kProxyUrlKey = "KAVILO_AI_PROXY_URL";
constexpr const char* kNoProxyKey = "KAVILO_AI_NO_PROXY";
constexpr const char* kHttp1OnlyKey = "KAVILO_AI_HTTP1_ONLY";
constexpr const char* kTimeoutKey = "KAVILO_AI_TIMEOUT_SECONDS";
constexpr const char* kMaxTokensKey = "KAVILO_AI_MAX_TOKENS";

constexpr const char* kCannotRead = "Cannot read AI configuration";
constexpr const char* kInvalidJson = "Invalid AI configuration JSON";
constexpr const char* kNotConfigured =
    "AI is not configured. Add .kavilo/ai-config.json or set KAVILO_AI_BASE_URL, KAVILO_AI_API_KEY and "
    "KAVILO_AI_MODEL. Local features remain available.";
constexpr const char* kNoModel = "Set KAVILO_AI_MODEL in the AI configuration";
constexpr const char* kInvalidUrl = "AI base URL is invalid";
constexpr const char* kNeedsHttps = "Use HTTPS for AI providers, or HTTP for a local provider.";
constexpr const char* kUrlExtras = "AI base URL must not include credentials, a query, or a fragment";

// The members of `.kavilo/ai-config.json`; absent and null are both unset.
struct AiConfig {
    std::optional<std::string> baseUrl;
    std::optional<std::string> apiKey;
    std::optional<std::string> model;
    std::optional<std::string> proxyUrl;
    std::optional<bool> noProxy;
    // Has to tell false from unset, because the default is true: a plain bool could not show that
    // the file turned it off.
    std::optional<bool> http1Only;
    std::optional<std::uint64_t> timeoutSeconds;
    std::optional<std::uint32_t> maxTokens;
};

// False means only that the member has the wrong type. An absent or null member returns true and
// leaves out untouched; readBool and readUnsigned follow the same rule.
bool readString(const Json& object, const char* key, std::optional<std::string>& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool readBool(const Json& object, const char* key, std::optional<bool>& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

// Only a JSON integer that fits: no fraction, no exponent form, no sign, no string.
template <class T>
bool readUnsigned(const Json& object, const char* key, std::optional<T>& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_number_unsigned()) return false;
    auto value = it->get<std::uint64_t>();
    // Without this check the cast would wrap: 4294967296 for a 32-bit maxTokens would become 0.
    if (value > std::numeric_limits<T>::max()) return false;
    out = static_cast<T>(value);
    return true;
}

std::optional<AiConfig> parseAiConfig(const std::string& text) {
    // A key given twice is refused rather than silently taking one of the two values.
    std::set<std::string> keys;
    bool duplicate = false;
    Json::parser_callback_t watchKeys = [&](int depth, Json::parse_event_t event, Json& parsed) {
        // Keys of the outermost object arrive at depth 1, so repeats inside nested values are not
        // counted. insert reports false in second when the key was already seen.
        if (event == Json::parse_event_t::key && depth == 1 &&
            !keys.insert(parsed.get<std::string>()).second) {
            duplicate = true;
        }
        // Returning true keeps the element. The parse runs to its end and the flag is looked at
        // afterwards.
        return true;
    };
    Json document = parseJson(text, watchKeys);
    if (document.is_discarded() || duplicate || !document.is_object()) return std::nullopt;
    AiConfig config;
    // One member of the wrong type invalidates the whole file, while unknown members are ignored.
    bool valid = readString(document, kBaseUrlKey, config.baseUrl) &&
                 readString(document, kApiKeyKey, config.apiKey) &&
                 readString(document, kModelKey, config.model) &&
                 readString(document, kProxyUrlKey, config.proxyUrl) &&
                 readBool(document, kNoProxyKey, config.noProxy) &&
                 readBool(document, kHttp1OnlyKey, config.http1Only) &&
                 readUnsigned(document, kTimeoutKey, config.timeoutSeconds) &&
                 readUnsigned(document, kMaxTokensKey, config.maxTokens);
    if (!valid) return std::nullopt;
    return config;
}

Result<AiConfig> readAiConfig(const std::filesystem::path& workspaceRoot, FileSystem& fileSystem) {
    std::string bytes;
    const auto status = readHostFile(fileSystem, workspaceRoot, kConfigFile, bytes);
    // A missing file is no error, since the environment alone can supply everything required.
    if (status == FileSystem::EntryStatus::NotFound) return AiConfig{};
    if (status != FileSystem::EntryStatus::Ok) return fail(kCannotRead);
    if (!isValidUtf8(bytes)) return fail(kCannotRead);
    auto config = parseAiConfig(bytes);
    if (!config) return fail(kInvalidJson);
    return *config;
}

// Decimal digits with an optional leading '+', nothing else, within 64 bits.
std::optional<std::uint64_t> parseDecimalU64(std::string_view text) {
    // A lone "+" becomes empty here and is refused by the next check.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so value never wraps. With value 1844674407370955161, digit 5
        // still passes and gives 18446744073709551615, the 64-bit maximum; digit 6 lowers the
        // limit to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool isWhiteSpaceCodePoint(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

std::optional<std::string> readProcessEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    // An empty variable counts as set and yields an empty string, not nullopt.
    if (value == nullptr || !isValidUtf8(value)) return std::nullopt;
    return std::string(value);
}

// Decodes one UTF-8 sequence at a time and stops at the first code point that is not white space.
// The lead byte gives the length and the top bits, and each following byte adds six. For C2 A0,
// 0xC2 leaves 2, shifted to 0x80, and 0xA0 adds 0x20, giving U+00A0, a no-break space. The text
// should be valid UTF-8, as malformed sequences are not reported.
bool isBlankText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto b0 = static_cast<unsigned char>(text[i]);
        char32_t c = b0;
        std::size_t length = 1;
        if (b0 >= 0xF0) {
            c = b0 & 0x07;
            length = 4;
        } else if (b0 >= 0xE0) {
            c = b0 & 0x0F;
            length = 3;
        } else if (b0 >= 0xC0) {
            c = b0 & 0x1F;
            length = 2;
        }
        // The size check keeps a sequence cut off at the end of the text from being read past it.
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        if (!isWhiteSpaceCodePoint(c)) return false;
        i += length;
    }
    return true;
}

bool isLoopbackHost(std::string_view serialisedHost) {
    return serialisedHost == "localhost" || serialisedHost == "127.0.0.1" || serialisedHost == "[::1]";
}

Result<ProviderSettings> resolveProviderSettings(const std::filesystem::path& workspaceRoot,
                                                 FileSystem& fileSystem,
                                                 const EnvironmentReader& environment) {
    auto read = readAiConfig(workspaceRoot, fileSystem);
    if (!read) return read.failure();
    const AiConfig& file = read.value();
    // Tests whether the variable is set, not whether it has content. An empty KAVILO_AI_MODEL
    // therefore hides the file's model and leads to kNoModel.
    auto fromEither = [&](const char* name, const std::optional<std::string>& member) {
        auto value = environment(name);
        return value ? value : member;
    };

    ProviderSettings settings;
    auto baseUrl = fromEither(kBaseUrlKey, file.baseUrl);
    if (!baseUrl) return fail(kNotConfigured);
    settings.baseUrl = *baseUrl;

    settings.apiKey = fromEither(kApiKeyKey, file.apiKey).value_or("");

    auto model = fromEither(kModelKey, file.model);
    if (!model || isBlankText(*model)) return fail(kNoModel);
    settings.model = *model;

    auto url = parseUrl(settings.baseUrl);
    if (!url) return fail(kInvalidUrl);
    bool schemeAllowed = url->scheme == "https" || (url->scheme == "http" && isLoopbackHost(url->hostname()));
    if (!schemeAllowed) return fail(kNeedsHttps);
    if (!url->username.empty() || !url->password.empty() || url->query || url->fragment)
        return fail(kUrlExtras);
    // Moved only after the last check, since url must not be read afterwards.
    settings.parsedBaseUrl = std::move(*url);

    std::optional<std::uint64_t> timeout;
    if (auto text = environment(kTimeoutKey)) timeout = parseDecimalU64(*text);
    // A variable that is not a plain number, such as "90s", falls back to the file instead of
    // failing.
    if (!timeout) timeout = file.timeoutSeconds;
    // Out-of-range values are pulled to the nearest limit: 5 becomes 15 and 900 becomes 300. With
    // no value at all it is 90.
    settings.timeoutSeconds =
        timeout ? std::clamp(*timeout, kMinAiTimeoutSeconds, kMaxAiTimeoutSeconds) : kDefaultAiTimeoutSeconds;

    if (auto text = environment(kHttp1OnlyKey)) {
        // On unless told otherwise: only "0" and "false" turn it off, so an empty variable or "no"
        // leaves it on.
        settings.http1Only = !(*text == "0" || *text == "false");
    } else {
        settings.http1Only = file.http1Only.value_or(true);
    }

    if (auto text = environment(kNoProxyKey)) {
        // The opposite reading: only "1" and "true" turn it on, and any other text means false
        // even if the file says true.
        settings.noProxy = *text == "1" || *text == "true";
    } else {
        settings.noProxy = file.noProxy.value_or(false);
    }

    auto proxyUrl = fromEither(kProxyUrlKey, file.proxyUrl);
    // A blank proxy address means none, so an empty variable can switch off the file's proxy.
    if (proxyUrl && !isBlankText(*proxyUrl)) settings.proxyUrl = *proxyUrl;

    // Taken from the file alone, and left unset when the file gives no limit.
    settings.maxTokens = file.maxTokens;
    return settings;
}

}  // namespace kavilo
