#pragma once

#include <nlohmann/json.hpp>

#include "http_client.h"
#include "result.h"

namespace kavilo {

class WorkspaceStore;

// The four commands of device pairing with the maker's account service. The device token that an
// approved pairing hands out becomes the workspace's access code and never reaches the page.
Result<nlohmann::json> startAccountPairing(const NetworkContext& network);
Result<nlohmann::json> pollAccountPairing(WorkspaceStore& store, const nlohmann::json& deviceCode,
                                          const NetworkContext& network);
Result<nlohmann::json> accountStatus(WorkspaceStore& store, const NetworkContext& network);
Result<nlohmann::json> unlinkAccount(WorkspaceStore& store, const NetworkContext& network);

}  // namespace kavilo
