#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bridge.h"
#include "worker_pool.h"
#include "workspace_store.h"
#include "workspace_watch.h"

namespace kavilo {

// What the window shell needs from the host, with no window code in it: start-up, and the
// routing of one bridge message to its handler on the right thread.
class HostRuntime {
  public:
    // The reply may take the answer's text rather than copy it (a listing is tens of megabytes).
    using Reply = std::function<void(Result<std::string>& answerText)>;
    using PostToMain = std::function<void(std::function<void()>)>;

    explicit HostRuntime(CommandTable table);

    // Opens the store on the workspace root resolved at start-up; no message is served before.
    // Tests pass a file system of their own.
    void start(const std::filesystem::path& root, FileSystem& fileSystem = systemFileSystem());

    // `message` is the page's JSON text {"command": name, "args": object|null}. `reply` runs on
    // the main thread exactly once, with the answer's JSON text or a failure sentence; a command
    // that runs elsewhere gets it through `postToMain`. Workspace commands run one after another
    // in the order their messages came.
    void handleMessage(const std::string& message, Reply reply, const PostToMain& postToMain);

    // The workspace listing (`read_workspace`, with the files left out when `withSkipped`) for a
    // shell that answers with a stream, in its turn among the workspace commands: `write` gets its
    // text a piece at a time on the workspace thread while the files are still being read, and
    // returns false once its reader went away. Then `done` runs on the main thread with the
    // outcome; a failure before anything was written is the listing's own sentence.
    using Write = std::function<bool(std::string_view)>;
    using Done = std::function<void(const Status&)>;
    void streamListing(bool withSkipped, Write write, Done done, const PostToMain& postToMain);

    // Watches the workspace folders for other programs' changes after `start`. `tellPage` runs on
    // the main thread with the changed paths, the app's own commits left out. Returns whether the
    // system could watch at all.
    using TellPage = std::function<void(const std::vector<std::string>& paths)>;
    bool watchWorkspace(TellPage tellPage, PostToMain postToMain, WorkspaceWatch::Timing timing = {});

  private:
    CommandTable table_;
    std::unique_ptr<WorkspaceStore> store_;
    OwnCommits ownCommits_;
    // Destroyed before the store and the record of own commits, which their tasks use: the tasks
    // already queued still run (a commit the page sent before the window closed is made), their
    // replies go nowhere.
    WorkerPool pool_;
    WorkerPool workspace_;
    std::unique_ptr<WorkspaceWatch> watch_;
};

}  // namespace kavilo
