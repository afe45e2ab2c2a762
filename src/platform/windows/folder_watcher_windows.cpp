// The Windows folder watcher: ReadDirectoryChangesW on the workspace root with its sub-folders,
// overlapped, on a thread of its own, with an event to stop it. Watching the root's whole tree
// (rather than each folder) also covers a folder that is removed and created again; reports for
// anything deeper than `<folder>/<name>` are dropped here.
#include <windows.h>

#include <array>
#include <thread>

#include "platform/folder_watcher.h"
#include "platform/windows/windows_text.h"

namespace kavilo {
namespace {

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                           FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

class DirectoryWatcher final : public FolderWatcher {
  public:
    DirectoryWatcher(HANDLE directory, HANDLE stop, HANDLE arrived, std::vector<std::string> folders,
                     Report report)
        : directory_(directory),
          stop_(stop),
          arrived_(arrived),
          folders_(std::move(folders)),
          report_(std::move(report)) {
        thread_ = std::thread([this] { run(); });
    }

    ~DirectoryWatcher() override {
        SetEvent(stop_);
        thread_.join();
        CloseHandle(directory_);
        CloseHandle(arrived_);
        CloseHandle(stop_);
    }

  private:
    bool isWatched(const std::string& name) const {
        for (const auto& folder : folders_) {
            if (folder == name) return true;
        }
        return false;
    }

    void reportEveryFolder() {
        std::vector<std::string> paths;
        for (const auto& folder : folders_) paths.push_back(folder + "/");
        report_(std::move(paths));
    }

    void run() {
        for (;;) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = arrived_;
            ResetEvent(arrived_);
            if (!ReadDirectoryChangesW(directory_, buffer_.data(), static_cast<DWORD>(buffer_.size()),
                                       /*bWatchSubtree=*/TRUE, kChanges, nullptr, &overlapped, nullptr)) {
                return;  // the root is gone or cannot be watched: the page checks on focus instead
            }
            const HANDLE waits[2] = {stop_, arrived_};
            const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            DWORD bytes = 0;
            if (woke != WAIT_OBJECT_0 + 1) {
                CancelIoEx(directory_, &overlapped);
                GetOverlappedResult(directory_, &overlapped, &bytes, TRUE);
                return;
            }
            if (!GetOverlappedResult(directory_, &overlapped, &bytes, FALSE)) {
                if (GetLastError() != ERROR_NOTIFY_ENUM_DIR) return;
                bytes = 0;
            }
            // Nothing in the buffer: more changed than it could hold, and the names are lost. Say
            // every folder changed, so the reader looks at all of them.
            if (bytes == 0) {
                reportEveryFolder();
                continue;
            }
            std::vector<std::string> paths;
            for (DWORD offset = 0;;) {
                const auto* record =
                    reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_.data() + offset);
                handle(*record, paths);
                if (record->NextEntryOffset == 0) break;
                offset += record->NextEntryOffset;
            }
            if (!paths.empty()) report_(std::move(paths));
        }
    }

    void handle(const FILE_NOTIFY_INFORMATION& record, std::vector<std::string>& paths) const {
        std::string name =
            wideToUtf8(std::wstring_view(record.FileName, record.FileNameLength / sizeof(WCHAR)));
        for (char& c : name) {
            if (c == '\\') c = '/';
        }
        const auto slash = name.find('/');
        if (slash == std::string::npos) {
            // An entry of the root: a watched folder appeared, went away or was renamed. (A folder
            // "modified" is only its entries changing, which come as their own records.)
            if (record.Action != FILE_ACTION_MODIFIED && isWatched(name)) paths.push_back(name + "/");
            return;
        }
        const std::string folder = name.substr(0, slash);
        const std::string entry = name.substr(slash + 1);
        if (entry.empty() || entry.find('/') != std::string::npos || !isWatched(folder)) return;
        paths.push_back(folder + "/" + entry);
    }

    HANDLE directory_;
    HANDLE stop_;
    HANDLE arrived_;
    std::vector<std::string> folders_;
    Report report_;
    // DWORD-aligned, as the call requires; 64 KiB is the most it fills over a network share.
    alignas(DWORD) std::array<char, 64 * 1024> buffer_{};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<FolderWatcher> watchFolders(const std::filesystem::path& root,
                                            const std::vector<std::string>& folders,
                                            FolderWatcher::Report report) {
    // Every sharing mode: the watch must never stand in the way of a rename or a removal.
    const HANDLE directory =
        CreateFileW(root.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (directory == INVALID_HANDLE_VALUE) return nullptr;
    const HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE arrived = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stop == nullptr || arrived == nullptr) {
        if (stop != nullptr) CloseHandle(stop);
        if (arrived != nullptr) CloseHandle(arrived);
        CloseHandle(directory);
        return nullptr;
    }
    return std::make_unique<DirectoryWatcher>(directory, stop, arrived, folders, std::move(report));
}

}  // namespace kavilo
