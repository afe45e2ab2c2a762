#include "http_client.h"

namespace kavilo {

std::optional<std::string> normalizeProxyUrl(const std::string& text) {
    std::string candidate = text.find("://") == std::string::npos ? "http://" + text : text;
    auto url = parseUrl(candidate);
    if (!url || (url->scheme != "http" && url->scheme != "https")) return std::nullopt;
    if (url->hostname().empty()) return std::nullopt;
    return url->href();
}

}  // namespace kavilo
