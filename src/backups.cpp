/*
 * Lists, reads and deletes the copies kept under .kavilo/backups, where each backup is a folder
 * named by its stamp and holds the workspace folders with their files. The three public functions
 * run inside the store's lock, open folders step by step from the root through openBackups and
 * openIn, and turn the entry status into a sentence for the user. stampsOf gives a common order,
 * oldest first, which listing walks backwards and deleting walks forwards up to a limit.
 */
#include "backups.h"

#include <algorithm>

#include "commit_journal.h"
#include "utf8.h"
#include "workspace_paths.h"

namespace kavilo {
namespace {

using EntryStatus = FileSystem::EntryStatus;

constexpr const char* kNotFound = "This backup no longer exists";
constexpr const char* kInvalidStamp = "Invalid backup";
constexpr const char* kCannotRead = "Cannot read backups";

// Stamps from callers are used as folder names, and allowing digits only keeps separators and ".."
// out of them.
bool isStamp(const std::string& text) {
    return !text.empty() && text.size() <= 20 && text.find_first_not_of("0123456789") == std::string::npos;
}

// Stamps are decimal nanoseconds without leading zeros: a longer one is later.
bool earlier(const std::string& a, const std::string& b) {
    // "999" comes before "1000" because it is shorter; plain text order would put it after. Text
    // order decides only between equal lengths.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// `.kavilo/backups` of the workspace, opened without following links; NotFound when there is none.
EntryStatus openBackups(FileSystem& fileSystem, const std::filesystem::path& root, FolderHandle& backups) {
    FileSystem::Folder handle = FileSystem::kNoFolder;
    auto status = fileSystem.openRoot(root, /*create=*/false, handle);
    if (status != EntryStatus::Ok) return status;
    // The variable handle is reused by the next open, so each folder goes into a FolderHandle
    // before its value is overwritten.
    const FolderHandle rootFolder(fileSystem, handle);
    status =
        fileSystem.openFolder(rootFolder.get(), ".kavilo", /*create=*/false, FileSystem::kDefault, handle);
    if (status != EntryStatus::Ok) return status;
    const FolderHandle host(fileSystem, handle);
    status = fileSystem.openFolder(host.get(), "backups", /*create=*/false, FileSystem::kDefault, handle);
    if (status != EntryStatus::Ok) return status;
    // Assigned only when all three opens succeeded; on any other status the caller's handle stays
    // as it was.
    backups = FolderHandle(fileSystem, handle);
    return EntryStatus::Ok;
}

// Returns an empty handle on failure. Callers that simply skip such a folder leave status out;
// readBackup passes it to learn the reason.
FolderHandle openIn(FileSystem& fileSystem, FileSystem::Folder parent, const std::string& name,
                    EntryStatus* status = nullptr) {
    FileSystem::Folder handle = FileSystem::kNoFolder;
    const auto opened = fileSystem.openFolder(parent, name, /*create=*/false, FileSystem::kDefault, handle);
    if (status != nullptr) *status = opened;
    return opened == EntryStatus::Ok ? FolderHandle(fileSystem, handle) : FolderHandle();
}

struct BackupFile {
    std::string path;
    std::uint64_t bytes;
};

// The backed-up files of one backup folder, in path order. Entries no commit writes (unfinished
// copies, links, anything off the allowlist) are passed over.
std::vector<BackupFile> filesOf(FileSystem& fileSystem, FileSystem::Folder backup) {
    std::vector<BackupFile> files;
    for (const char* folder : kWorkspaceFolders) {
        const auto open = openIn(fileSystem, backup, folder);
        if (!open) continue;
        for (const auto& entry : fileSystem.listFolder(open.get()).names) {
            const std::string name = pathToUtf8(entry);
            // The name must come through pathToUtf8 unchanged and pass the path rules, so that
            // what is listed can be asked for again by the same text.
            if (name != entry.native() || !isAllowedWorkspacePath(folder, name) || !isValidPathPiece(name))
                continue;
            std::uint64_t size = 0;
            if (fileSystem.fileSize(open.get(), entry, size) != EntryStatus::Ok) continue;
            files.push_back({std::string(folder) + "/" + name, size});
        }
    }
    // Makes the result independent of the order in which the file system lists entries.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return files;
}

std::vector<std::string> stampsOf(FileSystem& fileSystem, FileSystem::Folder backups) {
    std::vector<std::string> stamps;
    for (const auto& entry : fileSystem.listFolder(backups).names) {
        if (isStamp(entry.native())) stamps.push_back(entry.native());
    }
    std::sort(stamps.begin(), stamps.end(), earlier);
    return stamps;
}

}  // namespace

Result<Json> listBackups(WorkspaceStore& store) {
    return store.withLock<Json>(
        [&]() -> Result<Json> {
            auto& fileSystem = store.fileSystem();
            FolderHandle backups;
            const auto status = openBackups(fileSystem, store.root(), backups);
            // A workspace that has no backups yet gets an empty list, not an error.
            if (status == EntryStatus::NotFound) return Json::array();
            if (status == EntryStatus::Link) return fail(kSymbolicLink);
            if (status != EntryStatus::Ok) return fail(kCannotRead);
            Json answer = Json::array();
            const auto stamps = stampsOf(fileSystem, backups.get());
            // Walks the ascending stamps from the end, so the newest backup comes first.
            for (auto it = stamps.rbegin(); it != stamps.rend(); ++it) {
                const auto folder = openIn(fileSystem, backups.get(), *it);
                if (!folder) continue;
                Json files = Json::array();
                for (const auto& file : filesOf(fileSystem, folder.get()))
                    files.push_back({{"path", file.path}, {"bytes", file.bytes}});
                // A backup in which filesOf accepts nothing is left out, so each listed stamp has
                // at least one file.
                if (files.empty()) continue;
                answer.push_back({{"stamp", *it}, {"files", std::move(files)}});
            }
            return answer;
        },
        WorkspaceStore::Access::Read);
}

Result<std::string> readBackup(WorkspaceStore& store, const std::string& stamp, const std::string& path) {
    // Stamp and path are both checked before the lock is taken, so a malformed request touches no
    // files.
    if (!isStamp(stamp)) return fail(kInvalidStamp);
    auto parsed = parseWorkspacePath(path);
    if (!parsed) return parsed.failure();
    const WorkspacePath target = parsed.value();
    return store.withLock<std::string>(
        [&]() -> Result<std::string> {
            auto& fileSystem = store.fileSystem();
            FolderHandle backups;
            // One status runs through all the steps below. Whichever step stops the descent leaves
            // its reason there, and the lines after the nesting translate it, so a missing stamp,
            // folder or file all give the same sentence.
            auto status = openBackups(fileSystem, store.root(), backups);
            if (status == EntryStatus::Ok) {
                const auto backup = openIn(fileSystem, backups.get(), stamp, &status);
                if (status == EntryStatus::Ok) {
                    const auto folder = openIn(fileSystem, backup.get(), target.folder, &status);
                    if (status == EntryStatus::Ok) {
                        std::string text;
                        status = fileSystem.readFile(folder.get(), target.name, kMaxWorkspaceFileBytes, text);
                        // Text that is not UTF-8 is treated as a failed read and is not handed
                        // out.
                        if (status == EntryStatus::Ok && !isValidUtf8(text)) status = EntryStatus::Failed;
                        if (status == EntryStatus::Ok) return text;
                    }
                }
            }
            if (status == EntryStatus::NotFound) return fail(kNotFound);
            if (status == EntryStatus::Link) return fail(kSymbolicLink);
            return fail(kCannotRead);
        },
        WorkspaceStore::Access::Read);
}

Result<Json> deleteBackupsBefore(WorkspaceStore& store, const std::string& before) {
    if (!isStamp(before)) return fail(kInvalidStamp);
    return store.withLock<Json>([&]() -> Result<Json> {
        auto& fileSystem = store.fileSystem();
        FolderHandle backups;
        const auto status = openBackups(fileSystem, store.root(), backups);
        // Nothing to delete counts as success, with the same members as a real deletion.
        if (status == EntryStatus::NotFound) return Json{{"bytes", 0}, {"folders", 0}};
        if (status == EntryStatus::Link) return fail(kSymbolicLink);
        if (status != EntryStatus::Ok) return fail(kCannotRead);
        std::uint64_t bytes = 0;
        int folders = 0;
        bool failed = false;
        for (const auto& stamp : stampsOf(fileSystem, backups.get())) {
            // The stamps ascend, so the first one that is not earlier ends the work. The limit
            // itself is kept: with 900, 1000 and 1100 and a limit of 1000, only 900 is handled.
            if (!earlier(stamp, before)) break;
            const auto backup = openIn(fileSystem, backups.get(), stamp);
            if (!backup) continue;
            // Only what a commit writes is removed; anything else keeps its folder in place.
            for (const char* folder : kWorkspaceFolders) {
                const auto open = openIn(fileSystem, backup.get(), folder);
                if (!open) continue;
                for (const auto& entry : fileSystem.listFolder(open.get()).names) {
                    std::uint64_t size = 0;
                    // The size is read first because it is gone after the removal. An entry whose
                    // size cannot be read is neither removed nor reported as a failure.
                    if (fileSystem.fileSize(open.get(), entry, size) != EntryStatus::Ok) continue;
                    if (fileSystem.removeFile(open.get(), entry) == EntryStatus::Ok) {
                        bytes += size;
                    } else {
                        failed = true;
                    }
                }
                // The result is ignored here; whether the stamp's folder can be removed below
                // decides if it is counted.
                fileSystem.removeFolder(backup.get(), folder);
            }
            if (fileSystem.removeFolder(backups.get(), stamp) == EntryStatus::Ok) ++folders;
        }
        fileSystem.flushFolder(backups.get());
        // Reported only after the loop, so one file that cannot be removed does not stop the rest.
        // A failed call may therefore already have deleted other backups.
        if (failed) return fail("Some backups could not be deleted. Check write permissions.");
        return Json{{"bytes", bytes}, {"folders", folders}};
    });
}

}  // namespace kavilo
