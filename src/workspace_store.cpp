#include "workspace_store.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <string_view>
#include <thread>
#include <unordered_set>

#include "commit_journal.h"
#include "utf8.h"
#include "workspace_paths.h"

namespace kavilo {
namespace {

using EntryStatus = FileSystem::EntryStatus;

constexpr const char* kCannotReadExisting = "Cannot read existing file";
constexpr const char* kNameTooLong = "File name is too long";
constexpr const char* kHostFolder = ".kavilo";
constexpr const char* kBackupsFolder = "backups";
constexpr const char* kLockFile = "workspace.lock";
constexpr auto kLockPoll = std::chrono::milliseconds(10);
constexpr int kTemporaryNameAttempts = 64;

std::string randomSuffix() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kAlphabet) - 2);
    std::string out(6, ' ');
    for (char& c : out) c = kAlphabet[pick(generator)];
    return out;
}

std::string backupStamp() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return nanos < 0 ? "0" : std::to_string(nanos);
}

// The failing step's sentence, then what the undo left behind. With backups, every replaced or
// deleted text is in them whatever the undo managed; a batch of new files made none.
std::string afterUndo(std::string step, bool backedUp, bool undone) {
    if (!step.ends_with('.')) step += '.';
    if (backedUp) return step + " Original files are retained in .kavilo/backups.";
    return step + (undone ? " No files were changed." : " Some new files could not be removed.");
}

// "It is larger than 128 MiB.", the reason given after the file's name.

// Reads a file as strict UTF-8 text.
EntryStatus readText(FileSystem& fileSystem, FileSystem::Folder folder, const std::filesystem::path& name,
                     std::string& text, FileSystem::Permissions* permissions = nullptr) {
    const auto status = fileSystem.readFile(folder, name, kMaxWorkspaceFileBytes, text, permissions);
    if (status == EntryStatus::Ok && !isValidUtf8(text)) return EntryStatus::Failed;
    return status;
}

// The workspace folders one pass needs, each opened once from the root.
class OpenFolders {
  public:
    OpenFolders(FileSystem& fileSystem, FileSystem::Folder root, bool create)
        : fileSystem_(fileSystem), root_(root), create_(create) {}

    // Ok with the folder; NotFound when it is missing and not to be created; otherwise why not.
    EntryStatus open(const std::string& name, FileSystem::Folder& folder) {
        auto it = opened_.find(name);
        if (it == opened_.end()) {
            FileSystem::Folder handle = FileSystem::kNoFolder;
            EntryStatus status = root_ == FileSystem::kNoFolder
                                     ? EntryStatus::NotFound
                                     : fileSystem_.openFolder(root_, pathFromUtf8(name), create_,
                                                              FileSystem::kDefault, handle);
            it = opened_.emplace(name, Entry{status, FolderHandle(fileSystem_, handle)}).first;
        }
        folder = it->second.folder.get();
        return it->second.status;
    }

  private:
    struct Entry {
        EntryStatus status;
        FolderHandle folder;
    };
    FileSystem& fileSystem_;
    FileSystem::Folder root_;
    bool create_;
    std::map<std::string, Entry> opened_;
};

}  // namespace

std::string tooLargeReason() {
    return "It is larger than " + std::to_string(kMaxWorkspaceFileBytes >> 20) + " MiB.";
}

FileSystem::EntryStatus readWorkspaceFile(FileSystem& fileSystem, const std::filesystem::path& root,
                                          const std::string& path, std::string& bytes) {
    const std::filesystem::path relative = pathFromUtf8(path);
    FileSystem::Folder rootHandle = FileSystem::kNoFolder;
    auto status = fileSystem.openRoot(root, /*create=*/false, rootHandle);
    if (status != EntryStatus::Ok) return status;
    FolderHandle current(fileSystem, rootHandle);
    for (const auto& piece : relative.parent_path()) {
        FileSystem::Folder handle = FileSystem::kNoFolder;
        status = fileSystem.openFolder(current.get(), piece, /*create=*/false, FileSystem::kDefault, handle);
        if (status != EntryStatus::Ok) return status;
        current = FolderHandle(fileSystem, handle);
    }
    return fileSystem.readFile(current.get(), relative.filename(), kMaxWorkspaceFileBytes, bytes);
}

