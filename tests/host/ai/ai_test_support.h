#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "http_client.h"

namespace kavilo::testing {

// A variable set for one test, nothing inherited from the machine running the tests.
using FakeEnvironment = std::map<std::string, std::string>;

// A NetworkContext whose environment is `environment`, whose system proxy is whatever
// `systemProxyUrl` says (none by default) and whose waits are recorded instead of slept, each
// first running `onSleep` (a test can open a port there).
struct FakeNetwork {
    FakeEnvironment environment;
    std::optional<std::string> systemProxyUrl;
    std::function<void()> onSleep;
    std::vector<std::chrono::milliseconds> sleeps;

    NetworkContext context();
};

// A fresh workspace folder with `thoughts` and `.kavilo`, removed at the end of the test.
class TempWorkspace {
  public:
    TempWorkspace();
    ~TempWorkspace();
    TempWorkspace(const TempWorkspace&) = delete;
    TempWorkspace& operator=(const TempWorkspace&) = delete;

    const std::filesystem::path& root() const { return root_; }
    void write(const std::string& relative, const std::string& bytes) const;
    std::optional<std::string> read(const std::string& relative) const;
    // Every file under the root but the store's lock file, relative path -> bytes.
    std::map<std::string, std::string> files() const;

  private:
    std::filesystem::path root_;
};

struct InvokeResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// `kavilo invoke <command> -` with the arguments on standard input (none when empty), in a clean environment
// that holds only PATH, HOME, KAVILO_WORKSPACE and `environment`.
InvokeResult invokeClean(const std::filesystem::path& workspace, const std::string& command,
                         const std::string& argsJson, const FakeEnvironment& environment);

// POSIX permission bits of a file.
unsigned permissionBits(const std::filesystem::path& file);

}  // namespace kavilo::testing
