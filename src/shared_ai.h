#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "http_client.h"
#include "platform/file_system.h"
#include "result.h"

namespace kavilo {

class WorkspaceStore;

inline constexpr std::size_t kMaxSharedChatBytes = 98'304;
inline constexpr std::size_t kMaxMediaPayloadBytes = 11'300'000;

// "kv_" and 43 characters of A-Z, a-z, 0-9, '_' and '-'.
bool isAccessCode(std::string_view text);

// The code in `.kavilo/ai-access.json`, nullopt when no file is there, or the sentence saying why
// the file cannot be used.
Result<std::optional<std::string>> readSharedAccessCode(const std::filesystem::path& workspaceRoot,
                                                        FileSystem& fileSystem);

// Replaces the access file under the workspace lock (temporary file, flush, rename), readable by
// the owner only. Any failure is reported as `failureMessage` and leaves the previous file.
Status writeSharedAccessCode(WorkspaceStore& store, const std::string& code, const char* failureMessage);

Result<nlohmann::json> sendSharedChat(const std::string& code, const nlohmann::json& messages,
                                      const nlohmann::json& tools, const NetworkContext& network);
Result<nlohmann::json> checkSharedAccess(const std::string& code, const NetworkContext& network);

// The commands.
Result<nlohmann::json> configureSharedAi(WorkspaceStore& store, const nlohmann::json& code,
                                         const NetworkContext& network);
Result<nlohmann::json> sharedAiStatus(WorkspaceStore& store, const NetworkContext& network);
Result<nlohmann::json> recognizeMedia(WorkspaceStore& store, const nlohmann::json& payload,
                                      const NetworkContext& network);

// Trims what a user typed or pasted (Unicode white space at both ends).
std::string trimWhiteSpace(std::string_view text);

// Removes the access file under the lock. `missingIsFine`: a file that is not there is success.
Status removeSharedAccessCode(WorkspaceStore& store, bool missingIsFine, const char* failureMessage);

}  // namespace kavilo
