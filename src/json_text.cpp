/*
 * Measures bracket nesting in a flat scan ahead of the real parser, so text that is too deep is
 * discarded without the parser or its callback running.
 */
#include "json_text.h"

namespace kavilo {

bool exceedsJsonDepth(std::string_view text, std::size_t maxDepth) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // In "a\"[" the backslash shields the quote, so the string stays open and the bracket
            // is not counted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                // With maxDepth 2, [[1]] passes, while [[[ returns true at the third bracket and
                // the rest is not read.
                if (++depth > maxDepth) return true;
                break;
            case ']':
            case '}':
                // Unbalanced closers make the text invalid anyway; the parser reports that.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return false;
}

nlohmann::json parseJson(std::string_view text, const nlohmann::json::parser_callback_t& callback) {
    if (exceedsJsonDepth(text)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, callback, /*allow_exceptions=*/false);
}

}  // namespace kavilo
