/*
 * Checks the shared AI client from outside: a well-formed code is confirmed by the service and
 * then saved whole or not at all, and service failures become fixed sentences. The tests call the
 * real functions against a loopback server, which the SharedAi fixture plugs in through the
 * KAVILO_SERVICE_URL entry of a fake environment. A test usually sets the server's answer, makes
 * the call, then looks at the Result, the recorded requests and the files of a temporary
 * workspace. The request count matters as much as the message, because it separates input refused
 * locally from input the service refused.
 */
#include "shared_ai.h"

#include <gtest/gtest.h>

#include "account.h"
#include "ai_test_support.h"
#include "forwarding_file_system.h"
#include "stand_in_server.h"
#include "workspace_store.h"

namespace kavilo {
namespace {

using nlohmann::json;
using testing::FakeNetwork;
using testing::ScriptedResponse;
using testing::StandInServer;
using testing::TempWorkspace;

// 46 characters in all: the prefix, 40 letters and a tail with a capital, a digit and an
// underscore, so 40 + 3 makes the 43 characters that must follow kv_.
const std::string kCode = "kv_" + std::string(40, 'a') + "Z9_";

// An approved pairing, which writes its token through the same path under its own sentence.
Result<json> pollAccountPairingForTest(WorkspaceStore& store, FakeNetwork& network, StandInServer& service) {
    // The token has 43 characters after kv_, like an access code, so the poll gets as far as
    // saving it. This replaces the fallback the caller had set on its server.
    service.setFallback(
        {200, json({{"status", "approved"}, {"access_token", "kv_" + std::string(43, 'n')}}).dump()});
    return pollAccountPairing(store, std::string(43, 'D'), network.context());
}
const std::string kAccessFile = ".kavilo/ai-access.json";
constexpr const char* kExpired = "AI access expired or was revoked. Request a new code.";

// A workspace, its store and a shared service stand-in that KAVILO_SERVICE_URL points at.
struct SharedAi {
    // Members are built in declaration order and the store takes its root from workspace, so
    // workspace must stay above store.
    TempWorkspace workspace;
    WorkspaceStore store{workspace.root()};
    StandInServer service;
    FakeNetwork network;

    SharedAi() { network.environment["KAVILO_SERVICE_URL"] = service.origin(); }
    // Writes the file directly, without the service check that configureSharedAi makes, so a test
    // can start from a stored code with no request recorded.
    void storeCode(const std::string& code = kCode) {
        workspace.write(kAccessFile, R"({"code":")" + code + R"("})");
    }
};

TEST(AccessCode, HasThePrefixAndFortyThreeCodeCharacters) {
    EXPECT_TRUE(isAccessCode(kCode));
    EXPECT_TRUE(isAccessCode("kv_" + std::string(43, '-')));
    EXPECT_FALSE(isAccessCode("kv_" + std::string(42, 'a')));  // 45 characters
    EXPECT_FALSE(isAccessCode("kv_" + std::string(44, 'a')));  // 47 characters
    EXPECT_FALSE(isAccessCode("KV_" + std::string(43, 'a')));
    // The length is right here, 42 + 1 = 43, so the equals sign itself is what must be refused.
    EXPECT_FALSE(isAccessCode("kv_" + std::string(42, 'a') + "="));
    EXPECT_FALSE(isAccessCode(" " + kCode.substr(1)));
}

struct StatusCase {
    ScriptedResponse response;
    std::optional<std::string> message;  // nullopt: the answer is the result
};

TEST(SharedService, TranslatesEveryStatusOfTheChat) {
    // Of the 2xx answers here, 200 counts as success and 201 does not. A 403 reads as expired even
    // when its body says daily_limit. For 429 the body decides, and the code must sit at
    // error.code: a plain string under error falls back to the busy sentence.
    const StatusCase cases[] = {
        {{200, R"({"choices":[]})"}, std::nullopt},
        {{200, "not json"}, "Invalid shared AI response"},
        {{200, ""}, "Invalid shared AI response"},
        {{400, ""}, "Shared AI rejected the request. Start a new AI chat."},
        {{401, ""}, kExpired},
        {{403, R"({"error":{"code":"daily_limit"}})"}, kExpired},
        {{413, ""}, "The conversation is too large. Start a new AI chat."},
        {{429, R"({"error":{"code":"daily_limit"}})"}, "Shared AI daily limit reached. Try again tomorrow."},
        {{429, R"({"error":{"code":"rate_limit"}})"}, "Shared AI is busy. Wait a minute and try again."},
        {{429, "Too many"}, "Shared AI is busy. Wait a minute and try again."},
        {{429, R"({"error":"daily_limit"})"}, "Shared AI is busy. Wait a minute and try again."},
        {{201, "{}"}, "Shared AI is temporarily unavailable. Try again later."},
        {{500, ""}, "Shared AI is temporarily unavailable. Try again later."},
        {{503, ""}, "Shared AI is temporarily unavailable. Try again later."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.response.status) + " " + c.response.body);
        // A new fixture for each case starts with an empty request record, so the count below
        // belongs to this one call.
        SharedAi shared;
        shared.service.setFallback(c.response);
        auto result = sendSharedChat(kCode, json::array(), json::array(), shared.network.context());
        EXPECT_EQ(shared.service.requests().size(), 1u);  // never retried
        if (c.message) {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), *c.message);
        } else {
            ASSERT_TRUE(result.ok()) << result.error();
            EXPECT_EQ(result.value(), json::parse(c.response.body));
        }
    }
}