FileSystem::EntryStatus readHostFile(FileSystem& fileSystem, const std::filesystem::path& root,
                                     const std::filesystem::path& name, std::string& bytes) {
    FileSystem::Folder rootHandle = FileSystem::kNoFolder;
    auto status = fileSystem.openRoot(root, /*create=*/false, rootHandle);
    if (status != EntryStatus::Ok) return status;
    const FolderHandle rootFolder(fileSystem, rootHandle);
    FileSystem::Folder hostHandle = FileSystem::kNoFolder;
    status = fileSystem.openFolder(rootFolder.get(), kHostFolder, /*create=*/false, FileSystem::kDefault,
                                   hostHandle);
    if (status != EntryStatus::Ok) return status;
    const FolderHandle hostFolder(fileSystem, hostHandle);
    return fileSystem.readFile(hostFolder.get(), name, kMaxWorkspaceFileBytes, bytes);
}

WorkspaceStore::WorkspaceStore(std::filesystem::path root, FileSystem& fileSystem)
    : root_(std::move(root)), fileSystem_(fileSystem) {}

bool WorkspaceStore::isBroken() {
    std::lock_guard guard(mutex_);
    return broken_;
}

Result<FileMap> WorkspaceStore::readWorkspace() {
    auto listing = readWorkspaceListing();
    if (!listing) return listing.failure();
    return std::move(listing.value().files);
}

Result<WorkspaceListing> WorkspaceStore::readWorkspaceListing() {
    return withLock<WorkspaceListing>([this] { return readWorkspaceLocked(); }, Access::Read);
}

Result<std::vector<SkippedFile>> WorkspaceStore::readWorkspaceEach(const ListedFile& onFile) {
    return withLock<std::vector<SkippedFile>>([&] { return readEachLocked(onFile); }, Access::Read);
}

Status WorkspaceStore::commitFiles(const std::vector<FileChange>& changes) {
    return withLock<Unit>([&] { return commitFilesLocked(changes); });
}

Result<WorkspaceStore::ProcessLock> WorkspaceStore::lockBetweenProcesses(Access access) {
    // Where no lock file can be made (a read-only workspace, a linked .kavilo), no other process
    // can write through us either: the operation goes on and meets the same obstacle itself,
    // with its own sentence.
    FileSystem::Folder rootHandle = FileSystem::kNoFolder;
    if (fileSystem_.openRoot(root_, /*create=*/true, rootHandle) != EntryStatus::Ok) return ProcessLock();
    const FolderHandle root(fileSystem_, rootHandle);
    FileSystem::Folder hostHandle = FileSystem::kNoFolder;
    if (fileSystem_.openFolder(root.get(), kHostFolder, /*create=*/true, FileSystem::kDefault, hostHandle) !=
        EntryStatus::Ok) {
        return ProcessLock();
    }
    const FolderHandle host(fileSystem_, hostHandle);
    const auto handle = fileSystem_.openLockFile(host.get(), kLockFile);
    if (handle == FileSystem::kInvalidHandle) return ProcessLock();
    ProcessLock lock(fileSystem_, handle);

    const auto deadline = std::chrono::steady_clock::now() + lockPatience_;
    while (true) {
        switch (fileSystem_.tryLock(handle, access == Access::Write)) {
            case FileSystem::LockOutcome::Locked:
                return lock;
            case FileSystem::LockOutcome::Failed:
                return ProcessLock();
            case FileSystem::LockOutcome::Busy:
                break;
        }
        if (std::chrono::steady_clock::now() >= deadline) return fail(kWorkspaceBusy);
        std::this_thread::sleep_for(kLockPoll);
    }
}

