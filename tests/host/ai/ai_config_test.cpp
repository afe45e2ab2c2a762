/*
 * Checks how the AI provider settings are resolved from `.kavilo/ai-config.json` and the
 * environment. Tables of cases each get a fresh temporary workspace, are passed through the local
 * `resolve` helper and are compared with an exact message or with the resulting settings. The
 * first half covers refusals and the addresses accepted; the second covers which source wins for
 * each member, the defaults and the limits. The environment is a plain map, so the variables of
 * the machine running the tests have no influence.
 */
#include "ai_config.h"

#include <gtest/gtest.h>

#include <functional>

#include "ai_test_support.h"

namespace kavilo {
namespace {

using testing::FakeEnvironment;
using testing::TempWorkspace;

// The messages are spelled out here in full and compared exactly, so a change of wording in the
// resolver has to be repeated here.
constexpr const char* kNotConfigured =
    "AI is not configured. Add .kavilo/ai-config.json or set KAVILO_AI_BASE_URL, KAVILO_AI_API_KEY and "
    "KAVILO_AI_MODEL. Local features remain available.";
constexpr const char* kNoModel = "Set KAVILO_AI_MODEL in the AI configuration";
constexpr const char* kInvalidJson = "Invalid AI configuration JSON";
constexpr const char* kCannotRead = "Cannot read AI configuration";
constexpr const char* kInvalidUrl = "AI base URL is invalid";
constexpr const char* kNeedsHttps = "Use HTTPS for AI providers, or HTTP for a local provider.";
constexpr const char* kUrlExtras = "AI base URL must not include credentials, a query, or a fragment";

// Turns the map into the lookup function the resolver expects. An absent name gives no value,
// while a name mapped to an empty string gives an empty value; the cases on blank variables depend
// on that difference.
Result<ProviderSettings> resolve(const TempWorkspace& workspace, const FakeEnvironment& environment) {
    return resolveProviderSettings(workspace.root(), systemFileSystem(),
                                   [&](const std::string& name) -> std::optional<std::string> {
                                       auto it = environment.find(name);
                                       if (it == environment.end()) return std::nullopt;
                                       return it->second;
                                   });
}

// A valid file with a base URL and a model, plus the given members. `fileWith("")` closes the
// object after the model; any other text is put after a comma, so passing `"KAVILO_AI_MODEL":
// "other"` yields a file with that key twice, which one refusal case relies on.
std::string fileWith(const std::string& members) {
    return R"({"KAVILO_AI_BASE_URL": "https://api.example.com/v1", "KAVILO_AI_MODEL": "file-model")" +
           std::string(members.empty() ? "" : ", ") + members + "}";
}

struct RefusalCase {
    const char* name;
    // Empty means that no file is written at all, which is not the same as a file with nothing
    // useful in it.
    std::optional<std::string> file;
    FakeEnvironment environment;
    const char* message;
};

TEST(ResolveProviderSettings, RefusesWithTheSentenceForEachProblem) {
    // The model is set for the address cases so that the address is the only thing left to refuse.
    const FakeEnvironment model = {{"KAVILO_AI_MODEL", "m"}};
    auto withUrl = [&](const std::string& url) {
        FakeEnvironment environment = model;
        environment["KAVILO_AI_BASE_URL"] = url;
        return environment;
    };
    // A variable that is set hides the file's value even when blank: an empty base URL is refused
    // as invalid instead of falling back. Members of the file are typed strictly: 60.0 is refused
    // although it is whole, and 4294967296 is one more than 32 bits can hold. A byte that is not
    // UTF-8 counts as unreadable, not as bad JSON. `api.example.com/v1` has no scheme and is no
    // URL, whereas `localhost:8080` parses with `localhost` as its scheme and so fails the HTTPS
    // rule. A bare `?` or `#` is refused like a full query or fragment.
    const RefusalCase cases[] = {
        {"nothing configured", std::nullopt, {}, kNotConfigured},
        {"file without base URL", R"({"KAVILO_AI_MODEL": "m"})", {}, kNotConfigured},
        {"base URL but no model", R"({"KAVILO_AI_BASE_URL": "https://api.example.com"})", {}, kNoModel},
        {"blank model from the environment hides the file's",
         fileWith(""),
         {{"KAVILO_AI_MODEL", "   "}},
         kNoModel},
        {"non-breaking spaces are blank too", fileWith(""), {{"KAVILO_AI_MODEL", "\u00a0\u3000"}}, kNoModel},
        {"malformed JSON", "{", {}, kInvalidJson},
        {"text after the object", fileWith("") + " x", {}, kInvalidJson},
        {"not an object", "[]", {}, kInvalidJson},
        {"time-out as a string", fileWith(R"("KAVILO_AI_TIMEOUT_SECONDS": "60")"), {}, kInvalidJson},
        {"negative time-out", fileWith(R"("KAVILO_AI_TIMEOUT_SECONDS": -1)"), {}, kInvalidJson},
        {"fractional time-out", fileWith(R"("KAVILO_AI_TIMEOUT_SECONDS": 60.0)"), {}, kInvalidJson},
        {"max tokens above 32 bits", fileWith(R"("KAVILO_AI_MAX_TOKENS": 4294967296)"), {}, kInvalidJson},
        {"flag as a string", fileWith(R"("KAVILO_AI_NO_PROXY": "true")"), {}, kInvalidJson},
        {"model as a number",
         R"({"KAVILO_AI_BASE_URL": "https://a.example", "KAVILO_AI_MODEL": 4})",
         {},
         kInvalidJson},
        {"a key given twice", fileWith(R"("KAVILO_AI_MODEL": "other")"), {}, kInvalidJson},
        {"not UTF-8", std::string("{\"KAVILO_AI_MODEL\": \"\xff\"}"), {}, kCannotRead},
        {"not a URL", std::nullopt, withUrl("api.example.com/v1"), kInvalidUrl},
        {"empty base URL variable counts as set", fileWith(""), withUrl(""), kInvalidUrl},
        {"http to a private address", std::nullopt, withUrl("http://192.168.1.10/v1"), kNeedsHttps},
        {"http to a public host", std::nullopt, withUrl("http://api.example.com/v1"), kNeedsHttps},
        {"another scheme", std::nullopt, withUrl("ftp://localhost/v1"), kNeedsHttps},
        {"an opaque URL", std::nullopt, withUrl("localhost:8080"), kNeedsHttps},
        {"user name", std::nullopt, withUrl("https://user@api.example.com/v1"), kUrlExtras},
        {"password only", std::nullopt, withUrl("https://:secret@api.example.com/v1"), kUrlExtras},
        {"bare question mark", std::nullopt, withUrl("https://api.example.com/v1?"), kUrlExtras},
        {"query", std::nullopt, withUrl("https://api.example.com/v1?key=1"), kUrlExtras},
        {"bare hash", std::nullopt, withUrl("https://api.example.com/v1#"), kUrlExtras},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace workspace;
        if (c.file) workspace.write(".kavilo/ai-config.json", *c.file);
        // Taken after the case's own file is written, so the comparison below shows that a refusal
        // neither creates, changes nor removes anything.
        auto before = workspace.files();
        auto settings = resolve(workspace, c.environment);
        ASSERT_FALSE(settings.ok());
        EXPECT_EQ(settings.error(), c.message);
        EXPECT_EQ(workspace.files(), before);
    }
}

// A folder at that path must not pass for an absent file: with the empty environment used here
// that would give the "not configured" message and hide the real problem.
TEST(ResolveProviderSettings, AFolderInPlaceOfTheFileCannotBeRead) {
    TempWorkspace workspace;
    std::filesystem::create_directories(workspace.root() / ".kavilo/ai-config.json");
    auto settings = resolve(workspace, {});
    ASSERT_FALSE(settings.ok());
    EXPECT_EQ(settings.error(), kCannotRead);
}

TEST(ResolveProviderSettings, AcceptsLocalHttpAsTheParserSerialisesTheHost) {
    const char* accepted[] = {
        "http://LOCALHOST:8080/v1",   "http://localhost",
        "http://127.0.0.1:11434/v1/", "http://127.1/v1",
        "http://[::1]:8080/v1",       "http://[0:0::1]/",
        "https://api.example.com/v1", "HTTPS://API.EXAMPLE.COM",
    };
    for (const char* url : accepted) {
        SCOPED_TRACE(url);
        TempWorkspace workspace;
        auto settings = resolve(workspace, {{"KAVILO_AI_BASE_URL", url}, {"KAVILO_AI_MODEL", "m"}});
        ASSERT_TRUE(settings.ok()) << settings.error();
        // The normalised form serves for the check only. The setting keeps the text as given, with
        // its capitals and any trailing slash.
        EXPECT_EQ(settings.value().baseUrl, url);
    }
}

struct PrecedenceCase {
    const char* name;
    std::string file;
    FakeEnvironment environment;
    // Each case checks just the members it is about, so the rest of the settings can change
    // without touching it.
    std::function<void(const ProviderSettings&)> check;
};

TEST(ResolveProviderSettings, EnvironmentWinsMemberByMemberAndFlagsFollowTheirRules) {
    // Time-outs are held between 15 and 300 seconds: 5 in the file and 0 in the environment both
    // give 15, and 1000 gives 300. An environment time-out that does not parse is treated as
    // unset, so `" 60"` gives way to the file's 120, and `"60 "` with no file value to the default
    // 90. 18446744073709551616 is 2 to the power 64, one too many for 64 bits, and falls back as
    // well; `+60` does parse. The flags have no such fallback: a variable that is set decides,
    // whatever its text.
    const PrecedenceCase cases[] = {
        {"environment base URL, file key and model",
         fileWith(R"("KAVILO_AI_API_KEY": "file-key")"),
         {{"KAVILO_AI_BASE_URL", "https://other.example.org/v2"}},
         [](const ProviderSettings& s) {
             // Members are resolved one by one, so a base URL from the environment is combined
             // with the key and model of the file.
             EXPECT_EQ(s.baseUrl, "https://other.example.org/v2");
             EXPECT_EQ(s.apiKey, "file-key");
             EXPECT_EQ(s.model, "file-model");
         }},
        {"environment key and model",
         fileWith(R"("KAVILO_AI_API_KEY": "file-key")"),
         {{"KAVILO_AI_API_KEY", "env-key"}, {"KAVILO_AI_MODEL", " env-model "}},
         [](const ProviderSettings& s) {
             EXPECT_EQ(s.apiKey, "env-key");
             // The spaces stay. Trimming serves only to decide whether a model is blank, as the
             // refusal cases show.
             EXPECT_EQ(s.model, " env-model ");  // used as written
         }},
        {"defaults",
         fileWith(R"("comment": "members with other names are ignored")"),
         {},
         [](const ProviderSettings& s) {
             // No key is a valid configuration and gives an empty string; only the base URL and
             // the model are required.
             EXPECT_EQ(s.apiKey, "");
             EXPECT_EQ(s.timeoutSeconds, 90u);
             // The two flags have opposite defaults, and an unknown text in the environment leads
             // to the same value as the default: `no` keeps HTTP/1 only on, even against `false`
             // in the file, and `yes` keeps no-proxy off, even against `true`. Only `0` or `false`
             // turns the first off, and only `1` or `true` turns the second on.
             EXPECT_TRUE(s.http1Only);
             EXPECT_FALSE(s.noProxy);
             // An unset proxy is an empty optional and not an empty string. A blank variable gives
             // the same result, which makes it a way to switch off a proxy named in the file.
             EXPECT_FALSE(s.proxyUrl);
             // No limit is set by default. When the file has one it is kept as it stands, and a
             // `KAVILO_AI_MAX_TOKENS` variable does not replace it: 100 in the file stays 100
             // beside 5000 in the environment.
             EXPECT_FALSE(s.maxTokens);
         }},
        {"nulls are unset",
         fileWith(R"("KAVILO_AI_TIMEOUT_SECONDS": null, "KAVILO_AI_HTTP1_ONLY": null)"),
         {},
         [](const ProviderSettings& s) {
             // An explicit null in the file is accepted and leads to the default, unlike a value
             // of the wrong type, which makes the whole file invalid.
             EXPECT_EQ(s.timeoutSeconds, 90u);
             EXPECT_TRUE(s.http1Only);
         }},
        {"file time-out below the range",
         fileWith(R"("KAVILO_AI_TIMEOUT_SECONDS": 5)"),
         {},
         [](const ProviderSettings& s) { EXPECT_EQ(s.timeoutSeconds, 15u); }},
        {"file time-out above the range",
         fileWith(R"("KAVILO_AI_TIMEOUT_SECONDS": 1000)"),
         {},
         [](const ProviderSettings& s) { EXPECT_EQ(s.timeoutSeconds, 300u); }},
        {"environment time-out with a space falls back to the file",
         fileWith(R"("KAVILO_AI_TIMEOUT_SECONDS": 120)"),
         {{"KAVILO_AI_TIMEOUT_SECONDS", " 60"}},
         [](const ProviderSettings& s) { EXPECT_EQ(s.timeoutSeconds, 120u); }},
        {"environment time-out with a space and no file value",
         fileWith(""),
         {{"KAVILO_AI_TIMEOUT_SECONDS", "60 "}},
         [](const ProviderSettings& s) { EXPECT_EQ(s.timeoutSeconds, 90u); }},
        {"environment time-out with a plus sign",
         fileWith(R"("KAVILO_AI_TIMEOUT_SECONDS": 120)"),
         {{"KAVILO_AI_TIMEOUT_SECONDS", "+60"}},
         [](const ProviderSettings& s) { EXPECT_EQ(s.timeoutSeconds, 60u); }},
        {"environment time-out beyond 64 bits",
         fileWith(R"("KAVILO_AI_TIMEOUT_SECONDS": 120)"),
         {{"KAVILO_AI_TIMEOUT_SECONDS", "18446744073709551616"}},
         [](const ProviderSettings& s) { EXPECT_EQ(s.timeoutSeconds, 120u); }},
        {"environment time-out of zero",
         fileWith(""),
         {{"KAVILO_AI_TIMEOUT_SECONDS", "0"}},
         [](const ProviderSettings& s) { EXPECT_EQ(s.timeoutSeconds, 15u); }},
        {"HTTP/1 only stays on for an unknown value",
         fileWith(R"("KAVILO_AI_HTTP1_ONLY": false)"),
         {{"KAVILO_AI_HTTP1_ONLY", "no"}},
         [](const ProviderSettings& s) { EXPECT_TRUE(s.http1Only); }},
        {"HTTP/1 only stays on for an empty value",
         fileWith(R"("KAVILO_AI_HTTP1_ONLY": false)"),
         {{"KAVILO_AI_HTTP1_ONLY", ""}},
         [](const ProviderSettings& s) { EXPECT_TRUE(s.http1Only); }},
        {"HTTP/1 only off by 0",
         fileWith(""),
         {{"KAVILO_AI_HTTP1_ONLY", "0"}},
         [](const ProviderSettings& s) { EXPECT_FALSE(s.http1Only); }},
        {"HTTP/1 only off by false",
         fileWith(""),
         {{"KAVILO_AI_HTTP1_ONLY", "false"}},
         [](const ProviderSettings& s) { EXPECT_FALSE(s.http1Only); }},
        {"HTTP/1 only from the file",
         fileWith(R"("KAVILO_AI_HTTP1_ONLY": false)"),
         {},
         [](const ProviderSettings& s) { EXPECT_FALSE(s.http1Only); }},
        {"no-proxy stays off for yes",
         fileWith(R"("KAVILO_AI_NO_PROXY": true)"),
         {{"KAVILO_AI_NO_PROXY", "yes"}},
         [](const ProviderSettings& s) { EXPECT_FALSE(s.noProxy); }},
        {"no-proxy on by 1",
         fileWith(""),
         {{"KAVILO_AI_NO_PROXY", "1"}},
         [](const ProviderSettings& s) { EXPECT_TRUE(s.noProxy); }},
        {"no-proxy on by true",
         fileWith(""),
         {{"KAVILO_AI_NO_PROXY", "true"}},
         [](const ProviderSettings& s) { EXPECT_TRUE(s.noProxy); }},
        {"no-proxy from the file",
         fileWith(R"("KAVILO_AI_NO_PROXY": true)"),
         {},
         [](const ProviderSettings& s) { EXPECT_TRUE(s.noProxy); }},
        {"proxy from the file",
         fileWith(R"("KAVILO_AI_PROXY_URL": "proxy.lan:3128")"),
         {},
         [](const ProviderSettings& s) { EXPECT_EQ(s.proxyUrl, "proxy.lan:3128"); }},
        {"blank proxy variable hides the file's",
         fileWith(R"("KAVILO_AI_PROXY_URL": "proxy.lan:3128")"),
         {{"KAVILO_AI_PROXY_URL", " \t"}},
         [](const ProviderSettings& s) { EXPECT_FALSE(s.proxyUrl); }},
        {"max tokens kept as written",
         fileWith(R"("KAVILO_AI_MAX_TOKENS": 100)"),
         {{"KAVILO_AI_MAX_TOKENS", "5000"}},
         [](const ProviderSettings& s) { EXPECT_EQ(s.maxTokens, 100u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace workspace;
        // Written in every case, since the table tests how the two sources combine; settings from
        // the environment alone are covered by the test of accepted addresses.
        workspace.write(".kavilo/ai-config.json", c.file);
        auto settings = resolve(workspace, c.environment);
        // Stops before `check` runs, because there are no settings to read when the result is an
        // error.
        ASSERT_TRUE(settings.ok()) << settings.error();
        c.check(settings.value());
    }
}

}  // namespace
}  // namespace kavilo
