#include <iostream>

#include "platform/window_shell.h"

namespace kavilo {

// The WebView2 shell is not part of this build: its SDK is not available to the cross-compiler.
// What it must do is written down in src/platform/windows/README.md; until then the program
// serves `invoke` and says plainly that it has no window.
int runWindowShell(const WindowConfig&, HostRuntime&, const ShellOptions&) {
    std::cerr << "Cannot start " << kProductName << ": this build has no window (WebView2 is not built in)\n";
    return 1;
}

}  // namespace kavilo
