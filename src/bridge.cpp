/*
 * Holds the named commands and carries a call from a name and JSON arguments to JSON text.
 * `prepare` finds the command and checks the shape of its arguments, `runToText` runs the handler
 * and turns exceptions into failures, and `invoke` chains the two. `runToText` checks nothing
 * itself, so arguments must have passed `prepare` first: handlers index them directly. Answers
 * built as JSON trees are serialised by `toJsonText`, while handlers that write their own text use
 * `appendJsonString` for the strings.
 */
#include "bridge.h"

namespace kavilo {
namespace {

bool isNullableString(const Json& value) { return value.is_string() || value.is_null(); }

bool isFileChange(const Json& entry) {
    if (!entry.is_object()) return false;
    const auto path = entry.find("path");
    const auto content = entry.find("content");
    const auto expected = entry.find("expected");
    // The tests against `end()` come first because the iterators may not be dereferenced
    // otherwise. All three members must be there even when null: {"path": "a.md", "content": null}
    // is refused for lack of `expected`.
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
            // An empty array passes, so a handler may get a list with nothing in it.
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
    // Copied before the move, since `command` gives up its own name on the next line while the map
    // still needs a key. Adding a name twice replaces the earlier command.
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
        // Null arguments have no members to search, so a command that declares any argument
        // refuses them by naming the first one. Members the command does not declare are let
        // through; `skipped` of read_workspace reaches its handler that way.
        const auto value = args.is_object() ? args.find(spec.name) : args.end();
        const bool present = args.is_object() && value != args.end();
        // Even a nullable argument must be given: a call that forgot `code` must not count as
        // "remove the stored code".
        if (!present) return fail("Missing argument " + spec.name + " of " + name);
        if (!fits(spec.type, *value)) {
            return fail("Argument " + spec.name + " of " + name + " must be " + describe(spec.type));
        }
    }
    // Points into the table, so the table must outlive its use.
    return command;
}

Result<std::string> CommandTable::runToText(const Command& command, const Json& args,
                                            CommandContext& context) {
    // Handlers look members up with `find`, so null becomes an empty object. It is static because
    // `given` is only a reference and must not cause a copy of large arguments.
    static const Json kNoArguments = Json::object();
    const Json& given = args.is_null() ? kNoArguments : args;
    try {
        // This text goes back as it is, without being parsed or serialised again.
        if (command.textHandler) return command.textHandler(given, context);
        auto answer = command.handler(given, context);
        if (!answer) return answer.failure();
        return toJsonText(answer.value());
    } catch (const std::exception& error) {
        return fail("Unexpected failure in " + command.name + ": " + error.what());
    }
}

Result<std::string> CommandTable::invoke(const std::string& name, const Json& args,
                                         CommandContext& context) const {
    auto prepared = prepare(name, args);
    if (!prepared) return prepared.failure();
    return runToText(*prepared.value(), args, context);
}

std::string toJsonText(const Json& value) {
    // An indent of -1 puts everything on one line without blanks, so the fill character goes
    // unused.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    std::size_t plain = 0;  // start of the run of bytes that need no escape
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The unsigned cast keeps UTF-8 bytes from 0x80 up out of the escapes; as negative chars
        // they would count as below 0x20.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // Copies the plain run before the escape. For a"b the quote at index 1 appends a, `plain`
        // becomes 2, and b follows with the last append after the loop.
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
        }
    }
    out.append(text.data() + plain, text.size() - plain);
    out += '"';
}

}  // namespace kavilo