Result<FolderHandle> WorkspaceStore::openRoot(bool create, const char* failure) {
    FileSystem::Folder handle = FileSystem::kNoFolder;
    if (fileSystem_.openRoot(root_, create, handle) != EntryStatus::Ok) return fail(failure);
    return FolderHandle(fileSystem_, handle);
}

Result<FolderHandle> WorkspaceStore::openPath(FileSystem::Folder from, const std::filesystem::path& relative,
                                              FileSystem::Permissions permissions, const char* failure) {
    FolderHandle current;
    FileSystem::Folder parent = from;
    for (const auto& piece : relative) {
        FileSystem::Folder handle = FileSystem::kNoFolder;
        const auto status = fileSystem_.openFolder(parent, piece, /*create=*/true, permissions, handle);
        if (status == EntryStatus::Link) return fail(kSymbolicLink);
        if (status != EntryStatus::Ok) return fail(failure);
        current = FolderHandle(fileSystem_, handle);
        parent = current.get();
    }
    if (!current) return fail(failure);
    return current;
}

Result<WorkspaceListing> WorkspaceStore::readWorkspaceLocked() {
    WorkspaceListing listing;
    auto skipped = readEachLocked([&listing](const std::string& path, std::string& text) {
        listing.files.insert_or_assign(path, std::move(text));
        return true;
    });
    if (!skipped) return skipped.failure();
    listing.skipped = std::move(skipped.value());
    return listing;
}

Result<std::vector<SkippedFile>> WorkspaceStore::readEachLocked(const ListedFile& onFile) {
    auto root = openRoot(/*create=*/true, "Cannot create workspace folder");
    if (!root) return root.failure();
    // Every folder is listed before the first file is read, so that a folder that cannot be read
    // fails the listing before a caller has passed anything on.
    struct Entry {
        std::string path;
        std::size_t folder;
        std::string name;
    };
    std::vector<FolderHandle> folders;
    std::vector<Entry> entries;
    for (const char* folder : kWorkspaceFolders) {
        FileSystem::Folder handle = FileSystem::kNoFolder;
        const auto opened =
            fileSystem_.openFolder(root.value().get(), folder, /*create=*/true, FileSystem::kDefault, handle);
        if (opened == EntryStatus::Link) return fail(kSymbolicLink);
        if (opened != EntryStatus::Ok) return fail("Cannot create workspace folder");
        folders.emplace_back(fileSystem_, handle);
        auto listed = fileSystem_.listFolder(handle);
        if (!listed.opened) return fail("Cannot read workspace folder");
        if (listed.entryFailed) return fail("Cannot read workspace entry");
        for (const auto& entry : listed.names) {
            std::string name = pathToUtf8(entry);
            // A name no path could name (a line break in it, say) is passed over like any other
            // file the page does not own, rather than making the whole listing fail.
            if (!isAllowedWorkspacePath(folder, name) || !isValidPathPiece(name)) continue;
            entries.push_back({std::string(folder) + "/" + name, folders.size() - 1, std::move(name)});
        }
    }
    // In path order, as the listing's map holds them.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });

    std::vector<SkippedFile> skipped;
    std::string text;
    for (const auto& [path, folder, name] : entries) {
        // One entry that cannot be read is left out with its reason; every other file opens.
        // Opened by the name as text, so a name that is not UTF-8 is never listed under a name
        // that a later commit would not find.
        const auto read = fileSystem_.readFile(folders[folder].get(), pathFromUtf8(name),
                                               kMaxWorkspaceFileBytes, text, nullptr);
        switch (read) {
            case EntryStatus::Ok:
                break;
            case EntryStatus::NotFound:
                continue;  // gone since the folder was listed
            case EntryStatus::Link:
                skipped.push_back({path, kSymbolicLink});  // never followed
                continue;
            case EntryStatus::NotRegular:
                skipped.push_back({path, kNotAFile});
                continue;
            case EntryStatus::TooLarge:
                skipped.push_back({path, tooLargeReason()});
                continue;
            case EntryStatus::NameTooLong:
            case EntryStatus::Failed:
                skipped.push_back({path, kUnreadable});
                continue;
        }
        if (!isValidUtf8(text)) {
            skipped.push_back({path, kNotUtf8});
            continue;
        }
        if (!onFile(path, text)) break;
    }
    std::sort(skipped.begin(), skipped.end(),
              [](const SkippedFile& a, const SkippedFile& b) { return a.path < b.path; });
    return skipped;
}

