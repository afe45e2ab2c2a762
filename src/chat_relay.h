#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

#include "ai_config.h"
#include "http_client.h"
#include "platform/file_system.h"
#include "result.h"

namespace kavilo {

// Yandex Cloud's Foundation Models API. Its OpenAI-compatible endpoint serves reasoning models
// whose chat template must be told not to think, and it wants the system prompt as one leading
// message, so requests to it are adapted.
inline constexpr const char* kAdaptedProviderHost = "llm.api.cloud.yandex.net";

inline constexpr std::uint32_t kMinMaxTokens = 256;
inline constexpr std::uint32_t kMaxMaxTokens = 16384;
inline constexpr std::uint32_t kAdaptedDefaultMaxTokens = 2048;

// The chat-completions body for the configured provider (members in byte order when serialised).
nlohmann::json buildProviderBody(const ProviderSettings& settings, const nlohmann::json& messages,
                                 const nlohmann::json& tools);

// The address requests go to: the base URL without trailing slashes, then "/chat/completions".
std::string chatCompletionsUrl(const ProviderSettings& settings);

// `ai_chat`: to the shared service when the workspace holds an access code, otherwise to the
// configured provider, with at most two attempts. The provider's answer comes back unchanged.
Result<nlohmann::json> relayChat(const std::filesystem::path& workspaceRoot, FileSystem& fileSystem,
                                 const nlohmann::json& messages, const nlohmann::json& tools,
                                 const NetworkContext& network);

}  // namespace kavilo
