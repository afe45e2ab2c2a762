#pragma once

#include <filesystem>
#include <string>

#include "result.h"

namespace kavilo {

// The current user's Documents folder.
Result<std::filesystem::path> documentsFolder();

// Where this user's settings for programs live (XDG_CONFIG_HOME, ~/.config; %APPDATA% on Windows).
std::filesystem::path userConfigFolder();

// The current user's Downloads folder.
std::filesystem::path downloadsFolder();

// Hands an address to the desktop's default handler for its scheme. The caller has checked it.
Status openWithDefaultHandler(const std::string& url);

}  // namespace kavilo
