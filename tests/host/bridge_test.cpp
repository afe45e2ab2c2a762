/*
 * Tests the command bridge between page and host: argument checks, JSON text in both directions,
 * the nesting limit, the streamed listing, the thread each command is given and the script handed
 * to the page. Table rules are tried directly on a CommandTable, while whole messages go through a
 * HostRuntime started on a temporary folder. Replies come back through callbacks, so the tests
 * pass an executor that runs a posted task at once on the posting thread. Where the work may
 * finish on another thread, they wait on a promise before reading what the callbacks stored.
 */
#include <gtest/gtest.h>

#include <future>
#include <random>
#include <set>

#include "bridge.h"

#include "commands.h"
#include "host_runtime.h"
#include "json_text.h"
#include "page_scripts.h"
#include "test_support.h"
#include "utf8.h"
#include "workspace_store.h"

namespace kavilo {
namespace {

// One row for the parameterized test. A refusal is compared as a whole sentence, so rewording an
// error in the command table also means changing it here.
struct ArgumentCase {
    const char* command;
    const char* args;     // JSON text
    const char* refusal;  // nullptr: accepted
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// ArgumentCase; without it a failing row would be printed as raw bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.command << ' ' << c.args; }

class BridgeArguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(BridgeArguments, AreCheckedBeforeAnyHandlerRuns) {
    const CommandTable table = buildCommandTable();
    const auto& [command, args, refusal] = GetParam();
    auto prepared = table.prepare(command, Json::parse(args));
    if (refusal == nullptr) {
        // The streamed error() is evaluated only if the expectation fails, so it is not read from
        // a successful result.
        EXPECT_TRUE(prepared.ok()) << prepared.error();
    } else {
        ASSERT_FALSE(prepared.ok());
        EXPECT_EQ(prepared.error(), refusal);
    }
}

// One sentence covers several broken shapes: not an array, an element that is not an object, a
// missing key, a value of the wrong type. It does not tell which of them was met.
constexpr const char* kBadChanges =
    "Argument changes of commit_files must be an array of file changes with path, content and expected";

// Null arguments pass like an empty object, and an extra key does no harm. A key that is absent
// differs from one that is null: configure_shared_ai refuses {} but accepts a null code, and a
// change without expected is refused although null is a valid value for it.
INSTANTIATE_TEST_SUITE_P(
    Table, BridgeArguments,
    testing::Values(
        ArgumentCase{"read_workspace", "null", nullptr}, ArgumentCase{"read_workspace", "{}", nullptr},
        ArgumentCase{"workspace_location", "{\"extra\":1}", nullptr},
        ArgumentCase{"commit_files", R"({"changes":[]})", nullptr},
        ArgumentCase{"commit_files",
                     R"({"changes":[{"path":"thoughts/a.md","content":null,"expected":"x"}]})", nullptr},
        ArgumentCase{"no_such_command", "{}", "Unknown command: no_such_command"},
        ArgumentCase{"read_workspace", "[]", "Arguments of read_workspace must be a JSON object"},
        ArgumentCase{"commit_files", "{}", "Missing argument changes of commit_files"},
        ArgumentCase{"configure_shared_ai", "{}", "Missing argument code of configure_shared_ai"},
        ArgumentCase{"configure_shared_ai", R"({"code":null})", nullptr},
        ArgumentCase{"configure_shared_ai", R"({"code":7})",
                     "Argument code of configure_shared_ai must be a string or null"},
        ArgumentCase{"commit_files", R"({"changes":{}})", kBadChanges},
        ArgumentCase{"commit_files", R"({"changes":[{"path":"thoughts/a.md","content":"x"}]})", kBadChanges},
        ArgumentCase{"commit_files", R"({"changes":[{"path":1,"content":"x","expected":null}]})",
                     kBadChanges},
        ArgumentCase{"commit_files", R"({"changes":[{"path":"a","content":5,"expected":null}]})",
                     kBadChanges},
        ArgumentCase{"commit_files", R"({"changes":["thoughts/a.md"]})", kBadChanges}));

TEST(Bridge, AThrowingHandlerFailsTheCallOnly) {
    CommandTable table;
    // The return type must be written out: a body that only throws would deduce void, which does
    // not convert to a handler returning Result<Json>.
    table.add({"explode", {}, RunsOn::MainThread, [](const Json&, CommandContext&) -> Result<Json> {
                   throw std::runtime_error("bad state");
               }});
    test::TempDir root;
    WorkspaceStore store(root.path());
    CommandContext context{store};
    auto answer = table.invoke("explode", nullptr, context);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "Unexpected failure in explode: bad state");
}

TEST(Bridge, AnswersWithSortedKeysAndUnescapedText) {
    const Json value = Json::parse(R"({"b":1,"a":{"z":"Привет","y":null},"A":[]})");
    EXPECT_EQ(toJsonText(value), R"({"A":[],"a":{"y":null,"z":"Привет"},"b":1})");
}

TEST(Bridge, HandWrittenStringsMatchTheJsonLibrary) {
    std::mt19937 random(3);
    // Bytes are picked singly, so the two-byte and four-byte characters at the end are often torn
    // apart. That is why toValidUtf8 runs on the text before the two writers are compared. The
    // rest covers short escapes, control characters and 0x7f.
    const std::string alphabet =
        std::string("ab\"\\/\b\f\n\r\t\x01\x1f\x7f ") + "\xC3\xA9" + "\xF0\x9F\x98\x80";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int round = 0; round < 500; ++round) {
        std::string text;
        // Lengths run from 0 to 39, so the empty string is compared too.
        for (int i = 0; i < round % 40; ++i) text += alphabet[pick(random)];
        text = toValidUtf8(text);
        std::string ours;
        appendJsonString(ours, text);
        ASSERT_EQ(ours, toJsonText(Json(text))) << text;
    }
}

TEST(JsonDepth, CountsOnlyBracketsOutsideStrings) {
    struct Case {
        std::string text;
        std::size_t limit;
        bool tooDeep;
    };
    // The limit is the deepest nesting still allowed: [[1]] is 2 deep and passes a limit of 2,
    // [[[1]]] is 3 deep and does not. An escaped quote keeps the string open, but after an escaped
    // backslash the quote closes it, so the [[ that follows counts. In the last row the surplus
    // closers must not wrap the count round to a huge number.
    const Case cases[] = {
        {"[[1]]", 2, false},
        {"[[[1]]]", 2, true},
        {R"({"a":{"b":[]}})", 3, false},
        {R"({"a":{"b":[{}]}})", 3, true},
        {R"(["[[[[", "{{{{"])", 1, false},
        {R"(["\"[[[["])", 1, false},
        {R"(["\\", [[]]])", 2, true},
        {"]]]][[", 2, false},  // not JSON: the parser says so, the scan only counts
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exceedsJsonDepth(c.text, c.limit), c.tooDeep) << c.text;
    }
    // One level past the limit gives a discarded value, not an exception.
    EXPECT_TRUE(
        parseJson(std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']')).is_discarded());
    // Exactly at the limit still parses. The compact dump has one opening and one closing bracket
    // per level, so its length shows that no level was lost.
    EXPECT_EQ(parseJson(std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']')).dump().size(),
              2 * kMaxJsonDepth);
}

// A page script can post anything; a message nested a hundred thousand levels deep is refused
// like any other malformed message instead of taking the host down.
TEST(Bridge, RefusesADeeplyNestedMessage) {
    test::TempDir root;
    HostRuntime runtime(buildCommandTable());
    runtime.start(root.path());
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // The nesting sits once in an argument the command uses and once in a key it does not know.
    // Both get the general refusal, so the depth is checked on the whole message before the
    // arguments are looked at.
    for (const std::string& message : {R"({"command":"commit_files","args":{"changes":)" + deep + "}}",
                                       R"({"command":"read_workspace","args":null,"extra":)" + deep + "}"}) {
        std::optional<Result<std::string>> answer;
        runtime.handleMessage(
            message, [&](const Result<std::string>& reply) { answer = reply; },
            [](std::function<void()> task) { task(); });
        // Nothing waits here: a malformed message has to be answered before handleMessage returns.
        ASSERT_TRUE(answer.has_value());
        ASSERT_FALSE(answer->ok());
        EXPECT_EQ(answer->error(), "Malformed command message");
    }
    test::setVariable("KAVILO_WORKSPACE", std::nullopt);
}

// The listing a shell streams is the very text read_workspace answers, sent in pieces while the
// files are read; a reader that goes away stops it, and a workspace that cannot be listed fails
// before anything is written, so the shell can still answer with the sentence.
TEST(Bridge, StreamsTheListingThatReadWorkspaceAnswers) {
    test::TempDir root;
    // About 400 KB of text, so that the listing takes more than one piece; the quotes, newline and
    // tab at the end of each file have to be escaped on the way.
    for (int n = 0; n < 40; ++n) {
        test::writeBytes(root / "thoughts" / ("t" + std::to_string(n) + ".md"),
                         std::string(10'000, static_cast<char>('a' + n % 26)) + "\n\"quoted\"\t");
    }
    test::writeBytes(root / "thoughts/bad.md", "\xE9");
    HostRuntime runtime(buildCommandTable());
    runtime.start(root.path());
    const auto runNow = [](std::function<void()> task) { task(); };

    struct Streamed {
        std::vector<std::string> pieces;
        Status outcome = success();
    };
    const auto stream = [&](bool withSkipped, std::size_t stopAfter) {
        Streamed streamed;
        std::promise<void> finished;
        runtime.streamListing(
            withSkipped,
            [&streamed, stopAfter](std::string_view piece) {
                streamed.pieces.emplace_back(piece);
                // Returning false ends the stream. With stopAfter 1 the first piece makes the size
                // 1, and 1 < 1 is false; SIZE_MAX reads to the end.
                return streamed.pieces.size() < stopAfter;
            },
            [&](const Status& outcome) {
                streamed.outcome = outcome;
                finished.set_value();
            },
            runNow);
        // The callbacks hold references to streamed and finished, so the lambda must not return
        // before the outcome is in.
        finished.get_future().wait();
        return streamed;
    };
    const auto answered = [&](const char* message) {
        std::promise<Result<std::string>> answer;
        runtime.handleMessage(
            message, [&answer](const Result<std::string>& reply) { answer.set_value(reply); }, runNow);
        return answer.get_future().get();
    };

    for (const bool withSkipped : {false, true}) {
        SCOPED_TRACE(withSkipped);
        const auto streamed = stream(withSkipped, SIZE_MAX);
        ASSERT_TRUE(streamed.outcome.ok()) << streamed.outcome.error();
        EXPECT_GT(streamed.pieces.size(), 1u);
        std::string whole;
        for (const auto& piece : streamed.pieces) whole += piece;
        const auto expected = answered(withSkipped ? R"({"command":"read_workspace","args":{"skipped":true}})"
                                                   : R"({"command":"read_workspace"})");
        ASSERT_TRUE(expected.ok());
        EXPECT_EQ(whole, expected.value());
        EXPECT_EQ(parseJson(whole).contains("skipped"), withSkipped);
    }

    const auto stopped = stream(true, 1);
    EXPECT_EQ(stopped.pieces.size(), 1u);
    // A reader that stops early gets a failed outcome, so a cut listing cannot pass for a whole
    // one.
    EXPECT_FALSE(stopped.outcome.ok());

    // A plain file as the workspace root lets start go through but makes the listing fail.
    test::writeBytes(root / "not-a-folder", "x");
    HostRuntime unlisted(buildCommandTable());
    unlisted.start(root / "not-a-folder");
    std::promise<Status> failed;
    int written = 0;
    unlisted.streamListing(
        false, [&written](std::string_view) { return ++written > 0; },
        [&failed](const Status& outcome) { failed.set_value(outcome); }, runNow);
    const Status outcome = failed.get_future().get();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "Cannot create workspace folder");
    EXPECT_EQ(written, 0);
}

TEST(Bridge, WorkspaceCommandsRunOnTheWorkspaceThreadAndOnlyTheLocationOnTheMainThread) {
    const CommandTable table = buildCommandTable();
    // Each of these reads or writes the folder (or waits for the store's lock): on the window's
    // thread it would freeze the window for a listing or a commit's flushes.
    const std::set<std::string> workspace = {"read_workspace",    "commit_files", "read_files",
                                             "list_backups",      "read_backup",  "delete_backups",
                                             "workspace_warnings"};
    for (const auto& name : workspace) {
        ASSERT_NE(table.find(name), nullptr) << name;
        EXPECT_EQ(table.find(name)->runsOn, RunsOn::Workspace) << name;
    }
    ASSERT_NE(table.find("workspace_location"), nullptr);
    EXPECT_EQ(table.find("workspace_location")->runsOn, RunsOn::MainThread);
    // Every other command must be a Background one. A new command that works on the workspace
    // folder therefore has to be added to the set above.
    for (const auto& name : table.names()) {
        if (workspace.count(name) == 0 && name != "workspace_location") {
            EXPECT_EQ(table.find(name)->runsOn, RunsOn::Background) << name;
        }
    }
}

TEST(BridgeScript, CarriesTheAccountPageAsOneScriptString) {
    EXPECT_NE(bridgeScript(std::nullopt).find("accountPage: null,"), std::string::npos);
    EXPECT_NE(bridgeScript("https://kavilo.app/thoughts/account/")
                  .find(R"(accountPage: "https://kavilo.app/thoughts/account/",)"),
              std::string::npos);
    // Whatever the address holds stays inside the string literal.
    const std::string script = bridgeScript("https://a.example/\"+alert(1)+\"\n");
    EXPECT_NE(script.find(R"(accountPage: "https://a.example/\"+alert(1)+\"\n",)"), std::string::npos);
}

}  // namespace
}  // namespace kavilo
