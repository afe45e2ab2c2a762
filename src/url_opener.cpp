#include "url_opener.h"

#include <string>

#include "platform/platform.h"

namespace kavilo {

bool isAllowedExternalUrl(std::string_view url) {
    // Control characters would let an address smuggle a second argument or line to a handler.
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    for (std::string_view prefix : {"mailto:", "tel:", "http://", "https://"}) {
        if (url.size() > prefix.size() && url.starts_with(prefix)) return true;
    }
    return false;
}

Status openExternalUrl(std::string_view url) {
    if (!isAllowedExternalUrl(url)) return fail(kRefusedAddress);
    return openWithDefaultHandler(std::string(url));
}

}  // namespace kavilo
