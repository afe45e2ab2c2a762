#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app_info.h"
#include "host_runtime.h"

namespace kavilo {

struct ShellOptions {
    // The resolved workspace root: the instance is keyed by it and the store opened on it.
    std::filesystem::path workspace;
    bool automation = false;   // let a WebDriver session drive the main web view
    bool development = false;  // web inspector on
    // The account web page the page may open addresses of; none when the service is unusable.
    std::optional<std::string> accountPage;
};

// The loading screen the shell draws itself while the web engine starts: the same words and colours
// as the page's own loading screen (the page's design tokens `bg`, `text` and `muted`), so the
// hand-over to the page is not seen.
struct LoadingColors {
    const char* background;
    const char* text;
    const char* muted;
};
inline constexpr LoadingColors kLightLoadingColors{"#f5f7fa", "#263449", "#5f6c80"};
inline constexpr LoadingColors kDarkLoadingColors{"#171c24", "#e0e7f0", "#a3b0c2"};
inline constexpr const char* kLoadingLine = "Opening your workspace\u2026";
inline LoadingColors loadingColors(bool dark) { return dark ? kDarkLoadingColors : kLightLoadingColors; }

// Opens the main window with the embedded page, serves the bridge until the window closes, and
// returns the process's exit status. Starts `runtime` on the workspace before the page can call
// anything. One instance per workspace: started again on a workspace whose window is open, it
// raises that window and returns 0 at once (GtkApplication on Linux; a named mutex and pipe per
// workspace would do the same on Windows).
int runWindowShell(const WindowConfig& config, HostRuntime& runtime, const ShellOptions& options);

}  // namespace kavilo
