#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kavilo {

// Watches a few folders directly under one root (not their sub-folders) and reports the names of
// entries created, written, renamed or removed in them, as `<folder>/<name>` texts. Reports come on
// the watcher's own thread, as they arrive, in no particular grouping; a folder that is removed and
// created again is watched again. Each operating system brings its own backend.
class FolderWatcher {
  public:
    using Report = std::function<void(std::vector<std::string> paths)>;
    virtual ~FolderWatcher() = default;
};

// Starts watching `folders` under `root`; missing folders are watched once they appear. Returns
// null when the system offers no watching (the page then checks when the window regains focus).
std::unique_ptr<FolderWatcher> watchFolders(const std::filesystem::path& root,
                                            const std::vector<std::string>& folders,
                                            FolderWatcher::Report report);

}  // namespace kavilo