Status WorkspaceStore::commitFilesLocked(const std::vector<FileChange>& changes) {
    auto checked = checkPass(changes);
    if (!checked) return checked.failure();
    std::string stamp;
    auto backedUp = backupPass(changes, checked.value(), stamp);
    if (!backedUp) return backedUp;
    return applyPass(changes, checked.value(), stamp);
}

// Proves the disk holds what the page believes, before anything is written. Nothing is changed.
Result<std::vector<WorkspaceStore::Target>> WorkspaceStore::checkPass(
    const std::vector<FileChange>& changes) {
    std::vector<Target> targets;
    targets.reserve(changes.size());
    std::unordered_set<std::string_view> seen;
    seen.reserve(changes.size());
    FolderHandle root;
    FileSystem::Folder rootHandle = FileSystem::kNoFolder;
    const auto rootStatus = fileSystem_.openRoot(root_, /*create=*/false, rootHandle);
    if (rootStatus == EntryStatus::Ok) {
        root = FolderHandle(fileSystem_, rootHandle);
    } else if (rootStatus != EntryStatus::NotFound) {
        return fail(kCannotReadExisting);
    }
    OpenFolders folders(fileSystem_, root.get(), /*create=*/false);
    for (const auto& change : changes) {
        if (!seen.insert(change.path).second) return fail("Duplicate file in save batch");
        auto parsed = parseWorkspacePath(change.path);
        if (!parsed) return parsed.failure();
        // What is saved must load again.
        if (change.content && change.content->size() > kMaxWorkspaceFileBytes)
            return fail("Cannot save " + change.path + ". " + tooLargeReason());
        Target target{std::move(parsed.value()), FileSystem::kDefault};
        FileSystem::Folder folder = FileSystem::kNoFolder;
        auto status = folders.open(target.path.folder, folder);
        std::string current;
        if (status == EntryStatus::Ok)
            status =
                readText(fileSystem_, folder, pathFromUtf8(target.path.name), current, &target.permissions);
        if (status == EntryStatus::Link) return fail(kSymbolicLink);
        if (status == EntryStatus::NameTooLong) return fail(kNameTooLong);
        if (status == EntryStatus::TooLarge)
            return fail("Cannot read " + change.path + ". " + tooLargeReason());
        if (status != EntryStatus::Ok && status != EntryStatus::NotFound) return fail(kCannotReadExisting);
        const bool present = status == EntryStatus::Ok;
        const bool agrees = present ? change.expected && *change.expected == current : !change.expected;
        if (!agrees) return fail("Files changed outside Kavilo. Reload the workspace before saving.");
        targets.push_back(std::move(target));
    }
    return targets;
}

// Copies every text about to be replaced or deleted into a new, owner-only backup folder, each
// copy no more readable than its original. A failure leaves the workspace files untouched.
Status WorkspaceStore::backupPass(const std::vector<FileChange>& changes, const std::vector<Target>& targets,
                                  std::string& stamp) {
    bool anyBackup = false;
    for (const auto& change : changes) anyBackup = anyBackup || change.expected.has_value();
    if (!anyBackup) return success();
    auto root = openRoot(/*create=*/true, "Cannot create folder");
    if (!root) return root.failure();
    auto host = openPath(root.value().get(), kHostFolder, FileSystem::kDefault, "Cannot create folder");
    if (!host) return host.failure();
    stamp = backupStamp();
    auto backup = openPath(host.value().get(), std::filesystem::path(kBackupsFolder) / stamp,
                           FileSystem::kOwnerOnly, "Cannot create folder");
    if (!backup) return backup.failure();
    std::map<std::string, FolderHandle> copies;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (!changes[i].expected) continue;
        const auto& [path, permissions] = targets[i];
        auto it = copies.find(path.folder);
        if (it == copies.end()) {
            auto folder = openPath(backup.value().get(), pathFromUtf8(path.folder), FileSystem::kOwnerOnly,
                                   "Cannot create folder");
            if (!folder) return folder.failure();
            it = copies.emplace(path.folder, std::move(folder.value())).first;
        }
        bool replaced = false;
        auto written =
            writeIn(it->second.get(), pathFromUtf8(path.name), *changes[i].expected, permissions, replaced);
        if (!written) return written;
    }
    return success();
}

