#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace kavilo::fuzz {

// A folder of its own for one fuzzing process, on a memory file system when there is one (a
// flush there costs nothing), holding a workspace and, beside it, a folder the workspace must
// never reach. Removed when the process ends normally.
class Sandbox {
  public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::filesystem::path& workspace() const { return workspace_; }
    const std::filesystem::path& outside() const { return outside_; }

    // An empty workspace with `thoughts` and `.kavilo`, as start-up leaves it.
    void resetWorkspace() const;
    // Aborts (a finding) when anything outside the workspace changed.
    void checkOutside() const;

  private:
    std::filesystem::path base_;
    std::filesystem::path workspace_;
    std::filesystem::path outside_;
};

// Every regular file under `folder`, relative path -> bytes; `.kavilo/backups` and the lock file
// left out unless asked for.
std::map<std::string, std::string> filesUnder(const std::filesystem::path& folder, bool withBackups = false);

void writeFile(const std::filesystem::path& file, const std::string& bytes);

// Stops the run with a message: libFuzzer saves the input that led here.
[[noreturn]] void finding(const std::string& what);

}  // namespace kavilo::fuzz
