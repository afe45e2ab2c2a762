// The cost of one commit, in time and in bytes and steps that reach the disk, for the batches the
// app sends most: one edited thought, and a rename that rewrites links in eight other thoughts
// (one file deleted, one created, eight replaced). Runs in process over a workspace of 1,000
// thoughts of ~4 KB (or as many as the third argument says) on the real file system, counting
// through the file system seam. Built against two versions of the store by scripts/bench-commit.sh,
// so both sets of figures come from one run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/host/forwarding_file_system.h"
#include "workspace_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class CountingFileSystem final : public kavilo::test::ForwardingFileSystem {
  public:
    std::size_t bytes = 0, flushes = 0, renames = 0, creates = 0;

    Handle createExclusive(Folder folder, const fs::path& name, Permissions permissions,
                           bool& taken) override {
        ++creates;
        return ForwardingFileSystem::createExclusive(folder, name, permissions, taken);
    }
    std::ptrdiff_t write(Handle handle, const char* data, std::size_t size) override {
        const auto n = ForwardingFileSystem::write(handle, data, size);
        if (n > 0) bytes += static_cast<std::size_t>(n);
        return n;
    }
    bool flush(Handle handle) override {
        ++flushes;
        return ForwardingFileSystem::flush(handle);
    }
    bool flushFolder(Folder folder) override {
        ++flushes;
        return ForwardingFileSystem::flushFolder(folder);
    }
    EntryStatus replace(Folder folder, const fs::path& from, const fs::path& to) override {
        ++renames;
        return ForwardingFileSystem::replace(folder, from, to);
    }
};

std::string thought(int index, int version) {
    std::string text =
        "---\ntitle: Thought " + std::to_string(index) + "\nversion: " + std::to_string(version) + "\n---\n";
    while (text.size() < 4096) text += "words of a thought, [[Thought 7]] #tag ";
    return text + "\n";
}

std::string pathOf(int index) { return "thoughts/thought-" + std::to_string(index) + ".md"; }

}  // namespace

int main(int argc, char** argv) {
    const char* label = argc > 1 ? argv[1] : "this build";
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 60;
    const fs::path root = fs::current_path() / "kavilo-commit-bench";
    fs::remove_all(root);
    fs::create_directories(root / "thoughts");
    const int thoughts = std::max(argc > 3 ? std::atoi(argv[3]) : 1000, 1000);
    std::vector<int> version(thoughts + 1, 0);
    for (int i = 0; i < thoughts; ++i) std::ofstream(root / pathOf(i), std::ios::binary) << thought(i, 0);

    CountingFileSystem counting;
    kavilo::WorkspaceStore store(root, counting);
    (void)store.readWorkspace();

    struct Kind {
        const char* name;
        int files;
    };
    for (const Kind kind : {Kind{"1 replaced", 1}, Kind{"10 (8 replaced, 1 deleted, 1 created)", 10}}) {
        std::vector<double> times;
        counting.bytes = counting.flushes = counting.renames = counting.creates = 0;
        for (int round = 0; round < rounds; ++round) {
            std::vector<kavilo::FileChange> changes;
            if (kind.files == 1) {
                const int i = round % thoughts;
                changes.push_back({pathOf(i), thought(i, version[i] + 1), thought(i, version[i])});
                ++version[i];
            } else {
                // A rename: the thought moves to a new file, eight others get their links rewritten.
                const int moved = 100 + round;
                changes.push_back({pathOf(moved), std::nullopt, thought(moved, version[moved])});
                changes.push_back(
                    {"thoughts/renamed-" + std::to_string(round) + ".md", thought(moved, 1), std::nullopt});
                for (int k = 0; k < 8; ++k) {
                    const int i = 500 + round * 8 + k;
                    changes.push_back({pathOf(i), thought(i, version[i] + 1), thought(i, version[i])});
                    ++version[i];
                }
            }
            const auto start = Clock::now();
            const auto committed = store.commitFiles(changes);
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (!committed.ok()) {
                std::fprintf(stderr, "commit failed: %s\n", committed.error().c_str());
                return 1;
            }
        }
        std::sort(times.begin(), times.end());
        std::printf(
            "%-12s batch %-38s median %7.2f ms  p90 %7.2f ms  per commit: %8.0f bytes written, "
            "%5.1f flushes, %5.1f renames, %5.1f files created\n",
            label, kind.name, times[times.size() / 2], times[times.size() * 9 / 10],
            static_cast<double>(counting.bytes) / rounds, static_cast<double>(counting.flushes) / rounds,
            static_cast<double>(counting.renames) / rounds, static_cast<double>(counting.creates) / rounds);
    }
    fs::remove_all(root);
    return 0;
}
