#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kavilo {

// Every call the workspace store makes to the file system goes through this seam, so tests can
// make a real step fail (or record the order of steps) without patching the OS.
class FileSystem {
  public:
    using Handle = std::intptr_t;
    static constexpr Handle kInvalidHandle = -1;

    enum class ReadStatus { Ok, NotFound, Failed };
    enum class Permissions { Default, OwnerOnly };

    struct Listing {
        bool opened = false;       // false: the folder could not be opened
        bool entryFailed = false;  // true: reading one of its entries failed
        std::vector<std::filesystem::path> names;
    };

    virtual ~FileSystem() = default;

    virtual bool createDirectories(const std::filesystem::path& folder) = 0;
    virtual Listing listDirectory(const std::filesystem::path& folder) = 0;
    // Reads the whole file; a missing file is NotFound, a folder in its place Failed.
    virtual ReadStatus readFile(const std::filesystem::path& file, std::string& bytes) = 0;
    // True when the entry itself (not what it points to) is a symbolic link or junction;
    // false when it is not, or when its attributes cannot be read.
    virtual bool isLink(const std::filesystem::path& entry) = 0;

    // Creates `file` exclusively (never opens an existing one); `nameTaken` tells a taken name from
    // other failures.
    virtual Handle createExclusive(const std::filesystem::path& file, Permissions permissions,
                                   bool& nameTaken) = 0;
    // Writes some bytes; returns how many, or -1. Interrupted writes are retried inside.
    virtual std::ptrdiff_t write(Handle handle, const char* data, std::size_t size) = 0;
    virtual bool flush(Handle handle) = 0;
    virtual void close(Handle handle) = 0;
    // Renames `from` onto `to`, replacing `to` when it exists.
    virtual bool replace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Makes the latest rename inside `folder` durable (a no-op where renames are durable already).
    virtual bool flushFolder(const std::filesystem::path& folder) = 0;
    virtual bool removeFile(const std::filesystem::path& file) = 0;
};

// The operating system's own file system.
FileSystem& systemFileSystem();

// Workspace texts are exchanged as UTF-8; a name that is not valid UTF-8 gets U+FFFD in place of
// the bad bytes.
std::string pathToUtf8(const std::filesystem::path& path);

}  // namespace kavilo
