#include "commands.h"

#include "ai_commands.h"
#include "backups.h"
#include "utf8.h"
#include "workspace_paths.h"
#include "workspace_store.h"
#include "workspace_watch.h"

namespace kavilo {
namespace {

std::optional<std::string> optionalText(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return value.get<std::string>();
}

// The whole listing as one text, for the message bridge and `kavilo invoke`; the desktop window
// streams it instead (writeWorkspaceListing).
Result<std::string> readWorkspace(const Json& args, CommandContext& context) {
    const auto asked = args.find("skipped");
    const bool withSkipped = asked != args.end() && asked->is_boolean() && asked->get<bool>();
    std::string answer;
    auto written = writeWorkspaceListing(withSkipped, context.store, [&answer](std::string_view piece) {
        answer += piece;
        return true;
    });
    if (!written) return written.failure();
    return answer;
}

Result<Json> commitFiles(const Json& args, CommandContext& context) {
    std::vector<FileChange> changes;
    changes.reserve(args["changes"].size());
    for (const auto& entry : args["changes"]) {
        changes.push_back({entry["path"].get<std::string>(), optionalText(entry["content"]),
                           optionalText(entry["expected"])});
    }
    // The watcher's batches wait while the commit is in flight, and are filtered once it is noted.
    struct InFlight {
        OwnCommits* own;
        const std::vector<FileChange>* committed = nullptr;
        ~InFlight() {
            if (own) own->commitEnded(committed);
        }
    } inFlight{context.ownCommits};
    if (inFlight.own) inFlight.own->commitStarting();
    auto committed = context.store.commitFiles(changes);
    if (!committed) return committed.failure();
    inFlight.committed = &changes;
    return Json(nullptr);
}

// The current texts of a few files, after the folder watcher named them: `{"files": {path: text},
// "missing": [path...], "skipped": [{"path", "reason"}...]}`. A path that names no allowed file
// fails the whole call, as in a commit; one that cannot be read is skipped with its reason.
Result<Json> readFiles(const Json& args, CommandContext& context) {
    std::vector<std::string> paths;
    for (const auto& entry : args["paths"]) {
        if (!entry.is_string()) return fail(kInvalidWorkspacePath);
        paths.push_back(entry.get<std::string>());
    }
    auto& store = context.store;
    return store.withLock<Json>(
        [&]() -> Result<Json> {
            Json files = Json::object();
            Json missing = Json::array();
            Json skipped = Json::array();
            for (const auto& path : paths) {
                auto file = resolveWorkspacePath(store.root(), path, store.fileSystem());
                if (!file) {
                    if (file.error() != kSymbolicLink) return file.failure();
                    skipped.push_back({{"path", path}, {"reason", kSymbolicLink}});
                    continue;
                }
                std::string text;
                switch (readWorkspaceFile(store.fileSystem(), store.root(), path, text)) {
                    case FileSystem::EntryStatus::Ok:
                        if (isValidUtf8(text)) {
                            files[path] = std::move(text);
                        } else {
                            skipped.push_back({{"path", path}, {"reason", kNotUtf8}});
                        }
                        break;
                    case FileSystem::EntryStatus::NotFound:
                        missing.push_back(path);
                        break;
                    case FileSystem::EntryStatus::Link:
                        skipped.push_back({{"path", path}, {"reason", kSymbolicLink}});
                        break;
                    case FileSystem::EntryStatus::NotRegular:
                        skipped.push_back({{"path", path}, {"reason", kNotAFile}});
                        break;
                    case FileSystem::EntryStatus::TooLarge:
                        skipped.push_back({{"path", path}, {"reason", tooLargeReason()}});
                        break;
                    case FileSystem::EntryStatus::NameTooLong:
                    case FileSystem::EntryStatus::Failed:
                        skipped.push_back({{"path", path}, {"reason", kUnreadable}});
                        break;
                }
            }
            return Json{{"files", std::move(files)},
                        {"missing", std::move(missing)},
                        {"skipped", std::move(skipped)}};
        },
        WorkspaceStore::Access::Read);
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
    // Everything that touches the workspace's files runs on the workspace thread: a listing of tens
    // of thousands of files, or a commit's flushes to the disk, would otherwise freeze the window.
    table.add({"read_workspace", {}, RunsOn::Workspace, nullptr, readWorkspace});
    table.add({"commit_files", {{"changes", ArgType::FileChangeArray}}, RunsOn::Workspace, commitFiles});
    table.add({"read_files", {{"paths", ArgType::Array}}, RunsOn::Workspace, readFiles});
    table.add({"workspace_location", {}, RunsOn::MainThread, workspaceLocation});
    // The warnings sit behind the store's lock, which a commit may hold.
    table.add({"workspace_warnings", {}, RunsOn::Workspace, workspaceWarnings});
    table.add({"list_backups", {}, RunsOn::Workspace, [](const Json&, CommandContext& context) {
                   return listBackups(context.store);
               }});
    table.add({"read_backup",
               {{"stamp", ArgType::String}, {"path", ArgType::String}},
               RunsOn::Workspace,
               nullptr,
               readBackupText});
    table.add({"delete_backups",
               {{"before", ArgType::String}},
               RunsOn::Workspace,
               [](const Json& args, CommandContext& context) {
                   return deleteBackupsBefore(context.store, args["before"].get<std::string>());
               }});
    registerAiCommands(table);
    return table;
}

// Without `withSkipped` the text is the file map of the readable files. With it, it is
// `{"files": <file map>, "skipped": [{"path", "reason"}...]}`, naming the allowed entries left out
// (a link, a file that is not UTF-8) so that the page can say why. The text goes to `write` in
// pieces of a few hundred kilobytes while the files are read.
Status writeWorkspaceListing(bool withSkipped, WorkspaceStore& store,
                             const std::function<bool(std::string_view)>& write) {
    constexpr std::size_t kPiece = 256 * 1024;
    std::string piece;
    piece.reserve(kPiece * 2);
    bool stopped = false;
    const auto flush = [&] {
        if (!stopped && !write(piece)) stopped = true;
        piece.clear();
    };
    piece += withSkipped ? "{\"files\":{" : "{";
    bool first = true;
    auto skipped = store.readWorkspaceEach([&](const std::string& path, std::string& text) {
        if (!first) piece += ',';
        first = false;
        appendJsonString(piece, path);
        piece += ':';
        appendJsonString(piece, text);
        if (piece.size() >= kPiece) flush();
        return !stopped;
    });
    // Nothing was written when the listing failed: a failure comes before the first file.
    if (!skipped) return skipped.failure();
    piece += '}';
    if (withSkipped) {
        piece += ",\"skipped\":[";
        bool firstSkipped = true;
        for (const auto& entry : skipped.value()) {
            if (!firstSkipped) piece += ',';
            firstSkipped = false;
            piece += "{\"path\":";
            appendJsonString(piece, entry.path);
            piece += ",\"reason\":";
            appendJsonString(piece, entry.reason);
            piece += '}';
        }
        piece += "]}";
    }
    flush();
    if (stopped) return fail("The listing's reader went away");
    return success();
}

}  // namespace kavilo
