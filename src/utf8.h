#pragma once

#include <string>
#include <string_view>

namespace kavilo {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// Copies `bytes`, replacing every invalid sequence by U+FFFD.
std::string toValidUtf8(std::string_view bytes);

}  // namespace kavilo
