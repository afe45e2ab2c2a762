/*
 * Runs the program as a child process and checks what a caller sees: exit status, standard output,
 * standard error and the files left behind. Most tests prepare a temporary workspace, run one
 * command by name with JSON arguments, and compare the output exactly, so a change of wording or
 * spacing fails them. Success means status 0 with the result as JSON on standard output; failure
 * means status 1 with a message on standard error. The last test starts the program without a
 * command and checks how it ends when it cannot start.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace kavilo {
namespace {

using test::invoke;
using test::readBytes;
using test::snapshot;
using test::TempDir;
using test::writeBytes;

TEST(InvokeMode, ListsAndCommitsLikeTheWindow) {
    TempDir root;
    writeBytes(root / "thoughts/b.md", "B\r\n");
    writeBytes(root / "thoughts/a.md", "Привет");

    auto listed = invoke(root.path(), "read_workspace");
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // The paths come out sorted although b.md was written first. Cyrillic text is left unescaped,
    // and the CR LF of b.md survives.
    EXPECT_EQ(listed.out, "{\"thoughts/a.md\":\"Привет\",\"thoughts/b.md\":\"B\\r\\n\"}\n");

    // In the raw string \r\n reaches the JSON parser as an escape and becomes the real line ending
    // of b.md. Null content deletes that file.
    auto committed = invoke(root.path(), "commit_files",
                            R"({"changes":[{"path":"thoughts/a.md","content":"Пока","expected":"Привет"},
                                           {"path":"thoughts/b.md","content":null,"expected":"B\r\n"}]})");
    ASSERT_EQ(committed.exitCode, 0) << committed.err;
    EXPECT_EQ(committed.out, "null\n");
    EXPECT_EQ(readBytes(root / "thoughts/a.md"), "Пока");
    EXPECT_FALSE(readBytes(root / "thoughts/b.md"));
}

TEST(InvokeMode, NamesTheFilesItLeftOutWhenAsked) {
    TempDir root;
    writeBytes(root / "thoughts/a.md", "A");
    // A lone 0xE9 byte is not valid UTF-8, so the file cannot be carried in the JSON answer.
    writeBytes(root / "thoughts/old.md", "caf\xE9");

    auto plain = invoke(root.path(), "read_workspace");
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out, "{\"thoughts/a.md\":\"A\"}\n");

    auto asked = invoke(root.path(), "read_workspace", R"({"skipped":true})");
    ASSERT_EQ(asked.exitCode, 0) << asked.err;
    EXPECT_EQ(asked.out,
              "{\"files\":{\"thoughts/a.md\":\"A\"},\"skipped\":[{\"path\":\"thoughts/old.md\",\"reason\":"
              "\"The file is not UTF-8 text. Save it as UTF-8 in a text editor to open it here.\"}]}\n");
    EXPECT_EQ(nlohmann::json::parse(asked.out)["files"], nlohmann::json::parse(plain.out));
}

TEST(InvokeMode, RefusesBadCallsWithAMessageAndChangesNothing) {
    struct Case {
        const char* command;
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"commit_files", "{not json", "Arguments must be valid JSON"},
        {"commit_files", R"({"changes":"thoughts/a.md"})",
         "Argument changes of commit_files must be an array of file changes with path, content and expected"},
        {"commit_files", R"({"changes":[{"path":"thoughts/a.md","content":"x","expected":"stale"}]})",
         "Files changed outside Kavilo. Reload the workspace before saving."},
        {"commit_files", R"({"changes":[{"path":".kavilo/ai-access.json","content":"x","expected":null}]})",
         "File is outside the workspace allowlist"},
        {"launch_rockets", "", "Unknown command: launch_rockets"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir root;
        writeBytes(root / "thoughts/a.md", "A");
        const auto before = snapshot(root.path());
        auto result = invoke(root.path(), c.command, c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, std::string(c.message) + "\n");
        // A failed call prints nothing on standard output, so a caller cannot take part of it for
        // a result.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(snapshot(root.path()), before);
    }
}

TEST(InvokeMode, TakesLargeArgumentsFromStandardInputWhole) {
    TempDir root;
    // Multi-byte characters everywhere, so some straddle every block boundary of the reader.
    std::string content;
    while (content.size() < 3'000'000) content += "Привет, мир — \xF0\x9F\x98\x80 line\n";
    // Each repeated line is 35 bytes, so content ends at 3,000,025. With 4096-byte blocks, each
    // boundary falls one byte further into the line than the last, which in time cuts every
    // multi-byte character.
    const std::string args =
        nlohmann::json(
            {{"changes", nlohmann::json::array(
                             {{{"path", "thoughts/big.md"}, {"content", content}, {"expected", nullptr}}})}})
            .dump();
    auto committed = invoke(root.path(), "commit_files", args);
    ASSERT_EQ(committed.exitCode, 0) << committed.err;
    EXPECT_EQ(readBytes(root / "thoughts/big.md"), content);
}

TEST(InvokeMode, ReportsTheRootAsResolvedAndCreatesIt) {
    TempDir base;
    auto result =
        test::runBinary({"invoke", "workspace_location"}, {{"KAVILO_WORKSPACE", (base / "fresh").string()}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out), (base / "fresh").string());
    EXPECT_TRUE(std::filesystem::is_directory(base / "fresh/thoughts"));
    EXPECT_TRUE(std::filesystem::is_directory(base / "fresh/.kavilo"));

    auto relative = test::runBinary({"invoke", "workspace_location"}, {{"KAVILO_WORKSPACE", "rel/ws"}});
    // Relative roots are reported as given.
    EXPECT_EQ(relative.out, "\"rel/ws\"\n");
    // The child resolved rel/ws against the working directory it shares with the test, outside any
    // TempDir, so it has to be removed by hand.
    std::filesystem::remove_all("rel");
}

TEST(InvokeMode, FailsWhenTheWorkspaceCannotBeCreated) {
    TempDir base;
    // A regular file cannot hold folders, so creating the workspace below it must fail.
    writeBytes(base / "blocker", "a file where the workspace should be");
    auto result =
        test::runBinary({"invoke", "read_workspace"}, {{"KAVILO_WORKSPACE", (base / "blocker").string()}});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Cannot create"), std::string::npos) << result.err;
}

TEST(StartUp, EndsWithAFailureStatusAndSaysWhy) {
    TempDir base;
    writeBytes(base / "blocker", "a file where the workspace should be");
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        std::string message;
    };
    const std::vector<Case> cases{
        {"no display",
         {{"DISPLAY", ":987"}, {"KAVILO_WORKSPACE", (base / "ws").string()}},
         "Cannot start Kavilo Voriruza: cannot open the display"},
        {"workspace cannot be created",
         {{"KAVILO_WORKSPACE", (base / "blocker").string()}},
         "Cannot start Kavilo Voriruza: Cannot create " + (base / "blocker/thoughts").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name == std::string("workspace cannot be created") && std::getenv("DISPLAY") == nullptr) {
            continue;  // needs a display to get past the window shell
        }
        auto result = test::runBinary({}, c.environment);
        EXPECT_EQ(result.exitCode, 1);
        // rfind with position 0 can match only at the start, which makes this a prefix check; more
        // detail may follow the message.
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    }
}

}  // namespace
}  // namespace kavilo
