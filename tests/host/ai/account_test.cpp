/*
 * Checks the account client against a local HTTP server: starting a pairing, polling it, reading
 * the account status and unlinking. Each test builds an `Account`, which joins a temporary
 * workspace, a store over it, the server and a fake network whose environment points at that
 * server. The test sets the server's answers, calls the client, then compares the result, the
 * requests that arrived and the access file in the workspace. That file links the calls: an
 * approved poll writes it, status and unlink send its code as a bearer token, and unlink deletes
 * it.
 */
#include "account.h"

#include <gtest/gtest.h>

#include "ai_test_support.h"
#include "shared_ai.h"
#include "stand_in_server.h"
#include "workspace_store.h"

namespace kavilo {
namespace {

using nlohmann::json;
using testing::FakeNetwork;
using testing::ScriptedResponse;
using testing::StandInServer;
using testing::TempWorkspace;

// 43 characters: 40 letters, then one each of `_`, `-` and a digit, so a valid code also covers
// the characters besides letters. The refusal test derives its wrong lengths from this one.
const std::string kDeviceCode = std::string(40, 'd') + "_-9";
// `kv_` and 43 characters. The bad-token test uses the same prefix with 42, so the length alone
// makes that one invalid.
const std::string kToken = "kv_" + std::string(43, 't');
const std::string kAccessFile = ".kavilo/ai-access.json";

// Member order matters: `store` is built from `workspace.root()`, so the workspace must come
// first, and it is also destroyed after the store.
struct Account {
    TempWorkspace workspace;
    WorkspaceStore store{workspace.root()};
    StandInServer service;
    FakeNetwork network;

    // The address is given with a trailing slash, yet the tests expect targets such as
    // `/thoughts/api/device/start`, so the client must join the two without doubling the slash.
    Account() { network.environment["KAVILO_SERVICE_URL"] = service.origin() + "/"; }
    std::string page() const { return service.origin() + "/thoughts/account/"; }
};

// The service's answer to a pairing request. Only the user code and the verification address vary,
// because those are the members the pairing test gets refused.
json pairing(const std::string& userCode, const std::string& verification) {
    return {{"device_code", kDeviceCode},
            {"user_code", userCode},
            {"verification_uri", verification},
            {"expires_in", 600},
            {"interval", 5}};
}

// The access code travels in the Authorization header: to a service on this machine it goes
// directly, never through a proxy of the system, as the relay already does for a local provider.
TEST(ServiceClients, ReachALoopbackServiceDirectlyAndARemoteOneThroughTheSystemProxy) {
    // One signature for three client calls, so that the same routing checks run on each; pairing
    // needs no store and ignores the argument.
    struct Call {
        const char* name;
        std::function<Result<json>(WorkspaceStore&, const NetworkContext&)> run;
    };
    const Call calls[] = {
        {"shared AI status",
         [](WorkspaceStore& store, const NetworkContext& n) { return sharedAiStatus(store, n); }},
        {"account status",
         [](WorkspaceStore& store, const NetworkContext& n) { return accountStatus(store, n); }},
        {"pairing", [](WorkspaceStore&, const NetworkContext& n) { return startAccountPairing(n); }},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.name);
        Account account;
        // Without a stored code the status call would send no request, and the count of one below
        // would fail.
        account.workspace.write(kAccessFile, R"({"code":")" + kToken + R"("})");
        account.service.setFallback({200, R"({"linked":true})"});
        StandInServer proxy;
        // A proxy that refuses the tunnel ends the remote call there, so no outside host is
        // contacted. The results of both calls are discarded: only the route taken is under test.
        proxy.setFallback({502, ""});
        account.network.systemProxyUrl = proxy.origin();
        (void)call.run(account.store, account.network.context());
        ASSERT_EQ(account.service.requests().size(), 1u);
        EXPECT_TRUE(proxy.requests().empty());

        account.network.environment["KAVILO_SERVICE_URL"] = "https://service.example.test";
        (void)call.run(account.store, account.network.context());
        // The count is asserted before the first element is read, as indexing an empty list would
        // be undefined. One request in total also shows that the earlier loopback call left
        // nothing at the proxy.
        ASSERT_EQ(proxy.requests().size(), 1u);
        EXPECT_EQ(proxy.requests()[0].method, "CONNECT");
        // The port is written out although the address has none: 443 is the default for https.
        EXPECT_EQ(proxy.requests()[0].target, "service.example.test:443");
    }
}

TEST(StartAccountPairing, AcceptsOnlyOurOwnPageWithTheUserCode) {
    struct Case {
        const char* name;
        std::string userCode;
        std::string verificationSuffix;  // appended to the account page address
        std::optional<std::string> message;
    };
    // Each refused case breaks one thing. The two bad user codes come with a link that repeats
    // them, so the address agrees and the code itself is at fault; the last two have a valid code
    // and an address that is not exactly the account page with `?link=` and that code.
    const Case cases[] = {
        {"valid", "ABCD-1234", "?link=ABCD-1234", std::nullopt},
        {"lower-case user code", "abcd-1234", "?link=abcd-1234", "Invalid account pairing response"},
        {"user code too long", "ABCD-12345", "?link=ABCD-12345", "Invalid account pairing response"},
        {"extra query member", "ABCD-1234", "?link=ABCD-1234&next=https://evil.example",
         "Invalid account verification address"},
        {"another user code", "ABCD-1234", "?link=WXYZ-9876", "Invalid account verification address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Account account;
        json answer = pairing(c.userCode, account.page() + c.verificationSuffix);
        account.service.setFallback({200, answer.dump()});
        auto result = startAccountPairing(account.network.context());
        if (c.message) {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), *c.message);
        } else {
            ASSERT_TRUE(result.ok()) << result.error();
            // The accepted answer comes back whole, with the device code the caller needs for
            // polling and the interval and expiry.
            EXPECT_EQ(result.value(), answer);
        }
        // Checked for refused cases as well: the refusal concerns the answer, so the request has
        // already been made by then.
        auto requests = account.service.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target, "/thoughts/api/device/start");
        EXPECT_EQ(requests[0].body, "{}");
        EXPECT_FALSE(requests[0].hasHeader("authorization"));
    }

    // Path, query and user code are all right here and only the host differs, which shows that the
    // address is compared with the configured service and not just by its shape.
    Account otherHost;
    otherHost.service.setFallback(
        {200, pairing("ABCD-1234", "https://evil.example/thoughts/account/?link=ABCD-1234").dump()});
    auto result = startAccountPairing(otherHost.network.context());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Invalid account verification address");
}

