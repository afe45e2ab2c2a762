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

#ifdef _WIN32
// As runBinary, with only the system's own variables inherited (what a Windows program needs to
// start) besides the given ones.
ProcessResult runBinaryClean(const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& environment, const std::string& input);

// The Wine version when the tests run under Wine (ntdll's wine_get_version), for the few cases
// that skip what Wine does not do as Windows does; nullopt on Windows itself.
std::optional<std::string> wineVersion();
#endif

// `kavilo invoke <command> -` on `workspace`, arguments given on standard input.
ProcessResult invoke(const std::filesystem::path& workspace, const std::string& command,
                     const std::string& argsJson = "",
                     std::chrono::milliseconds limit = std::chrono::minutes(2));

// Sets or clears the immutable flag (chattr); false when the file system does not support it.
bool setImmutable(const std::filesystem::path& entry, bool immutable);

// Sets (or, with nullopt, removes) a variable of this process's environment.
void setVariable(const std::string& name, const std::optional<std::string>& value);

// A link at `link` to the folder `target`: a symbolic link on Linux, a junction on Windows (the
// kind any user can make there). False when the file system cannot make one.
bool linkFolder(const std::filesystem::path& target, const std::filesystem::path& link);

// A symbolic link at `link` to the file `target`, which need not exist. False when the file
// system (or, on Windows, the user's rights) cannot make one.
bool linkFile(const std::filesystem::path& target, const std::filesystem::path& link);

}  // namespace kavilo::test
