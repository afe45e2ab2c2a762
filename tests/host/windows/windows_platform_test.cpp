// What only the Windows layer does: reparse points, kept attributes, LockFileEx between stores,
// wide names and environment, the known folders, and invoke round trips through kavilo.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <set>
#include <thread>

#include "ai_config.h"
#include "platform/platform.h"
#include "platform/windows/windows_text.h"
#include "system_proxy.h"
#include "test_support.h"
#include "watch_test_support.h"
#include "workspace_paths.h"
#include "workspace_store.h"
#include "workspace_watch.h"

namespace kavilo {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;
namespace fs = std::filesystem;

// The one text expected from path resolution, the listing and commits alike; rewording the message
// in the app means changing it here.
constexpr const char* kLink = "Symbolic links are not supported in workspace storage";
constexpr const char* kNoJunction =
    "this system cannot make a junction (Wine 8 has no mount-point reparse points)";

// Content of nullopt deletes the file, and an expected text of nullopt says that the file must not
// exist yet.
FileChange change(std::string path, std::optional<std::string> content, std::optional<std::string> expected) {
    return {std::move(path), std::move(content), std::move(expected)};
}

// A link among the files is left out of the listing with its reason; the rest is listed.
void expectListedWithoutLink(WorkspaceStore& store, const std::string& path) {
    auto listing = store.readWorkspaceListing();
    // ASSERT_ leaves only this helper, so the calling test goes on after a failure here. The size
    // check below protects the index [0].
    ASSERT_TRUE(listing.ok()) << listing.error();
    ASSERT_EQ(listing.value().skipped.size(), 1u);
    EXPECT_EQ(listing.value().skipped[0].path, path);
    EXPECT_EQ(listing.value().skipped[0].reason, kLink);
    EXPECT_FALSE(listing.value().files.contains(path));
}

// For a missing file this is INVALID_FILE_ATTRIBUTES with every bit set, so a check that some flag
// is absent fails then too.
DWORD attributesOf(const fs::path& file) { return GetFileAttributesW(file.c_str()); }

TEST(WindowsLinks, AJunctionForAFolderRefusesEveryPathInIt) {
    TempDir root, elsewhere;
    writeBytes(elsewhere / "a.md", "outside");
    fs::create_directories(root / ".kavilo");
    if (!test::linkFolder(elsewhere.path(), root / "thoughts")) GTEST_SKIP() << kNoJunction;
    // Shows that the junction really leads somewhere, so the refusals below cannot come from a
    // broken link.
    EXPECT_EQ(readBytes(root / "thoughts/a.md"), "outside") << "the junction leads to the other folder";

    // The second name exists on neither side: the refusal comes from the folder on the way, before
    // the file itself matters.
    for (const char* path : {"thoughts/a.md", "thoughts/missing.md"}) {
        auto resolved = resolveWorkspacePath(root.path(), path);
        ASSERT_FALSE(resolved.ok()) << path;
        EXPECT_EQ(resolved.error(), kLink);
    }
    WorkspaceStore store(root.path());
    // A link in place of a whole workspace folder fails the reading altogether, unlike a link
    // among the files, which is merely skipped.
    EXPECT_EQ(store.readWorkspace().error(), kLink);
    // The expected text matches what lies behind the junction, so the refusal cannot be an
    // ordinary conflict over changed text.
    EXPECT_EQ(store.commitFiles({change("thoughts/a.md", "replaced", "outside")}).error(), kLink);
    EXPECT_EQ(readBytes(elsewhere / "a.md"), "outside");
}

TEST(WindowsLinks, AJunctionNamedLikeAThoughtIsRefusedAndRemovedAsALink) {
    TempDir root, elsewhere;
    writeBytes(elsewhere / "keep.md", "kept");
    fs::create_directories(root / "thoughts");
    // The link has a thought's name but leads to a folder, so it turns up where the listing looks
    // for files.
    if (!test::linkFolder(elsewhere.path(), root / "thoughts/j.md")) GTEST_SKIP() << kNoJunction;
    EXPECT_EQ(resolveWorkspacePath(root.path(), "thoughts/j.md").error(), kLink);
    WorkspaceStore store(root.path());
    expectListedWithoutLink(store, "thoughts/j.md");
    EXPECT_EQ(store.commitFiles({change("thoughts/j.md", "x", std::nullopt)}).error(), kLink);
    EXPECT_EQ(readBytes(elsewhere / "keep.md"), "kept");
}

TEST(WindowsLinks, ASymbolicLinkToAFileIsRefused) {
    TempDir root;
    writeBytes(root / "outside.md", "secret");
    fs::create_directories(root / "thoughts");
    // The target lies inside the workspace root, so the refusal is for being a link and not for
    // leading out of the workspace.
    if (!test::linkFile(root / "outside.md", root / "thoughts/link.md")) {
        GTEST_SKIP()
            << "this system cannot make a symbolic link to a file that it reports as a reparse point";
    }
    EXPECT_EQ(resolveWorkspacePath(root.path(), "thoughts/link.md").error(), kLink);
    WorkspaceStore store(root.path());
    expectListedWithoutLink(store, "thoughts/link.md");
    EXPECT_EQ(store.commitFiles({change("thoughts/link.md", "x", "secret")}).error(), kLink);
    EXPECT_EQ(readBytes(root / "outside.md"), "secret");
}

TEST(WindowsFiles, AReplacedFileKeepsItsAttributesAndANewFileIsNormal) {
    TempDir root;
    writeBytes(root / "thoughts/hidden.md", "H");
    writeBytes(root / "thoughts/plain.md", "P");
    DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    ASSERT_TRUE(SetFileAttributesW((root / "thoughts/hidden.md").c_str(), kept));
    // Wine keeps only some attributes on its Unix files; check those it keeps.
    kept &= attributesOf(root / "thoughts/hidden.md");
    if (kept == 0) GTEST_SKIP() << "this file system keeps neither the hidden nor the not-indexed attribute";
    WorkspaceStore store(root.path());
    // One commit replaces a hidden file, replaces a plain one and creates a third, so attributes
    // carried from one change over to the next would show below.
    ASSERT_TRUE(
        store
            .commitFiles({change("thoughts/hidden.md", "H2", "H"), change("thoughts/plain.md", "P2", "P"),
                          change("thoughts/new.md", "N", std::nullopt)})
            .ok());
    EXPECT_EQ(readBytes(root / "thoughts/hidden.md"), "H2");
    // Only the bits that the file system kept at the start are compared; others, such as the
    // archive bit, may differ.
    EXPECT_EQ(attributesOf(root / "thoughts/hidden.md") & kept, kept);
    for (const char* name : {"thoughts/hidden.md", "thoughts/plain.md", "thoughts/new.md"}) {
        EXPECT_FALSE(attributesOf(root / name) & FILE_ATTRIBUTE_TEMPORARY) << name;
    }
    EXPECT_FALSE(attributesOf(root / "thoughts/new.md") & FILE_ATTRIBUTE_HIDDEN);
    // A hidden file is listed like any other.
    auto listing = store.readWorkspace();
    ASSERT_TRUE(listing.ok()) << listing.error();
    EXPECT_EQ(listing.value().at("thoughts/hidden.md"), "H2");
}

TEST(WindowsFiles, AReadOnlyFileRefusesTheSaveAndKeepsItsText) {
    TempDir root;
    writeBytes(root / "thoughts/locked.md", "L");
    writeBytes(root / "thoughts/other.md", "O");
    ASSERT_TRUE(SetFileAttributesW((root / "thoughts/locked.md").c_str(), FILE_ATTRIBUTE_READONLY));
    WorkspaceStore store(root.path());
    auto committed =
        store.commitFiles({change("thoughts/other.md", "O2", "O"), change("thoughts/locked.md", "L2", "L")});
    // Cleared before the assertions, since a failed one returns early and would leave the file
    // read-only for TempDir to remove.
    SetFileAttributesW((root / "thoughts/locked.md").c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_FALSE(committed.ok());
    EXPECT_EQ(
        committed.error(),
        "Could not replace file. Check write permissions. Original files are retained in .kavilo/backups.");
    EXPECT_EQ(readBytes(root / "thoughts/locked.md"), "L");
    EXPECT_EQ(readBytes(root / "thoughts/other.md"), "O") << "the first change is undone";
    // No temporary file is left behind.
    for (const auto& entry : fs::directory_iterator(root / "thoughts")) {
        EXPECT_FALSE(entry.path().filename().wstring().starts_with(L".tmp")) << entry.path();
    }
}

TEST(WindowsFiles, NamesBeyondAsciiAreWideOnDisk) {
    TempDir root;
    WorkspaceStore store(root.path());
    // The name mixes Cyrillic, a space, a comma and an emoji, which takes two UTF-16 units, so a
    // conversion that handles single units only would damage it.
    const std::string name = "thoughts/Привет, мир 🌍.md";
    ASSERT_TRUE(store.commitFiles({change(name, "текст", std::nullopt)}).ok());
    // The file is looked up by a wide literal, without the app's own conversion; a name written in
    // the wrong encoding would not be found, even if the app could read it back.
    EXPECT_TRUE(fs::exists(root.path() / L"thoughts" / L"Привет, мир 🌍.md"));
    auto listing = store.readWorkspace();
    ASSERT_TRUE(listing.ok()) << listing.error();
    EXPECT_EQ(listing.value().at(name), "текст");
    EXPECT_EQ(pathToUtf8(pathFromUtf8(name)), name);
    // An unpaired surrogate, which NTFS names may hold, becomes U+FFFD.
    EXPECT_EQ(pathToUtf8(fs::path(std::wstring{L'a', wchar_t(0xD800), L'b'})),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(WindowsLock, AWriterWaitsForTheOtherStoreAndReadersShare) {
    TempDir root;
    WorkspaceStore first(root.path());
    WorkspaceStore second(root.path());
    // The refusals below are expected, so a short patience keeps the test from sitting through the
    // usual wait.
    second.setLockPatience(std::chrono::milliseconds(100));
    // Each store opens its own handle, and LockFileEx locks belong to the handle: the same
    // exclusion as between two processes.
    auto held = first.withLock<Unit>([&]() -> Status {
        // These run while first holds the lock for writing, which shuts out the reader as well as
        // the writer. They are EXPECT_ because ASSERT_ returns nothing and would not compile in a
        // lambda that returns Status.
        EXPECT_EQ(second.commitFiles({change("thoughts/a.md", "x", std::nullopt)}).error(), kWorkspaceBusy);
        EXPECT_EQ(second.readWorkspace().error(), kWorkspaceBusy);
        return success();
    });
    ASSERT_TRUE(held.ok());
    EXPECT_FALSE(fs::exists(root / "thoughts/a.md"));
    auto shared = first.withLock<Unit>(
        [&]() -> Status {
            // With first holding only read access a second reader gets in at once; the same call
            // was refused under the write lock above.
            EXPECT_TRUE(second.readWorkspace().ok());
            return success();
        },
        WorkspaceStore::Access::Read);
    ASSERT_TRUE(shared.ok());
    // Released: the other store goes ahead.
    EXPECT_TRUE(second.commitFiles({change("thoughts/a.md", "x", std::nullopt)}).ok());
}

// The lock between processes: kavilo.exe started while this process holds the workspace waits
// briefly, then says the workspace is busy and changes nothing; once released it goes ahead.
TEST(WindowsLock, AnotherProcessIsRefusedWhileThisOneHoldsTheWorkspace) {
    TempDir root;
    writeBytes(root / "thoughts/a.md", "A");
    WorkspaceStore holder(root.path());
    // The same request is sent twice. It can succeed the second time only if the refused attempt
    // left the text at A, since that is what it expects to find.
    const std::string commit = R"({"changes":[{"path":"thoughts/a.md","content":"B","expected":"A"}]})";
    auto held = holder.withLock<Unit>([&]() -> Status {
        // invoke returns only after the child has exited, so the child's whole run falls within
        // the time the lock is held.
        auto other = test::invoke(root.path(), "commit_files", commit);
        EXPECT_EQ(other.exitCode, 1);
        EXPECT_EQ(other.err, std::string(kWorkspaceBusy) + "\n");
        return success();
    });
    ASSERT_TRUE(held.ok());
    EXPECT_EQ(readBytes(root / "thoughts/a.md"), "A");
    auto after = test::invoke(root.path(), "commit_files", commit);
    EXPECT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(readBytes(root / "thoughts/a.md"), "B");
}

using WindowsWatcher = test::WatchTest;

TEST_F(WindowsWatcher, ReportsWritesRenamesAndDeletionsOfAllowedPathsOnly) {
    // The watch must be running before the first change, since the test expects each change below
    // to be reported.
    auto watch = start();
    writeBytes(root_.path() / L"thoughts" / L"Ёж.md", "new");
    // A rename counts as two paths, the old name and the new one, and both are in the expected
    // set.
    ASSERT_TRUE(MoveFileExW((root_ / "thoughts/b.md").c_str(), (root_ / "thoughts/c.md").c_str(), 0));
    ASSERT_TRUE(DeleteFileW((root_ / "thoughts/d.md").c_str()));
    // This and the next three writes must stay unreported: a temporary name, another file type, a
    // backup and the AI settings. The last three writes of the test are allowed paths.
    writeBytes(root_ / "thoughts/.tmpAbCdEf", "x");
    writeBytes(root_ / "thoughts/notes.txt", "x");
    writeBytes(root_ / ".kavilo/backups/1/thoughts/a.md", "x");
    writeBytes(root_ / ".kavilo/ai-config.json", "x");
    writeBytes(root_ / ".kavilo/layout.json", "x");
    writeBytes(root_ / "journal/2026-03-01.md", "x");
    writeBytes(root_ / "tasks/2026-03-01.json", "x");
    const std::set<std::string> expected{
        "thoughts/Ёж.md",      "thoughts/b.md",         "thoughts/c.md",        "thoughts/d.md",
        ".kavilo/layout.json", "journal/2026-03-01.md", "tasks/2026-03-01.json"};
    // waitFor returns as soon as seven different paths have come in. The sets must be equal, so a
    // forbidden path among them fails the test as much as a missing one.
    EXPECT_EQ(deliveries_.waitFor(expected.size()), expected);
    // Longer than the 300 ms in the timing that start() sets, so that a late batch has time to
    // arrive before the second look.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // unionLocked takes no lock itself, and the watch is still alive and may be adding a batch.
    std::lock_guard guard(deliveries_.mutex);
    EXPECT_EQ(deliveries_.unionLocked(), expected) << "nothing else arrives later";
}

TEST_F(WindowsWatcher, WatchesAFolderAgainAfterItIsRemovedAndCreatedAgain) {
    if (auto wine = test::wineVersion()) {
        GTEST_SKIP() << "Wine " << *wine
                     << " removes a folder only once its last handle is closed and tells a watch on it "
                        "nothing meanwhile; Windows removes it at once or ends the watch's read";
    }
    auto watch = start();
    fs::remove_all(root_ / "journal");
    // The removed folder is reported as itself, with a slash at the end, and not as a file.
    EXPECT_TRUE(deliveries_.waitFor(1).contains("journal/"));
    fs::create_directory(root_ / "journal");
    // Gives the watch time to take up the new folder before a file is written into it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    writeBytes(root_ / "journal/2026-03-02.md", "x");
    // The count covers everything since the start: journal/ is the first path and the new file the
    // second. A repeated report of the folder does not raise it, because the batches are joined
    // into a set.
    EXPECT_TRUE(deliveries_.waitFor(2).contains("journal/2026-03-02.md"));
}

// The store's own commit is seen like any other change (the host filters it out afterwards), and
// none of its temporary files or backups is reported.
TEST_F(WindowsWatcher, SeesTheStoresCommitWithoutItsTemporaryFilesOrBackups) {
    auto watch = start();
    WorkspaceStore store(root_.path());
    // One replacement and one deletion, so both ways of changing a file go through the store while
    // the watch is on.
    ASSERT_TRUE(
        store.commitFiles({change("thoughts/b.md", "mine", "b"), change("thoughts/d.md", std::nullopt, "d")})
            .ok());
    EXPECT_EQ(deliveries_.waitFor(2), (std::set<std::string>{"thoughts/b.md", "thoughts/d.md"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::lock_guard guard(deliveries_.mutex);
    EXPECT_EQ(deliveries_.unionLocked(), (std::set<std::string>{"thoughts/b.md", "thoughts/d.md"}));
}

TEST(WindowsPlatform, FindsTheKnownFoldersAndReadsTheWideEnvironment) {
    auto documents = documentsFolder();
    ASSERT_TRUE(documents.ok()) << documents.error();
    EXPECT_TRUE(documents.value().is_absolute());
    EXPECT_FALSE(downloadsFolder().empty());
    EXPECT_TRUE(userConfigFolder().is_absolute());

    test::setVariable("KAVILO_TEST_VALUE", "Ёлка ✓");
    EXPECT_EQ(environmentVariable("KAVILO_TEST_VALUE"), "Ёлка ✓");
    // Empty and unset are different states and must be read back as "" and nullopt.
    // GetEnvironmentVariableW returns 0 for both, so the length alone cannot tell them apart.
    test::setVariable("KAVILO_TEST_VALUE", "");
    EXPECT_EQ(environmentVariable("KAVILO_TEST_VALUE"), "");
    test::setVariable("KAVILO_TEST_VALUE", std::nullopt);
    EXPECT_EQ(environmentVariable("KAVILO_TEST_VALUE"), std::nullopt);
}

TEST(WindowsPlatform, TheOpenerRefusesOtherSchemesBeforeTheShell) {
    // The shell could act on a file URL, a Windows settings address or a plain path, so these have
    // to be stopped earlier. The last entry has an allowed scheme with nothing after it.
    for (const char* url : {"file:///C:/Windows/System32/calc.exe", "javascript:alert(1)",
                            "ms-settings:", "C:\\Windows\\notepad.exe", "https://"}) {
        auto opened = openWithDefaultHandler(url);
        ASSERT_FALSE(opened.ok()) << url;
        EXPECT_EQ(opened.error(), "Only web, mail and phone addresses can be opened");
    }
}

TEST(WindowsPlatform, LoopbackTargetsNeverUseTheSystemProxy) {
    // Covers the three spellings of the local machine: IPv4 address, name, and IPv6 address in
    // brackets with a port.
    for (const char* url : {"http://127.0.0.1:9/", "http://localhost/", "https://[::1]:8443/v1"}) {
        auto target = parseUrl(url);
        // Stops here when the address does not parse, because the next line dereferences the
        // result.
        ASSERT_TRUE(target) << url;
        EXPECT_FALSE(systemProxyFor(*target).proxyUrl) << url;
    }
}

// The issue's round trips through the real executable: listing, a conflict refused, a commit that
// replaces and deletes, and the backups it leaves.
TEST(WindowsInvoke, ListsRefusesAConflictReplacesDeletesAndKeepsBackups) {
    TempDir root;
    // The carriage return is there on purpose: text-mode reading or writing anywhere on the way
    // would change it.
    writeBytes(root / "thoughts/a.md", "A\r\n");
    writeBytes(root / "thoughts/b.md", "B");
    writeBytes(root / "journal/2024-05-06.md", "day");

    auto listed = test::invoke(root.path(), "read_workspace");
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out,
              "{\"journal/2024-05-06.md\":\"day\",\"thoughts/a.md\":\"A\\r\\n\",\"thoughts/b.md\":\"B\"}\n")
        << "UTF-8 bytes, \\n line ends, no translation";

    // The first change is valid and only the second has a stale expected text, so this shows that
    // a batch is refused as a whole: new.md is not created and no backup folder appears.
    auto conflict = test::invoke(
        root.path(), "commit_files",
        R"({"changes":[{"path":"thoughts/new.md","content":"N","expected":null},{"path":"thoughts/a.md","content":"x","expected":"stale"}]})");
    EXPECT_EQ(conflict.exitCode, 1);
    EXPECT_EQ(conflict.err, "Files changed outside Kavilo. Reload the workspace before saving.\n");
    EXPECT_FALSE(fs::exists(root / "thoughts/new.md"));
    EXPECT_FALSE(fs::exists(root / ".kavilo/backups"));

    auto committed = test::invoke(
        root.path(), "commit_files",
        R"({"changes":[{"path":"thoughts/a.md","content":"Ответ","expected":"A\r\n"},{"path":"thoughts/b.md","content":null,"expected":"B"}]})");
    ASSERT_EQ(committed.exitCode, 0) << committed.err;
    EXPECT_EQ(committed.out, "null\n");
    EXPECT_EQ(readBytes(root / "thoughts/a.md"), "Ответ");
    EXPECT_FALSE(fs::exists(root / "thoughts/b.md"));
    std::vector<fs::path> backups;
    for (const auto& entry : fs::directory_iterator(root / ".kavilo/backups"))
        backups.push_back(entry.path());
    // One commit leaves one backup folder, and the refused one before it left none. That folder
    // holds the old bytes of the replaced file as well as the deleted one.
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(readBytes(backups[0] / "thoughts/a.md"), "A\r\n");
    EXPECT_EQ(readBytes(backups[0] / "thoughts/b.md"), "B");
}

TEST(WindowsInvoke, TakesAWideWorkspacePathAndAnswersInUtf8) {
    TempDir base;
    // The last folder does not exist yet, and its name cannot be written in ASCII.
    const std::string workspace = pathToUtf8(base.path()) + "\\Заметки";
    auto location = test::runBinary({"invoke", "workspace_location"}, {{"KAVILO_WORKSPACE", workspace}});
    ASSERT_EQ(location.exitCode, 0) << location.err;
    // Compared as JSON, where each backslash of the path is doubled inside the quotes.
    EXPECT_EQ(location.out, nlohmann::json(workspace).dump() + "\n");
    // The test never makes this folder, so asking for the location is enough to set up the
    // workspace.
    EXPECT_TRUE(fs::is_directory(base.path() / L"Заметки" / L"thoughts"));

    // Arguments on the command line arrive as UTF-8 too.
    auto committed =
        test::runBinary({"invoke", "commit_files",
                         R"({"changes":[{"path":"thoughts/Ёж.md","content":"ёж","expected":null}]})"},
                        {{"KAVILO_WORKSPACE", workspace}});
    ASSERT_EQ(committed.exitCode, 0) << committed.err;
    EXPECT_EQ(readBytes(base.path() / L"Заметки" / L"thoughts" / L"Ёж.md"), "ёж");
}

TEST(WindowsShell, TheWindowlessBuildSaysItHasNoWindow) {
    // With no arguments the app tries to open its window, which this build answers with exit code
    // 1.
    auto started = test::runBinary({}, {});
    EXPECT_EQ(started.exitCode, 1);
    // Only the beginning is fixed, so the reason after the colon may change without breaking the
    // test.
    EXPECT_TRUE(started.err.starts_with("Cannot start Kavilo Voriruza: ")) << started.err;
}

}  // namespace
}  // namespace kavilo
