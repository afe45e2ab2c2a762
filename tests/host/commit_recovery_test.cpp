// A commit cut short at every step it takes, then a fresh start: the batch is all old or all new,
// backups stay whole, temporary files go, and a file someone else changed meanwhile is kept.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backups.h"
#include "commit_journal.h"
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

// Stands for the process dying: from the chosen step on, the store's work stops where it is
// (the exception unwinds past every undo and clean-up, as a kill would).
struct Crash {};

// Counts the calls that change the disk and throws before forwarding the chosen one. With crashAt
// 3, steps 0 to 2 have happened and step 3 has not. Calls that are not overridden here pass
// through without being counted.
class CrashingFileSystem final : public test::ForwardingFileSystem {
  public:
    explicit CrashingFileSystem(int crashAt) : left_(crashAt) {}
    int steps = 0;

    Handle createExclusive(Folder folder, const fs::path& name, Permissions permissions,
                           bool& taken) override {
        step();
        return ForwardingFileSystem::createExclusive(folder, name, permissions, taken);
    }
    std::ptrdiff_t write(Handle handle, const char* data, std::size_t size) override {
        step();
        return ForwardingFileSystem::write(handle, data, size);
    }
    EntryStatus replace(Folder folder, const fs::path& from, const fs::path& to) override {
        step();
        return ForwardingFileSystem::replace(folder, from, to);
    }
    EntryStatus removeFile(Folder folder, const fs::path& name) override {
        step();
        return ForwardingFileSystem::removeFile(folder, name);
    }
    bool flushFolder(Folder folder) override {
        step();
        return ForwardingFileSystem::flushFolder(folder);
    }

  private:
    void step() {
        ++steps;
        // The count passes zero once, so only one call throws. Starting from -1 it moves away from
        // zero, which gives a pure step counter.
        if (left_-- == 0) throw Crash{};
    }
    int left_;
};

const std::map<std::string, std::string> kOld = {
    {"thoughts/a.md", "old a\n"}, {"thoughts/b.md", "old b\n"}, {"journal/2024-01-02.md", "old day\n"}};

// Replaces a, deletes b, creates c, replaces the journal day.
std::vector<FileChange> batch() {
    // The fields are path, new text and the text expected on disk. No new text means delete; no
    // expected text means the file must not exist yet.
    return {{"thoughts/a.md", "new a\n", "old a\n"},
            {"thoughts/b.md", std::nullopt, "old b\n"},
            {"thoughts/c.md", "new c\n", std::nullopt},
            {"journal/2024-01-02.md", "new day\n", "old day\n"}};
}

void prepare(const fs::path& root) {
    // Removing the whole root also drops backups and any journal of the previous round, so rounds
    // do not affect one another.
    fs::remove_all(root);
    for (const auto& [path, text] : kOld) writeBytes(root / path, text);
}

// The workspace files (no backups, lock or journal).
std::map<std::string, std::string> workspaceFiles(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& [path, text] : snapshot(root)) {
        if (!path.starts_with(".kavilo/")) files[path] = text;
    }
    return files;
}

const std::map<std::string, std::string> kNew = {
    {"thoughts/a.md", "new a\n"}, {"thoughts/c.md", "new c\n"}, {"journal/2024-01-02.md", "new day\n"}};

// Every backup copy there is holds the old text of its file.
void expectWholeBackups(const fs::path& root) {
    for (const auto& [path, text] : snapshot(root / ".kavilo")) {
        if (!path.starts_with("backups/")) continue;
        // The prefix "backups/" is 8 characters long, so the search starts at the stamp. In
        // "backups/17/thoughts/a.md" it finds the slash at 10, and the rest from 11 is
        // "thoughts/a.md".
        const auto workspacePath = path.substr(path.find('/', 8) + 1);
        // at() throws for a path that had no old text, so a backup of the newly created c.md or a
        // leftover temporary copy fails the test too.
        EXPECT_EQ(kOld.at(workspacePath), text) << path;
    }
}

