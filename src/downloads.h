#pragma once

#include <filesystem>
#include <string_view>

namespace kavilo {

// Where a file the page offers for download is saved: the suggested name reduced to a plain file
// name, inside `folder`, with " (2)", " (3)", … before the extension when the name is taken.
std::filesystem::path chooseDownloadPath(const std::filesystem::path& folder, std::string_view suggestedName);

}  // namespace kavilo
