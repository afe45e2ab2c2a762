// Commits multi-file batches through the invoke mode and kills the process with SIGKILL at random
// moments; then, in some trials, another program edits, deletes or creates a file of the batch;
// then a fresh start (`invoke read_workspace`) runs recovery. Afterwards every batch must be all
// old or all new (apart from the file edited from outside, which must hold that edit), no file
// torn, every backup copy whole and present for a batch that landed, no temporary file or journal
// left. Prints the figures; exits non-zero on any failure.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "test_support.h"

namespace {

using namespace kavilo::test;
namespace fs = std::filesystem;

constexpr int kFiles = 8;

std::string text(char fill, int index) { return std::string(20'000 + index * 997, fill) + "\n"; }

std::string pathOf(int i) { return "thoughts/note-" + std::to_string(i) + ".md"; }

// One trial's batch: for each of the files, what it holds before and what the batch makes of it
// (nullopt: absent). Every batch creates, replaces and deletes.
struct Batch {
    std::map<std::string, std::optional<std::string>> before, after;
};

Batch makeBatch(std::mt19937& random) {
    Batch batch;
    for (int i = 0; i < kFiles; ++i) {
        const int kind = i < 3 ? i : static_cast<int>(random() % 3);  // 0 create, 1 replace, 2 delete
        batch.before[pathOf(i)] = kind == 0 ? std::nullopt : std::optional(text('o', i));
        batch.after[pathOf(i)] = kind == 2 ? std::nullopt : std::optional(text('n', i));
    }
    return batch;
}

std::string commitArgs(const Batch& batch) {
    auto optional = [](const std::optional<std::string>& text) {
        return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
    };
    nlohmann::json changes = nlohmann::json::array();
    for (const auto& [path, after] : batch.after) {
        changes.push_back(
            {{"path", path}, {"content", optional(after)}, {"expected", optional(batch.before.at(path))}});
    }
    return nlohmann::json{{"changes", changes}}.dump();
}

void prepare(const fs::path& root, const Batch& batch) {
    fs::remove_all(root);
    fs::create_directories(root / "thoughts");
    for (const auto& [path, text] : batch.before) {
        if (text) writeBytes(root / path, *text);
    }
}

// Starts `kavilo invoke <command> -` with `input` on stdin; returns its pid.
pid_t start(const fs::path& root, const char* command, const std::string& input) {
    int in[2];
    if (::pipe(in) != 0) std::abort();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::close(in[0]);
        ::close(in[1]);
        ::setenv("KAVILO_WORKSPACE", root.c_str(), 1);
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execl(KAVILO_BINARY, KAVILO_BINARY, "invoke", command, "-", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    for (std::size_t done = 0; done < input.size();) {
        const ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(in[1]);
    return pid;
}

struct Figures {
    int trials = 0, killedInFlight = 0, outsideEdits = 0, allOld = 0, allNew = 0;
    int halfApplied = 0, tornFiles = 0, lostBackups = 0, outsideEditsOverwritten = 0, leftovers = 0;
};

std::optional<std::string> fileAt(const std::map<std::string, std::string>& files, const std::string& path) {
    const auto it = files.find(path);
    return it == files.end() ? std::nullopt : std::optional(it->second);
}

// Counts what is wrong with the folder after the restart. `outside` names the file another
// program changed after the kill, and `outsideText` what it left there.
void check(const fs::path& root, const Batch& batch, const std::string& outside,
           const std::optional<std::string>& outsideText, Figures& figures, int trial) {
    const auto files = snapshot(root);
    bool anyOld = false, anyNew = false;
    for (const auto& [path, after] : batch.after) {
        const auto now = fileAt(files, path);
        const auto& before = batch.before.at(path);
        if (path == outside) {
            if (now != outsideText) {
                ++figures.outsideEditsOverwritten;
                std::cerr << "trial " << trial << ": the outside edit of " << path << " was overwritten\n";
            }
            continue;
        }
        // A text that is both (a file created and deleted) says nothing.
        if (now == before && now == after) continue;
        if (now == before) {
            anyOld = true;
        } else if (now == after) {
            anyNew = true;
        } else {
            ++figures.tornFiles;
            std::cerr << "trial " << trial << ": " << path << " is neither old nor new\n";
        }
    }
    if (anyOld && anyNew) {
        ++figures.halfApplied;
        std::cerr << "trial " << trial << ": the batch is half applied\n";
    }
    figures.allOld += anyOld && !anyNew ? 1 : 0;
    figures.allNew += anyNew && !anyOld ? 1 : 0;

    // Backups: every copy whole; when the batch landed, a copy of every text it replaced.
    std::map<std::string, int> copies;
    for (const auto& [path, bytes] : files) {
        if (!path.starts_with(".kavilo/backups/")) continue;
        const auto workspacePath = path.substr(path.find('/', 16) + 1);
        const auto before = batch.before.count(workspacePath) ? batch.before.at(workspacePath) : std::nullopt;
        if (before != bytes) {
            ++figures.lostBackups;
            std::cerr << "trial " << trial << ": backup " << path << " is not whole\n";
        }
        ++copies[workspacePath];
    }
    if (anyNew && !anyOld) {
        for (const auto& [path, before] : batch.before) {
            if (before && copies[path] == 0) {
                ++figures.lostBackups;
                std::cerr << "trial " << trial << ": no backup of " << path << '\n';
            }
        }
    }
    for (const auto& [path, bytes] : files) {
        if (path.find("/.tmp") != std::string::npos || path == ".kavilo/commit-journal.json") {
            ++figures.leftovers;
            std::cerr << "trial " << trial << ": " << path << " was left behind\n";
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int trials = argc > 1 ? std::atoi(argv[1]) : 200;
    // A commit killed before it read all of its input must not take the trials down with it.
    ::signal(SIGPIPE, SIG_IGN);
    TempDir base;
    const fs::path root = base / "ws";
    std::mt19937 random(12345);

    // One undisturbed commit first: the batch must work at all.
    {
        const Batch batch = makeBatch(random);
        prepare(root, batch);
        int status = 0;
        ::waitpid(start(root, "commit_files", commitArgs(batch)), &status, 0);
        Figures figures;
        check(root, batch, "", std::nullopt, figures, -1);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || figures.allNew != 1) {
            std::cerr << "the undisturbed commit failed\n";
            return 1;
        }
    }

    // Kills land at a random moment below a limit that follows the outcomes: it shrinks when a
    // commit finished first and grows when it was cut short, so about half of the kills hit a
    // commit in flight, on a fast machine or a slow one.
    double limit = 50'000;  // microseconds
    Figures figures;
    for (int trial = 0; trial < trials; ++trial) {
        const Batch batch = makeBatch(random);
        prepare(root, batch);
        const pid_t pid = start(root, "commit_files", commitArgs(batch));
        std::uniform_int_distribution<long> delay(0, static_cast<long>(limit));
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const bool finished = WIFEXITED(status);
        figures.killedInFlight += finished ? 0 : 1;
        limit = std::clamp(limit * (finished ? 0.85 : 1.15), 1'000.0, 2'000'000.0);

        // In every third trial another program changes a file of the batch before the restart:
        // rewrites it, deletes it, or creates it.
        std::string outside;
        std::optional<std::string> outsideText;
        if (trial % 3 == 0) {
            ++figures.outsideEdits;
            outside = pathOf(static_cast<int>(random() % kFiles));
            if (random() % 4 == 0) {
                fs::remove(root / outside);
            } else {
                outsideText = "edited by another program in trial " + std::to_string(trial) + "\n";
                writeBytes(root / outside, *outsideText);
            }
        }
        ::waitpid(start(root, "read_workspace", "{}"), &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::cerr << "trial " << trial << ": the restart failed\n";
            ++figures.halfApplied;
        }
        check(root, batch, outside, outsideText, figures, trial);
        ++figures.trials;
    }
    const int failures = figures.halfApplied + figures.tornFiles + figures.lostBackups +
                         figures.outsideEditsOverwritten + figures.leftovers;
    std::cout << "crash trials: " << figures.trials << " trials of " << kFiles << "-file batches, "
              << figures.killedInFlight << " killed before they finished, " << figures.outsideEdits
              << " with an outside edit before the restart; after the restart " << figures.allOld
              << " all old, " << figures.allNew << " all new; " << figures.halfApplied << " half applied, "
              << figures.tornFiles << " torn files, " << figures.lostBackups << " lost backups, "
              << figures.outsideEditsOverwritten << " outside edits overwritten, " << figures.leftovers
              << " temporary files or journals left\n";
    return failures == 0 ? 0 : 1;
}
