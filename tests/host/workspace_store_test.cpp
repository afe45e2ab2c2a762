/*
 * Exercises the store that lists the workspace and commits batches of changes to it, on real files
 * in temporary folders. Where a test needs a fault, ScriptedFileSystem sits between the store and
 * the disk and fails one chosen step, so the store's own undo runs against real files. A commit is
 * followed from the check of the expected texts through backups and prepared temporary files to
 * the renames and, on failure, the undo and its message. Most tests compare the whole workspace
 * before and after, so a stray temporary file or journal also shows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "forwarding_file_system.h"
#include "test_support.h"
#include "workspace_store.h"

namespace kavilo {
namespace {

using test::readBytes;
using test::snapshot;
using test::TempDir;
using test::writeBytes;
namespace fs = std::filesystem;

// Given when a file's bytes are not those the caller expected, whether it was changed, created or
// deleted meanwhile.
constexpr const char* kConflict = "Files changed outside Kavilo. Reload the workspace before saving.";
// Ends the message when an undone batch had touched files that existed before; a batch of new
// files has no originals to keep and ends otherwise.
constexpr const char* kBackupsKept = "Original files are retained in .kavilo/backups.";

// The failing step's sentence and what the undo left, as one text with single full stops.
std::string afterUndo(std::string step, const char* left = kBackupsKept) {
    // "Could not delete file" gains a full stop here, while "Could not save file. Check disk
    // space." already has one and would otherwise end in two.
    if (!step.ends_with('.')) step += '.';
    return step + " " + left;
}

// Wraps the real file system: records every step and fails the steps a test chooses, so the
// store meets a genuine failure at exactly that point.
class ScriptedFileSystem final : public test::ForwardingFileSystem {
  public:
    // The steps in the order the store took them, failed ones included. Reads are not logged here.
    // Temporary names differ from run to run, so they are recorded simply as ".tmp".
    std::vector<std::string> calls;
    // (operation, path) -> fail? Paths are the temporary file for write/flush/close.
    std::function<bool(const std::string&, const fs::path&)> failWhen = [](auto&, auto&) { return false; };
    // How many of the next creations are turned away as if the name were in use; each refusal
    // counts it down.
    int takenNames = 0;

    EntryStatus readFile(Folder folder, const fs::path& name, std::size_t maxBytes, std::string& bytes,
                         Permissions* permissions) override {
        // Asked before the real read, so a test can also use failWhen to watch which files are
        // read, by noting the path and returning false.
        if (failWhen("read", pathOf(folder) / name)) return EntryStatus::Failed;
        return ForwardingFileSystem::readFile(folder, name, maxBytes, bytes, permissions);
    }

    Handle createExclusive(Folder folder, const fs::path& name, Permissions permissions,
                           bool& nameTaken) override {
        const fs::path file = pathOf(folder) / name;
        calls.push_back("create " + file.parent_path().filename().string() + "/" +
                        (name.string().starts_with(".tmp") ? ".tmp" : name.string()));
        // nameTaken tells the store which failure it met: true asks for another name, false, as
        // below, is a real error. Taken names are served first, so failWhen is not asked for them.
        if (takenNames > 0) {
            --takenNames;
            nameTaken = true;
            return kInvalidHandle;
        }
        if (failWhen("create", file)) {
            nameTaken = false;
            return kInvalidHandle;
        }
        const Handle handle = ForwardingFileSystem::createExclusive(folder, name, permissions, nameTaken);
        // Later steps receive nothing but the handle, so its path is kept here for failWhen.
        if (handle != kInvalidHandle) open_[handle] = file;
        return handle;
    }
    std::ptrdiff_t write(Handle handle, const char* data, std::size_t size) override {
        calls.push_back("write");
        // A negative count is the failure; a short positive one is a normal partial write that the
        // store has to continue.
        if (failWhen("write", open_[handle])) return -1;
        // Short writes exercise the store's loop.
        return ForwardingFileSystem::write(handle, data, std::min<std::size_t>(size, 7));
    }
    bool flush(Handle handle) override {
        calls.push_back("flush");
        if (failWhen("flush", open_[handle])) return false;
        return ForwardingFileSystem::flush(handle);
    }
    void close(Handle handle) override {
        calls.push_back("close");
        // The system may give the same handle to the next file, so the old path must not stay
        // behind.
        open_.erase(handle);
        ForwardingFileSystem::close(handle);
    }
    EntryStatus replace(Folder folder, const fs::path& from, const fs::path& to) override {
        calls.push_back("replace " + to.filename().string());
        // Tests match the name the file is to have, not the temporary one it comes from.
        if (failWhen("replace", pathOf(folder) / to)) return EntryStatus::Failed;
        return ForwardingFileSystem::replace(folder, from, to);
    }
    bool flushFolder(Folder folder) override {
        // The path given to failWhen is the folder itself, so its own name is compared here, where
        // the file steps compare the parent's.
        const fs::path path = pathOf(folder);
        calls.push_back("flush-folder " + path.filename().string());
        if (failWhen("flush-folder", path)) return false;
        return ForwardingFileSystem::flushFolder(folder);
    }
    EntryStatus removeFile(Folder folder, const fs::path& name) override {
        calls.push_back("remove");
        if (failWhen("remove", pathOf(folder) / name)) return EntryStatus::Failed;
        return ForwardingFileSystem::removeFile(folder, name);
    }

  private:
    std::map<Handle, fs::path> open_;
};

// Builds one change of a batch. No content means delete the file, and no expected text means the
// file is believed absent; an empty string is a real, empty text in both places.
FileChange change(std::string path, std::optional<std::string> content, std::optional<std::string> expected) {
    return {std::move(path), std::move(content), std::move(expected)};
}

// Lists the folders directly under .kavilo/backups, in no fixed order. A batch that keeps
// originals adds one such folder, so its size tells how many batches did.
std::vector<fs::path> backupFolders(const fs::path& root) {
    std::vector<fs::path> folders;
    // Iterating a missing folder would throw, and having no backups at all is a normal outcome.
    if (!fs::exists(root / ".kavilo/backups")) return folders;
    for (const auto& entry : fs::directory_iterator(root / ".kavilo/backups"))
        folders.push_back(entry.path());
    return folders;
}

// Workspace files, without the backups.
std::map<std::string, std::string> workspaceFiles(const fs::path& root) {
    auto files = snapshot(root);
    // Other files under .kavilo stay in the result, so a commit journal left behind makes a
    // comparison fail.
    std::erase_if(files, [](const auto& entry) { return entry.first.starts_with(".kavilo/backups/"); });
    return files;
}

TEST(ReadWorkspace, ListsAllowedFilesInPathByteOrderWithTheirExactBytes) {
    TempDir root;
    // The byte-order mark and the CRLF must come back untouched: the caller later sends this text
    // as the expected one, and that is compared byte for byte.
    writeBytes(root / "thoughts/b.md", "\xEF\xBB\xBFwith BOM\r\n");
    writeBytes(root / "thoughts/a.md", "no final newline");
    // Byte order puts "Z" (5A) before "a" (61), which an order that ignores case would not.
    writeBytes(root / "thoughts/Z.md", "upper");
    writeBytes(root / "journal/2024-01-02.md", "day");
    writeBytes(root / "tasks/2024-01-02.json", "[]");
    writeBytes(root / ".kavilo/layout.json", "{}");
    // Not for the page: other names, host files, backups, deeper folders.
    writeBytes(root / "thoughts/notes.txt", "x");
    // A real file in an allowed folder whose name is not on the allowlist, so its content must not
    // reach the listing.
    writeBytes(root / ".kavilo/ai-config.json", "{\"apiKey\":\"secret\"}");
    writeBytes(root / ".kavilo/backups/1/thoughts/a.md", "old");
    writeBytes(root / "thoughts/sub/c.md", "deep");
    writeBytes(root / "other/x.md", "x");

    WorkspaceStore store(root.path());
    auto listing = store.readWorkspace();
    ASSERT_TRUE(listing.ok()) << listing.error();
    // Copied into a vector so that the comparison covers the order of the entries as the listing
    // gives them.
    std::vector<std::pair<std::string, std::string>> entries(listing.value().begin(), listing.value().end());
    const std::vector<std::pair<std::string, std::string>> expected{
        {".kavilo/layout.json", "{}"},         {"journal/2024-01-02.md", "day"},
        {"tasks/2024-01-02.json", "[]"},       {"thoughts/Z.md", "upper"},
        {"thoughts/a.md", "no final newline"}, {"thoughts/b.md", "\xEF\xBB\xBFwith BOM\r\n"},
    };
    EXPECT_EQ(entries, expected);
}

TEST(ReadWorkspace, CreatesMissingFoldersAgain) {
    TempDir root;
    WorkspaceStore store(root.path());
    ASSERT_TRUE(store.readWorkspace().ok());
    for (const char* folder : {"thoughts", "journal", "tasks", ".kavilo"}) {
        EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
    }
    // The second call goes through the same store, so the folders cannot be a one-time matter of
    // its first use.
    fs::remove_all(root / "thoughts");
    ASSERT_TRUE(store.readWorkspace().ok());
    EXPECT_TRUE(fs::is_directory(root / "thoughts"));
}

// One stray file must not lock the person out of every note: it is left out, named with the
// reason, and nothing is written; every other file is listed.
TEST(ReadWorkspace, LeavesOutAnUnreadableAllowedEntryWithItsReason) {
    // One way to spoil a single allowed entry, with the path and the reason the listing must give
    // for it.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> arrange;
        std::string path;
        std::string reason;
    };
    // Three ways not to be UTF-8: E9 starts a three-byte sequence that never continues, C0 AF
    // spells "/" in more bytes than needed, and FF does not occur in UTF-8 at all. The folder and
    // the links bear allowed names, so they are reported rather than passed over like a name
    // outside the allowlist.
    const std::vector<Case> cases{
        {"not UTF-8", [](const fs::path& r) { writeBytes(r / "thoughts/bad.md", "caf\xE9"); },
         "thoughts/bad.md", kNotUtf8},
        {"overlong UTF-8", [](const fs::path& r) { writeBytes(r / "journal/2024-01-01.md", "\xC0\xAF"); },
         "journal/2024-01-01.md", kNotUtf8},
        {"folder named like a thought",
         [](const fs::path& r) { fs::create_directories(r / "thoughts/dir.md"); }, "thoughts/dir.md",
         kNotAFile},
// Links on Windows are tested with the Windows layer's own tests.
#ifndef _WIN32
        {"linked file",
         [](const fs::path& r) {
             // The target is readable, but it lies outside the allowed folders; following the link
             // would bring its text into the listing.
             writeBytes(r / "outside.md", "x");
             fs::create_symlink(r / "outside.md", r / "thoughts/link.md");
         },
         "thoughts/link.md", "Symbolic links are not supported in workspace storage"},
        {"linked folder named like a thought",
         [](const fs::path& r) {
             fs::create_directories(r / "elsewhere");
             fs::create_directory_symlink(r / "elsewhere", r / "thoughts/away.md");
         },
         "thoughts/away.md", "Symbolic links are not supported in workspace storage"},
#endif
        {"unreadable layout", [](const fs::path& r) { writeBytes(r / ".kavilo/layout.json", "\xFF"); },
         ".kavilo/layout.json", kNotUtf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        writeBytes(root / "thoughts/good.md", "fine");
        // Sorts after every spoiled entry in the table, so finding it shows that the listing went
        // on past the bad one.
        writeBytes(root / "thoughts/zzz.md", "last");
        c.arrange(root.path());
        // Taken after the entry is spoiled and compared at the end: the listing must neither
        // repair, move nor delete it.
        const auto before = snapshot(root.path());
        WorkspaceStore store(root.path());
        auto listing = store.readWorkspaceListing();
        ASSERT_TRUE(listing.ok()) << listing.error();
        const FileMap expected{{"thoughts/good.md", "fine"}, {"thoughts/zzz.md", "last"}};
        EXPECT_EQ(listing.value().files, expected);
        ASSERT_EQ(listing.value().skipped.size(), 1u);
        EXPECT_EQ(listing.value().skipped[0].path, c.path);
        EXPECT_EQ(listing.value().skipped[0].reason, c.reason);
        // The plain form returns the same files without the list of what was skipped, and a
        // skipped file is no error there either.
        auto files = store.readWorkspace();
        ASSERT_TRUE(files.ok());
        EXPECT_EQ(files.value(), expected);
        EXPECT_EQ(snapshot(root.path()), before);
    }
}

TEST(ReadWorkspace, NamesAFileItCannotOpenAndListsTheRestInPathOrder) {
    TempDir root;
    writeBytes(root / "thoughts/a.md", "a");
    writeBytes(root / "thoughts/locked.md", "secret");
    writeBytes(root / "thoughts/c.md", "\xE9");
    ScriptedFileSystem fileSystem;
    // The file is fine on disk; the scripted failure is what makes it unreadable, which works even
    // where the tests run as a user whom file modes do not stop.
    fileSystem.failWhen = [](const std::string& op, const fs::path& path) {
        return op == "read" && path.filename() == "locked.md";
    };
    WorkspaceStore store(root.path(), fileSystem);
    auto listing = store.readWorkspaceListing();
    ASSERT_TRUE(listing.ok()) << listing.error();
    EXPECT_EQ(listing.value().files, (FileMap{{"thoughts/a.md", "a"}}));
    ASSERT_EQ(listing.value().skipped.size(), 2u);
    // The two reasons differ, but the skipped entries still come in path order: "c.md" before
    // "locked.md", although it was written later.
    EXPECT_EQ(listing.value().skipped[0].path, "thoughts/c.md");
    EXPECT_EQ(listing.value().skipped[0].reason, kNotUtf8);
    EXPECT_EQ(listing.value().skipped[1].path, "thoughts/locked.md");
    EXPECT_EQ(listing.value().skipped[1].reason, kUnreadable);
}

// The listing passed on while it is read: in path order across folders, each file read only when
// its turn comes, so a caller that stops has not made the rest be read.
TEST(ReadWorkspace, PassesFilesOnInPathOrderAndReadsNoFurtherThanAsked) {
    TempDir root;
    writeBytes(root / "thoughts/b.md", "b");
    writeBytes(root / "thoughts/a.md", "a");
    writeBytes(root / "journal/2024-01-02.md", "day");
    writeBytes(root / "thoughts/bad.md", "\xE9");
    writeBytes(root / ".kavilo/layout.json", "{}");
    ScriptedFileSystem fileSystem;
    std::vector<std::string> reads;
    // Used as a recorder: it notes each file read and returns false, so nothing fails.
    fileSystem.failWhen = [&reads](const std::string& op, const fs::path& path) {
        if (op == "read") reads.push_back(path.filename().string());
        return false;
    };
    WorkspaceStore store(root.path(), fileSystem);

    std::vector<std::string> passed;
    // Returning true asks for the next file. The text comes by a reference that is not const, so a
    // caller may move it out instead of copying it.
    auto skipped = store.readWorkspaceEach([&passed](const std::string& path, std::string& text) {
        passed.push_back(path + "=" + text);
        return true;
    });
    ASSERT_TRUE(skipped.ok()) << skipped.error();
    EXPECT_EQ(passed, (std::vector<std::string>{".kavilo/layout.json={}", "journal/2024-01-02.md=day",
                                                "thoughts/a.md=a", "thoughts/b.md=b"}));
    // The file that is not UTF-8 is never handed to the callback; it shows up in the result
    // instead.
    ASSERT_EQ(skipped.value().size(), 1u);
    EXPECT_EQ(skipped.value()[0].path, "thoughts/bad.md");

    passed.clear();
    reads.clear();
    // The second pass stops early. After the first file one is passed, 1 < 2, so it goes on; after
    // the second, 2 < 2 is false and it ends, still as a success.
    ASSERT_TRUE(store
                    .readWorkspaceEach([&passed](const std::string& path, std::string&) {
                        passed.push_back(path);
                        return passed.size() < 2;
                    })
                    .ok());
    EXPECT_EQ(passed, (std::vector<std::string>{".kavilo/layout.json", "journal/2024-01-02.md"}));
    // None of the files in thoughts was opened, not even to look one file ahead.
    EXPECT_EQ(reads, (std::vector<std::string>{"layout.json", "2024-01-02.md"}));
}

#ifndef _WIN32
TEST(ReadWorkspace, AFolderThatCannotBeListedFailsBeforeAnyFileIsPassedOn) {
    TempDir root;
    // Sorts before "thoughts" and can be read, so it would be passed on first if each folder were
    // listed just when its turn came.
    writeBytes(root / "journal/2024-01-02.md", "day");
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", root / "thoughts");
    WorkspaceStore store(root.path());
    int passed = 0;
    // The callback always asks for more, so the count stays at zero only because it is never
    // called.
    auto skipped =
        store.readWorkspaceEach([&passed](const std::string&, std::string&) { return ++passed > 0; });
    ASSERT_FALSE(skipped.ok());
    EXPECT_EQ(skipped.error(), "Symbolic links are not supported in workspace storage");
    EXPECT_EQ(passed, 0);
}
#endif

TEST(CommitFiles, ChecksEveryExpectedTextByteForByte) {
    struct Case {
        const char* name;
        // No value means that there is no file, which differs from an empty one; the last two
        // cases in the table turn on that difference.
        std::optional<std::string> onDisk;
        std::optional<std::string> expected;
        bool conflict;
    };
    // The byte-order mark stands in a literal of its own because a hex escape takes in every hex
    // digit that follows, and "a" is one. The line-ending and final-newline cases show that
    // nothing is normalised before comparing.
    const std::vector<Case> cases{
        {"same text", "a\nb\n", "a\nb\n", false},
        {"both absent", std::nullopt, std::nullopt, false},
        {"one byte differs", "a\nb\n", "a\nc\n", true},
        {"CRLF on disk", "a\r\nb\r\n", "a\nb\n", true},
        {"byte-order mark on disk",
         "\xEF\xBB\xBF"
         "a",
         "a", true},
        {"missing final newline", "a", "a\n", true},
        {"exists but believed absent", "", std::nullopt, true},
        {"absent but believed present", std::nullopt, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        if (c.onDisk) writeBytes(root / "thoughts/a.md", *c.onDisk);
        WorkspaceStore store(root.path());
        auto committed = store.commitFiles({change("thoughts/a.md", "new", c.expected)});
        if (c.conflict) {
            ASSERT_FALSE(committed.ok());
            EXPECT_EQ(committed.error(), kConflict);
            // readBytes gives no value for a missing file, so this one line covers both kinds of
            // conflict: the file is as it was, or still absent.
            EXPECT_EQ(readBytes(root / "thoughts/a.md"), c.onDisk);
            // The check comes before the backups, so a conflict leaves no folder behind.
            EXPECT_TRUE(backupFolders(root.path()).empty());
        } else {
            ASSERT_TRUE(committed.ok()) << committed.error();
            EXPECT_EQ(readBytes(root / "thoughts/a.md"), "new");
        }
    }
}

TEST(CommitFiles, RefusedBatchesChangeNothing) {
    struct Case {
        const char* name;
        std::vector<FileChange> batch;
        std::string message;
    };
    // In the first three cases a valid change leads the batch, so applying changes one at a time
    // would already have altered a.md. Duplicates are refused even when they agree in every field.
    // The Latin-1 file is refused although its expected bytes are exactly those on disk: an
    // existing text that is not UTF-8 is not overwritten.
    const std::vector<Case> cases{
        {"conflict in the last change",
         {change("thoughts/a.md", "A2", "A"), change("thoughts/new.md", "N", std::nullopt),
          change("thoughts/b.md", "B2", "not B")},
         kConflict},
        {"identical duplicates",
         {change("thoughts/a.md", "A2", "A"), change("thoughts/a.md", "A2", "A")},
         "Duplicate file in save batch"},
        {"path outside the allowlist",
         {change("thoughts/a.md", "A2", "A"), change(".kavilo/ai-config.json", "{}", std::nullopt)},
         "File is outside the workspace allowlist"},
        {"malformed path", {change("thoughts/../a.md", "x", std::nullopt)}, "Invalid workspace path"},
        {"existing file is not UTF-8",
         {change("thoughts/latin.md", "x", "caf\xE9")},
         "Cannot read existing file"},
        {"folder in the file's place",
         {change("thoughts/dir.md", "x", std::nullopt)},
         "Cannot read existing file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        writeBytes(root / "thoughts/a.md", "A");
        writeBytes(root / "thoughts/b.md", "B");
        writeBytes(root / "thoughts/latin.md", "caf\xE9");
        fs::create_directories(root / "thoughts/dir.md");
        // Every case starts from the same four entries, so a difference afterwards can come only
        // from the batch.
        const auto before = snapshot(root.path());
        WorkspaceStore store(root.path());
        auto committed = store.commitFiles(c.batch);
        ASSERT_FALSE(committed.ok());
        // These sentences stand alone, without a note on what an undo left, because the batch was
        // refused before anything had to be undone.
        EXPECT_EQ(committed.error(), c.message);
        EXPECT_EQ(snapshot(root.path()), before);
        EXPECT_TRUE(backupFolders(root.path()).empty());
    }
}

TEST(CommitFiles, ANulInANameCannotReachTheFileBeforeIt) {
    TempDir root;
    writeBytes(root / "thoughts/notes.txt", "keep me");
    WorkspaceStore store(root.path());
    using namespace std::string_literals;
    // The s suffix carries the bytes after the NUL into the path; without it the string would end
    // at "notes.txt" and be refused for its ending instead.
    auto committed = store.commitFiles({change("thoughts/notes.txt\0.md"s, "overwritten", std::nullopt)});
    ASSERT_FALSE(committed.ok());
    EXPECT_EQ(committed.error(), "Invalid workspace path");
    // Comparing the whole folder also shows that no second file appeared under a shortened name.
    EXPECT_EQ(snapshot(root.path()), (std::map<std::string, std::string>{{"thoughts/notes.txt", "keep me"}}));
}

TEST(ReadWorkspace, PassesOverNamesWithControlCharacters) {
    TempDir root;
    writeBytes(root / "thoughts/a.md", "A");
    // The name ends in ".md" and lies in an allowed folder, so the line break alone keeps it out.
    // Such a path could not be saved either, as resolveWorkspacePath refuses it.
    writeBytes(root / "thoughts/line\nbreak.md", "hidden");
    WorkspaceStore store(root.path());
    auto listing = store.readWorkspace();
    ASSERT_TRUE(listing.ok()) << listing.error();
    EXPECT_EQ(listing.value(), (FileMap{{"thoughts/a.md", "A"}}));
}

TEST(CommitFiles, FindsADuplicateAmongManyEntries) {
    TempDir root;
    std::vector<FileChange> batch;
    // Comparing each pair of 20,000 paths would take about 200 million comparisons, so a slow
    // search for duplicates would be felt here.
    for (int i = 0; i < 20'000; ++i) {
        batch.push_back(change("thoughts/" + std::to_string(i) + ".md", "x", std::nullopt));
    }
    // Repeats the path of the last entry, i = 19999, with another text: the path alone makes a
    // duplicate.
    batch.push_back(change("thoughts/19999.md", "y", std::nullopt));
    WorkspaceStore store(root.path());
    auto committed = store.commitFiles(batch);
    ASSERT_FALSE(committed.ok());
    EXPECT_EQ(committed.error(), "Duplicate file in save batch");
    // The duplicate is found before the first write, so not one of the 20,000 files is there.
    EXPECT_TRUE(snapshot(root.path()).empty());
}

// POSIX modes; Windows keeps attributes instead (tests/host/windows).
#ifndef _WIN32
fs::perms permissionsOf(const fs::path& entry) {
    // symlink_status looks at the entry itself and not at what a link points to. perms::all covers
    // the nine read, write and execute bits and drops the set-id and sticky ones.
    return fs::symlink_status(entry).permissions() & fs::perms::all;
}

// A private note stays private and a read-only one read-only after a save, and no backup is more
// readable than the file it copies.
TEST(CommitFiles, KeepsEachFilesModeAndBacksUpNoMoreReadably) {
    TempDir root;
    writeBytes(root / "thoughts/private.md", "P");
    writeBytes(root / "thoughts/read-only.md", "R");
    writeBytes(root / "thoughts/gone.md", "G");
    // Modes 0600 and 0444 for the two that are replaced, and 0600 for the one that is deleted.
    fs::permissions(root / "thoughts/private.md", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(root / "thoughts/read-only.md",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(root / "thoughts/gone.md", fs::perms::owner_read | fs::perms::owner_write);
    WorkspaceStore store(root.path());
    // One batch covers two replacements, a deletion and a new file. The read-only file can be
    // replaced because a rename needs write permission on the folder, not on the file; the new
    // file must then be given the old mode, since a rename brings its own along.
    ASSERT_TRUE(store
                    .commitFiles({change("thoughts/private.md", "P2", "P"),
                                  change("thoughts/read-only.md", "R2", "R"),
                                  change("thoughts/gone.md", std::nullopt, "G"),
                                  change("thoughts/new.md", "N", std::nullopt)})
                    .ok());
    const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    EXPECT_EQ(permissionsOf(root / "thoughts/private.md"), ownerOnly);
    EXPECT_EQ(permissionsOf(root / "thoughts/read-only.md"), readOnly);
    // 0777 without 0022 and 0111 leaves 0644.
    EXPECT_EQ(permissionsOf(root / "thoughts/new.md"),
              (fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write & ~fs::perms::owner_exec &
               ~fs::perms::group_exec & ~fs::perms::others_exec))
        << "a new file gets the usual mode";

    auto folders = backupFolders(root.path());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(permissionsOf(folders[0] / "thoughts/private.md"), ownerOnly);
    EXPECT_EQ(permissionsOf(folders[0] / "thoughts/read-only.md"), readOnly);
    // The deleted file survives only as this copy, which keeps the mode the file had.
    EXPECT_EQ(permissionsOf(folders[0] / "thoughts/gone.md"), ownerOnly);
    // The folders are 0700 whatever the modes of the files inside, so even the copy with mode 0444
    // cannot be reached by other users.
    for (const fs::path& folder : {root / ".kavilo/backups", folders[0], folders[0] / "thoughts"}) {
        EXPECT_EQ(permissionsOf(folder), fs::perms::owner_all) << folder;
    }
}

#endif

// Messages say what happened: no doubled full stop, no backups claimed where none were made, and a
// name the file system cannot take is named as such.
TEST(CommitFiles, FailureMessagesSayWhatHappened) {
    {
        SCOPED_TRACE("a batch of new files, undone");
        TempDir root;
        ScriptedFileSystem fileSystem;
        // Matches by folder, since the file being written still has its temporary name.
        fileSystem.failWhen = [](auto& op, auto& p) {
            return op == "write" && p.parent_path().filename() == "journal";
        };
        WorkspaceStore store(root.path(), fileSystem);
        auto committed = store.commitFiles({change("thoughts/new.md", "N", std::nullopt),
                                            change("journal/2024-01-01.md", "J", std::nullopt)});
        ASSERT_FALSE(committed.ok());
        // Neither file existed before, so there are no originals to speak of and the message says
        // that nothing changed.
        EXPECT_EQ(committed.error(), "Could not save file. Check disk space. No files were changed.");
        EXPECT_TRUE(workspaceFiles(root.path()).empty());
        EXPECT_FALSE(fs::exists(root / ".kavilo/backups"));
    }
    {
        SCOPED_TRACE("a batch of new files whose undo fails too");
        TempDir root;
        ScriptedFileSystem fileSystem;
        // New texts are all prepared before the first lands: the failure has to come at a rename.
        fileSystem.failWhen = [](auto& op, auto& p) {
            // The rename into journal fails after new.md has landed, and removing new.md fails as
            // well, every time it is tried. The undo therefore cannot finish.
            return (op == "replace" && p.parent_path().filename() == "journal") ||
                   (op == "remove" && p.filename() == "new.md");
        };
        WorkspaceStore store(root.path(), fileSystem);
        auto committed = store.commitFiles({change("thoughts/new.md", "N", std::nullopt),
                                            change("journal/2024-01-01.md", "J", std::nullopt)});
        ASSERT_FALSE(committed.ok());
        EXPECT_EQ(committed.error(),
                  "Could not replace file. Check write permissions. Some new files could not be removed.");
        // The journal stays, so that the next operation finishes the undo.
        auto files = workspaceFiles(root.path());
        // erase returns 1 if the commit journal was there, which checks for it and takes it out
        // before the next comparison.
        EXPECT_EQ(files.erase(".kavilo/commit-journal.json"), 1u);
        EXPECT_EQ(files, (std::map<std::string, std::string>{{"thoughts/new.md", "N"}}));
    }
    {
        SCOPED_TRACE("a name longer than the file system takes");
        TempDir root;
        WorkspaceStore store(root.path());
        // 303 bytes with the ending, beyond the 255 that common file systems allow for one name.
        const auto longName = change("thoughts/" + std::string(300, 'x') + ".md", "x", std::nullopt);
        // Without its folder the name is first tried when the file is put in place.
        auto committed = store.commitFiles({longName});
        ASSERT_FALSE(committed.ok());
        EXPECT_EQ(committed.error(), "File name is too long. No files were changed.");
        // With the folder in place the name is already refused when the store looks for the
        // existing file, before there is anything to undo, so the message loses its second
        // sentence.
        fs::create_directories(root / "thoughts");
        committed = store.commitFiles({longName});
        ASSERT_FALSE(committed.ok());
        EXPECT_EQ(committed.error(), "File name is too long");
        EXPECT_TRUE(workspaceFiles(root.path()).empty());
    }
}

TEST(CommitFiles, EmptyBatchWritesNothing) {
    TempDir root;
    WorkspaceStore store(root.path());
    // Succeeds without making a single file or a backup folder.
    ASSERT_TRUE(store.commitFiles({}).ok());
    EXPECT_TRUE(snapshot(root.path()).empty());
    EXPECT_FALSE(fs::exists(root / ".kavilo/backups"));
}

TEST(CommitFiles, BacksUpOnlyTextsThatExisted) {
    TempDir root;
    writeBytes(root / "thoughts/a.md", "A");
    writeBytes(root / "thoughts/gone.md", "G");
    WorkspaceStore store(root.path());

    ASSERT_TRUE(store.commitFiles({change("thoughts/new.md", "N", std::nullopt)}).ok());
    EXPECT_TRUE(backupFolders(root.path()).empty()) << "a batch of new files keeps no copies";

    // Three kinds of change in one batch: the replaced and the deleted file had a text to keep,
    // the new one had none.
    ASSERT_TRUE(
        store
            .commitFiles({change("thoughts/a.md", "A2", "A"), change("thoughts/gone.md", std::nullopt, "G"),
                          change("journal/2024-01-01.md", "day", std::nullopt)})
            .ok());
    auto folders = backupFolders(root.path());
    ASSERT_EQ(folders.size(), 1u);
    const std::string stamp = folders[0].filename().string();
    // The name of a backup folder consists of digits alone.
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos);
    // Copies lie under the same relative paths as in the workspace, so a person can put one back
    // by hand.
    EXPECT_EQ(snapshot(folders[0]),
              (std::map<std::string, std::string>{{"thoughts/a.md", "A"}, {"thoughts/gone.md", "G"}}));
    EXPECT_EQ(workspaceFiles(root.path()),
              (std::map<std::string, std::string>{
                  {"journal/2024-01-01.md", "day"}, {"thoughts/a.md", "A2"}, {"thoughts/new.md", "N"}}));
}

TEST(CommitFiles, RecreatesAMissingParentFolder) {
    TempDir root;
    WorkspaceStore store(root.path());
    // Not even the tasks folder exists; the store was only built and nothing has been listed, so
    // the commit itself has to create it.
    ASSERT_TRUE(store.commitFiles({change("tasks/2024-02-29.json", "[]", std::nullopt)}).ok());
    EXPECT_EQ(readBytes(root / "tasks/2024-02-29.json"), "[]");
}

// The third change of each batch fails in its apply step.
struct ApplyFailure {
    const char* name;
    // Sets up the fault and returns whether it took hold.
    std::function<bool(ScriptedFileSystem&, const fs::path& root)> arrange;  // false: cannot run here
    // Just the sentence of the failing step; the test adds what the undo left.
    std::string message;
};

// Shows the case by its name, as the function object has nothing readable to print.
void PrintTo(const ApplyFailure& c, std::ostream* os) { *os << c.name; }

class ThirdChangeFails : public testing::TestWithParam<ApplyFailure> {};

// Commits a replacement, a new file and a second replacement, with the fault waiting at the third.
// Some faults strike while the new texts are being prepared, others once the first two have
// landed; the outcome must be the same: the old files back, new.md gone, the message complete and
// the copies kept.
TEST_P(ThirdChangeFails, UndoesTheFirstTwoAndKeepsTheBackups) {
    TempDir root;
    writeBytes(root / "thoughts/a.md", "A");
    writeBytes(root / "journal/2024-01-01.md", "J");
    ScriptedFileSystem fileSystem;
    // Arranged after the files are written, because an immutable journal folder would refuse its
    // own test file.
    if (!GetParam().arrange(fileSystem, root.path())) GTEST_SKIP() << "chattr is not available here";
    WorkspaceStore store(root.path(), fileSystem);

    auto committed =
        store.commitFiles({change("thoughts/a.md", "A2", "A"), change("thoughts/new.md", "N", std::nullopt),
                           change("journal/2024-01-01.md", "J2", "J")});
    ASSERT_FALSE(committed.ok());
    EXPECT_EQ(committed.error(), afterUndo(GetParam().message));
    EXPECT_EQ(workspaceFiles(root.path()),
              (std::map<std::string, std::string>{{"journal/2024-01-01.md", "J"}, {"thoughts/a.md", "A"}}));
    // The copies stay although the undo succeeded, as the message promises.
    auto folders = backupFolders(root.path());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(snapshot(folders[0]),
              (std::map<std::string, std::string>{{"journal/2024-01-01.md", "J"}, {"thoughts/a.md", "A"}}));
    for (const auto& entry : fs::directory_iterator(root / "journal")) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tmp")) << "temporary file left behind";
    }
    // The kernel lets nothing be removed from an immutable folder, so the flag has to go before
    // TempDir deletes the tree. For the other cases there is no flag to clear.
    test::setImmutable(root / "journal", false);
}

// Tells the workspace's own journal folder from the copy of it in a backup. "<root>/journal/.tmp1"
// matches, ".kavilo/backups/1/journal/2024-01-01.md" does not. Without the distinction the fault
// would strike while the backup is made, not at the third change.
bool inWorkspaceJournal(const fs::path& path) {
    return path.parent_path().filename() == "journal" &&
           path.parent_path().parent_path().filename() != "backups" &&
           path.generic_string().find("/backups/") == std::string::npos;
}

// Each row breaks one step of putting a file in place, in the order in which the store takes them.
// The name becomes part of the test's name, where GoogleTest accepts no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Steps, ThirdChangeFails,
    testing::Values(ApplyFailure{"CreateTemporary",
                                 [](ScriptedFileSystem& f, const fs::path&) {
                                     // No temporary file comes into being, so there is none to
                                     // clear away.
                                     f.failWhen = [](auto& op, auto& p) {
                                         return op == "create" && inWorkspaceJournal(p);
                                     };
                                     return true;
                                 },
                                 "Cannot create temporary save file"},
                    ApplyFailure{"Write",
                                 [](ScriptedFileSystem& f, const fs::path&) {
                                     // Here the temporary file exists and is open, so it has to be
                                     // closed and removed.
                                     f.failWhen = [](auto& op, auto& p) {
                                         return op == "write" && inWorkspaceJournal(p);
                                     };
                                     return true;
                                 },
                                 "Could not save file. Check disk space."},
                    ApplyFailure{"Flush",
                                 [](ScriptedFileSystem& f, const fs::path&) {
                                     f.failWhen = [](auto& op, auto& p) {
                                         return op == "flush" && inWorkspaceJournal(p);
                                     };
                                     return true;
                                 },
                                 "Could not flush file to disk"},
                    ApplyFailure{"Replace",
                                 [](ScriptedFileSystem& f, const fs::path&) {
                                     // This path is the final one, journal/2024-01-01.md; by then
                                     // the text is complete in its temporary file.
                                     f.failWhen = [](auto& op, auto& p) {
                                         return op == "replace" && inWorkspaceJournal(p);
                                     };
                                     return true;
                                 },
                                 "Could not replace file. Check write permissions."},
                    ApplyFailure{"FolderFlushAfterRename",
                                 [](ScriptedFileSystem& f, const fs::path&) {
                                     // By now the rename has happened and J2 is in place, so the
                                     // undo has to put J back as well. The fault stays on, so
                                     // flushing that folder goes on failing during the undo, and
                                     // the old text must return all the same.
                                     f.failWhen = [](auto& op, auto& p) {
                                         return op == "flush-folder" && p.filename() == "journal" &&
                                                p.generic_string().find("/backups/") == std::string::npos;
                                     };
                                     return true;
                                 },
                                 "Could not flush file to disk"},
                    // No mock at all: the journal folder is made immutable, so the kernel refuses the write.
                    ApplyFailure{"ImmutableFolder",
                                 [](ScriptedFileSystem&, const fs::path& root) {
                                     // False when the flag cannot be set, as it needs special
                                     // rights and a file system that knows it; the test is then
                                     // skipped.
                                     return test::setImmutable(root / "journal", true);
                                 },
                                 "Cannot create temporary save file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommitFiles, DeletingAFileThatIsAbsentFailsAtDeletion) {
    TempDir root;
    writeBytes(root / "thoughts/a.md", "A");
    WorkspaceStore store(root.path());
    // The ghost file is absent and believed absent, so the check passes and the fault appears only
    // at the deletion. By then a.md already holds A2 and has to be restored.
    auto committed = store.commitFiles(
        {change("thoughts/a.md", "A2", "A"), change("thoughts/ghost.md", std::nullopt, std::nullopt)});
    ASSERT_FALSE(committed.ok());
    // The full text is "Could not delete file. Original files are retained in .kavilo/backups."
    EXPECT_EQ(committed.error(), afterUndo("Could not delete file"));
    EXPECT_EQ(readBytes(root / "thoughts/a.md"), "A");
}

TEST(CommitFiles, AnUndoWhoseRemovalFailsOnceStillRemovesTheNewFile) {
    TempDir root;
    ScriptedFileSystem fileSystem;
    int removals = 0;
    fileSystem.failWhen = [&](const std::string& op, const fs::path& p) {
        // The counter moves only for new.md, because && stops at the first false part. Its first
        // removal fails, 1 == 1, and the second goes through, 2 == 1 being false.
        return op == "remove" && p.filename() == "new.md" && ++removals == 1;
    };
    WorkspaceStore store(root.path(), fileSystem);
    // Deleting the absent ghost is what fails the batch, after new.md has been put in place.
    auto committed = store.commitFiles({change("thoughts/new.md", "N", std::nullopt),
                                        change("thoughts/ghost.md", std::nullopt, std::nullopt)});
    ASSERT_FALSE(committed.ok());
    // A removal that worked at the second try counts as a full undo: the message is the plain one,
    // and the commit journal below is gone because nothing is left to finish.
    EXPECT_EQ(committed.error(), "Could not delete file. No files were changed.");
    EXPECT_FALSE(fs::exists(root / "thoughts/new.md"));
    EXPECT_FALSE(fs::exists(root / ".kavilo/commit-journal.json"));
}

TEST(WriteFileAtomically, TakesTheDurableStepsInOrder) {
    TempDir root;
    writeBytes(root / "thoughts/a.md", "old");
    ScriptedFileSystem fileSystem;
    WorkspaceStore store(root.path(), fileSystem);
    ASSERT_TRUE(store.writeFileAtomically("thoughts/a.md", "fifteen bytes!!").ok());
    // 15 bytes in pieces of at most 7 make three writes: 7, 7 and 1. The temporary file lies in
    // the target's folder, so the rename stays within one file system. Its flush comes before the
    // rename, or a power cut could leave the name on an incomplete text; the folder's flush comes
    // after, to make the rename itself last.
    const std::vector<std::string> expected{
        "create thoughts/.tmp", "write", "write", "write", "flush", "replace a.md", "close",
        "flush-folder thoughts"};
    EXPECT_EQ(fileSystem.calls, expected);
    EXPECT_EQ(readBytes(root / "thoughts/a.md"), "fifteen bytes!!");
}

TEST(WriteFileAtomically, AFailedFlushFailsTheWriteOnceAndLeavesTheTarget) {
    TempDir root;
    writeBytes(root / "thoughts/a.md", "old");
    ScriptedFileSystem fileSystem;
    // Every flush would fail, so a second attempt would show in the count below.
    fileSystem.failWhen = [](auto& op, auto&) { return op == "flush"; };
    WorkspaceStore store(root.path(), fileSystem);
    auto written = store.writeFileAtomically("thoughts/a.md", "new");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "Could not flush file to disk");
    // After a failed flush the system may drop the unwritten data and report the next flush as a
    // success, so trying again would prove nothing.
    EXPECT_EQ(std::count(fileSystem.calls.begin(), fileSystem.calls.end(), "flush"), 1);
    // The old text is untouched and no temporary file remains beside it.
    EXPECT_EQ(snapshot(root / "thoughts"), (std::map<std::string, std::string>{{"a.md", "old"}}));
}

TEST(WriteFileAtomically, DrawsANewNameWhenOneIsTaken) {
    TempDir root;
    ScriptedFileSystem fileSystem;
    fileSystem.takenNames = 3;
    WorkspaceStore store(root.path(), fileSystem);
    // The path is not on the allowlist and its folder is missing. Writing one file checks no
    // allowlist, which belongs to commitFiles, and it creates the folder.
    ASSERT_TRUE(store.writeFileAtomically("x/y.md", "text").ok());
    // Three names refused and a fourth accepted make four creations.
    EXPECT_EQ(std::count(fileSystem.calls.begin(), fileSystem.calls.end(), "create x/.tmp"), 4);
    EXPECT_EQ(readBytes(root / "x/y.md"), "text");
}

TEST(WriteFileAtomically, RefusesAPathWithoutFolderAndHonoursOwnerOnly) {
    TempDir root;
    WorkspaceStore store(root.path());
    // The path must be relative and have a folder part; an absolute one is refused even when it
    // lies inside the root.
    EXPECT_EQ(store.writeFileAtomically("name-only", "x").error(), "Invalid file path");
    EXPECT_EQ(store.writeFileAtomically(root / "x/absolute.md", "x").error(), "Invalid file path");
    // The host writes its own files this way, under names a commit would refuse, and may ask for a
    // mode closed to other users.
    ASSERT_TRUE(store.writeFileAtomically(".kavilo/secret.json", "s", FileSystem::kOwnerOnly).ok());
#ifndef _WIN32
    EXPECT_EQ(fs::status(root / ".kavilo/secret.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
#endif
}

TEST(WorkspaceLock, AnAbnormalEndBreaksItForGood) {
    TempDir root;
    WorkspaceStore store(root.path());
    // The exception does not leave withLock; the caller gets an ordinary error. What the callback
    // had half done is unknown, so the store counts as broken from then on.
    auto crashed = store.withLock<Unit>([]() -> Status { throw std::runtime_error("boom"); });
    EXPECT_EQ(crashed.error(), "Workspace is busy");
    EXPECT_EQ(store.readWorkspace().error(), "Workspace is busy");
    // Even an empty batch is refused, so the state of the lock is looked at before the batch.
    // Unlike a wait that ran out, this does not pass with time.
    EXPECT_EQ(store.commitFiles({}).error(), "Workspace is busy");
}

}  // namespace
}  // namespace kavilo