TEST(SharedService, ReportsAServiceThatCannotBeReached) {
    SharedAi shared;
    StandInServer closed(/*listenNow=*/false);
    shared.network.environment["KAVILO_SERVICE_URL"] = closed.origin();
    auto result = checkSharedAccess(kCode, shared.network.context());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Cannot connect to shared AI. Check your internet connection.");

    // The code travels only over https, or http to this machine.
    shared.network.environment["KAVILO_SERVICE_URL"] = "http://service.example.com";
    auto insecure = checkSharedAccess(kCode, shared.network.context());
    ASSERT_FALSE(insecure.ok());
    EXPECT_EQ(insecure.error(), "Cannot initialize AI transport");
}

// `{"messages":[<string>],"tools":[]}` serialised to exactly `size` bytes.
json messagesOfSize(std::size_t size) {
    // The fixed part, {"messages":[""],"tools":[]}, is 28 bytes, and an x needs no escape, so each
    // one adds exactly one byte: a size of 100 gives 72 of them. The size must be at least 28, or
    // the unsigned subtraction wraps round.
    const std::size_t overhead =
        json({{"messages", json::array({""})}, {"tools", json::array()}}).dump().size();
    return json::array({std::string(size - overhead, 'x')});
}

TEST(SharedService, SendsAChatOfExactlyTheLimitAndRefusesOneByteMore) {
    SharedAi shared;
    shared.service.setFallback({200, "{}"});
    auto atLimit =
        sendSharedChat(kCode, messagesOfSize(kMaxSharedChatBytes), json::array(), shared.network.context());
    ASSERT_TRUE(atLimit.ok()) << atLimit.error();
    ASSERT_EQ(shared.service.requests().size(), 1u);
    // An exact match also shows that the client adds nothing to the body beyond messages and
    // tools.
    EXPECT_EQ(shared.service.requests()[0].body.size(), kMaxSharedChatBytes);

    auto over = sendSharedChat(kCode, messagesOfSize(kMaxSharedChatBytes + 1), json::array(),
                               shared.network.context());
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "The conversation is too large. Start a new AI chat.");
    // Still the one request from before: an oversized chat is refused without being sent.
    EXPECT_EQ(shared.service.requests().size(), 1u);

    auto notArray = sendSharedChat(kCode, json::object(), json::array(), shared.network.context());
    ASSERT_FALSE(notArray.ok());
    EXPECT_EQ(notArray.error(), "Invalid AI request");
}

TEST(ConfigureSharedAi, StoresATrimmedCodeOnlyAfterTheServiceAcceptsIt) {
    SharedAi shared;
    shared.service.setFallback({200, R"({"connected":true,"used_today":3,"daily_limit":50})"});
    // Whitespace at both ends is dropped, so the header and the file checked below hold the bare
    // 46 characters.
    auto result = configureSharedAi(shared.store, "  \t" + kCode + "\n ", shared.network.context());
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(),
              json::parse(R"({"configured":true,"connected":true,"used_today":3,"daily_limit":50})"));
    auto requests = shared.service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/kavilo-ai/v1/access/status");
    EXPECT_EQ(requests[0].headers.at("authorization"), "Bearer " + kCode);
    EXPECT_EQ(shared.workspace.read(kAccessFile), R"({"code":")" + kCode + R"("})");
    // Read and write for the owner, nothing for group or others, because the file holds the code
    // in plain text.
    EXPECT_EQ(testing::permissionBits(shared.workspace.root() / kAccessFile), 0600u);
    auto stored = readSharedAccessCode(shared.workspace.root(), systemFileSystem());
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.value(), kCode);
}

