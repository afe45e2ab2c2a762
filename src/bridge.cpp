#include "bridge.h"

namespace kavilo {
namespace {

bool isNullableString(const Json& value) { return value.is_string() || value.is_null(); }

bool isFileChange(const Json& entry) {
    if (!entry.is_object()) return false;
    const auto path = entry.find("path");
    const auto content = entry.find("content");
    const auto expected = entry.find("expected");
    return path != entry.end() && path->is_string() && content != entry.end() && isNullableString(*content) &&
           expected != entry.end() && isNullableString(*expected);
}

bool fits(ArgType type, const Json& value) {
    switch (type) {
        case ArgType::String:
            return value.is_string();
        case ArgType::StringOrNull:
            return isNullableString(value);
        case ArgType::Array:
            return value.is_array();
        case ArgType::Object:
            return value.is_object();
        case ArgType::FileChangeArray:
            if (!value.is_array()) return false;
            for (const auto& entry : value) {
                if (!isFileChange(entry)) return false;
            }
            return true;
    }
    return false;
}

const char* describe(ArgType type) {
    switch (type) {
        case ArgType::String:
            return "a string";
        case ArgType::StringOrNull:
            return "a string or null";
        case ArgType::Array:
            return "an array";
        case ArgType::Object:
            return "an object";
        case ArgType::FileChangeArray:
            return "an array of file changes with path, content and expected";
    }
    return "valid";
}

}  // namespace

void CommandTable::add(Command command) {
    auto name = command.name;
    commands_.insert_or_assign(std::move(name), std::move(command));
}

const Command* CommandTable::find(const std::string& name) const {
    const auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
    std::vector<std::string> out;
    for (const auto& [name, command] : commands_) out.push_back(name);
    return out;
}

Result<const Command*> CommandTable::prepare(const std::string& name, const Json& args) const {
    const Command* command = find(name);
    if (command == nullptr) return fail("Unknown command: " + name);
    if (!args.is_null() && !args.is_object()) return fail("Arguments of " + name + " must be a JSON object");
    for (const auto& spec : command->args) {
        const auto value = args.is_object() ? args.find(spec.name) : args.end();
        const bool present = args.is_object() && value != args.end();
        // A missing nullable argument means null, as JavaScript's undefined does.
        if (!present && spec.type == ArgType::StringOrNull) continue;
        if (!present) return fail("Missing argument " + spec.name + " of " + name);
        if (!fits(spec.type, *value)) {
            return fail("Argument " + spec.name + " of " + name + " must be " + describe(spec.type));
        }
    }
    return command;
}

Result<Json> CommandTable::run(const Command& command, const Json& args, CommandContext& context) {
    static const Json kNoArguments = Json::object();
    try {
        return command.handler(args.is_null() ? kNoArguments : args, context);
    } catch (const std::exception& error) {
        return fail("Unexpected failure in " + command.name + ": " + error.what());
    }
}

Result<Json> CommandTable::invoke(const std::string& name, const Json& args, CommandContext& context) const {
    auto prepared = prepare(name, args);
    if (!prepared) return prepared.failure();
    return run(*prepared.value(), args, context);
}

std::string toJsonText(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace kavilo