// Makes the batch all-or-nothing, also across a crash. Prepare: every new text becomes a flushed
// temporary file beside its target. Journal: the batch is recorded durably (paths, hashes of old
// and new texts, temporary names). Apply: each change in order is a rename or a removal; if one
// fails, the applied ones are undone in reverse. Folders are flushed, then the journal goes: only
// then is the commit complete, and only then does it report success. A crash anywhere in between
// is finished or undone by recovery at the next start (commit_recovery.cpp). Each folder is
// opened again from the root and each target checked again, so a link swapped in since the check
// is refused. A replaced file keeps its permissions.
Status WorkspaceStore::applyPass(const std::vector<FileChange>& changes, const std::vector<Target>& targets,
                                 const std::string& stamp) {
    bool backedUp = false;
    for (const auto& change : changes) backedUp = backedUp || change.expected.has_value();
    if (changes.empty()) return success();
    auto root = openRoot(/*create=*/true, "Cannot create folder");
    if (!root) return fail(afterUndo(root.error(), backedUp, /*undone=*/true));
    OpenFolders folders(fileSystem_, root.value().get(), /*create=*/true);

    // The folder of a change, refusing a link in place of the folder or of the target.
    auto folderOf = [&](const Target& target, FileSystem::Folder& folder) -> Status {
        const auto opened = folders.open(target.path.folder, folder);
        if (opened == EntryStatus::Link ||
            (opened == EntryStatus::Ok && fileSystem_.isLink(folder, pathFromUtf8(target.path.name)))) {
            return fail(kSymbolicLink);
        }
        if (opened != EntryStatus::Ok) return fail("Cannot create folder");
        return success();
    };

    std::vector<std::optional<std::filesystem::path>> prepared(changes.size());
    // Clean-up after a failed batch tries a removal twice: what stays behind would otherwise wait
    // for the next start's sweep (a temporary file), or be finished by it (the journal, or a file
    // the batch created).
    auto removeTwice = [&](FileSystem::Folder folder, const std::filesystem::path& name) {
        return fileSystem_.removeFile(folder, name) == EntryStatus::Ok ||
               fileSystem_.removeFile(folder, name) == EntryStatus::Ok;
    };
    auto discardPrepared = [&] {
        for (std::size_t i = 0; i < changes.size(); ++i) {
            FileSystem::Folder folder = FileSystem::kNoFolder;
            if (prepared[i] && folders.open(targets[i].path.folder, folder) == EntryStatus::Ok)
                removeTwice(folder, *prepared[i]);
        }
    };

    CommitJournal journal{stamp, {}};
    journal.entries.reserve(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const auto& change = changes[i];
        JournalEntry entry{change.path, std::nullopt, std::nullopt, std::nullopt};
        if (change.expected) entry.oldHash = sha256Hex(*change.expected);
        if (change.content) {
            FileSystem::Folder folder = FileSystem::kNoFolder;
            Status step = folderOf(targets[i], folder);
            if (step) {
                auto temporary = writeTemporary(folder, *change.content, targets[i].permissions);
                if (temporary) {
                    prepared[i] = temporary.value();
                } else {
                    step = temporary.failure();
                }
            }
            if (!step) {
                discardPrepared();
                return fail(afterUndo(step.error(), backedUp, /*undone=*/true));
            }
            entry.newHash = sha256Hex(*change.content);
            entry.temporary = pathToUtf8(*prepared[i]);
        }
        journal.entries.push_back(std::move(entry));
    }

    auto host = openPath(root.value().get(), kHostFolder, FileSystem::kDefault, "Cannot create folder");
    Status recorded = host ? success() : Status(host.failure());
    if (recorded) {
        bool replaced = false;
        recorded = writeIn(host.value().get(), kCommitJournalName, journalText(journal),
                           FileSystem::kOwnerOnly, replaced);
        // A journal that landed but could not be flushed is removed below like any other.
        if (!recorded && replaced) fileSystem_.removeFile(host.value().get(), kCommitJournalName);
    }
    if (!recorded) {
        discardPrepared();
        return fail(afterUndo(recorded.error(), backedUp, /*undone=*/true));
    }
    auto dropJournal = [&] {
        if (removeTwice(host.value().get(), kCommitJournalName)) fileSystem_.flushFolder(host.value().get());
    };

    std::vector<std::size_t> applied;
    // Puts back what the applied changes replaced and removes what they created; false when a
    // step of that failed (the backups still hold every replaced text, and the journal stays so
    // that recovery finishes the undo).
    auto undo = [&] {
        bool undone = true;
        for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
            const auto& done = changes[*it];
            const auto& [path, permissions] = targets[*it];
            FileSystem::Folder folder = FileSystem::kNoFolder;
            if (folders.open(path.folder, folder) != EntryStatus::Ok) {
                undone = false;
            } else if (!done.expected) {
                const bool removed = removeTwice(folder, pathFromUtf8(path.name));
                if (removed) fileSystem_.flushFolder(folder);
                undone = undone && removed;
            } else {
                // A text put back whose folder flush failed is back all the same.
                bool restored = false;
                undone =
                    (writeIn(folder, pathFromUtf8(path.name), *done.expected, permissions, restored).ok() ||
                     restored) &&
                    undone;
            }
        }
        discardPrepared();
        if (undone) dropJournal();
        return undone;
    };

    std::vector<FileSystem::Folder> touched;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const auto& change = changes[i];
        const auto& path = targets[i].path;
        FileSystem::Folder folder = FileSystem::kNoFolder;
        Status step = folderOf(targets[i], folder);
        bool changed = false;  // the target already holds the change, even if a later step failed
        if (step && !change.content) {
            changed = fileSystem_.removeFile(folder, pathFromUtf8(path.name)) == EntryStatus::Ok;
            if (!changed) step = fail("Could not delete file");
        } else if (step) {
            switch (fileSystem_.replace(folder, *prepared[i], pathFromUtf8(path.name))) {
                case EntryStatus::Ok:
                    changed = true;
                    prepared[i].reset();
                    break;
                case EntryStatus::NameTooLong:
                    step = fail(kNameTooLong);
                    break;
                default:
                    step = fail("Could not replace file. Check write permissions.");
                    break;
            }
        }
        if (changed) {
            applied.push_back(i);
            if (std::find(touched.begin(), touched.end(), folder) == touched.end()) touched.push_back(folder);
        }
        if (!step) return fail(afterUndo(step.error(), backedUp, undo()));
    }
    // The new names are not durable until the folders' entries are; a commit that cannot make
    // them so is undone like one whose rename failed.
    for (const auto folder : touched) {
        if (!fileSystem_.flushFolder(folder))
            return fail(afterUndo("Could not flush file to disk", backedUp, undo()));
    }
    dropJournal();
    return success();
}

