#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/file_system.h"
#include "utf8.h"

namespace kavilo {
namespace {

using EntryStatus = FileSystem::EntryStatus;

int fd(FileSystem::Folder folder) { return static_cast<int>(folder); }

bool isLinkAt(int folder, const char* name) {
    struct stat info {};
    return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// Why an open relative to `folder` failed. O_NOFOLLOW reports a link as ELOOP, but so does a
// loop further up, and O_DIRECTORY may report a link as ENOTDIR: the entry itself decides.
EntryStatus openFailure(int error, int folder, const char* name) {
    switch (error) {
        case ENOENT:
            return EntryStatus::NotFound;
        case ENAMETOOLONG:
            return EntryStatus::NameTooLong;
        case ELOOP:
        case ENOTDIR:
            return isLinkAt(folder, name) ? EntryStatus::Link : EntryStatus::NotRegular;
        case ENXIO:  // a socket, or a device without a driver
            return EntryStatus::NotRegular;
        default:
            return EntryStatus::Failed;
    }
}

int openRetrying(int folder, const char* name, int flags, mode_t mode = 0) {
    int result;
    do {
        result = ::openat(folder, name, flags, mode);
    } while (result < 0 && errno == EINTR);
    return result;
}

mode_t modeFor(FileSystem::Permissions permissions, mode_t defaultMode, mode_t ownerOnly) {
    switch (permissions.kind) {
        case FileSystem::Permissions::Kind::Default:
            return defaultMode;
        case FileSystem::Permissions::Kind::OwnerOnly:
            return ownerOnly;
        case FileSystem::Permissions::Kind::SameAs:
            // Created owner-only, then given the exact bits (which the process's umask would cut).
            return ownerOnly;
    }
    return ownerOnly;
}

class PosixFileSystem final : public FileSystem {
  public:
    EntryStatus openRoot(const std::filesystem::path& root, bool create, Folder& folder) override {
        folder = kNoFolder;
        if (create) {
            std::error_code error;
            std::filesystem::create_directories(root, error);
        }
        const int opened = openRetrying(AT_FDCWD, root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (opened < 0) {
            const int error = errno;
            if (error == ENOENT) return EntryStatus::NotFound;
            if (error == ENOTDIR) return EntryStatus::NotRegular;
            return error == ENAMETOOLONG ? EntryStatus::NameTooLong : EntryStatus::Failed;
        }
        folder = opened;
        return EntryStatus::Ok;
    }

    EntryStatus openFolder(Folder parent, const std::filesystem::path& name, bool create,
                           Permissions permissions, Folder& folder) override {
        folder = kNoFolder;
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int opened = openRetrying(fd(parent), name.c_str(), flags);
        if (opened < 0 && errno == ENOENT && create) {
            const mode_t mode = modeFor(permissions, 0777, 0700);
            // Another process may create it first; either way it is then opened like any folder.
            if (::mkdirat(fd(parent), name.c_str(), mode) != 0 && errno != EEXIST) {
                return errno == ENAMETOOLONG ? EntryStatus::NameTooLong : EntryStatus::Failed;
            }
            opened = openRetrying(fd(parent), name.c_str(), flags);
        }
        if (opened < 0) return openFailure(errno, fd(parent), name.c_str());
        folder = opened;
        return EntryStatus::Ok;
    }

    void closeFolder(Folder folder) override { ::close(fd(folder)); }

    Listing listFolder(Folder folder) override {
        Listing listing;
        // fdopendir takes the descriptor over; the folder handle stays the caller's.
        const int copy = ::dup(fd(folder));
        if (copy < 0) return listing;
        DIR* dir = ::fdopendir(copy);
        if (dir == nullptr) {
            ::close(copy);
            return listing;
        }
        ::rewinddir(dir);
        listing.opened = true;
        while (true) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) {
                listing.entryFailed = errno != 0;
                break;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            listing.names.emplace_back(std::string(name));
        }
        ::closedir(dir);
        return listing;
    }

    EntryStatus readFile(Folder folder, const std::filesystem::path& name, std::size_t maxBytes,
                         std::string& bytes, Permissions* permissions) override {
        bytes.clear();
        // O_NONBLOCK: opening a pipe or a device would otherwise wait for a writer before the
        // descriptor can even be checked. O_NOCTTY: a terminal never becomes ours.
        const int file =
            openRetrying(fd(folder), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (file < 0) return openFailure(errno, fd(folder), name.c_str());
        struct stat info {};
        if (::fstat(file, &info) != 0) {
            ::close(file);
            return EntryStatus::Failed;
        }
        if (!S_ISREG(info.st_mode)) {
            ::close(file);
            return EntryStatus::NotRegular;
        }
        if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
            ::close(file);
            return EntryStatus::TooLarge;
        }
        if (permissions != nullptr) {
            *permissions = {Permissions::Kind::SameAs, static_cast<std::uint32_t>(info.st_mode & 07777)};
        }
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t filled = 0;
        while (true) {
            // The size may change under us; grow until read() reports the end, within the limit.
            if (filled == bytes.size()) {
                if (filled > maxBytes) {
                    ::close(file);
                    bytes.clear();
                    return EntryStatus::TooLarge;
                }
                bytes.resize(bytes.size() + 4096);
            }
            const ssize_t n = ::read(file, bytes.data() + filled, bytes.size() - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ::close(file);
                bytes.clear();
                return EntryStatus::Failed;
            }
            if (n == 0) break;
            filled += static_cast<std::size_t>(n);
        }
        bytes.resize(filled);
        ::close(file);
        if (filled > maxBytes) {
            bytes.clear();
            return EntryStatus::TooLarge;
        }
        return EntryStatus::Ok;
    }

    EntryStatus fileSize(Folder folder, const std::filesystem::path& name, std::uint64_t& size) override {
        size = 0;
        struct stat info {};
        if (::fstatat(fd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno == ENOENT ? EntryStatus::NotFound : EntryStatus::Failed;
        }
        if (S_ISLNK(info.st_mode)) return EntryStatus::Link;
        if (!S_ISREG(info.st_mode)) return EntryStatus::NotRegular;
        size = static_cast<std::uint64_t>(info.st_size);
        return EntryStatus::Ok;
    }

    bool isLink(Folder folder, const std::filesystem::path& name) override {
        return isLinkAt(fd(folder), name.c_str());
    }

    Handle createExclusive(Folder folder, const std::filesystem::path& name, Permissions permissions,
                           bool& nameTaken) override {
        const int file =
            openRetrying(fd(folder), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         modeFor(permissions, 0666, 0600));
        nameTaken = file < 0 && errno == EEXIST;
        if (file < 0) return kInvalidHandle;
        // Best effort: a file left owner-only is never more readable than it should be.
        if (permissions.kind == Permissions::Kind::SameAs) (void)::fchmod(file, permissions.bits & 0777);
        return file;
    }

    std::ptrdiff_t write(Handle handle, const char* data, std::size_t size) override {
        while (true) {
            const ssize_t n = ::write(static_cast<int>(handle), data, size);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }

    bool flush(Handle handle) override {
        while (true) {
            if (::fsync(static_cast<int>(handle)) == 0) return true;
            // An interrupted fsync has not reported the outcome yet; any other error is final,
            // because the kernel may already have dropped the dirty pages.
            if (errno != EINTR) return false;
        }
    }

    // Never retried: on Linux the descriptor is released even when close reports an error.
    void close(Handle handle) override { ::close(static_cast<int>(handle)); }

    EntryStatus replace(Folder folder, const std::filesystem::path& from,
                        const std::filesystem::path& to) override {
        if (::renameat(fd(folder), from.c_str(), fd(folder), to.c_str()) == 0) return EntryStatus::Ok;
        return errno == ENAMETOOLONG ? EntryStatus::NameTooLong : EntryStatus::Failed;
    }

    bool flushFolder(Folder folder) override { return flush(folder); }

    EntryStatus removeFile(Folder folder, const std::filesystem::path& name) override {
        struct stat info {};
        if (::fstatat(fd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            return openFailure(errno, fd(folder), name.c_str());
        }
        // unlink refuses folders anyway; checking first keeps the message honest.
        if (S_ISDIR(info.st_mode)) return EntryStatus::NotRegular;
        return ::unlinkat(fd(folder), name.c_str(), 0) == 0 ? EntryStatus::Ok : EntryStatus::Failed;
    }

    EntryStatus removeFolder(Folder parent, const std::filesystem::path& name) override {
        struct stat info {};
        if (::fstatat(fd(parent), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            return openFailure(errno, fd(parent), name.c_str());
        }
        if (S_ISLNK(info.st_mode)) return EntryStatus::Link;
        if (!S_ISDIR(info.st_mode)) return EntryStatus::NotRegular;
        return ::unlinkat(fd(parent), name.c_str(), AT_REMOVEDIR) == 0 ? EntryStatus::Ok
                                                                       : EntryStatus::Failed;
    }

    Handle openLockFile(Folder folder, const std::filesystem::path& name) override {
        const int file =
            openRetrying(fd(folder), name.c_str(),
                         O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (file < 0) return kInvalidHandle;
        struct stat info {};
        if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(file);
            return kInvalidHandle;
        }
        return file;
    }

    // flock, not fcntl: its lock belongs to the open file, so it also holds between two stores of
    // one process, and closing some other descriptor of the same file does not drop it.
    LockOutcome tryLock(Handle handle, bool exclusive) override {
        while (true) {
            if (::flock(static_cast<int>(handle), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
                return LockOutcome::Locked;
            }
            if (errno == EINTR) continue;
            return errno == EWOULDBLOCK ? LockOutcome::Busy : LockOutcome::Failed;
        }
    }
};

}  // namespace

FileSystem& systemFileSystem() {
    static PosixFileSystem instance;
    return instance;
}

std::string pathToUtf8(const std::filesystem::path& path) { return toValidUtf8(path.native()); }

}  // namespace kavilo
