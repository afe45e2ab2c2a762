/*
 * Asks GLib for the user's folders and hands addresses to the desktop's default application,
 * turning GLib's null results and errors into the host's own result types where a caller can be
 * told of them.
 */
#include <gio/gio.h>
#include <glib.h>

#include <cstdlib>
#include <memory>

#include "platform/platform.h"

namespace kavilo {

Result<std::filesystem::path> documentsFolder() {
    // The XDG documents directory (user-dirs.dirs), else ~/Documents.
    if (const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)) {
        // GLib owns this string, so it is copied into the path and not freed.
        return std::filesystem::path(documents);
    }
    const char* home = g_get_home_dir();
    // An empty home would give the relative path "Documents", which depends on the working
    // directory.
    if (home == nullptr || *home == '\0') return fail("Cannot find the Documents folder");
    return std::filesystem::path(home) / "Documents";
}

std::filesystem::path userConfigFolder() { return std::filesystem::path(g_get_user_config_dir()); }

// The folder may not exist yet: the download handler creates it before choosing a file name.
std::filesystem::path downloadsFolder() {
    if (const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) {
        return std::filesystem::path(downloads);
    }
    return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

Status openWithDefaultHandler(const std::string& url) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        // Copied first, because clearing the error frees its message.
        std::string message = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        return fail("Cannot open the address: " + message);
    }
    return success();
}

}  // namespace kavilo