Status WorkspaceStore::writeFileAtomically(const std::filesystem::path& relative, const std::string& text,
                                           FileSystem::Permissions permissions) {
    if (relative.is_absolute() || !relative.has_parent_path() || !relative.has_filename()) {
        return fail("Invalid file path");
    }
    auto root = openRoot(/*create=*/true, "Cannot create folder");
    if (!root) return root.failure();
    auto folder =
        openPath(root.value().get(), relative.parent_path(), FileSystem::kDefault, "Cannot create folder");
    if (!folder) return folder.failure();
    bool replaced = false;
    return writeIn(folder.value().get(), relative.filename(), text, permissions, replaced);
}

FileSystem::EntryStatus WorkspaceStore::removeHostFile(const std::filesystem::path& name) {
    FileSystem::Folder rootHandle = FileSystem::kNoFolder;
    auto status = fileSystem_.openRoot(root_, /*create=*/false, rootHandle);
    if (status != EntryStatus::Ok) return status;
    const FolderHandle root(fileSystem_, rootHandle);
    FileSystem::Folder hostHandle = FileSystem::kNoFolder;
    status =
        fileSystem_.openFolder(root.get(), kHostFolder, /*create=*/false, FileSystem::kDefault, hostHandle);
    if (status != EntryStatus::Ok) return status;
    const FolderHandle host(fileSystem_, hostHandle);
    status = fileSystem_.removeFile(host.get(), name);
    if (status == EntryStatus::Ok) fileSystem_.flushFolder(host.get());
    return status;
}

