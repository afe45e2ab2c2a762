// Two `invoke commit_files` processes save the same file over the same old text at the same
// moment, round after round. With the lock between processes exactly one wins each round; a round
// in which both report success lost an update. Prints the rounds, lost updates, conflicts and busy
// answers; exits non-zero on any lost update.
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "test_support.h"

int main(int argc, char** argv) {
    using namespace kavilo::test;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 100;
    TempDir root;
    writeBytes(root / "thoughts/a.md", "v0");
    int lost = 0, conflicts = 0, busy = 0, other = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::string current = *readBytes(root / "thoughts/a.md");
        ProcessResult results[2];
        std::thread committers[2];
        for (int i = 0; i < 2; ++i) {
            const std::string args = nlohmann::json{
                {"changes",
                 {{{"path", "thoughts/a.md"},
                   {"content", std::to_string(round) + (i == 0 ? "a" : "b")},
                   {"expected",
                    current}}}}}.dump();
            committers[i] =
                std::thread([&, i, args] { results[i] = invoke(root.path(), "commit_files", args); });
        }
        for (auto& committer : committers) committer.join();
        int wins = 0;
        for (const auto& result : results) {
            if (result.exitCode == 0) {
                ++wins;
            } else if (result.err == "Files changed outside Kavilo. Reload the workspace before saving.\n") {
                ++conflicts;
            } else if (result.err == "Workspace is busy\n") {
                ++busy;
            } else {
                ++other;
                std::cerr << "unexpected answer: " << result.err;
            }
        }
        if (wins == 2) ++lost;
    }
    std::cout << "race trials: " << rounds << " rounds, " << lost << " lost updates, " << conflicts
              << " conflicts, " << busy << " busy, " << other << " other failures\n";
    return lost == 0 && other == 0 ? 0 : 1;
}
