#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "result.h"
#include "workspace_paths.h"

namespace kavilo {

struct FileChange {
    std::string path;
    std::optional<std::string> content;   // nullopt: delete the file
    std::optional<std::string> expected;  // nullopt: believed absent
};

// path -> text, ordered by path bytes (std::string compares bytes).
using FileMap = std::map<std::string, std::string>;

inline constexpr const char* kWorkspaceBusy = "Workspace is busy";

// The largest file the store reads or writes: more than a thought with eight maximal attachments
// (8 MiB each, a third more as data addresses) and its text. Anything larger is refused by name
// before it is read into memory, and never written, so the workspace always loads again.
inline constexpr std::size_t kMaxWorkspaceFileBytes = std::size_t{128} << 20;

// Reads `.kavilo/<name>`, a file only the host uses (the AI configuration, the access code),
// opening each piece from the root without following links.
FileSystem::EntryStatus readHostFile(FileSystem& fileSystem, const std::filesystem::path& root,
                                     const std::filesystem::path& name, std::string& bytes);

// The host's only reader and writer of workspace files. One lock serialises every operation inside
// the folder; an operation that ends abnormally while holding it breaks the lock for good.
class WorkspaceStore {
  public:
    explicit WorkspaceStore(std::filesystem::path root, FileSystem& fileSystem = systemFileSystem());

    const std::filesystem::path& root() const { return root_; }
    FileSystem& fileSystem() { return fileSystem_; }

    Result<FileMap> readWorkspace();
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

    // Writes `relative` (a file path under the root, such as ".kavilo/ai-access.json") through a
    // temporary file in its folder: all bytes, data flush, replacing rename, folder flush. Every
    // folder on the way is opened without following links and created when missing. Callers
    // hold the lock.
    Status writeFileAtomically(const std::filesystem::path& relative, const std::string& text,
                               FileSystem::Permissions permissions = FileSystem::kDefault);

    // Removes `.kavilo/<name>`, a file only the host uses: Ok, NotFound, or why not. Callers hold
    // the lock.
    FileSystem::EntryStatus removeHostFile(const std::filesystem::path& name);

    bool isBroken();

  private:
    // A change's file after the check pass: where it is, and the permissions of the file it
    // replaces (the platform's default for a new file).
    struct Target {
        WorkspacePath path;
        FileSystem::Permissions permissions;
    };

    Result<FileMap> readWorkspaceLocked();
    Status commitFilesLocked(const std::vector<FileChange>& changes);
    Result<std::vector<Target>> checkPass(const std::vector<FileChange>& changes);
    Status backupPass(const std::vector<FileChange>& changes, const std::vector<Target>& targets);
    Status applyPass(const std::vector<FileChange>& changes, const std::vector<Target>& targets);

    // The root, opened by its full path (links on the way to it are followed).
    Result<FolderHandle> openRoot(bool create, const char* failure);
    // The folders of `relative` from `from`, one at a time, never following a link; missing ones
    // are created with `permissions`. A link fails with the link message, anything else with
    // `failure`.
    Result<FolderHandle> openPath(FileSystem::Folder from, const std::filesystem::path& relative,
                                  FileSystem::Permissions permissions, const char* failure);
    // The atomic write of `name` inside an open folder, telling whether the target was already
    // replaced when it failed.
    Status writeIn(FileSystem::Folder folder, const std::filesystem::path& name, const std::string& text,
                   FileSystem::Permissions permissions, bool& replaced);

    std::filesystem::path root_;
    FileSystem& fileSystem_;
    std::mutex mutex_;
    bool broken_ = false;
};

}  // namespace kavilo
