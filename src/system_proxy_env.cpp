/*
 * Turns environment variables into a proxy choice for one URL: the target's scheme selects an
 * ordered list of names, and the first non-empty value wins.
 */
#include "system_proxy.h"

#include <initializer_list>

namespace kavilo {
namespace {

std::optional<std::string> firstSet(const EnvironmentReader& environment,
                                    std::initializer_list<const char*> names) {
    // The caller's order is the priority, so a scheme-specific variable beats all_proxy.
    for (const char* name : names) {
        auto value = environment(name);
        if (value && !value->empty()) return value;
    }
    return std::nullopt;
}

}  // namespace

SystemProxy systemProxyFromEnvironment(const Url& target, const EnvironmentReader& environment) {
    SystemProxy proxy;
    if (target.scheme == "https") {
        proxy.proxyUrl = firstSet(environment, {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"});
    } else if (target.scheme == "http") {
        proxy.proxyUrl = firstSet(environment, {"http_proxy", "all_proxy", "ALL_PROXY"});
    }
    // Read whatever the scheme is, even when proxyUrl stays nullopt.
    proxy.noProxyHosts = firstSet(environment, {"no_proxy", "NO_PROXY"}).value_or("");
    return proxy;
}

#ifndef _WIN32
SystemProxy systemProxyFor(const Url& target) {
    return systemProxyFromEnvironment(target, readProcessEnvironment);
}
#endif

}  // namespace kavilo
