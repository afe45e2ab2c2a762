#include "workspace_store.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "utf8.h"
#include "workspace_paths.h"

namespace kavilo {
namespace {

constexpr const char* kUndoSuffix = ". Original files are retained in .kavilo/backups.";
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

// Reads a file as strict UTF-8 text.
FileSystem::ReadStatus readText(FileSystem& fileSystem, const std::filesystem::path& file,
                                std::string& text) {
    const auto status = fileSystem.readFile(file, text);
    if (status == FileSystem::ReadStatus::Ok && !isValidUtf8(text)) return FileSystem::ReadStatus::Failed;
    return status;
}

}  // namespace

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
    return withLock<WorkspaceListing>([this] { return readWorkspaceLocked(); });
}

Status WorkspaceStore::commitFiles(const std::vector<FileChange>& changes) {
    return withLock<Unit>([&] { return commitFilesLocked(changes); });
}

Result<WorkspaceListing> WorkspaceStore::readWorkspaceLocked() {
    WorkspaceListing listing;
    for (const char* folder : kWorkspaceFolders) {
        const auto folderPath = root_ / folder;
        if (!fileSystem_.createDirectories(folderPath)) return fail("Cannot create workspace folder");
        auto entries = fileSystem_.listDirectory(folderPath);
        if (!entries.opened) return fail("Cannot read workspace folder");
        if (entries.entryFailed) return fail("Cannot read workspace entry");
        for (const auto& entry : entries.names) {
            const std::string name = pathToUtf8(entry);
            if (!isAllowedWorkspacePath(folder, name)) continue;
            const std::string path = std::string(folder) + "/" + name;
            // One entry that cannot be read is left out with its reason; every other file opens.
            auto file = resolveWorkspacePath(root_, path, fileSystem_);
            if (!file) {
                // A link is never followed. Anything else no path could name is not the page's.
                if (file.error() == kSymbolicLink) listing.skipped.push_back({path, kSymbolicLink});
                continue;
            }
            std::string text;
            const auto read = fileSystem_.readFile(file.value(), text);
            if (read == FileSystem::ReadStatus::NotFound) continue;  // gone since the folder was listed
            if (read == FileSystem::ReadStatus::Failed) {
                // A folder in a file's place can be listed; a file that cannot be opened cannot.
                const bool folderInPlace = fileSystem_.listDirectory(file.value()).opened;
                listing.skipped.push_back({path, folderInPlace ? kNotAFile : kUnreadable});
                continue;
            }
            if (!isValidUtf8(text)) {
                listing.skipped.push_back({path, kNotUtf8});
                continue;
            }
            listing.files.insert_or_assign(path, std::move(text));
        }
    }
    std::sort(listing.skipped.begin(), listing.skipped.end(),
              [](const SkippedFile& a, const SkippedFile& b) { return a.path < b.path; });
    return listing;
}

Status WorkspaceStore::commitFilesLocked(const std::vector<FileChange>& changes) {
    // Check pass: prove the disk holds what the page believes, before anything is written.
    std::vector<std::filesystem::path> targets;
    targets.reserve(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const auto& change = changes[i];
        for (std::size_t j = 0; j < i; ++j) {
            if (changes[j].path == change.path) return fail("Duplicate file in save batch");
        }
        auto target = resolveWorkspacePath(root_, change.path, fileSystem_);
        if (!target) return target.failure();
        std::string current;
        const auto status = readText(fileSystem_, target.value(), current);
        if (status == FileSystem::ReadStatus::Failed) return fail("Cannot read existing file");
        const bool present = status == FileSystem::ReadStatus::Ok;
        const bool agrees = present ? change.expected && *change.expected == current : !change.expected;
        if (!agrees) return fail("Files changed outside Kavilo. Reload the workspace before saving.");
        targets.push_back(std::move(target.value()));
    }

    // Backup pass: copies of every text about to be replaced or deleted.
    const std::string stamp = backupStamp();
    for (const auto& change : changes) {
        if (!change.expected) continue;
        const auto copy = root_ / ".kavilo" / "backups" / stamp / std::filesystem::path(change.path);
        auto written = writeFileAtomically(copy, *change.expected);
        if (!written) return written;
    }

    // Apply pass, undone in reverse order if a step fails.
    std::vector<std::size_t> applied;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const auto& change = changes[i];
        auto target = resolveWorkspacePath(root_, change.path, fileSystem_);
        Status step = target ? success() : Status(target.failure());
        bool changed = false;  // the target already holds the change, even if a later step failed
        if (step && !change.content) {
            changed = fileSystem_.removeFile(target.value());
            // The folder flush is best effort: reporting a failure after the file is gone would
            // leave a deleted file that the undo does not restore.
            if (changed) fileSystem_.flushFolder(target.value().parent_path());
            if (!changed) step = fail("Could not delete file");
        } else if (step) {
            // A folder flush that fails after the rename leaves the new text in place.
            step = writeFile(target.value(), *change.content, FileSystem::Permissions::Default, changed);
        }
        if (changed) applied.push_back(i);
        if (!step) {
            for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
                const auto& done = changes[*it];
                if (!done.expected) {
                    if (fileSystem_.removeFile(targets[*it]))
                        fileSystem_.flushFolder(targets[*it].parent_path());
                } else {
                    (void)writeFileAtomically(targets[*it], *done.expected);
                }
            }
            return fail(step.error() + kUndoSuffix);
        }
    }
    return success();
}

Status WorkspaceStore::writeFileAtomically(const std::filesystem::path& file, const std::string& text,
                                           FileSystem::Permissions permissions) {
    bool replaced = false;
    return writeFile(file, text, permissions, replaced);
}

Status WorkspaceStore::writeFile(const std::filesystem::path& file, const std::string& text,
                                 FileSystem::Permissions permissions, bool& replaced) {
    replaced = false;
    if (!file.has_parent_path() || !file.has_filename()) return fail("Invalid file path");
    const auto folder = file.parent_path();
    if (!fileSystem_.createDirectories(folder)) return fail("Cannot create folder");

    std::filesystem::path temporary;
    FileSystem::Handle handle = FileSystem::kInvalidHandle;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && handle == FileSystem::kInvalidHandle;
         ++attempt) {
        temporary = folder / (".tmp" + randomSuffix());
        bool nameTaken = false;
        handle = fileSystem_.createExclusive(temporary, permissions, nameTaken);
        if (handle == FileSystem::kInvalidHandle && !nameTaken) break;
    }
    if (handle == FileSystem::kInvalidHandle) return fail("Cannot create temporary save file");

    auto abandon = [&](const char* message) {
        fileSystem_.close(handle);
        fileSystem_.removeFile(temporary);
        return fail(message);
    };

    for (std::size_t written = 0; written < text.size();) {
        const auto n = fileSystem_.write(handle, text.data() + written, text.size() - written);
        if (n <= 0) return abandon("Could not save file. Check disk space.");
        written += static_cast<std::size_t>(n);
    }
    if (!fileSystem_.flush(handle)) return abandon("Could not flush file to disk");
    if (!fileSystem_.replace(temporary, file))
        return abandon("Could not replace file. Check write permissions.");
    replaced = true;
    fileSystem_.close(handle);
    // The new name is not durable until the folder's entry is.
    if (!fileSystem_.flushFolder(folder)) return fail("Could not flush file to disk");
    return success();
}

}  // namespace kavilo
