#include "host_runtime.h"

#include <algorithm>

#include "json_text.h"
#include "workspace_paths.h"

namespace kavilo {

HostRuntime::HostRuntime(CommandTable table)
    : table_(std::move(table)), pool_(std::max(2u, std::min(4u, std::thread::hardware_concurrency()))) {}

void HostRuntime::start(const std::filesystem::path& root) {
    store_ = std::make_unique<WorkspaceStore>(root);
}

void HostRuntime::handleMessage(const std::string& message, Reply reply, const PostToMain& postToMain) {
    if (!store_) return reply(fail("The workspace is not ready"));
    const Json parsed = parseJson(message);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("command") ||
        !parsed["command"].is_string()) {
        return reply(fail("Malformed command message"));
    }
    const std::string name = parsed["command"].get<std::string>();
    Json args = parsed.contains("args") ? parsed["args"] : Json(nullptr);
    auto prepared = table_.prepare(name, args);
    if (!prepared) return reply(prepared.failure());

    const Command* command = prepared.value();
    auto run = [this, command, args = std::move(args)]() -> Result<std::string> {
        CommandContext context{*store_, &ownCommits_};
        return CommandTable::runToText(*command, args, context);
    };
    if (command->runsOn == RunsOn::MainThread) return reply(run());
    pool_.submit([run = std::move(run), reply = std::move(reply), postToMain] {
        auto answer = std::make_shared<Result<std::string>>(run());
        postToMain([reply, answer] { reply(*answer); });
    });
}

bool HostRuntime::watchWorkspace(TellPage tellPage, PostToMain postToMain) {
    if (!store_) return false;
    // Commits run on the main thread, so filtering there never sees one half-way through.
    watch_ = std::make_unique<WorkspaceWatch>(
        store_->root(), [this, tellPage = std::move(tellPage), postToMain](std::vector<std::string> paths) {
            postToMain([this, tellPage, paths = std::move(paths)] {
                auto outside = ownCommits_.outsideOnly(store_->root(), paths, store_->fileSystem());
                if (!outside.empty()) tellPage(outside);
            });
        });
    return watch_->active();
}

}  // namespace kavilo
