#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.h"

namespace kavilo {

using Json = nlohmann::json;

class WorkspaceStore;
class OwnCommits;

// What a handler gets besides its arguments: the workspace (root and lock), created at start-up
// before any command is served.
struct CommandContext {
    WorkspaceStore& store;
    // Told of every commit, so that the folder watcher does not report the app's own files back.
    OwnCommits* ownCommits = nullptr;
};

// Where a command runs. The workspace thread runs the commands that read or write the workspace
// one at a time, in the order the page sent them, off the window's thread; the background pool
// runs the network commands side by side. Every reply reaches the page on the main thread.
enum class RunsOn { MainThread, Workspace, Background };

// The bridge checks argument shapes before a handler runs; handlers check meaning.
enum class ArgType {
    String,
    StringOrNull,
    Array,
    Object,
    FileChangeArray,  // array of {path: string, content: string|null, expected: string|null}
};

struct ArgSpec {
    std::string name;
    ArgType type;
};

using CommandHandler = std::function<Result<Json>(const Json& args, CommandContext& context)>;
// For answers too large to build as a JSON tree first: the handler writes the JSON text itself.
using TextHandler = std::function<Result<std::string>(const Json& args, CommandContext& context)>;

struct Command {
    std::string name;
    std::vector<ArgSpec> args;
    RunsOn runsOn = RunsOn::MainThread;
    CommandHandler handler;
    TextHandler textHandler = {};  // when set, used instead of `handler`
};

class CommandTable {
  public:
    void add(Command command);
    const Command* find(const std::string& name) const;
    std::vector<std::string> names() const;

    // Looks the command up and checks the arguments against its declaration. `args` may be null
    // (or absent) for commands without arguments. Fails with the bridge's own refusal message.
    Result<const Command*> prepare(const std::string& name, const Json& args) const;

    // Runs a prepared command on the calling thread and answers with JSON text for the page or
    // stdout. A handler that throws fails the call with a message instead of taking the host down.
    static Result<std::string> runToText(const Command& command, const Json& args, CommandContext& context);

    // prepare + runToText.
    Result<std::string> invoke(const std::string& name, const Json& args, CommandContext& context) const;

  private:
    std::map<std::string, Command> commands_;
};

// Serialises an answer for the page or stdout: members in byte order (nlohmann's default map
// already keeps them sorted), non-ASCII kept as UTF-8, invalid UTF-8 replaced rather than thrown.
std::string toJsonText(const Json& value);

// Appends `text` (valid UTF-8) as a JSON string literal, escaped exactly as toJsonText does.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace kavilo
