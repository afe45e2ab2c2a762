// Recovery of a commit cut short by a crash, run under the workspace lock before the first
// listing or commit after start and whenever an operation finds a commit journal. The journal is
// written only after every backup copy and every prepared new text is durable, so each of its
// files can be brought to its new text (the prepared file is renamed, or the file removed) or back
// to its old one (from the backup copy, or removed when the commit created it). A file that holds
// neither text was changed by someone else since the crash and is left exactly as it is.
#include <map>

#include "commit_journal.h"
#include "utf8.h"
#include "workspace_paths.h"
#include "workspace_store.h"

namespace kavilo {
namespace {

using EntryStatus = FileSystem::EntryStatus;

constexpr const char* kHostFolder = ".kavilo";
constexpr const char* kBackupsFolder = "backups";
constexpr const char* kSetAsideName = "commit-journal.unreadable.json";

std::string leftAlone(const std::string& path) {
    return path + " was changed outside Kavilo while a save was unfinished; it was left as it is.";
}

std::string notFinished(const std::string& path) {
    return "The unfinished save of " + path + " could not be completed; it is tried again at the next save.";
}

// Folders opened once each from a parent, none created.
class Folders {
  public:
    Folders(FileSystem& fileSystem, FileSystem::Folder parent) : fileSystem_(fileSystem), parent_(parent) {}

    FileSystem::Folder open(const std::string& name) {
        auto it = opened_.find(name);
        if (it == opened_.end()) {
            FileSystem::Folder handle = FileSystem::kNoFolder;
            fileSystem_.openFolder(parent_, name, /*create=*/false, FileSystem::kDefault, handle);
            it = opened_.emplace(name, FolderHandle(fileSystem_, handle)).first;
        }
        return it->second.get();
    }

    void flushAll() {
        for (auto& [name, folder] : opened_) {
            if (folder) fileSystem_.flushFolder(folder.get());
        }
    }

  private:
    FileSystem& fileSystem_;
    FileSystem::Folder parent_;
    std::map<std::string, FolderHandle> opened_;
};

FolderHandle openChild(FileSystem& fileSystem, FileSystem::Folder parent, const std::string& name) {
    FileSystem::Folder handle = FileSystem::kNoFolder;
    if (parent == FileSystem::kNoFolder ||
        fileSystem.openFolder(parent, name, /*create=*/false, FileSystem::kDefault, handle) !=
            EntryStatus::Ok) {
        return {};
    }
    return FolderHandle(fileSystem, handle);
}

// Removes the store's temporary files directly inside `folder`.
void sweep(FileSystem& fileSystem, FileSystem::Folder folder) {
    if (folder == FileSystem::kNoFolder) return;
    bool removed = false;
    for (const auto& name : fileSystem.listFolder(folder).names) {
        if (isTemporaryName(name.native()))
            removed = fileSystem.removeFile(folder, name) == EntryStatus::Ok || removed;
    }
    if (removed) fileSystem.flushFolder(folder);
}

// The newest backup folder: the one a crash during a backup pass left unfinished. Stamps are
// decimal nanoseconds, so a longer name is later, and equal lengths compare as text.
std::string newestStamp(const std::vector<std::filesystem::path>& names) {
    std::string newest;
    for (const auto& entry : names) {
        const std::string& name = entry.native();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (name.size() > newest.size() || (name.size() == newest.size() && name > newest)) newest = name;
    }
    return newest;
}

}  // namespace

bool WorkspaceStore::journalPresent() {
    FileSystem::Folder rootHandle = FileSystem::kNoFolder;
    if (fileSystem_.openRoot(root_, /*create=*/false, rootHandle) != EntryStatus::Ok) return false;
    const FolderHandle root(fileSystem_, rootHandle);
    const auto host = openChild(fileSystem_, root.get(), kHostFolder);
    std::uint64_t size = 0;
    return host && fileSystem_.fileSize(host.get(), kCommitJournalName, size) == EntryStatus::Ok;
}

std::vector<std::string> WorkspaceStore::recoveryWarnings() {
    std::lock_guard guard(mutex_);
    return recoveryWarnings_;
}

void WorkspaceStore::recoverLocked(bool exclusive) {
    const bool firstTime = !recovered_;
    recovered_ = true;
    FileSystem::Folder rootHandle = FileSystem::kNoFolder;
    if (fileSystem_.openRoot(root_, /*create=*/false, rootHandle) != EntryStatus::Ok) return;
    const FolderHandle root(fileSystem_, rootHandle);
    const auto host = openChild(fileSystem_, root.get(), kHostFolder);
    if (!host) return;
    std::string text;
    if (exclusive &&
        fileSystem_.readFile(host.get(), kCommitJournalName, kMaxWorkspaceFileBytes, text) ==
            EntryStatus::Ok &&
        finishJournal(root.get(), host.get(), text)) {
        if (fileSystem_.removeFile(host.get(), kCommitJournalName) == EntryStatus::Ok)
            fileSystem_.flushFolder(host.get());
    }
    // Temporary files of commits that never reached their journal. No commit of any process is
    // in flight while the lock is held exclusively, so every one of them is left over.
    if (firstTime) removeTemporaries(root.get());
}

bool WorkspaceStore::finishJournal(FileSystem::Folder root, FileSystem::Folder host,
                                   const std::string& text) {
    auto parsed = parseJournal(text);
    if (!parsed) {
        // Only an edit by hand makes the journal unreadable (it is written atomically): keep it
        // for the person, out of the way of the next commit.
        recoveryWarnings_.push_back(
            "The record of an unfinished save could not be read; it was kept as .kavilo/" +
            std::string(kSetAsideName) + ".");
        fileSystem_.replace(host, kCommitJournalName, kSetAsideName);
        fileSystem_.flushFolder(host);
        return false;
    }
    const CommitJournal& journal = parsed.value();
    const auto count = journal.entries.size();

    Folders folders(fileSystem_, root);
    std::vector<std::optional<WorkspacePath>> paths(count);
    std::vector<FileState> states(count, FileState::Other);
    std::vector<bool> ready(count, false);
    std::vector<FileSystem::Permissions> permissions(count, FileSystem::kDefault);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& entry = journal.entries[i];
        auto parsedPath = parseWorkspacePath(entry.path);
        if (!parsedPath) continue;  // never written by a commit; nothing to do for it
        paths[i] = std::move(parsedPath.value());
        const auto folder = folders.open(paths[i]->folder);
        if (folder == FileSystem::kNoFolder) {
            // The folder is gone: so is the file, which is what a create that never landed or a
            // delete that did leaves.
            states[i] = !entry.newHash ? FileState::New : !entry.oldHash ? FileState::Old : FileState::Other;
            continue;
        }
        std::string current;
        const auto read =
            fileSystem_.readFile(folder, paths[i]->name, kMaxWorkspaceFileBytes, current, &permissions[i]);
        std::optional<std::string> hash;
        if (read == EntryStatus::Ok) {
            hash = sha256Hex(current);
        } else if (read != EntryStatus::NotFound) {
            continue;  // a link, a folder, unreadable: not ours to touch
        }
        if (hash == entry.newHash) {
            states[i] = FileState::New;
        } else if (hash == entry.oldHash) {
            states[i] = FileState::Old;
        }
        if (entry.temporary && entry.newHash) {
            std::string prepared;
            ready[i] = fileSystem_.readFile(folder, *entry.temporary, kMaxWorkspaceFileBytes, prepared) ==
                           EntryStatus::Ok &&
                       sha256Hex(prepared) == *entry.newHash;
        }
    }

