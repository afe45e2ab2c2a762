// The Windows folder watcher: ReadDirectoryChangesW, overlapped, on each watched folder and on the
// root (for a folder that is removed and made again), all waited on by one thread of its own with
// an event to stop it. Each folder is watched by itself rather than the root's whole tree: the
// tree would report every backup copy, and Wine's implementation does not report sub-folders.
#include <windows.h>

#include <array>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/folder_watcher.h"
#include "platform/windows/windows_text.h"

namespace kavilo {
namespace {

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                           FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

// One watched folder (or the root, with an empty name) and its read in flight.
struct Watch {
    std::string folder;
    HANDLE directory = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED overlapped{};
    bool pending = false;
    // DWORD-aligned, as the call requires; what one read can report before it overflows.
    alignas(DWORD) std::array<char, 32 * 1024> buffer{};
};

class DirectoryWatcher final : public FolderWatcher {
  public:
    DirectoryWatcher(std::filesystem::path root, std::vector<std::string> folders, HANDLE stop, Report report)
        : root_(std::move(root)), stop_(stop), report_(std::move(report)) {
        watches_.push_back(std::make_unique<Watch>());
        for (auto& folder : folders) {
            watches_.push_back(std::make_unique<Watch>());
            watches_.back()->folder = std::move(folder);
        }
        for (auto& watch : watches_) {
            watch->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            open(*watch);
        }
        thread_ = std::thread([this] { run(); });
    }

    ~DirectoryWatcher() override {
        SetEvent(stop_);
        thread_.join();
        for (auto& watch : watches_) {
            close(*watch);
            if (watch->event != nullptr) CloseHandle(watch->event);
        }
        CloseHandle(stop_);
    }

  private:
    // Every sharing mode: a watch never stands in the way of a rename or a removal.
    void open(Watch& watch) {
        close(watch);
        const auto path = watch.folder.empty() ? root_ : root_ / utf8ToWide(watch.folder);
        watch.directory = CreateFileW(
            path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        arm(watch);
    }

    void arm(Watch& watch) {
        watch.pending = false;
        if (watch.directory == INVALID_HANDLE_VALUE || watch.event == nullptr) return;
        watch.overlapped = OVERLAPPED{};
        watch.overlapped.hEvent = watch.event;
        ResetEvent(watch.event);
        watch.pending = ReadDirectoryChangesW(
                            watch.directory, watch.buffer.data(), static_cast<DWORD>(watch.buffer.size()),
                            /*bWatchSubtree=*/FALSE, kChanges, nullptr, &watch.overlapped, nullptr) != 0;
        if (!watch.pending) close(watch);
    }

    // Ends the read in flight before the handle (and the buffer the read fills) goes.
    static void close(Watch& watch) {
        if (watch.directory == INVALID_HANDLE_VALUE) return;
        if (watch.pending) {
            DWORD ignored = 0;
            CancelIoEx(watch.directory, &watch.overlapped);
            GetOverlappedResult(watch.directory, &watch.overlapped, &ignored, TRUE);
            watch.pending = false;
        }
        CloseHandle(watch.directory);
        watch.directory = INVALID_HANDLE_VALUE;
    }

    Watch* watchOf(const std::string& folder) {
        for (auto& watch : watches_) {
            if (!watch->folder.empty() && watch->folder == folder) return watch.get();
        }
        return nullptr;
    }

    void run() {
        for (;;) {
            std::vector<HANDLE> waits{stop_};
            std::vector<Watch*> waiting;
            for (auto& watch : watches_) {
                if (!watch->pending) continue;
                waits.push_back(watch->event);
                waiting.push_back(watch.get());
            }
            const DWORD woke =
                WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, INFINITE);
            if (woke == WAIT_OBJECT_0 || woke < WAIT_OBJECT_0 || woke >= WAIT_OBJECT_0 + waits.size()) return;
            Watch& watch = *waiting[woke - WAIT_OBJECT_0 - 1];
            std::vector<std::string> paths;
            collect(watch, paths);
            if (!paths.empty()) report_(std::move(paths));
        }
    }

    void collect(Watch& watch, std::vector<std::string>& paths) {
        DWORD bytes = 0;
        const bool done = GetOverlappedResult(watch.directory, &watch.overlapped, &bytes, FALSE) != 0;
        watch.pending = false;
        if (!done && GetLastError() != ERROR_NOTIFY_ENUM_DIR) {
            // The folder went away under the watch (the root says so too).
            close(watch);
            if (!watch.folder.empty()) paths.push_back(watch.folder + "/");
            return;
        }
        if (!done || bytes == 0) {
            // More changed than the buffer could hold and the names are lost: every folder is
            // reported, so the reader looks at all of them.
            for (const auto& other : watches_) {
                if (!other->folder.empty()) paths.push_back(other->folder + "/");
            }
            arm(watch);
            return;
        }
        std::vector<Watch*> reopen;
        for (DWORD offset = 0;;) {
            const auto* record =
                reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(watch.buffer.data() + offset);
            const std::string name =
                wideToUtf8(std::wstring_view(record->FileName, record->FileNameLength / sizeof(WCHAR)));
            if (!watch.folder.empty()) {
                paths.push_back(watch.folder + "/" + name);
            } else if (Watch* folder = watchOf(name);
                       folder != nullptr && record->Action != FILE_ACTION_MODIFIED) {
                // A watched folder appeared, went away or was renamed. A folder that goes is let go
                // at once, so that it can be removed and made again.
                paths.push_back(name + "/");
                if (record->Action == FILE_ACTION_ADDED || record->Action == FILE_ACTION_RENAMED_NEW_NAME) {
                    reopen.push_back(folder);
                } else {
                    close(*folder);
                }
            }
            if (record->NextEntryOffset == 0) break;
            offset += record->NextEntryOffset;
        }
        arm(watch);
        for (Watch* folder : reopen) open(*folder);
    }

    std::filesystem::path root_;
    HANDLE stop_;
    Report report_;
    std::vector<std::unique_ptr<Watch>> watches_;  // the root first
    std::thread thread_;
};

}  // namespace

std::unique_ptr<FolderWatcher> watchFolders(const std::filesystem::path& root,
                                            const std::vector<std::string>& folders,
                                            FolderWatcher::Report report) {
    std::error_code error;
    if (!std::filesystem::is_directory(root, error)) return nullptr;
    const HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stop == nullptr) return nullptr;
    return std::make_unique<DirectoryWatcher>(root, folders, stop, std::move(report));
}

}  // namespace kavilo
