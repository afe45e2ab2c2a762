/*
 * Tests the chat relay inside the test process, against loopback servers that play the provider,
 * the shared service and the proxy. The `Relay` fixture joins a temporary workspace with a fake
 * network, so a test sets variables or files, calls `chat()` and then looks at the result, at the
 * requests the servers received and at the waits that were recorded. Retry pauses cost no time,
 * because the fake network only notes them. The request body also has a table of its own that
 * calls the builder directly, without any network.
 */
#include "chat_relay.h"

#include <gtest/gtest.h>

#include "ai_test_support.h"
#include "stand_in_server.h"

namespace kavilo {
namespace {

using nlohmann::json;
using testing::FakeEnvironment;
using testing::FakeNetwork;
using testing::ScriptedResponse;
using testing::StandInServer;
using testing::TempWorkspace;

// Expected in the authorization header and searched for in error messages, where it must not
// appear.
constexpr const char* kApiKey = "sk-test-4f9a1c";
// The sentences are written out here and compared whole, so a change of wording in the relay has
// to be repeated in this file.
constexpr const char* kTimedOut =
    "AI request timed out. Check VPN/proxy, or increase KAVILO_AI_TIMEOUT_SECONDS. "
    "Thoughts and Graph still work offline.";
constexpr const char* kCannotConnect =
    "Cannot connect to AI provider. Check internet, VPN/proxy routing, DNS and the base URL. "
    "You can configure KAVILO_AI_PROXY_URL or explicitly set KAVILO_AI_NO_PROXY. Local data is safe.";
constexpr const char* kInterrupted =
    "AI response was interrupted or invalid. Check VPN/proxy stability and try again. Local data is saved.";
constexpr const char* kInvalidProxy = "Invalid AI proxy URL. Use an HTTP or HTTPS proxy URL.";

// The hint about 502/503/504 belongs to the sentence for every status, so a 429 or a 401 carries
// it too.
std::string statusMessage(int status) {
    return "AI provider returned HTTP " + std::to_string(status) +
           ". Check model, API key and quota. For 502/503/504, check VPN or proxy routing.";
}

const json kMessages =
    json::parse(R"([{"role":"system","content":"Be brief."},{"role":"user","content":"Hi"}])");
const json kTools = json::array();

// One configured chat client for a test. The environment is filled in by the constructor but stays
// open to changes, because `chat` builds a new context for each call.
struct Relay {
    TempWorkspace workspace;
    FakeNetwork network;

    explicit Relay(const std::string& baseUrl, const std::string& apiKey = kApiKey) {
        network.environment = {{"KAVILO_AI_BASE_URL", baseUrl}, {"KAVILO_AI_MODEL", "test-model"}};
        // An empty key leaves the variable unset. A test that wants it set but empty has to assign
        // it afterwards.
        if (!apiKey.empty()) network.environment["KAVILO_AI_API_KEY"] = apiKey;
    }

