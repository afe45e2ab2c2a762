/*
 * Chooses and checks the service address, and decides whether requests to it use the system's
 * proxy.
 */
#include "service_origin.h"

#include "url.h"

namespace kavilo {

std::optional<std::string> serviceOrigin(const EnvironmentReader& environment) {
    // The default replaces only an absent value; an empty one is parsed as it stands.
    std::string text = environment("KAVILO_SERVICE_URL").value_or(kDefaultServiceOrigin);
    auto url = parseUrl(text);
    if (!url) return std::nullopt;
    bool schemeAllowed = url->scheme == "https" || (url->scheme == "http" && isLoopbackHost(url->hostname()));
    if (!schemeAllowed || !url->username.empty() || !url->password.empty() || url->query || url->fragment) {
        return std::nullopt;
    }
    // sharedAiBase and its siblings append paths that begin with a slash.
    std::string origin = url->href();
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    return origin;
}

ProxyMode serviceProxyMode(const std::string& origin) {
    auto url = parseUrl(origin);
    return url && isLoopbackHost(url->hostname()) ? ProxyMode::None : ProxyMode::System;
}

}  // namespace kavilo
