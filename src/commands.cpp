#include "commands.h"

#include "ai_commands.h"
#include "backups.h"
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

Result<Json> workspaceWarnings(const Json&, CommandContext& context) {
    return Json(context.store.recoveryWarnings());
}

Result<std::string> readBackupText(const Json& args, CommandContext& context) {
    auto text = readBackup(context.store, args["stamp"].get<std::string>(), args["path"].get<std::string>());
    if (!text) return text.failure();
    std::string answer;
    answer.reserve(text.value().size() + text.value().size() / 16 + 2);
    appendJsonString(answer, text.value());
    return answer;
}

}  // namespace

CommandTable buildCommandTable() {
    CommandTable table;
    table.add({"read_workspace", {}, RunsOn::MainThread, nullptr, readWorkspace});
    table.add({"commit_files", {{"changes", ArgType::FileChangeArray}}, RunsOn::MainThread, commitFiles});
    table.add({"workspace_location", {}, RunsOn::MainThread, workspaceLocation});
    table.add({"workspace_warnings", {}, RunsOn::MainThread, workspaceWarnings});
    table.add({"list_backups", {}, RunsOn::MainThread, [](const Json&, CommandContext& context) {
                   return listBackups(context.store);
               }});
    table.add({"read_backup",
               {{"stamp", ArgType::String}, {"path", ArgType::String}},
               RunsOn::MainThread,
               nullptr,
               readBackupText});
    table.add({"delete_backups",
               {{"before", ArgType::String}},
               RunsOn::MainThread,
               [](const Json& args, CommandContext& context) {
                   return deleteBackupsBefore(context.store, args["before"].get<std::string>());
               }});
    registerAiCommands(table);
    return table;
}

}  // namespace kavilo
