#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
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

// How long an operation waits for another process (a second window, the invoke mode) to finish
// with the workspace before it fails with "Workspace is busy".
inline constexpr std::chrono::milliseconds kWorkspaceLockPatience{5000};

// The largest file the store reads or writes: more than a thought with eight maximal attachments
// (8 MiB each, a third more as data addresses) and its text. Anything larger is refused by name
// before it is read into memory, and never written, so the workspace always loads again.
inline constexpr std::size_t kMaxWorkspaceFileBytes = std::size_t{128} << 20;

// Reads the allowed workspace file `path` ("thoughts/a.md"), opening each piece from the root
// without following links, as a listing does. The caller has checked that the path is allowed.
FileSystem::EntryStatus readWorkspaceFile(FileSystem& fileSystem, const std::filesystem::path& root,
                                          const std::string& path, std::string& bytes);

// Why a file above the size limit is not read: "It is larger than 128 MiB."
std::string tooLargeReason();

// Reads `.kavilo/<name>`, a file only the host uses (the AI configuration, the access code),
// opening each piece from the root without following links.
FileSystem::EntryStatus readHostFile(FileSystem& fileSystem, const std::filesystem::path& root,
                                     const std::filesystem::path& name, std::string& bytes);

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
// the folder; an operation that ends abnormally while holding it breaks the lock for good. Between
// processes, an OS lock on `.kavilo/workspace.lock` keeps a second process from passing its check
// pass while a commit is on its way: writers hold it exclusively, a listing shares it.
class WorkspaceStore {
  public:
    explicit WorkspaceStore(std::filesystem::path root, FileSystem& fileSystem = systemFileSystem());

    const std::filesystem::path& root() const { return root_; }
    FileSystem& fileSystem() { return fileSystem_; }

    // One entry that cannot be read (not UTF-8, a link, no access) never fails the whole listing:
    // it is left out, and readWorkspaceListing says which and why.
    Result<FileMap> readWorkspace();
    Result<WorkspaceListing> readWorkspaceListing();

    // The same listing a file at a time, in path order, for a caller that passes it on while the
    // rest is read: `onFile` gets each readable file's path and text (it may take the text) and
    // returns false to stop. Every folder is listed before the first file is read, so a failure
    // comes before any call. Returns the files left out, in path order.
    using ListedFile = std::function<bool(const std::string& path, std::string& text)>;
    Result<std::vector<SkippedFile>> readWorkspaceEach(const ListedFile& onFile);
    Status commitFiles(const std::vector<FileChange>& changes);

    enum class Access { Read, Write };

    // Runs `work` holding the lock, and the lock between processes for the whole run; fails with
    // "Workspace is busy" once the lock is broken or when another process keeps the workspace
    // longer than kWorkspaceLockPatience. An exception escaping `work` breaks the lock and becomes
    // a failure.
    //
    // Any operation that finds the record of a commit cut short (by this process or another) first
    // finishes or undoes that commit, holding the lock between processes exclusively; the first
    // operation after start also removes the temporary files a crash left behind (no commit of
    // any process is in flight while even a shared lock is held).
    template <class T>
    Result<T> withLock(const std::function<Result<T>()>& work, Access access = Access::Write) {
        std::lock_guard guard(mutex_);
        if (broken_) return fail(kWorkspaceBusy);
        try {
            const bool unfinished = journalPresent();
            auto held = lockBetweenProcesses(unfinished ? Access::Write : access);
            if (!held) return held.failure();
            if (unfinished || !recovered_) recoverLocked(/*exclusive=*/unfinished || access == Access::Write);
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

    // What recovery found since start: files of an unfinished commit that someone else changed
    // meanwhile (left as they are), and steps it could not take. One sentence each.
    std::vector<std::string> recoveryWarnings();

    // How long to wait for another process; kWorkspaceLockPatience unless a test shortens it.
    void setLockPatience(std::chrono::milliseconds patience) { lockPatience_ = patience; }

  private:
    // The OS lock on the lock file, released when it goes (or when the process ends, however).
    class ProcessLock {
      public:
        ProcessLock() = default;
        ProcessLock(FileSystem& fileSystem, FileSystem::Handle handle)
            : fileSystem_(&fileSystem), handle_(handle) {}
        ProcessLock(ProcessLock&& other) noexcept
            : fileSystem_(other.fileSystem_),
              handle_(std::exchange(other.handle_, FileSystem::kInvalidHandle)) {}
        ProcessLock& operator=(ProcessLock&&) = delete;
        ProcessLock(const ProcessLock&) = delete;
        ProcessLock& operator=(const ProcessLock&) = delete;
        ~ProcessLock() {
            if (handle_ != FileSystem::kInvalidHandle) fileSystem_->close(handle_);
        }

      private:
        FileSystem* fileSystem_ = nullptr;
        FileSystem::Handle handle_ = FileSystem::kInvalidHandle;
    };

    // Takes the lock between processes, waiting up to the patience for another one.
    Result<ProcessLock> lockBetweenProcesses(Access access);

    // A change's file after the check pass: where it is, and the permissions of the file it
    // replaces (the platform's default for a new file).
    struct Target {
        WorkspacePath path;
        FileSystem::Permissions permissions;
    };

    Result<WorkspaceListing> readWorkspaceLocked();
    Result<std::vector<SkippedFile>> readEachLocked(const ListedFile& onFile);
    Status commitFilesLocked(const std::vector<FileChange>& changes);
    Result<std::vector<Target>> checkPass(const std::vector<FileChange>& changes);
    Status backupPass(const std::vector<FileChange>& changes, const std::vector<Target>& targets,
                      std::string& stamp);
    Status applyPass(const std::vector<FileChange>& changes, const std::vector<Target>& targets,
                     const std::string& stamp);

    // Recovery of a commit cut short (commit_recovery.cpp).
    bool journalPresent();
    // Finishes a journal only when the lock between processes is held exclusively.
    void recoverLocked(bool exclusive);
    // Finishes or undoes the commit the journal records; false when a step failed and the journal
    // has to stay for the next attempt.
    bool finishJournal(FileSystem::Folder root, FileSystem::Folder host, const std::string& text);
    void removeTemporaries(FileSystem::Folder root);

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
    // A new temporary file in `folder` holding the text, flushed and still open.
    Status fillTemporary(FileSystem::Folder folder, const std::string& text,
                         FileSystem::Permissions permissions, std::filesystem::path& temporary,
                         FileSystem::Handle& handle);
    // The text as a new, flushed and closed temporary file in `folder`, for a commit to rename later.
    Result<std::filesystem::path> writeTemporary(FileSystem::Folder folder, const std::string& text,
                                                 FileSystem::Permissions permissions);

    std::filesystem::path root_;
    FileSystem& fileSystem_;
    std::mutex mutex_;
    bool broken_ = false;
    bool recovered_ = false;
    std::vector<std::string> recoveryWarnings_;
    std::chrono::milliseconds lockPatience_ = kWorkspaceLockPatience;
};

}  // namespace kavilo
