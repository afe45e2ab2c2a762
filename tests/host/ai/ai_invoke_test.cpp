/*
 * Runs the built binary's `invoke` command as a child process and checks what a caller can
 * observe: exit code, standard output, standard error and the files left in the workspace. A test
 * prepares a temporary workspace and, where a network peer is needed, loopback servers that stand
 * in for the provider, the account service or the proxy. Settings reach the child through its
 * environment or through `.kavilo/ai-config.json`. Within a test the workspace carries state from
 * one child to the next, so the order of the calls matters there. Failures are expected as exit
 * code 1 with a message on standard error, and the key and access code must not show up in either
 * stream.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ai_test_support.h"
#include "stand_in_server.h"

namespace kavilo {
namespace {

using nlohmann::json;
using testing::FakeEnvironment;
using testing::invokeClean;
using testing::StandInServer;
using testing::TempWorkspace;

// A distinctive value, so that a plain substring search finds it if it leaks into the output.
constexpr const char* kApiKey = "sk-invoke-secret-77";
// Has the full length of an access code, 3 + 43 = 46 characters; the argument test below shows
// that a shorter one such as `kv_short` is refused.
const std::string kCode = "kv_" + std::string(43, 'c');
const std::string kChatArgs = R"({"messages":[{"role":"user","content":"Hi"}],"tools":[]})";

// Looks for both secrets in both streams, whichever of them the test really used, so any test can
// call it without saying what it configured.
void expectSecretsHidden(const testing::InvokeResult& result) {
    for (const std::string& secret : {std::string(kApiKey), kCode}) {
        EXPECT_EQ(result.out.find(secret), std::string::npos);
        EXPECT_EQ(result.err.find(secret), std::string::npos);
    }
}

TEST(AiInvoke, EveryConfigurationProblemEndsTheChatWithItsSentence) {
    struct Case {
        const char* name;
        // With nullopt no configuration file is written, which is a different case from a file
        // with bad content.
        std::optional<std::string> file;
        FakeEnvironment environment;
        std::string args;
        const char* message;
    };
    // Holds two of the three provider settings, so that a row built with `with` is complete apart
    // from the one thing it gets wrong.
    const FakeEnvironment keyAndModel = {{"KAVILO_AI_API_KEY", kApiKey}, {"KAVILO_AI_MODEL", "m"}};
    // Works on a copy; rows therefore cannot affect each other through `keyAndModel`.
    auto with = [&](const char* url) {
        FakeEnvironment environment = keyAndModel;
        environment["KAVILO_AI_BASE_URL"] = url;
        return environment;
    };
    // Each row has one reason to fail and names the exact sentence for it. The last rows but one
    // use a valid base URL with a bad request, which shows that a good configuration alone does
    // not let a malformed request through.
    const Case cases[] = {
        {"nothing configured",
         std::nullopt,
         {},
         kChatArgs,
         "AI is not configured. Add .kavilo/ai-config.json or set KAVILO_AI_BASE_URL, KAVILO_AI_API_KEY and "
         "KAVILO_AI_MODEL. Local features remain available."},
        {"file not JSON", "{\"KAVILO_AI_MODEL\":", {}, kChatArgs, "Invalid AI configuration JSON"},
        {"file not UTF-8", "\xc3\x28", {}, kChatArgs, "Cannot read AI configuration"},
        {"no model",
         R"({"KAVILO_AI_BASE_URL":"https://api.example.com/v1"})",
         {},
         kChatArgs,
         "Set KAVILO_AI_MODEL in the AI configuration"},
        {"not a URL", std::nullopt, with("https://exa mple.com"), kChatArgs, "AI base URL is invalid"},
        {"plain http to a remote host", std::nullopt, with("http://10.0.0.8:8080/v1"), kChatArgs,
         "Use HTTPS for AI providers, or HTTP for a local provider."},
        {"credentials", std::nullopt, with("https://me:pw@api.example.com/v1"), kChatArgs,
         "AI base URL must not include credentials, a query, or a fragment"},
        {"malformed request", std::nullopt, with("https://api.example.com/v1"),
         R"({"messages":"Hi","tools":[]})", "Invalid AI request"},
        {"missing tools", std::nullopt, with("https://api.example.com/v1"), R"({"messages":[]})",
         "Invalid AI request"},
        {"bad proxy", std::nullopt,
         [&] {
             // Starts from a valid HTTPS provider, so the proxy's scheme is the only thing left to
             // refuse.
             FakeEnvironment environment = with("https://api.example.com/v1");
             environment["KAVILO_AI_PROXY_URL"] = "socks4://127.0.0.1:9";
             return environment;
         }(),
         kChatArgs, "Invalid AI proxy URL. Use an HTTP or HTTPS proxy URL."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace workspace;
        if (c.file) workspace.write(".kavilo/ai-config.json", *c.file);
        // Taken after the configuration file is written, so the comparison below shows that a
        // failed chat neither adds nor changes a file. The lock file is left out of the snapshot
        // by `files()`.
        auto before = workspace.files();
        auto result = invokeClean(workspace.root(), "ai_chat", c.args, c.environment);
        EXPECT_EQ(result.exitCode, 1);
        // Compares the whole stream, so an extra log line or a second message would fail the test
        // as well.
        EXPECT_EQ(result.err, std::string(c.message) + "\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(workspace.files(), before);
        expectSecretsHidden(result);
    }
}

TEST(AiInvoke, ALocalProviderIsReachedDirectlyThoughTheSystemHasAProxy) {
    StandInServer provider;
    StandInServer proxy;
    // The keys are deliberately out of order, `b` before `a` and `role` before `content`, to make
    // the sorting of the printed answer visible.
    provider.setFallback(
        {200, R"({"choices":[{"message":{"role":"assistant","content":"Hi"}}],"b":1,"a":2})"});
    // If the chat went through the proxy it would get this 502 and the exit code check would fail.
    proxy.setFallback({502, ""});
    TempWorkspace workspace;
    // The settings come from the file this time, with a trailing slash on the URL and no API key.
    // The missing key is why no authorization header is expected below.
    workspace.write(
        ".kavilo/ai-config.json",
        json({{"KAVILO_AI_BASE_URL", provider.origin() + "/v1/"}, {"KAVILO_AI_MODEL", "local"}}).dump());
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());
    // Sets the usual proxy variables and the program's own one together; a loopback provider has
    // to bypass all four.
    auto result = invokeClean(workspace.root(), "ai_chat", kChatArgs,
                              {{"http_proxy", proxyUrl},
                               {"https_proxy", proxyUrl},
                               {"ALL_PROXY", proxyUrl},
                               {"KAVILO_AI_PROXY_URL", proxyUrl}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The answer is parsed and written again with sorted keys: `"b":1,"a":2` comes out as
    // `"a":2,"b":1`. The values stay as they were.
    EXPECT_EQ(result.out, R"({"a":2,"b":1,"choices":[{"message":{"content":"Hi","role":"assistant"}}]})"
                          "\n");
    // Asserted rather than expected, because the next line indexes the first request.
    ASSERT_EQ(provider.requests().size(), 1u);
    EXPECT_FALSE(provider.requests()[0].hasHeader("authorization"));
    EXPECT_TRUE(proxy.requests().empty());
}

TEST(AiInvoke, ARemoteProviderGoesThroughTheProxyOfTheEnvironment) {
    StandInServer proxy;
    // Refusing the tunnel ends the attempt at the proxy, so the test needs no real remote host and
    // no TLS.
    proxy.setFallback({403, ""});
    TempWorkspace workspace;
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());
    auto result = invokeClean(workspace.root(), "ai_chat", kChatArgs,
                              {{"https_proxy", proxyUrl},
                               {"KAVILO_AI_BASE_URL", "https://api.provider.test/v1"},
                               {"KAVILO_AI_API_KEY", kApiKey},
                               {"KAVILO_AI_MODEL", "m"}});
    EXPECT_EQ(result.exitCode, 1);
    expectSecretsHidden(result);
    auto requests = proxy.requests();
    // Only the first request is examined, so the number of attempts is left open here.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].method, "CONNECT");
    // The URL names no port; the tunnel request must spell out 443, the default for https.
    EXPECT_EQ(requests[0].target, "api.provider.test:443");
}

TEST(AiInvoke, LinkingStoresTheCodeForTheOwnerAndNeverPrintsIt) {
    StandInServer service;
    TempWorkspace workspace;
    workspace.write("thoughts/a.md", "A");
    const FakeEnvironment environment = {{"KAVILO_SERVICE_URL", service.origin()}};
    // The answers are used in order, one for each command below: the poll, the status and the
    // unlink. Adding or reordering a command means changing this list too.
    service.script({{200, json({{"status", "approved"}, {"access_token", kCode}}).dump()},
                    {200, R"({"linked":true,"email":"a@example.com"})"},
                    {401, ""}});

    // The device code needs its full length; the argument test below shows that `short` is refused
    // before any request.
    auto poll = invokeClean(workspace.root(), "poll_account_pairing",
                            json({{"deviceCode", std::string(43, 'D')}}).dump(), environment);
    ASSERT_EQ(poll.exitCode, 0) << poll.err;
    // The service's answer also held `access_token`; the printed one must be reduced to the
    // status.
    EXPECT_EQ(poll.out, "{\"status\":\"approved\"}\n");
    // The code goes to this file instead, and the next two child processes find it there.
    EXPECT_EQ(workspace.read(".kavilo/ai-access.json"), R"({"code":")" + kCode + R"("})");
    // Read and write for the owner alone, since the file holds a credential.
    EXPECT_EQ(testing::permissionBits(workspace.root() / ".kavilo/ai-access.json"), 0600u);

    auto status = invokeClean(workspace.root(), "account_status", "", environment);
    ASSERT_EQ(status.exitCode, 0) << status.err;
    EXPECT_EQ(status.out, "{\"email\":\"a@example.com\",\"linked\":true}\n");

    auto unlink = invokeClean(workspace.root(), "unlink_account", "", environment);
    // The service answers the unlink with 401, and the command still succeeds and removes the
    // local code.
    ASSERT_EQ(unlink.exitCode, 0) << unlink.err;
    EXPECT_EQ(unlink.out, "{\"linked\":false}\n");
    // `read` gives nullopt for a file that does not exist, so this checks that the file is gone,
    // not just empty.
    EXPECT_FALSE(workspace.read(".kavilo/ai-access.json"));
    EXPECT_EQ(workspace.read("thoughts/a.md"), "A");
    for (const auto& result : {poll, status, unlink}) expectSecretsHidden(result);
}

TEST(AiInvoke, MalformedArgumentsAreRefusedBeforeAnyRequest) {
    StandInServer service;
    TempWorkspace workspace;
    // With a stored code `ai_chat` would go to the shared service, which is the server watched
    // here, so a request sent too early would be seen.
    workspace.write(".kavilo/ai-access.json", R"({"code":")" + kCode + R"("})");
    const FakeEnvironment environment = {{"KAVILO_SERVICE_URL", service.origin()}};
    struct Case {
        const char* command;
        std::string args;
    };
    // The rows cover a wrong type, a value that is too short and a missing member, for commands
    // that would otherwise contact the service or store a code.
    const Case cases[] = {
        {"poll_account_pairing", R"({"deviceCode":42})"},
        {"poll_account_pairing", R"({"deviceCode":"short"})"},
        {"poll_account_pairing", "{}"},
        {"configure_shared_ai", R"({"code":["kv_"]})"},
        {"configure_shared_ai", R"({"code":"kv_short"})"},
        {"recognize_media", R"({"payload":{"data":"x"}})"},
        {"recognize_media", R"({"payload":"x"})"},
        {"ai_chat", R"({"messages":{},"tools":[]})"},
    };
    // One snapshot serves the whole loop, because no row may change the workspace. In particular,
    // a refused `configure_shared_ai` must leave the stored code as it was.
    auto before = workspace.files();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        auto result = invokeClean(workspace.root(), c.command, c.args, environment);
        EXPECT_EQ(result.exitCode, 1);
        // The wording is left open; only a silent failure is ruled out.
        EXPECT_FALSE(result.err.empty());
        expectSecretsHidden(result);
    }
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(workspace.files(), before);
}

// Builds balanced empty arrays: `nested(2)` gives `[[]]`. A depth of 0 gives an empty string,
// which is not valid JSON.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// An answer of a hundred thousand brackets once took the host down in the JSON library's
// recursion; now each service's ordinary failure sentence comes back and the process lives.
TEST(AiInvoke, DeeplyNestedAnswersFailWithTheServicesOwnSentence) {
    struct Case {
        const char* name;
        const char* command;
        std::string args;
        // Chooses the route of `ai_chat`: with a code it goes to the shared service, without one
        // to the provider. The two rows differ in nothing else but the sentence they expect.
        bool storedCode;
        std::string failure;  // on stderr; empty: the answer is printed
        std::string out;
    };
    // 100,000 opening and as many closing brackets, 200,000 characters of well-formed JSON; depth
    // is the only thing wrong with it.
    const std::string deep = nested(100'000);
    const Case cases[] = {
        {"provider answer", "ai_chat", kChatArgs, false,
         "AI response was interrupted or invalid. Check VPN/proxy stability and try again. Local data is "
         "saved.",
         ""},
        {"shared AI answer", "ai_chat", kChatArgs, true, "Invalid shared AI response", ""},
        {"account answer", "start_account_pairing", "", false, "Invalid Kavilo account response", ""},
        {"shared AI status", "shared_ai_status", "", true, "",
         R"({"configured":true,"connected":false,"error":"Invalid shared AI response"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInServer service;
        service.setFallback({200, deep});
        TempWorkspace workspace;
        if (c.storedCode) workspace.write(".kavilo/ai-access.json", R"({"code":")" + kCode + R"("})");
        // The service and the provider share one server, so whichever route a command takes, it
        // meets the deep answer.
        auto result = invokeClean(workspace.root(), c.command, c.args,
                                  {{"KAVILO_SERVICE_URL", service.origin()},
                                   {"KAVILO_AI_BASE_URL", service.origin() + "/v1"},
                                   {"KAVILO_AI_MODEL", "m"}});
        // Makes sure the failure comes from the answer that was received and not from a refusal
        // before the request.
        ASSERT_FALSE(service.requests().empty());
        if (c.failure.empty()) {
            // The status command reports the bad answer as part of its own result, so it succeeds
            // where the others fail.
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(result.out, c.out + "\n");
        } else {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.err, c.failure + "\n");
        }
    }
}

TEST(AiInvoke, NestedButOrdinaryAnswersAndArgumentsStillPass) {
    StandInServer provider;
    // Depth 400 lies under the limit in both directions: as an answer here and as an argument
    // below.
    const std::string answer = R"({"choices":)" + nested(400) + "}";
    provider.setFallback({200, answer});
    TempWorkspace workspace;
    const std::string args = R"({"messages":[)" + nested(400) + R"(],"tools":[]})";
    auto result = invokeClean(workspace.root(), "ai_chat", args,
                              {{"KAVILO_AI_BASE_URL", provider.origin() + "/v1"}, {"KAVILO_AI_MODEL", "m"}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The object has a single key, so sorting changes nothing and the text must come back as it
    // was sent.
    EXPECT_EQ(result.out, answer + "\n");
    ASSERT_EQ(provider.requests().size(), 1u);
    // Compares parsed values, since the body that is sent holds more members than the arguments
    // did.
    EXPECT_EQ(json::parse(provider.requests()[0].body)["messages"], json::parse(args)["messages"]);

    // The limit applies to arguments too, and is checked while they are parsed.
    auto deep = invokeClean(workspace.root(), "ai_chat", R"({"tools":[],"messages":)" + nested(100'000) + "}",
                            {{"KAVILO_AI_BASE_URL", provider.origin() + "/v1"}, {"KAVILO_AI_MODEL", "m"}});
    EXPECT_EQ(deep.exitCode, 1);
    EXPECT_EQ(deep.err, "Arguments must be valid JSON\n");
    // Still the one request from the first call, so the deep arguments never reached the provider.
    EXPECT_EQ(provider.requests().size(), 1u);
}

}  // namespace
}  // namespace kavilo
