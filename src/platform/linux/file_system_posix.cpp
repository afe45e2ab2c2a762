#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/file_system.h"
#include "utf8.h"

namespace kavilo {
namespace {

class PosixFileSystem final : public FileSystem {
  public:
    bool createDirectories(const std::filesystem::path& folder) override {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        return !error && std::filesystem::is_directory(folder, error);
    }

    Listing listDirectory(const std::filesystem::path& folder) override {
        Listing listing;
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) return listing;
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

    ReadStatus readFile(const std::filesystem::path& file, std::string& bytes) override {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return errno == ENOENT ? ReadStatus::NotFound : ReadStatus::Failed;
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return ReadStatus::Failed;
        }
        bytes.clear();
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t filled = 0;
        while (true) {
            // The size may change under us; grow until read() reports the end.
            if (filled == bytes.size()) bytes.resize(bytes.size() + 4096);
            const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ::close(fd);
                return ReadStatus::Failed;
            }
            if (n == 0) break;
            filled += static_cast<std::size_t>(n);
        }
        bytes.resize(filled);
        ::close(fd);
        return ReadStatus::Ok;
    }

    bool isLink(const std::filesystem::path& entry) override {
        struct stat info {};
        return ::lstat(entry.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    }

    Handle createExclusive(const std::filesystem::path& file, Permissions permissions,
                           bool& nameTaken) override {
        const mode_t mode = permissions == Permissions::OwnerOnly ? 0600 : 0666;
        int fd;
        do {
            fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        } while (fd < 0 && errno == EINTR);
        nameTaken = fd < 0 && errno == EEXIST;
        return fd < 0 ? kInvalidHandle : fd;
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

    bool replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0;
    }

    bool flushFolder(const std::filesystem::path& folder) override {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool ok = flush(fd);
        ::close(fd);
        return ok;
    }

    bool removeFile(const std::filesystem::path& file) override {
        struct stat info {};
        // unlink refuses folders anyway; checking first keeps the message honest.
        if (::lstat(file.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
        return ::unlink(file.c_str()) == 0;
    }
};

}  // namespace

FileSystem& systemFileSystem() {
    static PosixFileSystem instance;
    return instance;
}

std::string pathToUtf8(const std::filesystem::path& path) { return toValidUtf8(path.native()); }

}  // namespace kavilo
