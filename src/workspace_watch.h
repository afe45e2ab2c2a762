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
//
// Commits run on the host's workspace thread while watcher batches arrive on the watcher's. A
// batch filtered while a commit is half-way through would take the commit's new files for outside
// changes (their texts are not noted yet), so a batch that comes while a commit is in flight waits
// and is filtered once the commit has ended and been noted. Filtering holds the lock while it reads
// the files, so no commit starts half-way through a filter either.
class OwnCommits {
  public:
    using Tell = std::function<void(std::vector<std::string> outside)>;

    // Brackets one commit of this process: after `commitStarting` returns, no batch is filtered
    // until `commitEnded`, which notes the changes if the commit succeeded (null otherwise) and
    // then filters the batches that waited, on the committing thread.
    void commitStarting();
    void commitEnded(const std::vector<FileChange>* committed);

    // Hands `tell` the paths of a watcher batch that others changed, if any: at once when no
    // commit is in flight, else once it has ended. `tell` runs without the lock held.
    void filter(std::vector<std::string> paths, const std::filesystem::path& root, FileSystem& fileSystem,
                Tell tell);

    void noteCommitted(const std::vector<FileChange>& changes);
    // The paths whose disk text is not what the app wrote last (or that the app never wrote).
    // Folder paths (ending in "/") always stay. Reads the files; while a commit is in flight the
    // answer may take its new files for outside changes: `filter` waits for it instead.
    std::vector<std::string> outsideOnly(const std::filesystem::path& root,
                                         const std::vector<std::string>& paths, FileSystem& fileSystem) const;

  private:
    struct Waiting {
        std::vector<std::string> paths;
        std::filesystem::path root;
        FileSystem* fileSystem;
        Tell tell;
    };

    void noteLocked(const std::vector<FileChange>& changes);
    std::vector<std::string> outsideLocked(const std::filesystem::path& root,
                                           const std::vector<std::string>& paths,
                                           FileSystem& fileSystem) const;

    mutable std::mutex mutex_;
    // Path to the hash of the text written, or none when the commit deleted the file.
    std::map<std::string, std::optional<std::size_t>> written_;
    int inFlight_ = 0;
    std::vector<Waiting> waiting_;
};

// The workspace folders watched for changes made by other programs: a platform watcher, the
// allowlist (temporary files and backups never reach the page) and a coalescer on a thread of its
// own. `deliver` gets each batch on that thread; the host filters out its own commits (OwnCommits)
// and hands the rest to its main thread to tell the page.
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
