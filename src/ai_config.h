#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "result.h"
#include "url.h"

namespace kavilo {

// Reads one environment variable; nullopt when it is unset or not valid UTF-8.
using EnvironmentReader = std::function<std::optional<std::string>(const std::string& name)>;

// The process environment.
std::optional<std::string> readProcessEnvironment(const std::string& name);

inline constexpr std::uint64_t kDefaultAiTimeoutSeconds = 90;
inline constexpr std::uint64_t kMinAiTimeoutSeconds = 15;
inline constexpr std::uint64_t kMaxAiTimeoutSeconds = 300;

// The effective provider settings of one chat request.
struct ProviderSettings {
    std::string baseUrl;  // as configured; it has passed the checks
    Url parsedBaseUrl;
    std::string apiKey;  // may be empty: then no Authorization header is sent
    std::string model;
    std::optional<std::uint32_t> maxTokens;
    std::uint64_t timeoutSeconds = kDefaultAiTimeoutSeconds;
    bool http1Only = true;
    bool noProxy = false;
    std::optional<std::string> proxyUrl;
};

// Reads `.kavilo/ai-config.json` under `workspaceRoot` and the KAVILO_AI_ variables afresh; the
// environment wins over the file member by member. Fails with the sentence the user sees.
Result<ProviderSettings> resolveProviderSettings(
    const std::filesystem::path& workspaceRoot, FileSystem& fileSystem,
    const EnvironmentReader& environment = readProcessEnvironment);

// True when every code point of `text` has the Unicode White_Space property (also when empty).
bool isBlankText(std::string_view text);

// http is allowed only to these hosts, as the URL parser serialises them.
bool isLoopbackHost(std::string_view serialisedHost);

}  // namespace kavilo
