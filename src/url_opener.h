#pragma once

#include <string_view>

#include "result.h"

namespace kavilo {

inline constexpr const char* kRefusedAddress = "Only web, mail and phone addresses can be opened";

// Web (http, https), mail and phone addresses; everything else stays closed.
bool isAllowedExternalUrl(std::string_view url);

// Checks the address, then hands it to the desktop's default handler.
Status openExternalUrl(std::string_view url);

}  // namespace kavilo
