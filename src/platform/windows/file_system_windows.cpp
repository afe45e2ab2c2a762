// The workspace's file calls on Windows: wide paths throughout, links and junctions refused by
// their reparse tag, durable writes through CREATE_NEW, FlushFileBuffers and a write-through
// MoveFileExW, and the lock between processes with LockFileEx.
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "platform/file_system.h"
#include "platform/windows/windows_text.h"

namespace kavilo {
namespace {

using EntryStatus = FileSystem::EntryStatus;

// What a folder or file handle of this backend stands for. Windows has no "open relative to a
// folder handle" in its documented file calls, so each keeps its full path beside the handle; a
// folder is held open without FILE_SHARE_DELETE, which keeps it from being renamed or removed
// (and a junction swapped in under its name) while the store works inside it.
struct OpenFolder {
    HANDLE handle;
    std::filesystem::path path;
};

struct OpenFile {
    HANDLE handle;
    std::filesystem::path path;
    DWORD attributesAfter;  // what the file carries once it has replaced its target
    bool locked = false;
};

// The attributes a replaced file keeps. Read-only is not among them: a read-only target refuses
// the replacing rename anyway, and a read-only backup copy could not be cleaned up.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The longest name NTFS takes, in UTF-16 units.
constexpr std::size_t kLongestName = 255;

OpenFolder* folderOf(FileSystem::Folder folder) { return reinterpret_cast<OpenFolder*>(folder); }
OpenFile* fileOf(FileSystem::Handle handle) { return reinterpret_cast<OpenFile*>(handle); }

// An absolute path in the \\?\ form, which has no MAX_PATH limit and takes every name literally
// (a file may be called "con.md" or end in a dot).
std::filesystem::path extendedPath(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) absolute = path;
    std::wstring text = absolute.lexically_normal().make_preferred().native();
    if (text.starts_with(LR"(\\?\)")) return text;
    if (text.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + text.substr(2);
    return LR"(\\?\)" + text;
}

EntryStatus statusOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return EntryStatus::NotFound;
        case ERROR_FILENAME_EXCED_RANGE:
            return EntryStatus::NameTooLong;
        case ERROR_DIRECTORY:
            return EntryStatus::NotRegular;
        default:
            return EntryStatus::Failed;
    }
}

// A symbolic link or a junction, told by the entry's own attributes and reparse tag without
// following it: a reparse point whose tag is a name surrogate. Other reparse points (cloud file
// placeholders, deduplicated files) are ordinary files and folders.
bool isNameSurrogate(const std::filesystem::path& full) {
    const DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW(full.c_str(), &data);
    // A reparse point whose tag cannot be read is refused like a link: it may lead anywhere.
    if (find == INVALID_HANDLE_VALUE) return true;
    FindClose(find);
    return !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
           IsReparseTagNameSurrogate(data.dwReserved0);
}

bool handleIsNameSurrogate(HANDLE handle, DWORD& attributes) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) {
        BY_HANDLE_FILE_INFORMATION basic{};
        if (!GetFileInformationByHandle(handle, &basic)) return true;
        attributes = basic.dwFileAttributes;
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    }
    attributes = info.FileAttributes;
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(info.ReparseTag);
}

// Full control for the current user (and the system, which backs files up and indexes them),
// nothing inherited: what "owner only" means for the backups and the access file. nullptr when
// it cannot be built; the entry then inherits its folder's rights, which in the user's profile
// are the user's own.
SECURITY_ATTRIBUTES* ownerOnlyAttributes() {
    static SECURITY_ATTRIBUTES attributes{};
    static SECURITY_ATTRIBUTES* result = []() -> SECURITY_ATTRIBUTES* {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::unique_ptr<BYTE[]> buffer(new BYTE[size == 0 ? 1 : size]);
        const bool ok = size > 0 && GetTokenInformation(token, TokenUser, buffer.get(), size, &size);
        CloseHandle(token);
        if (!ok) return nullptr;
        wchar_t* sid = nullptr;
        if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &sid))
            return nullptr;
        const std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")(A;OICI;FA;;;SY)";
        LocalFree(sid);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                  nullptr)) {
            return nullptr;
        }
        // Kept for the life of the process.
        attributes = SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
        return &attributes;
    }();
    return result;
}

