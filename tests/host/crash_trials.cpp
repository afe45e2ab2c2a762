// Commits through the invoke mode and kills the process with SIGKILL at random moments, then
// checks that every workspace file holds exactly its old or its new text and every backup copy is
// whole. Prints the number of trials, of those killed before they finished, and of failures; exits
// non-zero on any failure.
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

constexpr int kFiles = 6;

std::string text(char fill, int index) { return std::string(40'000 + index * 997, fill) + "\n"; }

std::string pathOf(int i) { return "thoughts/note-" + std::to_string(i) + ".md"; }

void prepare(const fs::path& root) {
    fs::remove_all(root);
    for (int i = 0; i < kFiles; ++i) writeBytes(root / pathOf(i), text('o', i));
}

std::string batch() {
    nlohmann::json changes = nlohmann::json::array();
    for (int i = 0; i < kFiles; ++i) {
        // One deletion, one creation, the rest replaced.
        if (i == 0) {
            changes.push_back({{"path", pathOf(i)}, {"content", nullptr}, {"expected", text('o', i)}});
        } else {
            changes.push_back({{"path", pathOf(i)}, {"content", text('n', i)}, {"expected", text('o', i)}});
        }
    }
    changes.push_back({{"path", "thoughts/created.md"}, {"content", text('n', 99)}, {"expected", nullptr}});
    return nlohmann::json{{"changes", changes}}.dump();
}

// Starts `kavilo invoke commit_files -` with the batch on stdin; returns its pid.
pid_t startCommit(const fs::path& root, const std::string& input) {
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
        ::execl(KAVILO_BINARY, KAVILO_BINARY, "invoke", "commit_files", "-", static_cast<char*>(nullptr));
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

// Empty when the folder is consistent; otherwise what is wrong.
std::string check(const fs::path& root) {
    const auto files = snapshot(root);
    std::map<std::string, std::string> oldTexts, newTexts;
    for (int i = 0; i < kFiles; ++i) {
        oldTexts[pathOf(i)] = text('o', i);
        if (i != 0) newTexts[pathOf(i)] = text('n', i);
    }
    newTexts["thoughts/created.md"] = text('n', 99);
    for (int i = 0; i < kFiles; ++i) {
        const auto it = files.find(pathOf(i));
        const bool isOld = it != files.end() && it->second == oldTexts[pathOf(i)];
        const bool isNew =
            i == 0 ? it == files.end() : it != files.end() && it->second == newTexts[pathOf(i)];
        if (!isOld && !isNew) return pathOf(i) + " is neither old nor new";
    }
    if (const auto it = files.find("thoughts/created.md");
        it != files.end() && it->second != newTexts["thoughts/created.md"]) {
        return "thoughts/created.md is partial";
    }
    for (const auto& [path, bytes] : files) {
        const auto marker = path.find("backups/");
        if (marker == std::string::npos) continue;
        const auto slash = path.find('/', marker + 8);
        const std::string workspacePath = path.substr(slash + 1);
        if (workspacePath.find("/.tmp") != std::string::npos) continue;  // an unfinished copy, never renamed
        if (oldTexts.count(workspacePath) == 0 || oldTexts[workspacePath] != bytes) {
            return "backup " + path + " is not whole";
        }
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    const int trials = argc > 1 ? std::atoi(argv[1]) : 200;
    TempDir base;
    const fs::path root = base / "ws";
    const std::string input = batch();

    // One undisturbed commit first: the batch must work at all.
    prepare(root);
    int status = 0;
    ::waitpid(startCommit(root, input), &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !check(root).empty()) {
        std::cerr << "the undisturbed commit failed\n";
        return 1;
    }

    // Kills land at a random moment below a limit that follows the outcomes: it shrinks when a
    // commit finished first and grows when it was cut short, so about half of the kills hit a
    // commit in flight, on a fast machine or a slow one.
    std::mt19937 random(12345);
    double limit = 50'000;  // microseconds
    int failures = 0, completed = 0;
    for (int trial = 0; trial < trials; ++trial) {
        prepare(root);
        const pid_t pid = startCommit(root, input);
        std::uniform_int_distribution<long> delay(0, static_cast<long>(limit));
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        const bool finished = WIFEXITED(status);
        completed += finished ? 1 : 0;
        limit = std::clamp(limit * (finished ? 0.85 : 1.15), 1'000.0, 2'000'000.0);
        if (auto problem = check(root); !problem.empty()) {
            ++failures;
            std::cerr << "trial " << trial << ": " << problem << '\n';
        }
    }
    std::cout << "crash trials: " << trials << " trials, " << trials - completed
              << " killed before they finished, " << failures << " failures\n";
    return failures == 0 ? 0 : 1;
}
