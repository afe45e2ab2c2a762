#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "result.h"

namespace kavilo {

struct FileChange {
    std::string path;
    std::optional<std::string> content;   // nullopt: delete the file
    std::optional<std::string> expected;  // nullopt: believed absent
};

// path -> text, ordered by path bytes (std::string compares bytes).
using FileMap = std::map<std::string, std::string>;

inline constexpr const char* kWorkspaceBusy = "Workspace is busy";

// Why an allowed entry is left out of the listing. The page shows the reason beside the file and
// never writes that file; the browser adapters use the same sentences.
inline constexpr const char* kNotUtf8 =
    "The file is not UTF-8 text. Save it as UTF-8 in a text editor to open it here.";
inline constexpr const char* kNotAFile = "This is a folder or a special file, not a regular file.";
inline constexpr const char* kUnreadable = "The file cannot be read. Check its permissions.";

struct SkippedFile {
    std::string path;
    std::string reason;
};

// Every readable allowed file, and the allowed entries left out with the reason, in path order.
struct WorkspaceListing {
    FileMap files;
    std::vector<SkippedFile> skipped;
};

// The host's only reader and writer of workspace files. One lock serialises every operation inside
// the folder; an operation that ends abnormally while holding it breaks the lock for good.
class WorkspaceStore {
  public:
    explicit WorkspaceStore(std::filesystem::path root, FileSystem& fileSystem = systemFileSystem());

    const std::filesystem::path& root() const { return root_; }
    FileSystem& fileSystem() { return fileSystem_; }

    // One entry that cannot be read (not UTF-8, a link, no access) never fails the whole listing:
    // it is left out, and readWorkspaceListing says which and why.
    Result<FileMap> readWorkspace();
    Result<WorkspaceListing> readWorkspaceListing();
    Status commitFiles(const std::vector<FileChange>& changes);

    // Runs `work` holding the lock; fails with "Workspace is busy" once the lock is broken. An
    // exception escaping `work` breaks the lock and becomes a failure.
    template <class T>
    Result<T> withLock(const std::function<Result<T>()>& work) {
        std::lock_guard guard(mutex_);
        if (broken_) return fail(kWorkspaceBusy);
        try {
            return work();
        } catch (...) {
            broken_ = true;
            return fail(kWorkspaceBusy);
        }
    }

    // Temporary file in the same folder, all bytes, data flush, replacing rename, folder flush.
    // Callers that write inside the workspace hold the lock.
    Status writeFileAtomically(const std::filesystem::path& file, const std::string& text,
                               FileSystem::Permissions permissions = FileSystem::Permissions::Default);

    bool isBroken();

  private:
    Result<WorkspaceListing> readWorkspaceLocked();
    Status commitFilesLocked(const std::vector<FileChange>& changes);
    // writeFileAtomically, telling whether the target was already replaced when it failed.
    Status writeFile(const std::filesystem::path& file, const std::string& text,
                     FileSystem::Permissions permissions, bool& replaced);

    std::filesystem::path root_;
    FileSystem& fileSystem_;
    std::mutex mutex_;
    bool broken_ = false;
};

}  // namespace kavilo
