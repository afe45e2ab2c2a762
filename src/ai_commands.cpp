/*
 * Connects command names to the functions that do the work for chat, shared AI, media recognition
 * and the account. registerAiCommands adds every entry through background, which marks it for a
 * background run. Each handler takes the members it needs from the arguments, builds a
 * NetworkContext and returns the called function's result unchanged.
 */
#include "ai_commands.h"

#include "account.h"
#include "chat_relay.h"
#include "shared_ai.h"
#include "workspace_store.h"

namespace kavilo {
namespace {

// Absent members read as null, which each handler refuses with its own sentence. `messages`,
// `tools` and `payload` are checked by the handlers rather than by the bridge, because a malformed
// request must still report configuration problems first and the page knows these sentences.
const Json& member(const Json& args, const char* name) {
    // The function returns a reference, so the null has to outlive the call; a local one would
    // dangle. Other results point into args and are valid only as long as args is.
    static const Json kNull;
    if (!args.is_object()) return kNull;
    auto it = args.find(name);
    return it == args.end() ? kNull : *it;
}

// Sets runsOn in one place; a command added to the table without this helper has to choose it
// itself.
Command background(std::string name, std::vector<ArgSpec> args, CommandHandler handler) {
    Command command;
    command.name = std::move(name);
    command.args = std::move(args);
    command.runsOn = RunsOn::Background;
    command.handler = std::move(handler);
    return command;
}

}  // namespace

void registerAiCommands(CommandTable& table) {
    table.add(background("ai_chat", {}, [](const Json& args, CommandContext& context) {
        NetworkContext network;
        return relayChat(context.store.root(), context.store.fileSystem(), member(args, "messages"),
                         member(args, "tools"), network);
    }));
    // StringOrNull lets null through to configureSharedAi as a legitimate argument.
    table.add(background("configure_shared_ai", {{"code", ArgType::StringOrNull}},
                         [](const Json& args, CommandContext& context) {
                             return configureSharedAi(context.store, member(args, "code"), NetworkContext{});
                         }));
    table.add(background("shared_ai_status", {}, [](const Json&, CommandContext& context) {
        return sharedAiStatus(context.store, NetworkContext{});
    }));
    table.add(background("recognize_media", {}, [](const Json& args, CommandContext& context) {
        return recognizeMedia(context.store, member(args, "payload"), NetworkContext{});
    }));
    table.add(background("account_status", {}, [](const Json&, CommandContext& context) {
        return accountStatus(context.store, NetworkContext{});
    }));
    table.add(background("start_account_pairing", {},
                         [](const Json&, CommandContext&) { return startAccountPairing(NetworkContext{}); }));
    // Only the type is declared here; pollAccountPairing checks the length and characters of the
    // code.
    table.add(background("poll_account_pairing", {{"deviceCode", ArgType::String}},
                         [](const Json& args, CommandContext& context) {
                             return pollAccountPairing(context.store, member(args, "deviceCode"),
                                                       NetworkContext{});
                         }));
    table.add(background("unlink_account", {}, [](const Json&, CommandContext& context) {
        return unlinkAccount(context.store, NetworkContext{});
    }));
}

}  // namespace kavilo
