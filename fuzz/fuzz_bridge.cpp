// The page's side of the bridge is any script: a message is untrusted JSON text. Feeds messages
// through the host's own decoding (depth limit, envelope, argument checks) and runs the workspace
// commands against a small workspace. The AI and account commands are checked up to their
// handlers, which would talk to the network.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>

#include "bridge.h"
#include "commands.h"
#include "fuzz_support.h"
#include "host_runtime.h"
#include "json_text.h"
#include "utf8.h"

namespace {

using namespace kavilo;

CommandTable workspaceCommands() {
    const CommandTable all = buildCommandTable();
    CommandTable table;
    for (const auto& name : all.names()) {
        const Command* command = all.find(name);
        if (command->runsOn != RunsOn::Background) table.add(*command);
    }
    return table;
}

struct Bridge {
    fuzz::Sandbox sandbox;
    std::optional<HostRuntime> runtime;
    CommandTable all = buildCommandTable();

    Bridge() {
        runtime.emplace(workspaceCommands());
        runtime->start(sandbox.workspace());
    }
};

void seedWorkspace(const fuzz::Sandbox& sandbox) {
    sandbox.resetWorkspace();
    fuzz::writeFile(sandbox.workspace() / "thoughts/a.md", "A");
    fuzz::writeFile(sandbox.workspace() / "journal/2024-01-01.md", "day");
    fuzz::writeFile(sandbox.workspace() / ".kavilo/workspace.json", "{}");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Bridge bridge;
    const std::string message(reinterpret_cast<const char*>(data), size);

    // Every command name reaches the argument checks, whichever thread it would run on.
    const Json parsed = parseJson(message);
    if (!parsed.is_discarded() && parsed.is_object() && parsed.contains("command") &&
        parsed["command"].is_string()) {
        const Json args = parsed.contains("args") ? parsed["args"] : Json(nullptr);
        auto prepared = bridge.all.prepare(parsed["command"].get<std::string>(), args);
        if (!prepared && (prepared.error().empty() || !isValidUtf8(prepared.error())))
            fuzz::finding("a refusal that is not a sentence");
        // The answer text of any value the page could send: what the host prints back.
        if (!parseJson(toJsonText(args)).is_object() && args.is_object())
            fuzz::finding("an object printed as something else");
    }

    seedWorkspace(bridge.sandbox);
    // Workspace commands answer from the workspace thread; wait for the reply.
    std::promise<Result<std::string>> replied;
    auto reply = replied.get_future();
    bridge.runtime->handleMessage(
        message, [&](const Result<std::string>& answer) { replied.set_value(answer); },
        [](std::function<void()> task) { task(); });
    if (reply.wait_for(std::chrono::seconds(30)) != std::future_status::ready) fuzz::finding("no reply");
    const std::optional<Result<std::string>> answer = reply.get();
    if (answer->ok()) {
        if (parseJson(answer->value()).is_discarded()) fuzz::finding("an answer that is not JSON");
    } else {
        const std::string& error = answer->error();
        if (error.empty() || !isValidUtf8(error)) fuzz::finding("a failure that is not a sentence");
        if (error.starts_with("Unexpected failure") || error == "Workspace is busy")
            fuzz::finding("a handler ended abnormally: " + error);
    }
    bridge.sandbox.checkOutside();
    return 0;
}
