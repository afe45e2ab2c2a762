#include <windows.h>

#include "idna.h"
#include "platform/windows/windows_text.h"

namespace kavilo {

std::optional<std::string> idnaToAscii(const std::string& domain) {
    // No IDN_USE_STD3_ASCII_RULES: the URL Standard checks forbidden code points itself, after
    // the conversion, and allows the rest.
    const std::wstring wide = utf8ToWide(domain);
    const int length = IdnToAscii(0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring ascii(static_cast<std::size_t>(length), L'\0');
    if (IdnToAscii(0, wide.c_str(), static_cast<int>(wide.size()), ascii.data(), length) != length) {
        return std::nullopt;
    }
    return wideToUtf8(ascii);
}

}  // namespace kavilo
