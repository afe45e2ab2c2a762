#pragma once

#include <optional>
#include <string>

#include "ai_config.h"
#include "http_client.h"

namespace kavilo {

// The maker's server, home of the shared AI service and the account service.
inline constexpr const char* kDefaultServiceOrigin = "https://kavilo.app";

// KAVILO_SERVICE_URL (for tests and self-hosting) or the default, without trailing slashes.
// nullopt when the override is not an https address (or http to this machine) without
// credentials, query or fragment: the access code must never travel in clear to another host.
std::optional<std::string> serviceOrigin(const EnvironmentReader& environment);

// The proxy choice for the service clients, by the relay's rule: a service on this machine is
// reached directly, so the access code never passes through a proxy; others use the system's.
ProxyMode serviceProxyMode(const std::string& origin);

inline std::string sharedAiBase(const std::string& origin) { return origin + "/kavilo-ai/v1"; }
inline std::string accountServiceBase(const std::string& origin) { return origin + "/thoughts/api/device"; }
inline std::string accountPageAddress(const std::string& origin) { return origin + "/thoughts/account/"; }

}  // namespace kavilo