    Result<json> chat(const json& messages = kMessages, const json& tools = kTools) {
        return relayChat(workspace.root(), systemFileSystem(), messages, tools, network.context());
    }
};

TEST(ChatRelay, TrailingSlashesArePostedToTheSameAddress) {
    StandInServer provider;
    provider.setFallback({200, R"({"choices":[]})"});
    // The slashes at the end are dropped before the path is added, so `/v1///` must also lead to
    // `/v1/chat/completions`.
    for (const char* suffix : {"/v1", "/v1/", "/v1///"}) {
        SCOPED_TRACE(suffix);
        Relay relay(provider.origin() + suffix);
        ASSERT_TRUE(relay.chat().ok());
    }
    // Host names ignore case, so `LOCALHOST` must count as a local provider; otherwise plain HTTP
    // would be refused.
    Relay upperCase("http://LOCALHOST:" + std::to_string(provider.port()) + "/v1/");
    ASSERT_TRUE(upperCase.chat().ok());
    auto requests = provider.requests();
    // Three suffixes and the upper-case host, one request each, so none of them needed a second
    // attempt.
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/v1/chat/completions");
        EXPECT_EQ(request.headers.at("content-type"), "application/json");
    }
}

// One conversation with the provider: the answers it has ready, the outcome and how many requests
// should arrive.
struct AttemptCase {
    const char* name;
    std::vector<ScriptedResponse> script;
    std::optional<std::string> message;  // nullopt: success with the last answer
    std::size_t requests;
};

TEST(ChatRelay, RetriesOnlyGatewayTroubleOnceAndTranslatesTheOutcome) {
    const std::string answer =
        R"({"choices":[{"message":{"role":"assistant","content":"Hello","z":1,"a":[true]}}]})";
    // Rows that must not be retried often have a good 200 waiting behind the error. A wrong retry
    // would then turn the failure into a success and be noticed twice, by the result and by the
    // request count.
    const AttemptCase cases[] = {
        {"200 answers unchanged", {{200, answer}}, std::nullopt, 1},
        {"201 is a success too", {{201, answer}}, std::nullopt, 1},
        {"503 then 503", {{503, "busy"}, {503, "busy"}}, statusMessage(503), 2},
        {"503 then 200", {{503, ""}, {200, answer}}, std::nullopt, 2},
        {"502 then 504", {{502, ""}, {504, ""}}, statusMessage(504), 2},
        {"429 is not retried", {{429, R"({"error":"slow down"})"}, {200, answer}}, statusMessage(429), 1},
        {"500 is not retried", {{500, ""}, {200, answer}}, statusMessage(500), 1},
        {"401 body is not passed on", {{401, R"({"error":"bad key sk-live-xyz"})"}}, statusMessage(401), 1},
        {"empty 200 body", {{200, ""}}, std::string(kInterrupted), 1},
        {"200 body that is not JSON", {{200, "<html>proxy login</html>"}}, std::string(kInterrupted), 1},
        {"200 body cut short",
         {{200, R"({"choices":)", std::chrono::milliseconds(0), true}},
         std::string(kInterrupted),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInServer provider;
        provider.script(c.script);
        Relay relay(provider.origin() + "/v1");
        auto result = relay.chat();
        EXPECT_EQ(provider.requests().size(), c.requests);
        // A wait of one second is expected between attempts: two requests give one entry, one
        // request gives none. The count is unsigned, so `requests` must be at least 1 in each row.
        EXPECT_EQ(relay.network.sleeps,
                  std::vector<std::chrono::milliseconds>(c.requests - 1, std::chrono::seconds(1)));
        if (c.message) {
            ASSERT_FALSE(result.ok());
            // The message is built from the status alone; the provider's body, which in the 401
            // row contains a key, must not be part of it.
            EXPECT_EQ(result.error(), *c.message);
            EXPECT_EQ(result.error().find(kApiKey), std::string::npos);
        } else {
            ASSERT_TRUE(result.ok()) << result.error();
            // In the rows that succeed, the last scripted answer is the one that was served, also
            // after a retry.
            EXPECT_EQ(result.value(), json::parse(c.script.back().body));
        }
        // A second attempt has to send exactly the same body as the first.
        for (const auto& request : provider.requests()) EXPECT_EQ(request.body, provider.requests()[0].body);
    }
}

TEST(ChatRelay, ARefusedConnectionIsTriedAgainAfterOneSecond) {
    // The server has its port already but does not accept connections yet, so the first attempt is
    // refused.
    StandInServer provider(/*listenNow=*/false);
    provider.setFallback({200, R"({"id":"second"})"});
    Relay relay(provider.origin() + "/v1");
    // Opens the port during the pause between the attempts, which makes the second one succeed
    // without any timing in the test.
    relay.network.onSleep = [&] { provider.startListening(); };
    auto result = relay.chat();
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), json::parse(R"({"id":"second"})"));
    EXPECT_EQ(relay.network.sleeps, std::vector<std::chrono::milliseconds>{std::chrono::seconds(1)});
    // The refused attempt never became a request, so the server counts only the second.
    EXPECT_EQ(provider.requests().size(), 1u);
}

TEST(ChatRelay, TwoRefusedConnectionsReportTheConnectionSentence) {
    StandInServer closed(/*listenNow=*/false);
    Relay relay(closed.origin() + "/v1");
    auto result = relay.chat();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), kCannotConnect);
    // A closed port cannot count attempts, so the single wait stands for them: one pause means two
    // tries.
    EXPECT_EQ(relay.network.sleeps.size(), 1u);
}

// Takes the shortest time-out the configuration allows (15 s).
TEST(ChatRelay, AnAnswerLaterThanTheTimeOutIsReportedAndNotRetried) {
    StandInServer provider;
    // The answer comes after 20 seconds, later than the time-out of 15 seconds that the setting
    // below leads to.
    provider.setFallback({200, "{}", std::chrono::seconds(20)});
    Relay relay(provider.origin() + "/v1");
    // A value of 1 is raised to the minimum of 15 seconds.
    relay.network.environment["KAVILO_AI_TIMEOUT_SECONDS"] = "1";
    auto result = relay.chat();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), kTimedOut);
    EXPECT_EQ(provider.requests().size(), 1u);
    // A provider that is slow may still be working on the request, so no second one may follow;
    // neither a wait nor another request is allowed.
    EXPECT_TRUE(relay.network.sleeps.empty());
}