    const auto direction = chooseRecoveryDirection(journal, states, ready);
    const auto backup =
        openChild(fileSystem_, openChild(fileSystem_, host, kBackupsFolder).get(), journal.backup);
    Folders copies(fileSystem_, backup.get());
    bool finished = true;
    for (std::size_t i = 0; i < count; ++i) {
        if (!paths[i]) continue;
        const auto& entry = journal.entries[i];
        const auto& path = *paths[i];
        if (states[i] == FileState::Other) {
            recoveryWarnings_.push_back(leftAlone(entry.path));
            continue;
        }
        const auto folder = folders.open(path.folder);
        bool done = true;
        if (direction == RecoveryDirection::Forward && states[i] == FileState::Old) {
            done = entry.newHash ? fileSystem_.replace(folder, *entry.temporary, path.name) == EntryStatus::Ok
                                 : fileSystem_.removeFile(folder, path.name) == EntryStatus::Ok;
        } else if (direction == RecoveryDirection::Backward && states[i] == FileState::New) {
            if (!entry.oldHash) {
                done = !entry.newHash || fileSystem_.removeFile(folder, path.name) == EntryStatus::Ok;
            } else {
                std::string copy;
                const auto copyFolder = backup ? copies.open(path.folder) : FileSystem::kNoFolder;
                done = copyFolder != FileSystem::kNoFolder &&
                       fileSystem_.readFile(copyFolder, path.name, kMaxWorkspaceFileBytes, copy) ==
                           EntryStatus::Ok &&
                       sha256Hex(copy) == *entry.oldHash;
                if (done) {
                    // A deleted file's folder may be gone as well.
                    auto target = openPath(root, path.folder, FileSystem::kDefault, "Cannot create folder");
                    bool replaced = false;
                    done = target &&
                           writeIn(target.value().get(), path.name, copy, permissions[i], replaced).ok();
                }
            }
        }
        if (!done) {
            finished = false;
            recoveryWarnings_.push_back(notFinished(entry.path));
        }
    }
    // Prepared texts not renamed onto their targets.
    for (std::size_t i = 0; i < count; ++i) {
        const auto& entry = journal.entries[i];
        if (!paths[i] || !entry.temporary) continue;
        const auto folder = folders.open(paths[i]->folder);
        if (folder != FileSystem::kNoFolder) fileSystem_.removeFile(folder, *entry.temporary);
    }
    folders.flushAll();
    return finished;
}

void WorkspaceStore::removeTemporaries(FileSystem::Folder root) {
    for (const char* name : kWorkspaceFolders) sweep(fileSystem_, openChild(fileSystem_, root, name).get());
    const auto backups =
        openChild(fileSystem_, openChild(fileSystem_, root, kHostFolder).get(), kBackupsFolder);
    if (!backups) return;
    const auto newest = newestStamp(fileSystem_.listFolder(backups.get()).names);
    if (newest.empty()) return;
    const auto folder = openChild(fileSystem_, backups.get(), newest);
    for (const char* name : kWorkspaceFolders)
        sweep(fileSystem_, openChild(fileSystem_, folder.get(), name).get());
}

}  // namespace kavilo