TEST(CommitRecovery, EveryCrashPointEndsAllOldOrAllNew) {
    TempDir dir;
    const fs::path root = dir / "ws";
    // Count the steps of an undisturbed commit.
    prepare(root);
    CrashingFileSystem counter(-1);
    ASSERT_TRUE(WorkspaceStore(root, counter).readWorkspace().ok());
    // Only the steps of the commit are to be counted, not those of the listing before it.
    counter.steps = 0;
    ASSERT_TRUE(WorkspaceStore(root, counter).commitFiles(batch()).ok());
    const int total = counter.steps;
    // Guards the loop below: if the commit went round the counting file system, there would be few
    // or no crash points and the test would pass without testing much.
    ASSERT_GT(total, 10);

    int oldOutcomes = 0, newOutcomes = 0;
    for (int crashAt = 0; crashAt < total; ++crashAt) {
        prepare(root);
        // Declared before the store that uses it, so that it is destroyed after it.
        CrashingFileSystem crashing(crashAt);
        WorkspaceStore dying(root, crashing);
        // A listing of a clean workspace must take no counted step. If it did, crashAt 0 would
        // already fail here and the later crash points would be shifted against total.
        ASSERT_TRUE(dying.readWorkspace().ok());
        // The commit has to report failure at every crash point, even at those where the restart
        // then completes the batch.
        EXPECT_FALSE(dying.commitFiles(batch()).ok()) << crashAt;

        // The restarted store runs on the ordinary file system. Recovery has to be complete once
        // its first listing returns, since the files are compared right after it.
        WorkspaceStore restarted(root);
        auto listing = restarted.readWorkspace();
        ASSERT_TRUE(listing.ok()) << crashAt;
        const auto files = workspaceFiles(root);
        const bool isOld = files == kOld, isNew = files == kNew;
        EXPECT_TRUE(isOld || isNew) << "crash at step " << crashAt;
        oldOutcomes += isOld ? 1 : 0;
        newOutcomes += isNew ? 1 : 0;
        EXPECT_TRUE(restarted.recoveryWarnings().empty()) << crashAt;
        EXPECT_FALSE(fs::exists(root / ".kavilo" / kCommitJournalName)) << crashAt;
        for (const auto& [path, text] : snapshot(root)) {
            // The snapshot includes .kavilo, so temporary files among the backups are caught as
            // well.
            EXPECT_EQ(path.find("/.tmp"), std::string::npos) << "left behind: " << path << " at " << crashAt;
        }
        expectWholeBackups(root);
    }
    // Both ways out were taken: crashes before the journal undo, crashes after it finish.
    EXPECT_GT(oldOutcomes, 0);
    EXPECT_GT(newOutcomes, 0);
}

TEST(CommitRecovery, AFileEditedBetweenCrashAndRestartIsKeptAndNamed) {
    TempDir dir;
    const fs::path root = dir / "ws";
    prepare(root);
    // Crash once the journal is durable, before the first rename: step count found by search.
    for (int crashAt = 0;; ++crashAt) {
        prepare(root);
        CrashingFileSystem crashing(crashAt);
        WorkspaceStore dying(root, crashing);
        (void)dying.commitFiles(batch());
        // A journal on disk while a.md is still old marks the first crash point at which recovery
        // has a batch to finish and no file has been replaced yet.
        if (fs::exists(root / ".kavilo" / kCommitJournalName) &&
            readBytes(root / "thoughts/a.md") == "old a\n")
            break;
        // Once crashAt exceeds the number of steps the commit succeeds and leaves no journal, so
        // without this bound a missed window would loop for ever.
        ASSERT_LT(crashAt, 200);
    }
    // The text now matches neither the old nor the new hash in the journal. Recovery must leave
    // this file alone and name it in a warning, yet still carry the other three changes forward.
    writeBytes(root / "thoughts/a.md", "edited elsewhere\n");

    WorkspaceStore restarted(root);
    ASSERT_TRUE(restarted.readWorkspace().ok());
    EXPECT_EQ(readBytes(root / "thoughts/a.md"), "edited elsewhere\n");
    EXPECT_EQ(readBytes(root / "thoughts/c.md"), "new c\n");
    EXPECT_FALSE(fs::exists(root / "thoughts/b.md"));
    EXPECT_EQ(readBytes(root / "journal/2024-01-02.md"), "new day\n");
    EXPECT_EQ(
        restarted.recoveryWarnings(),
        std::vector<std::string>{
            "thoughts/a.md was changed outside Kavilo while a save was unfinished; it was left as it is."});
    EXPECT_FALSE(fs::exists(root / ".kavilo" / kCommitJournalName));
}

