/*
 * Gathers bursts of file change reports from the workspace folders into batches, and tells changes
 * made by the host's own commits from those made by others. Platform reports enter through
 * receive, which drops unreportable paths and feeds the coalescer; a thread in run sleeps until
 * the batch is due and delivers it. OwnCommits remembers what each commit wrote and compares it
 * with what is on disk now, holding batches back while a commit is in flight. Each commitStarting
 * therefore needs a matching commitEnded, or held batches stay waiting.
 */
#include "workspace_watch.h"

#include <utility>

#include "workspace_paths.h"
#include "workspace_store.h"

namespace kavilo {

void ChangeCoalescer::add(const std::vector<std::string>& paths, Clock::time_point now) {
    if (paths.empty()) return;
    if (paths_.empty()) first_ = now;
    last_ = now;
    paths_.insert(paths.begin(), paths.end());
}

std::optional<ChangeCoalescer::Clock::time_point> ChangeCoalescer::dueAt() const {
    if (paths_.empty()) return std::nullopt;
    // Each new change pushes the quiet deadline back, but never past the limit counted from the
    // first. With quiet 200 ms and longest 1000 ms, changes at 0 and 150 are due at 350, while
    // changes every 100 ms are due at 1000.
    return std::min(last_ + quiet_, first_ + longest_);
}

std::optional<std::vector<std::string>> ChangeCoalescer::take(Clock::time_point now) {
    const auto due = dueAt();
    if (!due || now < *due) return std::nullopt;
    std::vector<std::string> batch(paths_.begin(), paths_.end());
    paths_.clear();
    return batch;
}

void OwnCommits::commitStarting() {
    std::lock_guard guard(mutex_);
    ++inFlight_;
}

// A null `committed` records nothing but still ends the commit.
void OwnCommits::commitEnded(const std::vector<FileChange>* committed) {
    std::vector<std::pair<Tell, std::vector<std::string>>> tells;
    {
        std::lock_guard guard(mutex_);
        // Noted before the waiting batches are compared, so that this commit's own writes do not
        // count as outside changes.
        if (committed) noteLocked(*committed);
        if (inFlight_ > 0) --inFlight_;
        if (inFlight_ > 0) return;
        for (auto& batch : std::exchange(waiting_, {})) {
            auto outside = outsideLocked(batch.root, batch.paths, *batch.fileSystem);
            if (!outside.empty()) tells.emplace_back(std::move(batch.tell), std::move(outside));
        }
    }
    // Called after the mutex is released, so a callback may call back into this object without
    // deadlock.
    for (auto& [tell, outside] : tells) tell(std::move(outside));
}

void OwnCommits::filter(std::vector<std::string> paths, const std::filesystem::path& root,
                        FileSystem& fileSystem, Tell tell) {
    std::vector<std::string> outside;
    {
        std::lock_guard guard(mutex_);
        if (inFlight_ > 0) {
            // Mid-commit, the disk may hold files not yet noted, so the comparison waits for the
            // last commitEnded. Only a pointer to the file system is kept, so it must live until
            // then.
            waiting_.push_back({std::move(paths), root, &fileSystem, std::move(tell)});
            return;
        }
        outside = outsideLocked(root, paths, fileSystem);
    }
    if (!outside.empty()) tell(std::move(outside));
}

void OwnCommits::noteCommitted(const std::vector<FileChange>& changes) {
    std::lock_guard guard(mutex_);
    noteLocked(changes);
}

void OwnCommits::noteLocked(const std::vector<FileChange>& changes) {
    for (const auto& change : changes) {
        // A deletion is kept as an entry without a hash, distinct from a path never written, which
        // has no entry.
        written_[change.path] = change.content
                                    ? std::optional<std::size_t>(std::hash<std::string>{}(*change.content))
                                    : std::nullopt;
    }
}

std::vector<std::string> OwnCommits::outsideOnly(const std::filesystem::path& root,
                                                 const std::vector<std::string>& paths,
                                                 FileSystem& fileSystem) const {
    std::lock_guard guard(mutex_);
    return outsideLocked(root, paths, fileSystem);
}

std::vector<std::string> OwnCommits::outsideLocked(const std::filesystem::path& root,
                                                   const std::vector<std::string>& paths,
                                                   FileSystem& fileSystem) const {
    std::vector<std::string> outside;
    for (const auto& path : paths) {
        const auto own = written_.find(path);
        if (path.ends_with('/') || own == written_.end()) {
            outside.push_back(path);
            continue;
        }
        std::string text;
        const auto read = readWorkspaceFile(fileSystem, root, path, text);
        // A missing file matches only a noted deletion, and a readable one only an equal hash. Any
        // other read result counts as an outside change.
        const bool same = read == FileSystem::EntryStatus::NotFound
                              ? !own->second.has_value()
                              : read == FileSystem::EntryStatus::Ok && own->second &&
                                    *own->second == std::hash<std::string>{}(text);
        if (!same) outside.push_back(path);
    }
    return outside;
}

bool WorkspaceWatch::isReportable(const std::string& path) {
    const auto slash = path.find('/');
    if (slash == std::string::npos) return false;
    const std::string folder = path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    bool known = false;
    for (const char* watched : kWorkspaceFolders) known = known || folder == watched;
    // An empty name means the folder itself: "thoughts/" passes if that folder is watched.
    if (!known) return false;
    // A temporary save file, a backup or any other name the page never reads stays unreported.
    return name.empty() || isAllowedWorkspacePath(folder, name);
}

WorkspaceWatch::WorkspaceWatch(const std::filesystem::path& root, Deliver deliver, Timing timing)
    : deliver_(std::move(deliver)), coalescer_(timing.quiet, timing.longest) {
    thread_ = std::thread([this] { run(); });
    std::vector<std::string> folders(std::begin(kWorkspaceFolders), std::end(kWorkspaceFolders));
    watcher_ =
        watchFolders(root, folders, [this](std::vector<std::string> paths) { receive(std::move(paths)); });
}

WorkspaceWatch::~WorkspaceWatch() {
    // The platform watcher first: no report may arrive once the coalescer's thread is gone.
    watcher_.reset();
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void WorkspaceWatch::receive(std::vector<std::string> paths) {
    std::erase_if(paths, [](const std::string& path) { return !isReportable(path); });
    if (paths.empty()) return;
    {
        std::lock_guard guard(mutex_);
        coalescer_.add(paths, ChangeCoalescer::Clock::now());
    }
    wake_.notify_all();
}

void WorkspaceWatch::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const auto due = coalescer_.dueAt();
        if (!due) {
            wake_.wait(lock);
            continue;
        }
        // A wake before the deadline means new changes or a stop, so both are checked again.
        if (wake_.wait_until(lock, *due) == std::cv_status::no_timeout) continue;
        auto batch = coalescer_.take(ChangeCoalescer::Clock::now());
        if (!batch) continue;
        // Unlocked during delivery so that receive can keep adding changes meanwhile.
        lock.unlock();
        deliver_(std::move(*batch));
        lock.lock();
    }
}

}  // namespace kavilo