TEST(ConfigureSharedAi, RefusedCodesLeaveTheWorkspaceAsItWas) {
    struct Case {
        const char* name;
        json code;
        ScriptedResponse response;
        const char* message;
        // 0 when the shape of the code is enough to refuse it, 1 when the service had to be asked.
        std::size_t requests;
    };
    const Case cases[] = {
        {"too short", "kv_" + std::string(42, 'a'), {200, "{}"}, "Invalid AI access code", 0},
        {"capital prefix", "KV_" + std::string(43, 'a'), {200, "{}"}, "Invalid AI access code", 0},
        {"revoked", kCode, {401, ""}, kExpired, 1},
        {"service trouble", kCode, {502, ""}, "Shared AI is temporarily unavailable. Try again later.", 1},
        {"status answer not JSON", kCode, {200, "ok"}, "Invalid shared AI response", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedAi shared;
        shared.service.setFallback(c.response);
        shared.workspace.write("thoughts/a.md", "A");
        auto before = shared.workspace.files();
        auto result = configureSharedAi(shared.store, c.code, shared.network.context());
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.message);
        EXPECT_EQ(shared.service.requests().size(), c.requests);
        EXPECT_EQ(shared.workspace.files(), before);  // no access file, no temporary file
    }
}

// The real file system, except that the chosen step of a write fails.
class FailingFileSystem : public test::ForwardingFileSystem {
  public:
    enum class Step { None, Create, Write, Flush, Replace };
    Step failing = Step::None;

    // An invalid handle with nameTaken false marks a plain failure, not a name collision. No file
    // is created, so this step leaves the caller nothing to clean up.
    Handle createExclusive(Folder folder, const std::filesystem::path& name, Permissions permissions,
                           bool& nameTaken) override {
        nameTaken = false;
        return failing == Step::Create
                   ? kInvalidHandle
                   : ForwardingFileSystem::createExclusive(folder, name, permissions, nameTaken);
    }
    // Returns -1 after a partial write, so the caller is left with an open, half-filled temporary
    // file to close and remove; of 100 bytes, 50 are passed on.
    std::ptrdiff_t write(Handle handle, const char* data, std::size_t size) override {
        if (failing == Step::Write) {
            // Half the bytes reach the temporary file before the disk "fills up".
            ForwardingFileSystem::write(handle, data, size / 2);
            return -1;
        }
        return ForwardingFileSystem::write(handle, data, size);
    }
    bool flush(Handle handle) override {
        return failing != Step::Flush && ForwardingFileSystem::flush(handle);
    }
    // The failure touches neither file: the old access file still stands, and the temporary one is
    // left for the caller to remove.
    EntryStatus replace(Folder folder, const std::filesystem::path& from,
                        const std::filesystem::path& to) override {
        if (failing == Step::Replace) return EntryStatus::Failed;
        return ForwardingFileSystem::replace(folder, from, to);
    }
};

TEST(ConfigureSharedAi, AFailedWriteKeepsThePreviousCodeWhole) {
    using Step = FailingFileSystem::Step;
    for (Step step : {Step::Create, Step::Write, Step::Flush, Step::Replace}) {
        SCOPED_TRACE(static_cast<int>(step));
        TempWorkspace workspace;
        FailingFileSystem fileSystem;
        WorkspaceStore store(workspace.root(), fileSystem);
        StandInServer service;
        // The service accepts the code, so the call reaches the save and fails there.
        service.setFallback({200, "{}"});
        FakeNetwork network;
        network.environment["KAVILO_SERVICE_URL"] = service.origin();
        const std::string previous = R"({"code":"kv_)" + std::string(43, 'p') + R"("})";
        workspace.write(kAccessFile, previous);
        auto before = workspace.files();

        // Armed only now, after the previous code is in place and the snapshot is taken.
        fileSystem.failing = step;
        auto result = configureSharedAi(store, kCode, network.context());
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), "Cannot save AI access");
        EXPECT_EQ(workspace.files(), before);  // old code intact, no temporary file left

        // The failure is still armed, so the second writer meets the same step and is held to the
        // same snapshot.
        auto poll = pollAccountPairingForTest(store, network, service);
        ASSERT_FALSE(poll.ok());
        EXPECT_EQ(poll.error(), "Cannot save account");
        EXPECT_EQ(workspace.files(), before);
    }
}

