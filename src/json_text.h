#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kavilo {

// Deeper than any answer or argument the system exchanges (a chat of tool calls nests about ten
// levels), far below what the JSON library's recursive copy and print can take on a worker stack.
inline constexpr std::size_t kMaxJsonDepth = 512;

// True when arrays and objects in `text` nest deeper than `maxDepth`. One linear pass that knows
// strings and escapes and nothing else, so it is safe on any bytes, valid JSON or not.
bool exceedsJsonDepth(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

// Parses JSON text without exceptions: a discarded value when the text is not JSON or nests deeper
// than kMaxJsonDepth. Every JSON text from outside the process (the page, standard input, the AI
// provider, the shared AI and account services, files in the workspace) goes through here before
// a tree is built.
nlohmann::json parseJson(std::string_view text, const nlohmann::json::parser_callback_t& callback = nullptr);

}  // namespace kavilo