// How a poll maps status and body when nothing is approved. A 429 becomes the status `slow_down`,
// so the caller can go on polling, and a 401 or a body without `status` gives a null status, not
// an error. Only 200 counts as success: 201 with a valid body is reported as unavailable, like
// 500.
TEST(AccountClient, TranslatesTheServiceAnswers) {
    struct Case {
        ScriptedResponse response;
        std::optional<json> result;
        // Compared only when `result` is empty; the successful rows leave it blank.
        const char* message;
    };
    const Case cases[] = {
        {{200, R"({"status":"authorization_pending"})"}, json{{"status", "authorization_pending"}}, ""},
        {{200, R"({"other":1})"}, json{{"status", nullptr}}, ""},
        {{429, ""}, json{{"status", "slow_down"}}, ""},
        {{401, ""}, json{{"status", nullptr}}, ""},
        {{200, "pending"}, std::nullopt, "Invalid Kavilo account response"},
        {{410, ""}, std::nullopt, "Account pairing expired. Start again."},
        {{201, "{}"}, std::nullopt, "Kavilo account is temporarily unavailable"},
        {{500, ""}, std::nullopt, "Kavilo account is temporarily unavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.response.status) + " " + c.response.body);
        Account account;
        account.service.setFallback(c.response);
        auto result = pollAccountPairing(account.store, kDeviceCode, account.network.context());
        if (c.result) {
            ASSERT_TRUE(result.ok()) << result.error();
            EXPECT_EQ(result.value(), *c.result);
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), c.message);
        }
        auto requests = account.service.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, "/thoughts/api/device/poll");
        EXPECT_EQ(json::parse(requests[0].body), json({{"device_code", kDeviceCode}}));
        // None of these answers carries an approval, so no access file may appear, whether the
        // poll succeeded or failed.
        EXPECT_FALSE(account.workspace.read(kAccessFile));
    }

    Account unreachable;
    // The server has an address but does not listen, so a connection to it fails. The first status
    // call still succeeds because it has no code to send; the second, with a code stored, has to
    // connect and reports the failure.
    StandInServer closed(/*listenNow=*/false);
    unreachable.network.environment["KAVILO_SERVICE_URL"] = closed.origin();
    auto result = accountStatus(unreachable.store, unreachable.network.context());
    EXPECT_EQ(result.ok(), true);  // no code stored: no request at all
    unreachable.workspace.write(kAccessFile, R"({"code":")" + kToken + R"("})");
    auto failed = accountStatus(unreachable.store, unreachable.network.context());
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Cannot connect to Kavilo account");
}

TEST(PollAccountPairing, RefusesAMalformedDeviceCodeBeforeAnyRequest) {
    Account account;
    // In order: 42 characters, 44 characters, the right 43 with a character outside the allowed
    // set, an empty string, and a number. The code is passed as JSON, so its type has to be
    // checked too.
    for (const json& code : {json(kDeviceCode.substr(1)), json(kDeviceCode + "x"),
                             json(kDeviceCode.substr(1) + "!"), json(""), json(42)}) {
        SCOPED_TRACE(code.dump());
        auto result = pollAccountPairing(account.store, code, account.network.context());
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), "Invalid account pairing code");
    }
    // One account serves the whole loop, so this single check covers all five codes.
    EXPECT_TRUE(account.service.requests().empty());
}

