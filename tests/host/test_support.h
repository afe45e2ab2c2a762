#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kavilo::test {

// A fresh folder under the system's temporary folder, removed (with any immutable flag cleared)
// when the test ends.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& relative) const { return path_ / relative; }

  private:
    std::filesystem::path path_;
};

void writeBytes(const std::filesystem::path& file, const std::string& bytes);
std::optional<std::string> readBytes(const std::filesystem::path& file);

// Every regular file under `folder` but the store's lock file, relative path -> bytes.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);

struct ProcessResult {
    int exitCode = -1;  // -1: killed by a signal, or by the time limit
    std::string out;
    std::string err;
    bool timedOut = false;
};

// Runs the app binary (KAVILO_BINARY) with `args`, the given extra environment and standard input.
// A run that outlives `limit` is killed and reported as timed out.
ProcessResult runBinary(const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& environment, const std::string& input = "",
                        std::chrono::milliseconds limit = std::chrono::minutes(2));

// `kavilo invoke <command> -` on `workspace`, arguments given on standard input.
ProcessResult invoke(const std::filesystem::path& workspace, const std::string& command,
                     const std::string& argsJson = "",
                     std::chrono::milliseconds limit = std::chrono::minutes(2));

// Sets or clears the immutable flag (chattr); false when the file system does not support it.
bool setImmutable(const std::filesystem::path& entry, bool immutable);

}  // namespace kavilo::test
