#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/folder_watcher.h"
#include "workspace_store.h"

namespace kavilo {

// Gathers reported paths into one batch: a batch is handed on once no path has come for `quiet`,
// or `longest` after its first path even while a sync tool keeps writing.
class ChangeCoalescer {
  public:
    using Clock = std::chrono::steady_clock;

    ChangeCoalescer(Clock::duration quiet, Clock::duration longest) : quiet_(quiet), longest_(longest) {}

    void add(const std::vector<std::string>& paths, Clock::time_point now);
    // When the gathered batch is due; none while nothing is gathered.
    std::optional<Clock::time_point> dueAt() const;
    // The batch in path order, if due at `now`; it is then cleared.
    std::optional<std::vector<std::string>> take(Clock::time_point now);

  private:
    Clock::duration quiet_;
    Clock::duration longest_;
    std::set<std::string> paths_;
    Clock::time_point first_{};
    Clock::time_point last_{};
};

// What the app itself last wrote to each workspace path, so that the watcher does not report the
// app's own commits back to it. Kept as a hash of the text; a file whose text is still what the
// app wrote holds nothing the page does not already know.
class OwnCommits {
  public:
    void noteCommitted(const std::vector<FileChange>& changes);
    // The paths whose disk text is not what the app wrote last (or that the app never wrote).
    // Folder paths (ending in "/") always stay. Reads the files: call it on the thread that
    // commits, so that no commit runs half-way through.
    std::vector<std::string> outsideOnly(const std::filesystem::path& root,
                                         const std::vector<std::string>& paths, FileSystem& fileSystem) const;

  private:
    mutable std::mutex mutex_;
    // Path to the hash of the text written, or none when the commit deleted the file.
    std::map<std::string, std::optional<std::size_t>> written_;
};

// The workspace folders watched for changes made by other programs: a platform watcher, the
// allowlist (temporary files and backups never reach the page) and a coalescer on a thread of its
// own. `deliver` gets each batch on that thread; the host hands it to its main thread, filters out
// its own commits there and tells the page.
class WorkspaceWatch {
  public:
    using Deliver = std::function<void(std::vector<std::string> paths)>;
    struct Timing {
        ChangeCoalescer::Clock::duration quiet = std::chrono::milliseconds(150);
        ChangeCoalescer::Clock::duration longest = std::chrono::milliseconds(1000);
    };

    WorkspaceWatch(const std::filesystem::path& root, Deliver deliver, Timing timing);
    WorkspaceWatch(const std::filesystem::path& root, Deliver deliver)
        : WorkspaceWatch(root, std::move(deliver), Timing{}) {}
    ~WorkspaceWatch();
    WorkspaceWatch(const WorkspaceWatch&) = delete;
    WorkspaceWatch& operator=(const WorkspaceWatch&) = delete;

    // False when the system offers no watcher.
    bool active() const { return watcher_ != nullptr; }

    // Whether a reported path is one the page may be told of: an allowed file, or a whole folder.
    static bool isReportable(const std::string& path);

  private:
    void receive(std::vector<std::string> paths);
    void run();

    Deliver deliver_;
    ChangeCoalescer coalescer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
    std::unique_ptr<FolderWatcher> watcher_;
};

}  // namespace kavilo
