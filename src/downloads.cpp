/*
 * Cuts the suggested name down to a plain file name, then counts up until no entry in the folder
 * has it.
 */
#include "downloads.h"

#include <string>

namespace kavilo {

std::filesystem::path chooseDownloadPath(const std::filesystem::path& folder,
                                         std::string_view suggestedName) {
    // The page names the file; only its last component counts, so no name can leave the folder.
    std::string name(suggestedName);
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    // Without the cast, UTF-8 bytes above 0x7F would be negative where char is signed, and be
    // erased.
    std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    if (name.empty() || name == "." || name == "..") name = "download";

    const std::filesystem::path base(name);
    // "a.tar.gz" splits into "a.tar" and ".gz", giving "a.tar (2).gz".
    const std::string stem = base.stem().string();
    const std::string extension = base.extension().string();
    std::filesystem::path candidate = folder / name;
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as taken.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, error)); ++n) {
        candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
    }
    return candidate;
}

}  // namespace kavilo
