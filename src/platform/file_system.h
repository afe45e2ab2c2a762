#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kavilo {

// How readable a new file or folder is: the platform's default for new entries, the owner's only,
// or the same as an existing file (`bits` as FileSystem::readFile reported them; only the backend
// interprets them: POSIX mode bits here, attributes on Windows).
struct FilePermissions {
    enum class Kind { Default, OwnerOnly, SameAs };
    Kind kind = Kind::Default;
    std::uint32_t bits = 0;
};

// Every call the host makes to the file system inside the workspace goes through this seam, so
// tests can make a real step fail (or record the order of steps) without patching the OS, and a
// Windows backend implements the same interface.
//
// Paths are walked one name at a time from an open folder: each folder and file is opened
// relative to its parent's handle and a link is never followed, so a link anywhere on the way,
// even one swapped in a moment after a check, is refused when it is used. Only the workspace root
// is opened by its full path, and links on the way to it are followed.
class FileSystem {
  public:
    using Handle = std::intptr_t;  // an open file
    using Folder = std::intptr_t;  // an open folder
    static constexpr Handle kInvalidHandle = -1;
    static constexpr Folder kNoFolder = -1;

    // What opening or reading an entry found.
    enum class EntryStatus {
        Ok,
        NotFound,
        Link,         // a symbolic link or junction, left unfollowed
        NotRegular,   // a folder, pipe, device or socket where a file belongs, or a file where a folder does
        TooLarge,     // a file above the caller's size limit
        NameTooLong,  // the file system does not take a name this long
        Failed,       // anything else: no access, an I/O error
    };

    using Permissions = FilePermissions;
    static constexpr Permissions kDefault{};
    static constexpr Permissions kOwnerOnly{Permissions::Kind::OwnerOnly, 0};

    struct Listing {
        bool opened = false;       // false: the folder could not be read
        bool entryFailed = false;  // true: reading one of its entries failed
        std::vector<std::filesystem::path> names;
    };

    enum class LockOutcome { Locked, Busy, Failed };

    virtual ~FileSystem() = default;

    // The workspace root by its full path, created with every missing parent when `create` is set.
    virtual EntryStatus openRoot(const std::filesystem::path& root, bool create, Folder& folder) = 0;
    // The folder `name` inside `parent`, created first (with `permissions`) when it is missing and
    // `create` is set.
    virtual EntryStatus openFolder(Folder parent, const std::filesystem::path& name, bool create,
                                   Permissions permissions, Folder& folder) = 0;
    virtual void closeFolder(Folder folder) = 0;
    virtual Listing listFolder(Folder folder) = 0;

    // Reads the whole regular file `name`, refusing a link, anything that is not a regular file
    // (without ever waiting on a pipe or a device) and a file of more than `maxBytes`. When
    // `permissions` is given it receives the file's own.
    virtual EntryStatus readFile(Folder folder, const std::filesystem::path& name, std::size_t maxBytes,
                                 std::string& bytes, Permissions* permissions = nullptr) = 0;
    // The size of the regular file `name`, without following a link: Ok, NotFound, Link,
    // NotRegular or Failed.
    virtual EntryStatus fileSize(Folder folder, const std::filesystem::path& name, std::uint64_t& size) = 0;
    // True when the entry itself is a symbolic link or junction; false when it is not, or when its
    // attributes cannot be read.
    virtual bool isLink(Folder folder, const std::filesystem::path& name) = 0;

    // Creates the file `name` exclusively (never opens an existing entry, a link included);
    // `nameTaken` tells a taken name from other failures.
    virtual Handle createExclusive(Folder folder, const std::filesystem::path& name, Permissions permissions,
                                   bool& nameTaken) = 0;
    // Writes some bytes; returns how many, or -1. Interrupted writes are retried inside.
    virtual std::ptrdiff_t write(Handle handle, const char* data, std::size_t size) = 0;
    virtual bool flush(Handle handle) = 0;
    virtual void close(Handle handle) = 0;
    // Renames `from` onto `to` inside `folder`, replacing `to` when it exists (a link there is
    // replaced itself, not followed). NameTooLong when the file system does not take `to`.
    virtual EntryStatus replace(Folder folder, const std::filesystem::path& from,
                                const std::filesystem::path& to) = 0;
    // Makes the latest rename inside `folder` durable (a no-op where renames are durable already).
    virtual bool flushFolder(Folder folder) = 0;
    // Removes the entry `name` unless it is a folder; a link is removed itself.
    virtual EntryStatus removeFile(Folder folder, const std::filesystem::path& name) = 0;

    // Removes the empty folder `name` inside `parent`; a link is refused (Link), not followed.
    virtual EntryStatus removeFolder(Folder parent, const std::filesystem::path& name) = 0;

    // Opens (creating when missing) the lock file `name`, a regular file readable by the owner only.
    virtual Handle openLockFile(Folder folder, const std::filesystem::path& name) = 0;
    // Takes the lock on an open lock file without waiting: exclusive for writers, shared for
    // readers. It holds between processes until the handle is closed.
    virtual LockOutcome tryLock(Handle handle, bool exclusive) = 0;
};

// Closes an open folder of a FileSystem when it goes.
class FolderHandle {
  public:
    FolderHandle() = default;
    FolderHandle(FileSystem& fileSystem, FileSystem::Folder folder)
        : fileSystem_(&fileSystem), folder_(folder) {}
    FolderHandle(FolderHandle&& other) noexcept
        : fileSystem_(other.fileSystem_), folder_(std::exchange(other.folder_, FileSystem::kNoFolder)) {}
    FolderHandle& operator=(FolderHandle&& other) noexcept {
        if (this != &other) {
            reset();
            fileSystem_ = other.fileSystem_;
            folder_ = std::exchange(other.folder_, FileSystem::kNoFolder);
        }
        return *this;
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle() { reset(); }

    FileSystem::Folder get() const { return folder_; }
    explicit operator bool() const { return folder_ != FileSystem::kNoFolder; }

  private:
    void reset() {
        if (folder_ != FileSystem::kNoFolder) fileSystem_->closeFolder(folder_);
        folder_ = FileSystem::kNoFolder;
    }

    FileSystem* fileSystem_ = nullptr;
    FileSystem::Folder folder_ = FileSystem::kNoFolder;
};

// The operating system's own file system.
FileSystem& systemFileSystem();

// Workspace texts are exchanged as UTF-8; a name that is not valid UTF-8 gets U+FFFD in place of
// the bad bytes.
std::string pathToUtf8(const std::filesystem::path& path);

}  // namespace kavilo
