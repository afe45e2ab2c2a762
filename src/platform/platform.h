#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// One variable of the process environment as UTF-8 bytes; nullopt when it is unset. (On Linux
// the bytes as they are; on Windows converted from the wide environment.)
std::optional<std::string> environmentVariable(const std::string& name);

// The program's arguments as UTF-8, the program itself first. On Windows they come from the wide
// command line, since `argv` holds them in the ANSI code page.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Makes the standard streams carry UTF-8 bytes unchanged (on Windows: binary mode, no line-end
// translation, and a UTF-8 console).
void prepareStandardStreams();

}  // namespace kavilo
