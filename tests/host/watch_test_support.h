// Shared by the watcher tests of every platform: what a workspace watch delivers, with a way to
// wait for it, and a workspace holding the watched folders and two thoughts to rename and delete.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"
#include "workspace_paths.h"
#include "workspace_watch.h"

namespace kavilo::test {

struct Deliveries {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::vector<std::string>> batches;

    void add(std::vector<std::string> paths) {
        {
            std::lock_guard guard(mutex);
            batches.push_back(std::move(paths));
        }
        arrived.notify_all();
    }

    // Waits until the batches hold `count` paths in all, or the time is up (Wine is slow to
    // report); returns their union.
    std::set<std::string> waitFor(std::size_t count,
                                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, limit, [&] { return unionLocked().size() >= count; });
        return unionLocked();
    }

    std::set<std::string> unionLocked() const {
        std::set<std::string> all;
        for (const auto& batch : batches) all.insert(batch.begin(), batch.end());
        return all;
    }
};

class WatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : kWorkspaceFolders) std::filesystem::create_directories(root_ / folder);
        writeBytes(root_ / "thoughts/b.md", "b");
        writeBytes(root_ / "thoughts/d.md", "d");
    }

    std::unique_ptr<WorkspaceWatch> start() {
        using namespace std::chrono_literals;
        auto watch = std::make_unique<WorkspaceWatch>(
            root_.path(), [this](std::vector<std::string> paths) { deliveries_.add(std::move(paths)); },
            WorkspaceWatch::Timing{300ms, 2s});
        EXPECT_TRUE(watch->active());
        return watch;
    }

    TempDir root_;
    Deliveries deliveries_;
};

}  // namespace kavilo::test