SECURITY_ATTRIBUTES* securityFor(FileSystem::Permissions permissions) {
    return permissions.kind == FileSystem::Permissions::Kind::OwnerOnly ? ownerOnlyAttributes() : nullptr;
}

HANDLE openDirectory(const std::filesystem::path& full, bool followLink, DWORD share) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return CreateFileW(full.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE, share, nullptr,
                       OPEN_EXISTING, flags, nullptr);
}

FileSystem::Folder adoptFolder(HANDLE handle, std::filesystem::path full) {
    return reinterpret_cast<FileSystem::Folder>(new OpenFolder{handle, std::move(full)});
}

class WindowsFileSystem final : public FileSystem {
  public:
    EntryStatus openRoot(const std::filesystem::path& root, bool create, Folder& folder) override {
        folder = kNoFolder;
        if (create) {
            std::error_code error;
            std::filesystem::create_directories(root, error);
        }
        const auto full = extendedPath(root);
        // Links on the way to the root are followed, and the root itself may be moved.
        const HANDLE handle =
            openDirectory(full, /*followLink=*/true, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        if (handle == INVALID_HANDLE_VALUE) return statusOf(GetLastError());
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(handle, &info) ||
            !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            CloseHandle(handle);
            return EntryStatus::NotRegular;
        }
        folder = adoptFolder(handle, full);
        return EntryStatus::Ok;
    }

    EntryStatus openFolder(Folder parent, const std::filesystem::path& name, bool create,
                           Permissions permissions, Folder& folder) override {
        folder = kNoFolder;
        const auto full = folderOf(parent)->path / name;
        HANDLE handle = openDirectory(full, /*followLink=*/false, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (handle == INVALID_HANDLE_VALUE && statusOf(GetLastError()) == EntryStatus::NotFound && create) {
            // Another process may create it first; either way it is then opened like any folder.
            if (!CreateDirectoryW(full.c_str(), securityFor(permissions)) &&
                GetLastError() != ERROR_ALREADY_EXISTS) {
                return GetLastError() == ERROR_FILENAME_EXCED_RANGE ? EntryStatus::NameTooLong
                                                                    : EntryStatus::Failed;
            }
            handle = openDirectory(full, /*followLink=*/false, FILE_SHARE_READ | FILE_SHARE_WRITE);
        }
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // Held open elsewhere without sharing, or refused: a link is still told as a link.
            if (isNameSurrogate(full)) return EntryStatus::Link;
            return statusOf(error);
        }
        DWORD attributes = 0;
        if (handleIsNameSurrogate(handle, attributes)) {
            CloseHandle(handle);
            return EntryStatus::Link;
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            CloseHandle(handle);
            return EntryStatus::NotRegular;
        }
        folder = adoptFolder(handle, full);
        return EntryStatus::Ok;
    }

    void closeFolder(Folder folder) override {
        OpenFolder* open = folderOf(folder);
        CloseHandle(open->handle);
        delete open;
    }

    Listing listFolder(Folder folder) override {
        Listing listing;
        WIN32_FIND_DATAW data{};
        const auto pattern = folderOf(folder)->path / L"*";
        const HANDLE find =
            FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
        if (find == INVALID_HANDLE_VALUE) {
            // An empty folder at a drive's root lists nothing at all, not even "." and "..".
            listing.opened = GetLastError() == ERROR_FILE_NOT_FOUND;
            return listing;
        }
        listing.opened = true;
        do {
            const std::wstring_view name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            listing.names.emplace_back(std::wstring(name));
        } while (FindNextFileW(find, &data));
        listing.entryFailed = GetLastError() != ERROR_NO_MORE_FILES;
        FindClose(find);
        return listing;
    }

