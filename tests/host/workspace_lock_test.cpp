// The lock between processes: two windows, or a window and the invoke mode, committing to one
// workspace at the same moment.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "forwarding_file_system.h"
#include "test_support.h"
#include "workspace_store.h"

namespace kavilo {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The refusal commitFiles gives when the text on disk is not the expected one; the test looks for
// it word for word behind a child's "0".
constexpr const char* kConflict = "Files changed outside Kavilo. Reload the workspace before saving.";

// Dawdles after every read, so both processes finish their check pass before either applies: the
// window in which, without a lock between them, both proved the same old text and both wrote.
class SlowReader final : public test::ForwardingFileSystem {
  public:
    EntryStatus readFile(Folder folder, const fs::path& name, std::size_t maxBytes, std::string& bytes,
                         Permissions* permissions) override {
        const auto status = ForwardingFileSystem::readFile(folder, name, maxBytes, bytes, permissions);
        // The bytes are already in hand when the pause begins, so for 40 ms the other process can
        // read the same old text.
        std::this_thread::sleep_for(40ms);
        return status;
    }
};

// A child process that waits for the start signal, commits `content` over `expected` and reports
// "1" or "0" and the failure sentence.
pid_t startCommitter(const fs::path& root, int start, int report, const std::string& content,
                     const std::string& expected) {
    const pid_t pid = ::fork();
    // The parent gets the child's id and leaves here. What follows runs in the child, which ends
    // with _exit, so it neither returns into the test nor runs the exit handlers copied from the
    // parent.
    if (pid != 0) return pid;
    char go = 0;
    if (::read(start, &go, 1) != 1) ::_exit(2);
    SlowReader fileSystem;
    // Built after the fork, so that each process has a store of its own rather than a copy of one.
    WorkspaceStore store(root, fileSystem);
    const auto committed = store.commitFiles({{"thoughts/a.md", content, expected}});
    // One short write for each child: a pipe takes it whole, so the two answers cannot mix. A win
    // is "1" and a line break, a conflict is "0" with the sentence behind it.
    const std::string line = (committed.ok() ? std::string("1") : "0" + committed.error()) + "\n";
    (void)!::write(report, line.data(), line.size());
    ::_exit(0);
}

TEST(WorkspaceLock, TwoProcessesCommittingAtOnceNeverBothWin) {
    TempDir root;
    writeBytes(root / "thoughts/a.md", "v0");
    int lostUpdates = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // Both children expect what the last round's winner left: "v0" in round 0, then for
        // example "second 0".
        const std::string current = *readBytes(root / "thoughts/a.md");
        int start[2], report[2];
        ASSERT_EQ(::pipe(start), 0);
        ASSERT_EQ(::pipe(report), 0);
        const std::string first = "first " + std::to_string(round),
                          second = "second " + std::to_string(round);
        const pid_t a = startCommitter(root.path(), start[0], report[1], first, current);
        const pid_t b = startCommitter(root.path(), start[0], report[1], second, current);
        ::close(report[1]);
        // One byte for each child, sent when both exist; each takes a single byte and goes.
        ASSERT_EQ(::write(start[1], "gg", 2), 2);
        std::string answers;
        char buffer[512];
        // Reading ends when the last write end is closed. The parent has closed its own above and
        // the children's go when they exit; with the parent's still open this loop would wait for
        // ever.
        for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) answers.append(buffer, n);
        for (const pid_t child : {a, b}) ::waitpid(child, nullptr, 0);
        for (int fd : {start[0], start[1], report[0]}) ::close(fd);

        // The conflict sentence has no digit 1, so counting that character counts the wins.
        const std::string wins = std::to_string(std::count(answers.begin(), answers.end(), '1'));
        if (answers.starts_with("1\n1\n")) ++lostUpdates;
        EXPECT_EQ(wins, "1") << answers;
        EXPECT_NE(answers.find(std::string("0") + kConflict), std::string::npos) << answers;
        const auto now = readBytes(root / "thoughts/a.md");
        EXPECT_TRUE(now == first || now == second) << *now;
    }
    EXPECT_EQ(lostUpdates, 0);
}

TEST(WorkspaceLock, AnotherProcessIsAwaitedBrieflyThenReportedBusy) {
    TempDir root;
    writeBytes(root / "thoughts/a.md", "A");
    // Separate stores hold separate lock files open, as two processes do.
    WorkspaceStore holder(root.path()), impatient(root.path()), patient(root.path());
    impatient.setLockPatience(100ms);
    patient.setLockPatience(5s);
    // Raised from inside the lock, so once it is seen the other stores are sure to meet a lock
    // that is taken.
    std::atomic<bool> holding = false;
    std::thread hold([&] {
        (void)holder.withLock<Unit>([&]() -> Status {
            holding = true;
            std::this_thread::sleep_for(600ms);
            return success();
        });
    });
    while (!holding) std::this_thread::yield();

    // 100 ms of patience run out well within the 600 ms hold.
    auto refused = impatient.commitFiles({{"thoughts/a.md", "B", "A"}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Workspace is busy");
    EXPECT_FALSE(impatient.isBroken()) << "a busy workspace is no abnormal end";
    auto listed = impatient.readWorkspace();
    EXPECT_EQ(listed.ok() ? "" : listed.error(), "Workspace is busy") << "a listing waits for a commit too";

    // Still expects "A", as the refused commit wrote nothing. It waits out the rest of the hold,
    // far less than its 5 s.
    EXPECT_TRUE(patient.commitFiles({{"thoughts/a.md", "C", "A"}}).ok());
    hold.join();
    EXPECT_EQ(readBytes(root / "thoughts/a.md"), "C");
    // The store that was refused works again without a reset once the lock is free.
    EXPECT_TRUE(impatient.commitFiles({{"thoughts/a.md", "D", "C"}}).ok());
}

TEST(WorkspaceLock, ListingsShareIt) {
    TempDir root;
    writeBytes(root / "thoughts/a.md", "A");
    WorkspaceStore first(root.path()), second(root.path());
    // With no patience, a lock that kept readers apart would refuse the inner listing at once. The
    // outer one cannot end first, since the inner runs inside its callback.
    second.setLockPatience(0ms);
    std::optional<Result<FileMap>> inner;
    auto outer = first.withLock<Unit>(
        [&]() -> Status {
            inner = second.readWorkspace();
            return success();
        },
        WorkspaceStore::Access::Read);
    // Checked before `inner`, which has a value only if the callback ran.
    ASSERT_TRUE(outer.ok());
    ASSERT_TRUE(inner->ok()) << inner->error();
}

}  // namespace
}  // namespace kavilo