TEST(PollAccountPairing, AnApprovedPollStoresTheTokenAndNeverReturnsIt) {
    Account account;
    const std::string second = "kv_" + std::string(43, 's');
    // Two answers used in order, with different tokens, so that the second poll shows whether an
    // existing access file is replaced.
    account.service.script({{200, json({{"status", "approved"}, {"access_token", kToken}}).dump()},
                            {200, json({{"status", "approved"}, {"access_token", second}}).dump()}});
    auto result = pollAccountPairing(account.store, kDeviceCode, account.network.context());
    ASSERT_TRUE(result.ok()) << result.error();
    // The token is absent from the returned value; the caller learns only that the pairing was
    // approved.
    EXPECT_EQ(result.value(), json({{"status", "approved"}}));
    EXPECT_EQ(account.workspace.read(kAccessFile), R"({"code":")" + kToken + R"("})");
    // Read and write for the owner and nothing for group or others, since the file holds the token
    // in plain text.
    EXPECT_EQ(testing::permissionBits(account.workspace.root() / kAccessFile), 0600u);

    ASSERT_TRUE(pollAccountPairing(account.store, kDeviceCode, account.network.context()).ok());
    EXPECT_EQ(account.workspace.read(kAccessFile), R"({"code":")" + second + R"("})");
}

TEST(PollAccountPairing, AnApprovedPollWithABadTokenWritesNothing) {
    // One character short, null, and a number: an approval counts only with a token of the right
    // type and form.
    for (const json& token : {json("kv_" + std::string(42, 't')), json(nullptr), json(7)}) {
        SCOPED_TRACE(token.dump());
        Account account;
        account.service.setFallback({200, json({{"status", "approved"}, {"access_token", token}}).dump()});
        // Taken after the store is built, so the later comparison shows what the poll alone did to
        // the workspace.
        auto before = account.workspace.files();
        auto result = pollAccountPairing(account.store, kDeviceCode, account.network.context());
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), "Invalid account token");
        EXPECT_EQ(account.workspace.files(), before);
    }
}

TEST(AccountStatus, AsksTheServiceOnlyWithAStoredCodeAndKeepsItOn401) {
    Account account;
    auto none = accountStatus(account.store, account.network.context());
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.value(), json({{"linked", false}}));
    EXPECT_TRUE(account.service.requests().empty());

    account.workspace.write(kAccessFile, R"({"code":")" + kToken + R"("})");
    const json linked = {{"linked", true},
                         {"email", "a@example.com"},
                         {"connected", true},
                         {"used_today", 1},
                         {"daily_limit", 50}};
    // The first call gets the account data, which is passed on unchanged; the second gets a 401,
    // which is reported as not linked and not as an error.
    account.service.script({{200, linked.dump()}, {401, ""}});
    auto status = accountStatus(account.store, account.network.context());
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(status.value(), linked);
    auto revoked = accountStatus(account.store, account.network.context());
    ASSERT_TRUE(revoked.ok());
    EXPECT_EQ(revoked.value(), json({{"linked", false}}));
    // A 401 on a status call leaves the code in place. Unlinking differs: there a 401 deletes it.
    EXPECT_TRUE(account.workspace.read(kAccessFile));
    auto requests = account.service.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/thoughts/api/device/status");
    EXPECT_EQ(requests[0].headers.at("authorization"), "Bearer " + kToken);
}

TEST(UnlinkAccount, DeletesTheCodeOnSuccessOr401AndKeepsItOnFailure) {
    struct Case {
        ScriptedResponse response;
        // Serves as the expected success too: the code is deleted exactly in the rows where the
        // call succeeds. A 200 whose body is not JSON counts as a failure, so the code stays and
        // the unlink can be tried again.
        bool deleted;
        const char* message;
    };
    const Case cases[] = {
        {{200, R"({"linked":false})"}, true, ""},
        {{401, ""}, true, ""},
        {{503, ""}, false, "Kavilo account is temporarily unavailable"},
        {{200, "gone"}, false, "Invalid Kavilo account response"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response.status);
        Account account;
        account.workspace.write(kAccessFile, R"({"code":")" + kToken + R"("})");
        account.service.setFallback(c.response);
        auto result = unlinkAccount(account.store, account.network.context());
        EXPECT_EQ(result.ok(), c.deleted);
        if (result.ok()) {
            EXPECT_EQ(result.value(), json({{"linked", false}}));
        } else {
            EXPECT_EQ(result.error(), c.message);
        }
        EXPECT_EQ(!account.workspace.read(kAccessFile), c.deleted);
        auto requests = account.service.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, "/thoughts/api/device/unlink");
        EXPECT_EQ(requests[0].body, "{}");
        EXPECT_EQ(requests[0].headers.at("authorization"), "Bearer " + kToken);
    }

    // With no code stored there is nothing to revoke, so unlinking succeeds without asking the
    // service.
    Account noCode;
    auto result = unlinkAccount(noCode.store, noCode.network.context());
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(noCode.service.requests().empty());
}

}  // namespace
}  // namespace kavilo
