/*
 * Acts as a base for file-system test doubles by handing each operation to the system
 * implementation and keeping a map from open folder to path beside it. A path enters the map when
 * an open call succeeds, built from the root's own path or from the parent's remembered path and
 * the child's name, and leaves it on close. A child's path is therefore complete only if its
 * parent was opened through the same object and is still open. An override of an open or close
 * step has to call the version here, or pathOf loses track.
 */
#pragma once

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/file_system.h"

namespace kavilo::test {

// Passes every call to the real file system and remembers which path each open folder has, so a
// test double can override the steps it cares about and still name them by path.
class ForwardingFileSystem : public FileSystem {
  public:
    EntryStatus openRoot(const std::filesystem::path& root, bool create, Folder& folder) override {
        const auto status = real().openRoot(root, create, folder);
        if (status == EntryStatus::Ok) remember(folder, root);
        return status;
    }
    EntryStatus openFolder(Folder parent, const std::filesystem::path& name, bool create,
                           Permissions permissions, Folder& folder) override {
        const auto status = real().openFolder(parent, name, create, permissions, folder);
        // With a root opened as /tmp/ws, opening "thoughts" in it stores /tmp/ws/thoughts. pathOf
        // has released the mutex by the time remember takes it, which matters because std::mutex
        // cannot be locked twice by one thread.
        if (status == EntryStatus::Ok) remember(folder, pathOf(parent) / name);
        return status;
    }
    void closeFolder(Folder folder) override {
        {
            // The entry goes before the real close: if the closed value were handed out again to
            // another thread, a later erase could drop that thread's new entry.
            std::lock_guard guard(mutex_);
            folders_.erase(folder);
        }
        real().closeFolder(folder);
    }
    Listing listFolder(Folder folder) override { return real().listFolder(folder); }
    EntryStatus readFile(Folder folder, const std::filesystem::path& name, std::size_t maxBytes,
                         std::string& bytes, Permissions* permissions) override {
        return real().readFile(folder, name, maxBytes, bytes, permissions);
    }
    EntryStatus fileSize(Folder folder, const std::filesystem::path& name, std::uint64_t& size) override {
        return real().fileSize(folder, name, size);
    }
    bool isLink(Folder folder, const std::filesystem::path& name) override {
        return real().isLink(folder, name);
    }
    Handle createExclusive(Folder folder, const std::filesystem::path& name, Permissions permissions,
                           bool& nameTaken) override {
        return real().createExclusive(folder, name, permissions, nameTaken);
    }
    std::ptrdiff_t write(Handle handle, const char* data, std::size_t size) override {
        return real().write(handle, data, size);
    }
    bool flush(Handle handle) override { return real().flush(handle); }
    void close(Handle handle) override { real().close(handle); }
    EntryStatus replace(Folder folder, const std::filesystem::path& from,
                        const std::filesystem::path& to) override {
        return real().replace(folder, from, to);
    }
    bool flushFolder(Folder folder) override { return real().flushFolder(folder); }
    EntryStatus removeFile(Folder folder, const std::filesystem::path& name) override {
        return real().removeFile(folder, name);
    }
    EntryStatus removeFolder(Folder parent, const std::filesystem::path& name) override {
        return real().removeFolder(parent, name);
    }
    Handle openLockFile(Folder folder, const std::filesystem::path& name) override {
        return real().openLockFile(folder, name);
    }
    LockOutcome tryLock(Handle handle, bool exclusive) override { return real().tryLock(handle, exclusive); }

  protected:
    static FileSystem& real() { return systemFileSystem(); }

    // The path an open folder was reached by.
    std::filesystem::path pathOf(Folder folder) {
        std::lock_guard guard(mutex_);
        const auto it = folders_.find(folder);
        // An unknown folder gives an empty path, not an error. The result is a copy, so it stays
        // valid after the lock is released.
        return it == folders_.end() ? std::filesystem::path() : it->second;
    }

  private:
    void remember(Folder folder, const std::filesystem::path& path) {
        std::lock_guard guard(mutex_);
        // Assignment replaces an entry left under the same folder value, where insert would keep
        // the old path.
        folders_[folder] = path;
    }

    std::mutex mutex_;
    std::map<Folder, std::filesystem::path> folders_;
};

}  // namespace kavilo::test
