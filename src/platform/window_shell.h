#pragma once

#include <optional>
#include <string>

#include "app_info.h"
#include "host_runtime.h"

namespace kavilo {

struct ShellOptions {
    bool automation = false;   // let a WebDriver session drive the main web view
    bool development = false;  // web inspector on
    // The account web page the page may open addresses of; none when the service is unusable.
    std::optional<std::string> accountPage;
};

// Opens the main window with the embedded page, serves the bridge until the window closes, and
// returns the process's exit status. Runs `runtime.start()` before the page can call anything.
int runWindowShell(const WindowConfig& config, HostRuntime& runtime, const ShellOptions& options);

}  // namespace kavilo