TEST(CommitRecovery, RollsBackFromBackupsWhenAPreparedTextIsGone) {
    TempDir dir;
    const fs::path root = dir / "ws";
    prepare(root);
    // The state built here is a commit that stopped halfway: a.md already has its new text, b.md
    // still has the old one.
    writeBytes(root / "thoughts/a.md", "new a\n");  // applied
    writeBytes(root / ".kavilo/backups/17/thoughts/a.md", "old a\n");
    // Holds the new text of b.md, but under a name the journal does not list, so it cannot serve
    // to finish the batch and is only swept.
    writeBytes(root / "thoughts/.tmpAAAAAA", "new b\n");
    // The stamp 17 names the backup folder. The prepared file of a.md is gone because the rename
    // used it up; that of b.md was never written here, so b.md cannot go forward and a.md has to
    // return to its backup.
    CommitJournal journal{"17",
                          {{"thoughts/a.md", sha256Hex("old a\n"), sha256Hex("new a\n"), ".tmpZZZZZZ"},
                           {"thoughts/b.md", sha256Hex("old b\n"), sha256Hex("new b\n"), ".tmpBBBBBB"}}};
    writeBytes(root / ".kavilo" / kCommitJournalName, journalText(journal));

    WorkspaceStore restarted(root);
    ASSERT_TRUE(restarted.readWorkspace().ok());
    EXPECT_EQ(readBytes(root / "thoughts/a.md"), "old a\n");
    EXPECT_EQ(readBytes(root / "thoughts/b.md"), "old b\n");
    EXPECT_FALSE(fs::exists(root / "thoughts/.tmpAAAAAA"));  // left by a crash, swept
    EXPECT_FALSE(fs::exists(root / ".kavilo" / kCommitJournalName));
}

TEST(CommitRecovery, AnUnreadableJournalIsSetAsideWithAWarning) {
    TempDir dir;
    const fs::path root = dir / "ws";
    prepare(root);
    writeBytes(root / ".kavilo" / kCommitJournalName, "{ not json");
    WorkspaceStore restarted(root);
    ASSERT_TRUE(restarted.readWorkspace().ok());
    EXPECT_EQ(workspaceFiles(root), kOld);
    // The journal is moved aside with its content intact, so nothing is lost and the name is free
    // for the next commit.
    EXPECT_EQ(readBytes(root / ".kavilo/commit-journal.unreadable.json"), "{ not json");
    ASSERT_EQ(restarted.recoveryWarnings().size(), 1u);
    // A journal that was set aside must not block later saves.
    ASSERT_TRUE(restarted.commitFiles(batch()).ok());
}

TEST(CommitRecovery, OnlyTheStoresOwnTemporaryNamesAreSwept) {
    TempDir dir;
    const fs::path root = dir / "ws";
    prepare(root);
    // A swept name is .tmp followed by exactly six letters or digits, in workspace folders and
    // inside backups alike.
    writeBytes(root / "thoughts/.tmpAb3xY9", "left by a crash");
    writeBytes(root / "tasks/.tmpQQQQQQ", "left by a crash");
    writeBytes(root / ".kavilo/backups/5/thoughts/.tmp123456", "unfinished copy");
    writeBytes(root / ".kavilo/backups/5/thoughts/a.md", "old a\n");
    // "-notes" is six characters long as well, so the hyphen alone keeps this file from being
    // swept.
    writeBytes(root / "thoughts/.tmp-notes", "a person's file");
    writeBytes(root / "thoughts/.tmpABCDEFG", "seven characters: a person's file");
    WorkspaceStore store(root);
    ASSERT_TRUE(store.readWorkspace().ok());
    EXPECT_FALSE(fs::exists(root / "thoughts/.tmpAb3xY9"));
    EXPECT_FALSE(fs::exists(root / "tasks/.tmpQQQQQQ"));
    EXPECT_FALSE(fs::exists(root / ".kavilo/backups/5/thoughts/.tmp123456"));
    EXPECT_TRUE(fs::exists(root / ".kavilo/backups/5/thoughts/a.md"));
    EXPECT_TRUE(fs::exists(root / "thoughts/.tmp-notes"));
    EXPECT_TRUE(fs::exists(root / "thoughts/.tmpABCDEFG"));
}

