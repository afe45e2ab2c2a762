#pragma once

#include <string>
#include <string_view>

namespace kavilo {

// UTF-8 to UTF-16 for the wide Windows calls; invalid sequences become U+FFFD.
std::wstring utf8ToWide(std::string_view text);

// UTF-16 from Windows to UTF-8; an unpaired surrogate (names may hold them) becomes U+FFFD.
std::string wideToUtf8(std::wstring_view text);

// The system's sentence for an error code, for messages that name the cause.
std::string systemErrorText(unsigned long code);

}  // namespace kavilo
