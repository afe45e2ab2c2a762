// Commits run on the workspace thread while the folder watcher reports on its own: the app's own
// writes must never come back to the page as outside changes, and an outside change made while a
// commit is in flight, or right after it, must never be lost.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "forwarding_file_system.h"
#include "host_runtime.h"
#include "json_text.h"
#include "test_support.h"
#include "watch_test_support.h"
#include "workspace_store.h"
#include "workspace_watch.h"

namespace kavilo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs a shell script in the workspace, as another program would.
void runElsewhere(const std::filesystem::path& root, const std::string& script) {
    const std::string command = "cd '" + root.string() + "' && sh -c '" + script + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << script;
}

std::set<std::string> unite(const std::vector<std::vector<std::string>>& batches) {
    std::set<std::string> all;
    for (const auto& batch : batches) all.insert(batch.begin(), batch.end());
    return all;
}

// What another program does while the app's commit of thoughts/b.md ("b" -> "mine") is in flight,
// after the commit's rename, and what the page must be told once the commit is over.
struct InFlightCase {
    const char* name;
    const char* outside;  // a shell script, or "" for none
    std::set<std::string> told;
};

const InFlightCase kInFlightCases[] = {
    {"NoOutsideEdit", "", {}},
    {"OutsideEditOfAnotherFile", "printf theirs > thoughts/d.md", {"thoughts/d.md"}},
    {"OutsideEditOfTheSameFile", "printf theirs > thoughts/b.md", {"thoughts/b.md"}},
    {"OutsideFileCreated", "printf new > thoughts/n.md", {"thoughts/n.md"}},
};

void PrintTo(const InFlightCase& c, std::ostream* out) { *out << c.name; }

class CommitInFlight : public test::WatchTest, public ::testing::WithParamInterface<InFlightCase> {};

// The watcher's batch comes while the commit is in flight; it waits for the commit to be noted.
TEST_P(CommitInFlight, ABatchWaitsForTheCommitThenTellsOnlyWhatOthersChanged) {
    const auto& c = GetParam();
    WorkspaceStore store(root_.path());
    OwnCommits own;
    auto watch = start();
    const std::vector<FileChange> commit{{"thoughts/b.md", "mine", "b"}};

    own.commitStarting();
    ASSERT_TRUE(store.commitFiles(commit));
    if (*c.outside != '\0') runElsewhere(root_.path(), c.outside);
    std::set<std::string> expectedSeen = c.told;
    expectedSeen.insert("thoughts/b.md");
    const auto seen = deliveries_.waitFor(expectedSeen.size());
    ASSERT_EQ(seen, expectedSeen);

    std::vector<std::vector<std::string>> told;
    own.filter(std::vector<std::string>(seen.begin(), seen.end()), root_.path(), store.fileSystem(),
               [&](std::vector<std::string> outside) { told.push_back(std::move(outside)); });
    // Filtered now, the app's own new b.md would pass for an outside change.
    EXPECT_TRUE(told.empty());

    own.commitEnded(&commit);
    EXPECT_EQ(unite(told), c.told);
    EXPECT_EQ(told.size(), c.told.empty() ? 0u : 1u);

    // A batch after the commit is filtered at once.
    told.clear();
    runElsewhere(root_.path(), "printf later > thoughts/b.md");
    own.filter({"thoughts/b.md"}, root_.path(), store.fileSystem(),
               [&](std::vector<std::string> outside) { told.push_back(std::move(outside)); });
    EXPECT_EQ(unite(told), (std::set<std::string>{"thoughts/b.md"}));
}

INSTANTIATE_TEST_SUITE_P(OwnCommits, CommitInFlight, ::testing::ValuesIn(kInFlightCases),
                         [](const auto& info) { return std::string(info.param.name); });

using OwnCommitsTest = test::WatchTest;

