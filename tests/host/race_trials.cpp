// Two `invoke commit_files` processes save over the same old text at the same moment, round after
// round: first one file each, then overlapping batches of three files written in opposite orders.
// With the lock between processes at most one wins each round and a batch lands whole; a round in
// which both report success lost an update, and a batch round that leaves files from both writers
// (or a partial batch) ended mixed. Prints the figures of both trials; exits non-zero on any lost
// update, mixed round or unexpected answer.
#include <array>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

using namespace kavilo::test;

struct Figures {
    int lost = 0, mixed = 0, conflicts = 0, busy = 0, other = 0;
};

// Runs both commits at once and counts their answers; returns which of the two succeeded.
std::array<bool, 2> race(const std::filesystem::path& root, const std::array<std::string, 2>& args,
                         Figures& figures) {
    std::array<ProcessResult, 2> results;
    std::array<std::thread, 2> committers;
    for (int i = 0; i < 2; ++i) {
        committers[i] = std::thread([&, i] { results[i] = invoke(root, "commit_files", args[i]); });
    }
    for (auto& committer : committers) committer.join();
    std::array<bool, 2> won{};
    for (int i = 0; i < 2; ++i) {
        const auto& result = results[i];
        if (result.exitCode == 0) {
            won[i] = true;
        } else if (result.err == "Files changed outside Kavilo. Reload the workspace before saving.\n") {
            ++figures.conflicts;
        } else if (result.err == "Workspace is busy\n") {
            ++figures.busy;
        } else {
            ++figures.other;
            std::cerr << "unexpected answer: " << result.err;
        }
    }
    if (won[0] && won[1]) ++figures.lost;
    return won;
}

void print(const char* name, int rounds, const Figures& figures) {
    std::cout << name << ": " << rounds << " rounds, " << figures.lost << " lost updates, " << figures.mixed
              << " mixed, " << figures.conflicts << " conflicts, " << figures.busy << " busy, "
              << figures.other << " other failures\n";
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 100;

    Figures single;
    {
        TempDir root;
        writeBytes(root / "thoughts/a.md", "v0");
        for (int round = 0; round < rounds; ++round) {
            const std::string current = *readBytes(root / "thoughts/a.md");
            std::array<std::string, 2> args;
            for (int i = 0; i < 2; ++i) {
                args[i] = nlohmann::json{{"changes",
                                          {{{"path", "thoughts/a.md"},
                                            {"content", std::to_string(round) + (i == 0 ? "a" : "b")},
                                            {"expected", current}}}}}
                              .dump();
            }
            const auto won = race(root.path(), args, single);
            // A winner's text must be what is on disk.
            const std::string now = *readBytes(root / "thoughts/a.md");
            for (int i = 0; i < 2; ++i) {
                if (won[i] && !(won[0] && won[1]) && now != std::to_string(round) + (i == 0 ? "a" : "b")) {
                    ++single.mixed;
                }
            }
        }
    }
    print("single-file race", rounds, single);

    Figures batches;
    {
        TempDir root;
        const std::vector<std::string> paths = {"thoughts/a.md", "thoughts/b.md", "thoughts/c.md"};
        for (const auto& path : paths) writeBytes(root / path, "v0");
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::string> before;
            for (const auto& path : paths) before.push_back(*readBytes(root / path));
            std::array<std::string, 2> args;
            for (int i = 0; i < 2; ++i) {
                auto changes = nlohmann::json::array();
                for (std::size_t k = 0; k < paths.size(); ++k) {
                    const std::size_t at = i == 0 ? k : paths.size() - 1 - k;
                    changes.push_back({{"path", paths[at]},
                                       {"content", std::to_string(round) + (i == 0 ? "a" : "b")},
                                       {"expected", before[at]}});
                }
                args[i] = nlohmann::json{{"changes", changes}}.dump();
            }
            const auto won = race(root.path(), args, batches);
            std::set<std::string> after;
            for (const auto& path : paths) after.insert(*readBytes(root / path));
            // Whole batches only: every file from the one winner, or all unchanged when none won.
            std::set<std::string> expected;
            if (won[0] != won[1]) {
                expected.insert(std::to_string(round) + (won[0] ? "a" : "b"));
            } else if (!won[0]) {
                expected.insert(before.begin(), before.end());
            }
            if (!(won[0] && won[1]) && after != expected) ++batches.mixed;
        }
    }
    print("overlapping batches", rounds, batches);

    const auto failed = [](const Figures& figures) {
        return figures.lost + figures.mixed + figures.other > 0;
    };
    return failed(single) || failed(batches) ? 1 : 0;
}
