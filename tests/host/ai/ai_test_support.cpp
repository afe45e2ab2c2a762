/*
 * Gives the AI tests their surroundings: a network context built from plain fields, a throwaway
 * workspace on disk, and a way to run the real binary in a controlled environment. The fake
 * context serves tests that call the code in their own process, while `invokeClean` starts a
 * child, waits for it and collects its exit code and output. Both kinds of test use the same
 * workspace class to place files beforehand and to inspect them afterwards.
 */
#include "ai_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kavilo::testing {

// The lambdas capture `this`, so the object has to outlive the context it returns. They read the
// fields when called, so a change made after this call still takes effect.
NetworkContext FakeNetwork::context() {
    NetworkContext network;
    network.environment = [this](const std::string& name) -> std::optional<std::string> {
        auto it = environment.find(name);
        // Keeps an unset variable apart from one set to an empty string, which is returned as an
        // empty string.
        if (it == environment.end()) return std::nullopt;
        return it->second;
    };
    network.systemProxy = [this](const Url& target) {
        SystemProxy proxy;
        if (target.scheme == "http" || target.scheme == "https") proxy.proxyUrl = systemProxyUrl;
        return proxy;
    };
    network.sleep = [this](std::chrono::milliseconds duration) {
        // Recorded before the hook runs, so `onSleep` already sees the current wait in `sleeps`.
        sleeps.push_back(duration);
        if (onSleep) onSleep();
    };
    return network;
}

TempWorkspace::TempWorkspace() {
    std::random_device random;
    // The random suffix keeps tests that run at the same time out of each other's folders.
    root_ = std::filesystem::temp_directory_path() /
            ("kavilo-ai-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(root_ / "thoughts");
    std::filesystem::create_directories(root_ / ".kavilo");
}

TempWorkspace::~TempWorkspace() {
    std::error_code ignored;
    // Gives the owner access again in case a test took it away, since otherwise the folder could
    // not be emptied. The error code overloads keep the destructor from throwing.
    std::filesystem::permissions(root_ / ".kavilo", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
}

void TempWorkspace::write(const std::string& relative, const std::string& bytes) const {
    auto file = root_ / relative;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // a child process is started. An existing file is replaced.
    std::ofstream(file, std::ios::binary) << bytes;
}

std::optional<std::string> TempWorkspace::read(const std::string& relative) const {
    std::ifstream file(root_ / relative, std::ios::binary);
    // A missing file gives nullopt, an empty one an empty string; tests rely on the difference.
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::map<std::string, std::string> TempWorkspace::files() const {
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
        if (!entry.is_regular_file()) continue;
        auto relative = std::filesystem::relative(entry.path(), root_).generic_string();
        // The store's lock between processes: empty, and there from the first locked operation on.
        if (relative == ".kavilo/workspace.lock") continue;
        out[relative] = *read(relative);
    }
    return out;
}

namespace {

// Reads until end of file (0) or an error (-1) and returns what it has by then.
std::string drain(int fd) {
    std::string out;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<std::size_t>(n));
    return out;
}

}  // namespace

InvokeResult invokeClean(const std::filesystem::path& workspace, const std::string& command,
                         const std::string& argsJson, const FakeEnvironment& environment) {
    std::vector<std::string> variables = {"KAVILO_WORKSPACE=" + workspace.string()};
    for (const char* inherited : {"PATH", "HOME"}) {
        if (const char* value = std::getenv(inherited))
            variables.push_back(std::string(inherited) + "=" + value);
    }
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    // The pointers lead into the strings of `variables`, so that vector must be complete before
    // this loop; adding to it later could move the strings.
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    std::string binary = KAVILO_BINARY;
    std::vector<std::string> args = {binary, "invoke", command};
    // Without arguments the `-` is left out, so the command is not told to read standard input.
    if (!argsJson.empty()) args.push_back("-");
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Arguments, answer and failure go through files: no pipe can fill up and stall the child.
    auto scratch = std::filesystem::temp_directory_path();
    std::random_device random;
    std::string stem = (scratch / ("kavilo-invoke-" + std::to_string(random()))).string();
    std::ofstream(stem + ".in", std::ios::binary) << argsJson;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child, which therefore starts with the three files as descriptors
    // 0, 1 and 2. The parent's own streams are not touched.
    posix_spawn_file_actions_addopen(&actions, 0, (stem + ".in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (stem + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, (stem + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t child = 0;
    int spawned = posix_spawn(&child, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + binary);
    int status = 0;
    ::waitpid(child, &status, 0);

    InvokeResult result;
    // A child killed by a signal gives -1, so a crash cannot pass for an ordinary failure with
    // exit code 1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (auto [suffix, target] : {std::pair{".out", &result.out}, std::pair{".err", &result.err}}) {
        int fd = ::open((stem + suffix).c_str(), O_RDONLY);
        if (fd >= 0) {
            *target = drain(fd);
            ::close(fd);
        }
    }
    for (const char* suffix : {".in", ".out", ".err"}) std::filesystem::remove(stem + suffix);
    return result;
}

unsigned permissionBits(const std::filesystem::path& file) {
    struct stat info {};
    // A file that cannot be examined gives 0, which does not match an expected mode such as 0600.
    if (::stat(file.c_str(), &info) != 0) return 0;
    // Drops the file type bits: a regular file with mode 0100600 gives 0600.
    return info.st_mode & 0777;
}

}  // namespace kavilo::testing