TEST(CommitRecovery, ASuccessfulCommitLeavesNoJournalOrTemporaryFile) {
    TempDir dir;
    const fs::path root = dir / "ws";
    prepare(root);
    WorkspaceStore store(root);
    // This store commits without a listing first, so commitFiles must not depend on one.
    ASSERT_TRUE(store.commitFiles(batch()).ok());
    EXPECT_EQ(workspaceFiles(root), kNew);
    EXPECT_FALSE(fs::exists(root / ".kavilo" / kCommitJournalName));
    for (const auto& [path, text] : snapshot(root)) EXPECT_EQ(path.find(".tmp"), std::string::npos) << path;
}

TEST(ChooseRecoveryDirection, FinishesWhenEveryOldFileHasItsNewTextReady) {
    // The states and the flags below follow the order of these changes: a replacement, a deletion
    // and a creation. A flag tells whether the prepared text of that change is still there.
    const CommitJournal journal{"1",
                                {{"thoughts/a.md", "x", "y", ".tmpAAAAAA"},
                                 {"thoughts/b.md", "x", std::nullopt, std::nullopt},
                                 {"thoughts/c.md", std::nullopt, "y", ".tmpCCCCCC"}}};
    using S = FileState;
    // The deletion has no new text to prepare, so its false flag does not stand in the way.
    EXPECT_EQ(chooseRecoveryDirection(journal, {S::Old, S::Old, S::Old}, {true, false, true}),
              RecoveryDirection::Forward);
    // a.md is already new, so its prepared text is no longer needed.
    EXPECT_EQ(chooseRecoveryDirection(journal, {S::New, S::Old, S::Old}, {false, false, true}),
              RecoveryDirection::Forward);
    // a.md is still old and its prepared text is gone, so the batch cannot be finished although
    // the other two changes are done.
    EXPECT_EQ(chooseRecoveryDirection(journal, {S::Old, S::New, S::New}, {false, false, false}),
              RecoveryDirection::Backward);
    // A file changed by someone else has no say. Here c.md decides: it is still to be created and
    // its text is missing.
    EXPECT_EQ(chooseRecoveryDirection(journal, {S::Other, S::New, S::Old}, {false, false, false}),
              RecoveryDirection::Backward);
    // The foreign file is passed over again; the deletion needs no text and c.md is done, so
    // nothing prevents finishing.
    EXPECT_EQ(chooseRecoveryDirection(journal, {S::Other, S::Old, S::New}, {false, false, false}),
              RecoveryDirection::Forward);
}

TEST(ParseJournal, RefusesWhatNoCommitWrites) {
    const CommitJournal journal{"12", {{"thoughts/a.md", sha256Hex("a"), std::nullopt, std::nullopt}}};
    // Shows that a written journal parses, here with a deletion that has neither new hash nor
    // temporary name, so the refusals below are not due to a parser that refuses everything.
    ASSERT_TRUE(parseJournal(journalText(journal)).ok());
    // Stamps and temporary names become parts of paths during recovery, so values that climb out
    // with ../ must not get through. The other texts fail on the JSON shape, the version or a hash
    // that is not one.
    for (
        const char* text :
        {"", "[]", R"({"version":2,"backup":"","changes":[]})",
         R"({"version":1,"backup":"../x","changes":[]})",
         R"({"version":1,"backup":"","changes":[{"path":"thoughts/a.md","old":"zz","new":null}]})",
         R"({"version":1,"backup":"","changes":[{"path":"thoughts/a.md","old":null,"new":null,"temporary":"../a"}]})"}) {
        EXPECT_FALSE(parseJournal(text).ok()) << text;
    }
}