// A commit refused because another program got there first notes nothing: its change is told.
TEST_F(OwnCommitsTest, ACommitThatFailedNotesNothingAndTheOutsideEditIsTold) {
    WorkspaceStore store(root_.path());
    OwnCommits own;
    auto watch = start();
    own.commitStarting();
    runElsewhere(root_.path(), "printf theirs > thoughts/b.md");
    const std::vector<FileChange> commit{{"thoughts/b.md", "mine", "b"}};
    ASSERT_FALSE(store.commitFiles(commit));
    const auto seen = deliveries_.waitFor(1);
    std::vector<std::vector<std::string>> told;
    own.filter(std::vector<std::string>(seen.begin(), seen.end()), root_.path(), store.fileSystem(),
               [&](std::vector<std::string> outside) { told.push_back(std::move(outside)); });
    EXPECT_TRUE(told.empty());
    own.commitEnded(nullptr);
    EXPECT_EQ(unite(told), (std::set<std::string>{"thoughts/b.md"}));
    EXPECT_EQ(test::readBytes(root_ / "thoughts/b.md"), "theirs");
}

// Stops the commit of thoughts/b.md right after its rename, until the test lets it go on: the
// moment when the disk holds the app's new text and nothing has noted it yet.
class PausingFileSystem final : public test::ForwardingFileSystem {
  public:
    explicit PausingFileSystem(std::filesystem::path thoughts) : thoughts_(std::move(thoughts)) {}

    EntryStatus replace(Folder folder, const std::filesystem::path& from,
                        const std::filesystem::path& to) override {
        const auto status = ForwardingFileSystem::replace(folder, from, to);
        if (to == "b.md" && pathOf(folder) == thoughts_) {
            std::unique_lock lock(mutex_);
            if (armed_) {
                armed_ = false;
                paused_ = true;
                changed_.notify_all();
                // Never forever: a test that forgot to let go fails instead of hanging.
                changed_.wait_for(lock, 20s, [&] { return released_; });
                paused_ = false;
            }
        }
        return status;
    }

    void arm() {
        std::lock_guard guard(mutex_);
        armed_ = true;
        released_ = false;
    }
    bool waitUntilPaused() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return paused_; });
    }
    bool paused() {
        std::lock_guard guard(mutex_);
        return paused_;
    }
    void release() {
        {
            std::lock_guard guard(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

  private:
    std::filesystem::path thoughts_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    bool paused_ = false;
    bool released_ = false;
};

// The window's thread, played by the test's: tasks the host posts wait here until the test runs
// them, so the test sees what reached "the main thread" and when.
class MainQueue {
  public:
    HostRuntime::PostToMain poster() {
        return [this](std::function<void()> task) {
            {
                std::lock_guard guard(mutex_);
                tasks_.push_back(std::move(task));
            }
            posted_.notify_all();
        };
    }

    // Runs posted tasks on this thread until `done` holds or the time is up.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        const auto deadline = Clock::now() + limit;
        while (!done()) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                if (!posted_.wait_until(lock, deadline, [&] { return !tasks_.empty(); })) return done();
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
        return true;
    }

    // Runs what has been posted by now.
    void runPending() {
        runUntil([] { return false; }, 0ms);
    }

  private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

std::string commitMessage(const std::string& path, const std::string& content, const std::string& expected) {
    return Json{
        {"command", "commit_files"},
        {"args",
         {{"changes", Json::array({{{"path", path}, {"content", content}, {"expected", expected}}})}}}}
        .dump();
}

class HostRuntimeTest : public test::WatchTest, public ::testing::WithParamInterface<InFlightCase> {
  protected:
    HostRuntimeTest() : fileSystem_(std::filesystem::path(root_.path()) / "thoughts") {}

    void startRuntime() {
        runtime_.start(root_.path(), fileSystem_);
        ASSERT_TRUE(runtime_.watchWorkspace(
            [this](const std::vector<std::string>& paths) {
                EXPECT_EQ(std::this_thread::get_id(), mainThread_);
                told_.push_back(paths);
            },
            main_.poster(), WorkspaceWatch::Timing{300ms, 2s}));
    }

    PausingFileSystem fileSystem_;
    MainQueue main_;
    const std::thread::id mainThread_ = std::this_thread::get_id();
    std::vector<std::vector<std::string>> told_;
    // Last, so it goes first: its threads post to the queue above until they end.
    HostRuntime runtime_{buildCommandTable()};
};

// The whole way through the host: the commit runs off the main thread and stops after its rename;
// another program acts meanwhile; the watcher reports both; the page learns only of the other
// program's change, and only after the commit's reply.
TEST_P(HostRuntimeTest, TellsThePageOnlyWhatOthersChangedWhileItsCommitWasInFlight) {
    const auto& c = GetParam();
    startRuntime();
    auto probe = start();  // a second watch on the folder: it tells when the reports have come
    fileSystem_.arm();
    std::optional<Result<std::string>> reply;
    std::vector<std::set<std::string>> toldBeforeReply;
    runtime_.handleMessage(
        commitMessage("thoughts/b.md", "mine", "b"),
        [&](const Result<std::string>& answer) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread_);
            toldBeforeReply.push_back(unite(told_));
            reply = answer;
        },
        main_.poster());
    // handleMessage came back while the commit is still on its way: it does not run on this thread.
    ASSERT_TRUE(fileSystem_.waitUntilPaused());
    EXPECT_EQ(test::readBytes(root_ / "thoughts/b.md"), "mine");

    if (*c.outside != '\0') runElsewhere(root_.path(), c.outside);
    std::set<std::string> expectedSeen = c.told;
    expectedSeen.insert("thoughts/b.md");
    ASSERT_EQ(deliveries_.waitFor(expectedSeen.size()), expectedSeen);
    // The host's own watch has the same timing as the probe; give it the moment to deliver too.
    std::this_thread::sleep_for(500ms);
    main_.runPending();
    EXPECT_TRUE(told_.empty()) << "told before the commit ended";
    EXPECT_FALSE(reply.has_value());
    EXPECT_TRUE(fileSystem_.paused());

    fileSystem_.release();
    ASSERT_TRUE(main_.runUntil([&] { return reply.has_value(); }));
    ASSERT_TRUE(reply->ok()) << reply->error();
    if (!c.told.empty()) {
        ASSERT_TRUE(main_.runUntil([&] { return unite(told_) == c.told; }));
    }
    // Whatever else still comes in the watcher's longest wait never names the app's own write
    // (unless another program wrote that file too).
    main_.runUntil([] { return false; }, 2500ms);
    EXPECT_EQ(unite(told_), c.told);
}

