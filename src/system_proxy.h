#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ai_config.h"
#include "url.h"

namespace kavilo {

// The operating system's proxy choice for one target address.
struct SystemProxy {
    std::optional<std::string> proxyUrl;  // nullopt: connect directly
    std::string noProxyHosts;             // curl's NOPROXY list: hosts that bypass the proxy
};

using SystemProxySource = std::function<SystemProxy(const Url& target)>;

// The settings of the machine the host runs on. On Linux these are the usual proxy variables of
// the process environment; another platform plugs in its own source here.
SystemProxy systemProxyFor(const Url& target);

// The Linux rules, with the environment passed in: https_proxy/HTTPS_PROXY for https targets,
// http_proxy (lower case only, as curl does, because CGI servers set HTTP_PROXY from a request
// header) for http targets, then all_proxy/ALL_PROXY; no_proxy/NO_PROXY lists the exceptions.
// Empty values count as unset.
SystemProxy systemProxyFromEnvironment(const Url& target, const EnvironmentReader& environment);

}  // namespace kavilo