TEST(ChatRelay, SendsTheKeyAsBearerTokenAndNoAuthorizationWithoutOne) {
    StandInServer provider;
    provider.setFallback({200, "{}"});
    Relay withKey(provider.origin() + "/v1");
    ASSERT_TRUE(withKey.chat().ok());
    // The empty argument leaves the key variable out; the next relay has it set to an empty
    // string. Both must send no authorization header, rather than `Bearer` with nothing after it.
    Relay withoutKey(provider.origin() + "/v1", "");
    ASSERT_TRUE(withoutKey.chat().ok());
    Relay emptyKeyVariable(provider.origin() + "/v1", "");
    emptyKeyVariable.network.environment["KAVILO_AI_API_KEY"] = "";
    ASSERT_TRUE(emptyKeyVariable.chat().ok());
    auto requests = provider.requests();
    // Requests are kept in the order of the calls, so the indexes below match the three relays.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].headers.at("authorization"), std::string("Bearer ") + kApiKey);
    EXPECT_FALSE(requests[1].hasHeader("authorization"));
    EXPECT_FALSE(requests[2].hasHeader("authorization"));
}

TEST(ChatRelay, PostsTheBodyWithSortedKeysAndClampedTokens) {
    StandInServer provider;
    provider.setFallback({200, "{}"});
    Relay relay(provider.origin() + "/v1");
    // The limit comes from the file while the URL and the model come from the environment, so this
    // also shows that the two sources are combined. The value 100 is below the minimum and is sent
    // as 256.
    relay.workspace.write(".kavilo/ai-config.json", R"({"KAVILO_AI_MAX_TOKENS": 100})");
    json messages = json::parse(R"([{"role":"user","content":"Hi","reasoning_content":"kept"}])");
    json tools = json::parse(R"([{"type":"function","function":{"name":"create_thought","parameters":{}}}])");
    ASSERT_TRUE(relay.chat(messages, tools).ok());
    ASSERT_EQ(provider.requests().size(), 1u);
    // Compared as text, not as JSON, because the order of the keys is part of what is tested.
    // `reasoning_content` stays in the message for this provider.
    EXPECT_EQ(provider.requests()[0].body,
              R"({"max_tokens":256,"messages":[{"content":"Hi","reasoning_content":"kept","role":"user"}],)"
              R"("model":"test-model","tool_choice":"auto","tools":[{"function":{"name":"create_thought",)"
              R"("parameters":{}},"type":"function"}]})");
}

struct BodyCase {
    const char* name;
    std::string host;
    // With nullopt no limit is configured. What is sent then depends on the provider: nothing, or
    // a default of 2048 for the adapted one.
    std::optional<std::uint32_t> maxTokens;
    json messages;
    json expected;  // the members besides model, tools and tool_choice
};

