/*
 * Gives the tests on POSIX systems scratch folders, whole-file reads and writes, and child
 * processes with captured output. A test fills a TempDir with writeBytes, runs the app on it
 * through invoke, then compares what readBytes or snapshot finds. invoke only shapes the
 * arguments; runBinary forks, feeds standard input from one thread, drains the two outputs at once
 * and lets a watchdog thread enforce the limit.
 */
#include "test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

namespace kavilo::test {

TempDir::TempDir() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("kavilo-test-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The error_code overloads keep the destructor from throwing when a removal fails.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    if (error) {
        // A test that failed half-way may have left an immutable folder behind.
        std::system(("chattr -R -i '" + path_.string() + "' 2>/dev/null").c_str());
        std::filesystem::remove_all(path_, error);
    }
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::optional<std::string> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives nullopt, while an empty one gives an empty string, so a
    // test can tell the two apart.
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string relative = std::filesystem::relative(entry.path(), folder).string();
        // The store's lock between processes: empty, and there from the first locked operation on.
        if (relative == ".kavilo/workspace.lock") continue;
        // Folders leave no entry of their own, and a file that cannot be opened is recorded as
        // empty.
        if (entry.is_regular_file()) files[relative] = readBytes(entry.path()).value_or("");
    }
    return files;
}

namespace {

std::string drain(int fd) {
    std::string text;
    char buffer[65536];
    while (true) {
        // A read returns 0 only once every write end of the pipe is closed, so this runs until the
        // child and whoever inherited its output are gone.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

}  // namespace

ProcessResult runBinary(const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& environment, const std::string& input,
                        std::chrono::milliseconds limit) {
    // A child that exits without reading all its input must not take the test down with SIGPIPE.
    static const bool pipeSignalIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)pipeSignalIgnored;
    int in[2], out[2], err[2];
    // Close-on-exec, so a child started meanwhile from another thread does not keep this child's
    // pipes open (its standard input would then never reach its end).
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        std::string binary = KAVILO_BINARY;
        argv.push_back(binary.data());
        std::vector<std::string> copies = args;
        // The pointers lead into binary and copies, so neither may change or go away before execv.
        for (auto& arg : copies) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // Writing has its own thread because a child may fill its output pipe before it reads its
    // input; writing first and reading later would block both sides. Closing the pipe is what
    // gives the child its end of input.
    std::thread writer([fd = in[1], &input] {
        std::size_t done = 0;
        while (done < input.size()) {
            const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
    // A hung child is killed at the limit, which also ends the reads of its output.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool killed = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        // wait_for returns the predicate's value, so this is true only when the limit passed with
        // done still false.
        if (!finished.wait_for(lock, limit, [&] { return done; })) {
            killed = true;
            ::kill(pid, SIGKILL);
        }
    });
    std::string errText;
    // Both outputs are read at the same time: a child blocked on a full error pipe would never end
    // its standard output.
    std::thread errReader([&] { errText = drain(err[0]); });
    ProcessResult result;
    result.out = drain(out[0]);
    errReader.join();
    int status = 0;
    ::waitpid(pid, &status, 0);
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_all();
    watchdog.join();
    writer.join();
    result.err = errText;
    // Death by signal gives -1. A failed execv shows up as the ordinary exit code 127.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.timedOut = killed;
    return result;
}

ProcessResult invoke(const std::filesystem::path& workspace, const std::string& command,
                     const std::string& argsJson, std::chrono::milliseconds limit) {
    std::vector<std::string> args{"invoke", command};
    // Without arguments the dash is left out and the child's input ends at once.
    if (!argsJson.empty()) args.push_back("-");
    return runBinary(args, {{"KAVILO_WORKSPACE", workspace.string()}}, argsJson, limit);
}

bool setImmutable(const std::filesystem::path& entry, bool immutable) {
    const std::string command =
        std::string("chattr ") + (immutable ? "+i" : "-i") + " '" + entry.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

}  // namespace kavilo::test
