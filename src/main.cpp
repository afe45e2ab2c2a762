#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app_info.h"
#include "cli.h"
#include "commands.h"
#include "host_runtime.h"
#include "platform/platform.h"
#include "platform/window_shell.h"

int main(int argc, char** argv) {
    using namespace kavilo;
    prepareStandardStreams();
    const std::vector<std::string> args = commandLineArguments(argc, argv);
    if (args.size() >= 2 && args[1] == "invoke") return runInvoke(args);

    ShellOptions options;
#ifdef KAVILO_DEVELOPMENT
    options.development = true;
#endif
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--automation") {
            options.automation = true;
        } else if (args[i] == "--version") {
            std::cout << kProductName << ' ' << kVersion << '\n';
            return 0;
        } else {
            std::cerr << "Cannot start " << kProductName << ": unknown argument " << args[i] << '\n';
            return 2;
        }
    }
    HostRuntime runtime(buildCommandTable());
    const int status = runWindowShell(WindowConfig{}, runtime, options);
    // Every change was committed when it was made, so nothing is left to save. Leave without
    // joining the workers: one may be waiting minutes for an AI provider, and an interrupted file
    // write only ever leaves a temporary file beside an intact original.
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(status);
}