// Calls the body builder directly. Limits are kept between 256 and 16384, so 100 becomes 256 and
// 50000 becomes 16384. One host gets an adapted request: system texts are merged into a first
// message, reasoning members are removed and thinking is switched off.
TEST(ProviderBody, ClampsTokensAndAdaptsTheFoundationModelsRequest) {
    const json plain = json::parse(R"([{"role":"user","content":"Hi"}])");
    // Contains what the adaptation has to handle: system messages at the start, middle and end,
    // one with a list instead of text, and an assistant message with three reasoning members. For
    // the adapted host `A` and `B` are joined with a blank line and the list is dropped; other
    // hosts get the conversation unchanged.
    const json conversation = json::parse(R"([
        {"role":"system","content":"A"},
        {"role":"user","content":"Q"},
        {"role":"system","content":[{"type":"text","text":"dropped"}]},
        {"role":"assistant","content":"R","reasoning_content":"x","reasoning":"y","reasoning_details":[1]},
        {"role":"system","content":"B"}
    ])");
    // The host must match exactly. The last row puts `eu.` in front of the adapted host and
    // expects the ordinary body, without a token limit and without the template setting.
    const BodyCase cases[] = {
        {"other provider, 100 tokens",
         "api.example.com",
         100,
         plain,
         {{"messages", plain}, {"max_tokens", 256}}},
        {"other provider, 50000 tokens",
         "api.example.com",
         50000,
         plain,
         {{"messages", plain}, {"max_tokens", 16384}}},
        {"other provider, no limit",
         "api.example.com",
         std::nullopt,
         conversation,
         {{"messages", conversation}}},
        {"adapted provider",
         kAdaptedProviderHost,
         std::nullopt,
         conversation,
         {{"messages", json::parse(R"([{"role":"system","content":"A\n\nB"},{"role":"user","content":"Q"},
                                      {"role":"assistant","content":"R"}])")},
          {"max_tokens", 2048},
          {"chat_template_kwargs", {{"enable_thinking", false}}}}},
        {"adapted provider without system text",
         kAdaptedProviderHost,
         20000,
         plain,
         {{"messages", plain},
          {"max_tokens", 16384},
          {"chat_template_kwargs", {{"enable_thinking", false}}}}},
        {"a sub-domain is another provider",
         std::string("eu.") + kAdaptedProviderHost,
         std::nullopt,
         conversation,
         {{"messages", conversation}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProviderSettings settings;
        settings.baseUrl = "https://" + c.host + "/v1";
        // The settings are put together by hand here, so the parsed form has to be set along with
        // the text and from the same URL.
        settings.parsedBaseUrl = *parseUrl(settings.baseUrl);
        settings.model = "m";
        settings.maxTokens = c.maxTokens;
        // Adds the members that are the same in every row, so the table needs to list only the
        // differences.
        json expected = c.expected;
        expected["model"] = "m";
        expected["tools"] = json::array();
        expected["tool_choice"] = "auto";
        EXPECT_EQ(buildProviderBody(settings, c.messages, json::array()), expected);
    }
}

// Describes a proxy setup and which of the two servers should see traffic. Both flags are false
// when the connection goes straight to a closed port.
struct ProxyCase {
    const char* name;
    bool remoteTarget;  // https to a host the proxy must resolve, else the local provider
    FakeEnvironment environment;
    bool systemProxy;
    bool providerReached;
    bool proxyReached;
};

TEST(ChatRelay, ChoosesBetweenDirectExplicitProxyAndSystemSettings) {
    StandInServer proxy;
    // Refuses each tunnel, so a chat that is sent through the proxy fails and never leaves the
    // machine. That is why `providerReached` is false in the proxy rows.
    proxy.setFallback({403, ""});
    const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.port());
    const ProxyCase cases[] = {
        {"loopback provider is reached directly",
         false,
         {{"KAVILO_AI_PROXY_URL", proxyAddress}},
         true,
         true,
         false},
        {"explicit proxy for a remote provider",
         true,
         {{"KAVILO_AI_PROXY_URL", proxyAddress}},
         false,
         false,
         true},
        {"explicit proxy wins over the system's",
         true,
         {{"KAVILO_AI_PROXY_URL", "http://" + proxyAddress}},
         true,
         false,
         true},
        {"system proxy for a remote provider", true, {}, true, false, true},
        {"no-proxy flag bypasses both",
         true,
         {{"KAVILO_AI_PROXY_URL", proxyAddress}, {"KAVILO_AI_NO_PROXY", "1"}},
         true,
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInServer provider;
        provider.setFallback({200, "{}"});
        // The proxy serves all the rows and keeps its list of requests, so each row compares with
        // the count before its own chat.
        std::size_t proxyRequestsBefore = proxy.requests().size();
        // A remote provider without a proxy is played by a closed loopback port outside
        // 127.0.0.1, which the loopback rule does not cover.
        StandInServer closed(/*listenNow=*/false);
        // Picks one of three targets: the local provider, a remote name that only the proxy is
        // asked to reach, or the closed port when proxies are switched off.
        std::string base = c.remoteTarget
                               ? (c.environment.count("KAVILO_AI_NO_PROXY")
                                      ? "https://127.0.0.2:" + std::to_string(closed.port()) + "/v1"
                                      : std::string("https://api.provider.test/v1"))
                               : provider.origin() + "/v1";
        Relay relay(base);
        for (const auto& [name, value] : c.environment) relay.network.environment[name] = value;
        // Always the same server as the explicit proxy, so what the rows show is whether a proxy
        // is used, not which of the two settings supplied it.
        if (c.systemProxy) relay.network.systemProxyUrl = "http://" + proxyAddress;
        auto result = relay.chat();
        // The result and the provider's own record must agree, so a success that came from
        // somewhere else would be noticed.
        EXPECT_EQ(result.ok(), c.providerReached) << (result.ok() ? "" : result.error());
        EXPECT_EQ(!provider.requests().empty(), c.providerReached);
        auto proxied = proxy.requests();
        EXPECT_EQ(proxied.size() > proxyRequestsBefore, c.proxyReached);
        if (c.proxyReached) {
            // The remote target uses https, so the proxy may see only the request for a tunnel,
            // with the host and port but without the key.
            EXPECT_EQ(proxied.back().method, "CONNECT");
            EXPECT_EQ(proxied.back().target, "api.provider.test:443");
            EXPECT_FALSE(proxied.back().hasHeader("authorization"));  // the key stays inside the tunnel
        }
    }
}

// Two addresses have a scheme that is not supported, one has no host and one has a space in the
// host. All of them must end in the same sentence.
TEST(ChatRelay, RefusesAProxyAddressThatIsNotHttp) {
    for (const char* proxyUrl :
         {"ftp://proxy.lan:21", "socks5://127.0.0.1:1080", "http://", "http://proxy lan"}) {
        SCOPED_TRACE(proxyUrl);
        // The target has to be remote, since a loopback provider is reached without the proxy.
        Relay relay("https://api.provider.test/v1");
        relay.network.environment["KAVILO_AI_PROXY_URL"] = proxyUrl;
        auto result = relay.chat();
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), kInvalidProxy);
    }
}