INSTANTIATE_TEST_SUITE_P(HostRuntime, HostRuntimeTest, ::testing::ValuesIn(kInFlightCases),
                         [](const auto& info) { return std::string(info.param.name); });

using HostRuntimeOrderTest = HostRuntimeTest;

// Commits sent one after another without waiting are made in the order sent, each reply on the
// main thread, and a read sent after them sees the last one. Had any two swapped, its `expected`
// would no longer match and the commit would be refused.
TEST_F(HostRuntimeOrderTest, MakesCommitsInTheOrderSentAndAnswersEachOnTheMainThread) {
    startRuntime();
    constexpr int kCommits = 20;
    std::vector<int> answered;
    std::vector<std::string> failures;
    for (int i = 0; i < kCommits; ++i) {
        const std::string before = i == 0 ? "b" : std::to_string(i - 1);
        runtime_.handleMessage(
            commitMessage("thoughts/b.md", std::to_string(i), before),
            [&, i](const Result<std::string>& answer) {
                EXPECT_EQ(std::this_thread::get_id(), mainThread_);
                answered.push_back(i);
                if (!answer) failures.push_back(answer.error());
            },
            main_.poster());
    }
    std::optional<Result<std::string>> read;
    runtime_.handleMessage(R"({"command":"read_files","args":{"paths":["thoughts/b.md"]}})",
                           [&](const Result<std::string>& answer) { read = answer; }, main_.poster());
    ASSERT_TRUE(main_.runUntil([&] { return read.has_value(); }));
    EXPECT_TRUE(failures.empty()) << failures.front();
    std::vector<int> inOrder(kCommits);
    for (int i = 0; i < kCommits; ++i) inOrder[i] = i;
    EXPECT_EQ(answered, inOrder);
    ASSERT_TRUE(read->ok());
    EXPECT_EQ(parseJson(read->value())["files"]["thoughts/b.md"], std::to_string(kCommits - 1));
    // Every one of those writes was the app's own.
    main_.runUntil([] { return false; }, 2500ms);
    EXPECT_TRUE(told_.empty());
}

}  // namespace
}  // namespace kavilo