Status WorkspaceStore::fillTemporary(FileSystem::Folder folder, const std::string& text,
                                     FileSystem::Permissions permissions, std::filesystem::path& temporary,
                                     FileSystem::Handle& handle) {
    handle = FileSystem::kInvalidHandle;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && handle == FileSystem::kInvalidHandle;
         ++attempt) {
        temporary = ".tmp" + randomSuffix();
        bool nameTaken = false;
        handle = fileSystem_.createExclusive(folder, temporary, permissions, nameTaken);
        if (handle == FileSystem::kInvalidHandle && !nameTaken) break;
    }
    if (handle == FileSystem::kInvalidHandle) return fail("Cannot create temporary save file");

    auto abandon = [&](const char* message) {
        fileSystem_.close(handle);
        handle = FileSystem::kInvalidHandle;
        fileSystem_.removeFile(folder, temporary);
        return fail(message);
    };

    for (std::size_t written = 0; written < text.size();) {
        const auto n = fileSystem_.write(handle, text.data() + written, text.size() - written);
        if (n <= 0) return abandon("Could not save file. Check disk space.");
        written += static_cast<std::size_t>(n);
    }
    if (!fileSystem_.flush(handle)) return abandon("Could not flush file to disk");
    return success();
}

Result<std::filesystem::path> WorkspaceStore::writeTemporary(FileSystem::Folder folder,
                                                             const std::string& text,
                                                             FileSystem::Permissions permissions) {
    std::filesystem::path temporary;
    FileSystem::Handle handle = FileSystem::kInvalidHandle;
    auto filled = fillTemporary(folder, text, permissions, temporary, handle);
    if (!filled) return filled.failure();
    fileSystem_.close(handle);
    return temporary;
}

Status WorkspaceStore::writeIn(FileSystem::Folder folder, const std::filesystem::path& name,
                               const std::string& text, FileSystem::Permissions permissions, bool& replaced) {
    replaced = false;
    std::filesystem::path temporary;
    FileSystem::Handle handle = FileSystem::kInvalidHandle;
    auto filled = fillTemporary(folder, text, permissions, temporary, handle);
    if (!filled) return filled;
    auto abandon = [&](const char* message) {
        fileSystem_.close(handle);
        fileSystem_.removeFile(folder, temporary);
        return fail(message);
    };
    switch (fileSystem_.replace(folder, temporary, name)) {
        case EntryStatus::Ok:
            break;
        case EntryStatus::NameTooLong:
            return abandon(kNameTooLong);
        default:
            return abandon("Could not replace file. Check write permissions.");
    }
    replaced = true;
    fileSystem_.close(handle);
    // The new name is not durable until the folder's entry is.
    if (!fileSystem_.flushFolder(folder)) return fail("Could not flush file to disk");
    return success();
}

}  // namespace kavilo