TEST(ChatRelay, ChecksTheRequestShapeAfterTheConfiguration) {
    StandInServer provider;
    Relay relay(provider.origin() + "/v1");
    auto notArray = relay.chat(json::object(), kTools);
    ASSERT_FALSE(notArray.ok());
    EXPECT_EQ(notArray.error(), "Invalid AI request");
    // `nullptr` becomes a JSON null, which must be refused like any other value that is not an
    // array.
    auto toolsNull = relay.chat(kMessages, nullptr);
    ASSERT_FALSE(toolsNull.ok());
    EXPECT_EQ(toolsNull.error(), "Invalid AI request");

    // Now both the configuration and the messages are wrong. The sentence about the model shows
    // that the configuration is checked first.
    relay.network.environment.erase("KAVILO_AI_MODEL");
    auto noModel = relay.chat(json::object(), kTools);
    ASSERT_FALSE(noModel.ok());
    EXPECT_EQ(noModel.error(), "Set KAVILO_AI_MODEL in the AI configuration");
    // None of the three calls may have sent anything, although the first two had a provider that
    // was ready to be reached.
    EXPECT_TRUE(provider.requests().empty());
}

TEST(ChatRelay, GoesToTheSharedServiceWhenAnAccessCodeIsStored) {
    // Valid in prefix and length, 46 characters, so that the space added further down is the only
    // fault in the second half.
    const std::string code = "kv_" + std::string(43, 'A');
    StandInServer provider;
    StandInServer shared;
    shared.setFallback({200, R"({"choices":[{"message":{"content":"shared"}}]})"});
    // The provider is fully configured as well, so the test shows that the stored code takes
    // precedence over it.
    Relay relay(provider.origin() + "/v1");
    relay.network.environment["KAVILO_SERVICE_URL"] = shared.origin();
    relay.workspace.write(".kavilo/ai-access.json", R"({"code":")" + code + R"("})");
    auto result = relay.chat();
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value()["choices"][0]["message"]["content"], "shared");
    EXPECT_TRUE(provider.requests().empty());
    auto requests = shared.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/kavilo-ai/v1/chat/completions");
    // The access code takes the place of the API key, which must not be sent to the shared
    // service.
    EXPECT_EQ(requests[0].headers.at("authorization"), "Bearer " + code);
    // Only the messages and the tools are sent. The model, the token limit and `tool_choice` of
    // the provider request are absent.
    EXPECT_EQ(json::parse(requests[0].body), json({{"messages", kMessages}, {"tools", kTools}}));

    // A broken access file blocks the chat instead of falling back to the provider.
    relay.workspace.write(".kavilo/ai-access.json", R"({"code":")" + code + R"( "})");
    auto blocked = relay.chat();
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error(), "Invalid AI access code");
    EXPECT_TRUE(provider.requests().empty());
    // The count is still the one from the first chat, so the broken code was not sent to the
    // shared service either.
    EXPECT_EQ(shared.requests().size(), 1u);
}

}  // namespace
}  // namespace kavilo
