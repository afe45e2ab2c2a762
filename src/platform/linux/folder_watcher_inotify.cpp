// The Linux folder watcher: one inotify descriptor read on a thread of its own, with an eventfd to
// stop it. Each folder has a watch; the root has one too, so that a folder deleted and created
// again (by a sync tool, or by the next listing) is watched again.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <map>
#include <thread>

#include "platform/folder_watcher.h"

namespace kavilo {
namespace {

constexpr std::uint32_t kEntryEvents =
    IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kRootEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;

class InotifyWatcher final : public FolderWatcher {
  public:
    InotifyWatcher(int inotify, int wake, std::filesystem::path root, std::vector<std::string> folders,
                   Report report)
        : inotify_(inotify),
          wake_(wake),
          root_(std::move(root)),
          folders_(std::move(folders)),
          report_(std::move(report)) {
        inotify_add_watch(inotify_, root_.c_str(), kRootEvents | IN_ONLYDIR);
        for (const auto& folder : folders_) watch(folder);
        thread_ = std::thread([this] { run(); });
    }

    ~InotifyWatcher() override {
        const std::uint64_t one = 1;
        // The thread wakes on this and leaves; a failed write would leave it polling, so retry.
        while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
        ::close(inotify_);
        ::close(wake_);
    }

  private:
    void watch(const std::string& folder) {
        const int descriptor =
            inotify_add_watch(inotify_, (root_ / folder).c_str(), kEntryEvents | IN_ONLYDIR | IN_EXCL_UNLINK);
        if (descriptor >= 0) folderOf_[descriptor] = folder;
    }

    bool isWatchedName(const std::string& name) const {
        for (const auto& folder : folders_) {
            if (folder == name) return true;
        }
        return false;
    }

    void run() {
        alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
        std::array<pollfd, 2> waits{{{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}}};
        for (;;) {
            if (::poll(waits.data(), waits.size(), -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (waits[1].revents != 0) return;
            const ssize_t n = ::read(inotify_, buffer.data(), buffer.size());
            if (n <= 0) {
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                return;
            }
            std::vector<std::string> paths;
            for (ssize_t offset = 0; offset < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                handle(*event, paths);
            }
            if (!paths.empty()) report_(std::move(paths));
        }
    }

    void handle(const inotify_event& event, std::vector<std::string>& paths) {
        const std::string name = event.len > 0 ? std::string(event.name) : std::string();
        if (event.mask & IN_Q_OVERFLOW) {
            // Events were lost: say every folder changed, so the reader looks at all of them.
            for (const auto& folder : folders_) paths.push_back(folder + "/");
            return;
        }
        if (event.mask & IN_IGNORED) {
            folderOf_.erase(event.wd);
            return;
        }
        const auto found = folderOf_.find(event.wd);
        if (found == folderOf_.end()) {
            // The root: a watched folder appeared (again) or went away.
            if ((event.mask & IN_ISDIR) && isWatchedName(name)) {
                if (event.mask & (IN_CREATE | IN_MOVED_TO)) watch(name);
                paths.push_back(name + "/");
            }
            return;
        }
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
            paths.push_back(found->second + "/");
            return;
        }
        // A file created empty and written later reports its write when it is closed.
        if (name.empty() || ((event.mask & IN_CREATE) && !(event.mask & IN_ISDIR))) return;
        paths.push_back(found->second + "/" + name);
    }

    int inotify_;
    int wake_;
    std::filesystem::path root_;
    std::vector<std::string> folders_;
    Report report_;
    std::map<int, std::string> folderOf_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<FolderWatcher> watchFolders(const std::filesystem::path& root,
                                            const std::vector<std::string>& folders,
                                            FolderWatcher::Report report) {
    const int inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify < 0) return nullptr;
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        ::close(inotify);
        return nullptr;
    }
    return std::make_unique<InotifyWatcher>(inotify, wake, root, folders, std::move(report));
}

}  // namespace kavilo