TEST(Backups, ListNewestFirstAndReadOneFile) {
    TempDir dir;
    const fs::path root = dir / "ws";
    prepare(root);
    WorkspaceStore store(root);
    // Each commit backs up the text it replaces: this one keeps "old a", the deletion after it
    // keeps "second".
    ASSERT_TRUE(store.commitFiles({{"thoughts/a.md", "second\n", "old a\n"}}).ok());
    ASSERT_TRUE(store.commitFiles({{"thoughts/a.md", std::nullopt, "second\n"}}).ok());
    auto listed = listBackups(store);
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed.value().size(), 2u);
    const auto newest = listed.value()[0]["stamp"].get<std::string>();
    const auto oldest = listed.value()[1]["stamp"].get<std::string>();
    // Equally long stamps compare as text in the order of their numbers. Stamps of different
    // length yield 0, and 0 < 0 fails the test.
    EXPECT_LT(oldest.size() == newest.size() ? oldest.compare(newest) : 0, 0);
    // The newest backup comes from the deletion and holds "second" plus a newline, 7 bytes.
    EXPECT_EQ(listed.value()[0]["files"], nlohmann::json::parse(R"([{"bytes":7,"path":"thoughts/a.md"}])"));
    EXPECT_EQ(readBackup(store, newest, "thoughts/a.md").value(), "second\n");
    EXPECT_EQ(readBackup(store, oldest, "thoughts/a.md").value(), "old a\n");
}

TEST(Backups, RefuseAnythingButABackedUpWorkspaceFile) {
    TempDir dir;
    const fs::path root = dir / "ws";
    prepare(root);
    WorkspaceStore store(root);
    writeBytes(root / ".kavilo/ai-config.json", "{}");
    writeBytes(root / ".kavilo/backups/9/thoughts/a.md", "copy");
    fs::create_directories(root / ".kavilo/backups/8");
    // Backup 8 links back into the live workspace. If the link were followed, reading the backup
    // would return the current a.md instead of a saved copy.
    fs::create_symlink(root / "thoughts", root / ".kavilo/backups/8/thoughts");
    struct Case {
        const char* stamp;
        const char* path;
        const char* message;
    };
    // Backup 9 has no copy of b.md although the workspace does, so that row shows a valid path
    // whose backup is missing, as opposed to a path that is refused.
    for (const auto& [stamp, path, message] : {
             Case{"../..", "thoughts/a.md", "Invalid backup"},
             Case{"9/..", "thoughts/a.md", "Invalid backup"},
             Case{"9", "../ai-config.json", "Invalid workspace path"},
             Case{"9", ".kavilo/ai-config.json", "File is outside the workspace allowlist"},
             Case{"9", "thoughts/b.md", "This backup no longer exists"},
             Case{"8", "thoughts/a.md", "Symbolic links are not supported in workspace storage"},
         }) {
        auto read = readBackup(store, stamp, path);
        ASSERT_FALSE(read.ok()) << stamp << " " << path;
        EXPECT_EQ(read.error(), message) << stamp << " " << path;
    }
    EXPECT_EQ(readBackup(store, "9", "thoughts/a.md").value(), "copy");
    // The linked folder lists nothing.
    auto listed = listBackups(store);
    // With no real file of its own, backup 8 is left out of the list altogether, not shown with an
    // empty file list.
    ASSERT_EQ(listed.value().size(), 1u);
    EXPECT_EQ(listed.value()[0]["stamp"], "9");
}

TEST(Backups, DeletingOlderOnesKeepsTheRest) {
    TempDir dir;
    const fs::path root = dir / "ws";
    prepare(root);
    writeBytes(root / ".kavilo/backups/100/thoughts/a.md", "1234");
    writeBytes(root / ".kavilo/backups/200/thoughts/a.md", "12");
    writeBytes(root / ".kavilo/backups/300/thoughts/a.md", "1");
    WorkspaceStore store(root);
    // The bound is exclusive: 100 and 200 go, 300 itself stays. The result adds up what was
    // removed, 4 + 2 = 6 bytes in 2 folders.
    auto deleted = deleteBackupsBefore(store, "300");
    ASSERT_TRUE(deleted.ok());
    EXPECT_EQ(deleted.value(), nlohmann::json::parse(R"({"bytes":6,"folders":2})"));
    EXPECT_FALSE(fs::exists(root / ".kavilo/backups/100"));
    EXPECT_FALSE(fs::exists(root / ".kavilo/backups/200"));
    EXPECT_TRUE(fs::exists(root / ".kavilo/backups/300/thoughts/a.md"));
    EXPECT_EQ(workspaceFiles(root), kOld);
}

}  // namespace
}  // namespace kavilo