TEST(ConfigureSharedAi, NullRemovesTheCodeAndAMissingFileIsFine) {
    SharedAi shared;
    shared.storeCode();
    // The first round deletes the stored file and the second finds none; both must give the same
    // answer.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto result = configureSharedAi(shared.store, nullptr, shared.network.context());
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result.value(), json::parse(R"({"configured":false,"connected":false})"));
        EXPECT_FALSE(shared.workspace.read(kAccessFile));
    }
    // Removing the code asks the service nothing, so it needs no connection.
    EXPECT_TRUE(shared.service.requests().empty());
}

TEST(SharedAiStatus, ResolvesEvenWhenTheServiceRefusesTheCode) {
    SharedAi shared;
    auto none = sharedAiStatus(shared.store, shared.network.context());
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.value(), json::parse(R"({"configured":false,"connected":false})"));
    EXPECT_TRUE(shared.service.requests().empty());

    shared.storeCode();
    // Taken in order: the first status call gets the 200 and the second the 401.
    shared.service.script({{200, R"({"connected":true})"}, {401, ""}});
    auto connected = sharedAiStatus(shared.store, shared.network.context());
    ASSERT_TRUE(connected.ok());
    EXPECT_EQ(connected.value(), json::parse(R"({"configured":true,"connected":true})"));
    auto revoked = sharedAiStatus(shared.store, shared.network.context());
    // A refusal by the service is still a successful Result; its sentence travels in the error
    // field beside configured true.
    ASSERT_TRUE(revoked.ok());
    EXPECT_EQ(revoked.value(), json({{"configured", true}, {"connected", false}, {"error", kExpired}}));
    EXPECT_TRUE(shared.workspace.read(kAccessFile));  // the status check never deletes the code
}

TEST(SharedAiStatus, ReportsAnAccessFileThatCannotBeUsed) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // A file that exists but cannot be used is an error, unlike a missing file or a refused code.
    // The first case has one blank after the 46 characters: a stored code is not trimmed the way
    // configureSharedAi trims its argument. The byte 0xFE cannot occur in UTF-8, and that fails
    // under the reading sentence, not the one for a bad code.
    const Case cases[] = {
        {"blank inside the code", R"({"code":")" + kCode + R"( "})", "Invalid AI access code"},
        {"not JSON", "kv_", "Invalid AI access code"},
        {"code not a text", R"({"code":7})", "Invalid AI access code"},
        {"not UTF-8", "{\"code\":\"\xfe\"}", "Cannot read AI access"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedAi shared;
        shared.workspace.write(kAccessFile, c.bytes);
        auto result = sharedAiStatus(shared.store, shared.network.context());
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.message);
        EXPECT_TRUE(shared.service.requests().empty());
    }
}

TEST(RecognizeMedia, NeedsAStoredCodeAndAPayloadWithDataAndName) {
    SharedAi shared;
    const json payload = {{"data", "data:audio/webm;base64,AAAA"}, {"name", "note.webm"}, {"language", "ru"}};
    auto noCode = recognizeMedia(shared.store, payload, shared.network.context());
    ASSERT_FALSE(noCode.ok());
    EXPECT_EQ(noCode.error(), "Connect shared AI in Settings using your access code.");

    shared.storeCode();
    // In the last entry data alone is kMaxMediaPayloadBytes long, so the keys, quotes and name
    // push the serialised payload over that number.
    const json refused[] = {
        json::array(),
        json{{"data", "x"}},
        json{{"name", "x"}},
        json{{"data", 1}, {"name", "x"}},
        json{{"data", std::string(kMaxMediaPayloadBytes, 'x')}, {"name", "big.png"}},
    };
    for (const auto& bad : refused) {
        auto result = recognizeMedia(shared.store, bad, shared.network.context());
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), "Invalid media request");
    }
    // Covers the call without a code and the five refused payloads together: none of them reached
    // the service.
    EXPECT_TRUE(shared.service.requests().empty());

    shared.service.setFallback({200, R"({"text":"Привет"})"});
    auto result = recognizeMedia(shared.store, payload, shared.network.context());
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value()["text"], "Привет");
    auto requests = shared.service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/kavilo-ai/v1/media/recognize");
    // Both sides are compared as parsed JSON, so key order does not matter, but the language field
    // must arrive too.
    EXPECT_EQ(json::parse(requests[0].body), payload);
}

}  // namespace
}  // namespace kavilo
