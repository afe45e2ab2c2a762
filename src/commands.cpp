#include "commands.h"

#include "ai_commands.h"
#include "workspace_store.h"

namespace kavilo {
namespace {

std::optional<std::string> optionalText(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return value.get<std::string>();
}

// The listing can be tens of megabytes: write its JSON text directly rather than through a tree.
Result<std::string> readWorkspace(const Json&, CommandContext& context) {
    auto listing = context.store.readWorkspace();
    if (!listing) return listing.failure();
    std::size_t size = 2;
    for (const auto& [path, text] : listing.value()) size += path.size() + text.size() + 8;
    std::string answer;
    answer.reserve(size + size / 16);
    answer += '{';
    for (const auto& [path, text] : listing.value()) {
        if (answer.size() > 1) answer += ',';
        appendJsonString(answer, path);
        answer += ':';
        appendJsonString(answer, text);
    }
    answer += '}';
    return answer;
}

Result<Json> commitFiles(const Json& args, CommandContext& context) {
    std::vector<FileChange> changes;
    changes.reserve(args["changes"].size());
    for (const auto& entry : args["changes"]) {
        changes.push_back({entry["path"].get<std::string>(), optionalText(entry["content"]),
                           optionalText(entry["expected"])});
    }
    auto committed = context.store.commitFiles(changes);
    if (!committed) return committed.failure();
    return Json(nullptr);
}

Result<Json> workspaceLocation(const Json&, CommandContext& context) {
    return Json(pathToUtf8(context.store.root()));
}

}  // namespace

CommandTable buildCommandTable() {
    CommandTable table;
    // Reading tens of thousands of files and writing their JSON text takes long enough to freeze the
    // window; the store's lock keeps it apart from commits.
    table.add({"read_workspace", {}, RunsOn::Background, nullptr, readWorkspace});
    table.add({"commit_files", {{"changes", ArgType::FileChangeArray}}, RunsOn::MainThread, commitFiles});
    table.add({"workspace_location", {}, RunsOn::MainThread, workspaceLocation});
    registerAiCommands(table);
    return table;
}

}  // namespace kavilo
