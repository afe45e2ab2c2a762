#pragma once

#include <optional>
#include <string>

namespace kavilo {

// UTS #46 ToASCII of a non-ASCII domain (UTF-8), non-transitional, as the URL Standard's host
// parser asks for it; nullopt when the domain is refused. libidn2 on Linux, the system's
// IdnToAscii on Windows.
std::optional<std::string> idnaToAscii(const std::string& domain);

}  // namespace kavilo