    EntryStatus readFile(Folder folder, const std::filesystem::path& name, std::size_t maxBytes,
                         std::string& bytes, Permissions* permissions) override {
        bytes.clear();
        // NTFS takes at most 255 UTF-16 units per name: no such file can be there, and no such
        // file can be written (said here, as Linux says it, before any work is done).
        if (name.native().size() > kLongestName) return EntryStatus::NameTooLong;
        const auto full = folderOf(folder)->path / name;
        // Backup semantics open a folder too, so that it is told apart from a file that cannot
        // be read; the reparse point itself is opened, never what it leads to.
        const HANDLE file = CreateFileW(
            full.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (isNameSurrogate(full)) return EntryStatus::Link;
            return statusOf(error);
        }
        auto finish = [&](EntryStatus status) {
            CloseHandle(file);
            if (status != EntryStatus::Ok) bytes.clear();
            return status;
        };
        DWORD attributes = 0;
        if (handleIsNameSurrogate(file, attributes)) return finish(EntryStatus::Link);
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(file) != FILE_TYPE_DISK) {
            return finish(EntryStatus::NotRegular);
        }
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file, &size)) return finish(EntryStatus::Failed);
        if (static_cast<std::uintmax_t>(size.QuadPart) > maxBytes) return finish(EntryStatus::TooLarge);
        if (permissions != nullptr) *permissions = {Permissions::Kind::SameAs, attributes & kKeptAttributes};
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        std::size_t filled = 0;
        while (true) {
            // The size may change under us; grow until a read reports the end, within the limit.
            if (filled == bytes.size()) {
                if (filled > maxBytes) return finish(EntryStatus::TooLarge);
                bytes.resize(bytes.size() + 4096);
            }
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - filled, 1u << 30));
            DWORD got = 0;
            if (!ReadFile(file, bytes.data() + filled, want, &got, nullptr))
                return finish(EntryStatus::Failed);
            if (got == 0) break;
            filled += got;
        }
        bytes.resize(filled);
        if (filled > maxBytes) return finish(EntryStatus::TooLarge);
        return finish(EntryStatus::Ok);
    }

    EntryStatus fileSize(Folder folder, const std::filesystem::path& name, std::uint64_t& size) override {
        size = 0;
        const auto full = folderOf(folder)->path / name;
        const HANDLE file = CreateFileW(
            full.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (isNameSurrogate(full)) return EntryStatus::Link;
            const auto status = statusOf(error);
            return status == EntryStatus::NotFound ? status : EntryStatus::Failed;
        }
        DWORD attributes = 0;
        EntryStatus status = EntryStatus::Ok;
        LARGE_INTEGER length{};
        if (handleIsNameSurrogate(file, attributes)) {
            status = EntryStatus::Link;
        } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(file) != FILE_TYPE_DISK) {
            status = EntryStatus::NotRegular;
        } else if (!GetFileSizeEx(file, &length)) {
            status = EntryStatus::Failed;
        } else {
            size = static_cast<std::uint64_t>(length.QuadPart);
        }
        CloseHandle(file);
        return status;
    }

    bool isLink(Folder folder, const std::filesystem::path& name) override {
        return isNameSurrogate(folderOf(folder)->path / name);
    }

    Handle createExclusive(Folder folder, const std::filesystem::path& name, Permissions permissions,
                           bool& nameTaken) override {
        const auto full = folderOf(folder)->path / name;
        // CREATE_NEW never opens an existing entry, a link included. Sharing delete lets the
        // replacing rename move the file while this handle stays open until the end.
        const HANDLE file =
            CreateFileW(full.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                        securityFor(permissions), CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        const DWORD error = GetLastError();
        nameTaken =
            file == INVALID_HANDLE_VALUE && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
        if (file == INVALID_HANDLE_VALUE) return kInvalidHandle;
        const DWORD after =
            permissions.kind == Permissions::Kind::SameAs && (permissions.bits & kKeptAttributes) != 0
                ? permissions.bits & kKeptAttributes
                : FILE_ATTRIBUTE_NORMAL;
        auto* open = new OpenFile{file, full, after};
        std::lock_guard guard(mutex_);
        pending_[full.native()] = after;
        return reinterpret_cast<Handle>(open);
    }

    std::ptrdiff_t write(Handle handle, const char* data, std::size_t size) override {
        DWORD written = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (!WriteFile(fileOf(handle)->handle, data, want, &written, nullptr)) return -1;
        return static_cast<std::ptrdiff_t>(written);
    }

    bool flush(Handle handle) override { return FlushFileBuffers(fileOf(handle)->handle) != 0; }

    void close(Handle handle) override {
        OpenFile* open = fileOf(handle);
        // Locks are released when the handle closes, but not necessarily at once: say so first.
        if (open->locked) {
            OVERLAPPED at{};
            UnlockFileEx(open->handle, 0, MAXDWORD, MAXDWORD, &at);
        }
        CloseHandle(open->handle);
        // The attributes stay noted until the file is renamed onto its target or removed: the
        // store closes its prepared files before it renames them.
        delete open;
    }

    EntryStatus replace(Folder folder, const std::filesystem::path& from,
                        const std::filesystem::path& to) override {
        const auto source = folderOf(folder)->path / from;
        const auto target = folderOf(folder)->path / to;
        // A file prepared by an earlier run (a commit finished after a crash) gets the normal ones.
        DWORD after = FILE_ATTRIBUTE_NORMAL;
        {
            std::lock_guard guard(mutex_);
            if (auto it = pending_.find(source.native()); it != pending_.end()) after = it->second;
        }
        // Said as such rather than "no permission".
        if (to.native().size() > kLongestName) return EntryStatus::NameTooLong;
        // A read-only file is not replaced (Windows refuses it; Wine running as root would not).
        const DWORD existing = GetFileAttributesW(target.c_str());
        if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY))
            return EntryStatus::Failed;
        // The temporary attribute goes before the move: the file is to stay.
        if (!SetFileAttributesW(source.c_str(), after)) return EntryStatus::Failed;
        // Write-through: the call returns once the rename is on the disk, so no folder flush follows.
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            std::lock_guard guard(mutex_);
            pending_.erase(source.native());
            return EntryStatus::Ok;
        }
        const DWORD error = GetLastError();
        SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_TEMPORARY);
        return error == ERROR_FILENAME_EXCED_RANGE ? EntryStatus::NameTooLong : EntryStatus::Failed;
    }

    bool flushFolder(Folder) override { return true; }

    EntryStatus removeFile(Folder folder, const std::filesystem::path& name) override {
        const auto full = folderOf(folder)->path / name;
        {
            std::lock_guard guard(mutex_);
            pending_.erase(full.native());
        }
        const DWORD attributes = GetFileAttributesW(full.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return statusOf(GetLastError());
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A link or junction to a folder is removed itself; a real folder is not a file.
            if (!isNameSurrogate(full)) return EntryStatus::NotRegular;
            return RemoveDirectoryW(full.c_str()) ? EntryStatus::Ok : EntryStatus::Failed;
        }
        return DeleteFileW(full.c_str()) ? EntryStatus::Ok : EntryStatus::Failed;
    }

    EntryStatus removeFolder(Folder parent, const std::filesystem::path& name) override {
        const auto full = folderOf(parent)->path / name;
        const DWORD attributes = GetFileAttributesW(full.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return statusOf(GetLastError());
        // A junction or a link to a folder is refused, never followed or removed in its place.
        if (isNameSurrogate(full)) return EntryStatus::Link;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return EntryStatus::NotRegular;
        return RemoveDirectoryW(full.c_str()) ? EntryStatus::Ok : EntryStatus::Failed;
    }

    Handle openLockFile(Folder folder, const std::filesystem::path& name) override {
        const auto full = folderOf(folder)->path / name;
        const HANDLE file =
            CreateFileW(full.c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, ownerOnlyAttributes(),
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) return kInvalidHandle;
        DWORD attributes = 0;
        if (handleIsNameSurrogate(file, attributes) || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
            GetFileType(file) != FILE_TYPE_DISK) {
            CloseHandle(file);
            return kInvalidHandle;
        }
        return reinterpret_cast<Handle>(new OpenFile{file, full, FILE_ATTRIBUTE_NORMAL});
    }

    // LockFileEx locks belong to the handle, so the lock also holds between two stores of one
    // process, as flock does on Linux.
    LockOutcome tryLock(Handle handle, bool exclusive) override {
        OpenFile* open = fileOf(handle);
        OVERLAPPED at{};
        const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        if (LockFileEx(open->handle, flags, 0, MAXDWORD, MAXDWORD, &at)) {
            open->locked = true;
            return LockOutcome::Locked;
        }
        const DWORD error = GetLastError();
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? LockOutcome::Busy
                                                                          : LockOutcome::Failed;
    }

  private:
    std::mutex mutex_;
    std::map<std::wstring, DWORD> pending_;  // temporary file -> attributes after its rename
};

}  // namespace

FileSystem& systemFileSystem() {
    static WindowsFileSystem instance;
    return instance;
}

std::string pathToUtf8(const std::filesystem::path& path) { return wideToUtf8(path.native()); }

std::filesystem::path pathFromUtf8(std::string_view text) { return std::filesystem::path(utf8ToWide(text)); }

}  // namespace kavilo
