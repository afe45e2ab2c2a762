/*
 * Checks how file changes made in a workspace are gathered into batches and told apart from the
 * app's own writes. The coalescer tests pass in their own time points, so they need no sleeping
 * and give exact results. The watch tests start a real watch first, then change files through a
 * separate shell process and wait for the reported paths to arrive. The last test passes such
 * paths through a filter that has been told of the app's own commit.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>

#include "test_support.h"
#include "watch_test_support.h"
#include "workspace_paths.h"
#include "workspace_watch.h"

namespace kavilo {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::writeBytes;
using Clock = ChangeCoalescer::Clock;

TEST(ChangeCoalescer, HandsOnABatchOnceNoPathCameForTheQuietTime) {
    ChangeCoalescer coalescer(100ms, 1s);
    const auto start = Clock::now();
    coalescer.add({"thoughts/b.md"}, start);
    coalescer.add({"thoughts/a.md", "thoughts/b.md"}, start + 60ms);
    EXPECT_FALSE(coalescer.take(start + 150ms));  // 90 ms after the last path
    // The quiet time counts from the latest add: 60 ms + 100 ms = 160 ms, well before the longest
    // wait of 1 s.
    EXPECT_EQ(*coalescer.dueAt(), start + 160ms);
    EXPECT_EQ(coalescer.take(start + 160ms), (std::vector<std::string>{"thoughts/a.md", "thoughts/b.md"}));
    // Taking the batch empties the coalescer, so no due time is left and even a much later take
    // yields nothing.
    EXPECT_FALSE(coalescer.dueAt());
    EXPECT_FALSE(coalescer.take(start + 10s));
}

TEST(ChangeCoalescer, HandsOnAStreamOfWritesAtTheLongestWaitEvenWhileItGoesOn) {
    ChangeCoalescer coalescer(100ms, 1s);
    const auto start = Clock::now();
    // The adds come 60 ms apart, less than the quiet time, and run until 1140 ms. Quiet alone
    // would put the due time at 1240 ms, but the longest wait counts from the first add and caps
    // it at 1000 ms.
    for (int i = 0; i < 20; ++i)
        coalescer.add({"journal/2026-01-0" + std::to_string(i % 9 + 1) + ".md"}, start + i * 60ms);
    EXPECT_EQ(*coalescer.dueAt(), start + 1s);
    auto batch = coalescer.take(start + 1s);
    ASSERT_TRUE(batch);
    // i % 9 + 1 yields only the days 1 to 9, so 20 adds collapse into 9 distinct paths.
    EXPECT_EQ(batch->size(), 9u);
}

// Runs a shell script in the workspace, as another program would.
void runElsewhere(const std::filesystem::path& root, const std::string& script) {
    // Both the path and the script sit inside single quotes, so neither may contain one. The
    // quotes also keep $ and double quotes in the script intact for the inner shell.
    const std::string command = "cd '" + root.string() + "' && sh -c '" + script + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << script;
}

using WorkspaceWatchTest = test::WatchTest;

TEST_F(WorkspaceWatchTest, ReportsWritesRenamesAndDeletionsByAnotherProgramAsOneBatchOfAllowedPaths) {
    auto watch = start();
    runElsewhere(root_.path(),
                 "printf new > thoughts/a.md; mv thoughts/b.md thoughts/c.md; rm thoughts/d.md;"
                 "printf x > thoughts/.tmpAbCdEf; printf x > thoughts/notes.txt;"
                 "mkdir -p .kavilo/backups/1/thoughts; printf x > .kavilo/backups/1/thoughts/a.md;"
                 "printf x > .kavilo/ai-config.json; printf x > .kavilo/layout.json;"
                 "printf x > journal/2026-03-01.md; printf x > tasks/2026-03-01.json");
    // The rename counts under both names, b.md and c.md. The temporary file, the .txt file, the
    // backup and ai-config.json must not appear.
    const std::set<std::string> expected{
        "thoughts/a.md",       "thoughts/b.md",         "thoughts/c.md",        "thoughts/d.md",
        ".kavilo/layout.json", "journal/2026-03-01.md", "tasks/2026-03-01.json"};
    EXPECT_EQ(deliveries_.waitFor(expected.size()), expected);
    // Leaves time for a late second batch or an unwanted path to turn up before the checks below.
    std::this_thread::sleep_for(400ms);
    std::lock_guard guard(deliveries_.mutex);
    EXPECT_EQ(deliveries_.batches.size(), 1u);
    EXPECT_EQ(deliveries_.unionLocked(), expected);
}

TEST_F(WorkspaceWatchTest, TakesInABurstOf500FilesFromASyncToolInOneBatch) {
    auto watch = start();
    const auto begun = Clock::now();
    runElsewhere(root_.path(),
                 "i=0; while [ $i -lt 500 ]; do printf \"# $i\" > thoughts/n$i.md; i=$((i+1)); done");
    const auto all = deliveries_.waitFor(500);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun);
    EXPECT_EQ(all.size(), 500u);
    std::lock_guard guard(deliveries_.mutex);
    // The longest wait splits a burst that outlasts it; 500 small files take far less.
    EXPECT_LE(deliveries_.batches.size(), 2u) << "burst delivered after " << took.count() << " ms";
}

TEST_F(WorkspaceWatchTest, WatchesAFolderAgainAfterItIsRemovedAndCreatedAgain) {
    auto watch = start();
    runElsewhere(root_.path(), "rm -r journal");
    EXPECT_TRUE(deliveries_.waitFor(1).contains("journal/"));
    runElsewhere(root_.path(), "mkdir journal");
    // Gives the watch time to pick up the new folder before a file is written into it.
    std::this_thread::sleep_for(300ms);
    runElsewhere(root_.path(), "printf x > journal/2026-03-02.md");
    EXPECT_TRUE(deliveries_.waitFor(2).contains("journal/2026-03-02.md"));
}

TEST_F(WorkspaceWatchTest, LeavesOutTheAppsOwnCommitButNotAnOutsideEditMadeAfterIt) {
    WorkspaceStore store(root_.path());
    OwnCommits own;
    auto watch = start();
    // Covers an overwrite, a deletion (no new content) and a creation (no previous content).
    const std::vector<FileChange> commit{{"thoughts/b.md", "mine", "b"},
                                         {"thoughts/d.md", std::nullopt, "d"},
                                         {"thoughts/e.md", "new", std::nullopt}};
    ASSERT_TRUE(store.commitFiles(commit));
    own.noteCommitted(commit);
    const auto reported = deliveries_.waitFor(3);
    // The watcher saw the commit (never its temporary files or backups); the filter drops it.
    EXPECT_EQ(reported, (std::set<std::string>{"thoughts/b.md", "thoughts/d.md", "thoughts/e.md"}));
    const std::vector<std::string> paths(reported.begin(), reported.end());
    EXPECT_TRUE(own.outsideOnly(root_.path(), paths, store.fileSystem()).empty());

    runElsewhere(root_.path(), "printf theirs > thoughts/b.md; printf back > thoughts/d.md");
    // The same paths are filtered again, so the outcome follows what is on disk now: b.md no
    // longer holds "mine" and the deleted d.md exists again, while e.md still matches the commit
    // and stays out.
    EXPECT_EQ(own.outsideOnly(root_.path(), paths, store.fileSystem()),
              (std::vector<std::string>{"thoughts/b.md", "thoughts/d.md"}));
    // A folder path is not part of the commit, so it passes through.
    EXPECT_EQ(own.outsideOnly(root_.path(), {"thoughts/"}, store.fileSystem()),
              (std::vector<std::string>{"thoughts/"}));
}

}  // namespace
}  // namespace kavilo
