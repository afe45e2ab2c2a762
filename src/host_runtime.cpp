#include "host_runtime.h"

#include <algorithm>

#include "commands.h"
#include "json_text.h"
#include "workspace_paths.h"

namespace kavilo {

// One workspace thread: the store's lock would let only one of its commands work at a time
// anyway, and a single queue keeps them in the order the page sent them, so a read sent after a
// commit sees it.
HostRuntime::HostRuntime(CommandTable table)
    : table_(std::move(table)),
      pool_(std::max(2u, std::min(4u, std::thread::hardware_concurrency()))),
      workspace_(1) {}

void HostRuntime::start(const std::filesystem::path& root, FileSystem& fileSystem) {
    store_ = std::make_unique<WorkspaceStore>(root, fileSystem);
}

void HostRuntime::handleMessage(const std::string& message, Reply reply, const PostToMain& postToMain) {
    auto answerNow = [&reply](Result<std::string> answer) { reply(answer); };
    if (!store_) return answerNow(fail("The workspace is not ready"));
    const Json parsed = parseJson(message);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("command") ||
        !parsed["command"].is_string()) {
        return answerNow(fail("Malformed command message"));
    }
    const std::string name = parsed["command"].get<std::string>();
    Json args = parsed.contains("args") ? parsed["args"] : Json(nullptr);
    auto prepared = table_.prepare(name, args);
    if (!prepared) return answerNow(prepared.failure());

    const Command* command = prepared.value();
    auto run = [this, command, args = std::move(args)]() -> Result<std::string> {
        CommandContext context{*store_, &ownCommits_};
        return CommandTable::runToText(*command, args, context);
    };
    if (command->runsOn == RunsOn::MainThread) return answerNow(run());
    auto& runner = command->runsOn == RunsOn::Workspace ? workspace_ : pool_;
    runner.submit([run = std::move(run), reply = std::move(reply), postToMain] {
        auto answer = std::make_shared<Result<std::string>>(run());
        postToMain([reply, answer] { reply(*answer); });
    });
}

void HostRuntime::streamListing(bool withSkipped, Write write, Done done, const PostToMain& postToMain) {
    if (!store_) {
        const Status notReady = fail("The workspace is not ready");
        return done(notReady);
    }
    workspace_.submit(
        [this, withSkipped, write = std::move(write), done = std::move(done), postToMain]() mutable {
            // The writer is let go of before `done` is posted: whatever it holds (the stream's end)
            // is closed by the time the shell hears the outcome.
            const Status outcome = [&] {
                const Write writer = std::move(write);
                return writeWorkspaceListing(withSkipped, *store_, writer);
            }();
            postToMain([done, outcome] { done(outcome); });
        });
}

bool HostRuntime::watchWorkspace(TellPage tellPage, PostToMain postToMain, WorkspaceWatch::Timing timing) {
    if (!store_) return false;
    // Filtered on the watcher's thread (or, when a commit is in flight, on the workspace thread
    // once it has been noted), so reading the changed files never holds up the window.
    auto tell = [tellPage = std::move(tellPage), postToMain](std::vector<std::string> outside) {
        postToMain([tellPage, outside = std::move(outside)] { tellPage(outside); });
    };
    watch_ = std::make_unique<WorkspaceWatch>(
        store_->root(),
        [this, tell = std::move(tell)](std::vector<std::string> paths) {
            ownCommits_.filter(std::move(paths), store_->root(), store_->fileSystem(), tell);
        },
        timing);
    return watch_->active();
}

}  // namespace kavilo
