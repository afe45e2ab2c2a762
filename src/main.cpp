#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app_info.h"
#include "cli.h"
#include "commands.h"
#include "host_runtime.h"
#include "platform/window_shell.h"
#include "service_origin.h"

int main(int argc, char** argv) {
    using namespace kavilo;
    if (argc >= 2 && std::strcmp(argv[1], "invoke") == 0) return runInvoke(argc, argv);

    ShellOptions options;
#ifdef KAVILO_DEVELOPMENT
    options.development = true;
#endif
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0) {
            options.automation = true;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << kProductName << ' ' << kVersion << '\n';
            return 0;
        } else {
            std::cerr << "Cannot start " << kProductName << ": unknown argument " << argv[i] << '\n';
            return 2;
        }
    }
    if (auto origin = serviceOrigin(readProcessEnvironment))
        options.accountPage = accountPageAddress(*origin);
    HostRuntime runtime(buildCommandTable());
    const int status = runWindowShell(WindowConfig{}, runtime, options);
    // Every change was committed when it was made, so nothing is left to save. Leave without
    // joining the workers: one may be waiting minutes for an AI provider, and an interrupted file
    // write only ever leaves a temporary file beside an intact original.
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(status);
}
