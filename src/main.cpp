#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <span>

#include "app_info.h"
#include "cli.h"
#include "commands.h"
#include "host_runtime.h"
#include "platform/platform.h"
#include "platform/window_shell.h"
#include "service_origin.h"
#include "workspace_paths.h"

int main(int argc, char** argv) {
    using namespace kavilo;
    const CommandLine line =
        parseCommandLine(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0));
    switch (line.action) {
        case CommandLine::Action::Invoke:
            return runInvoke(argc, argv);
        case CommandLine::Action::Help:
            std::cout << usageText();
            return 0;
        case CommandLine::Action::Version:
            std::cout << versionText();
            return 0;
        case CommandLine::Action::Refuse:
            std::cerr << "kavilo: " << line.refusal << "\nTry 'kavilo --help' for more information.\n";
            return 2;
        case CommandLine::Action::Run:
            break;
    }

    // A folder on the command line wins over KAVILO_WORKSPACE. It is made absolute here: the
    // window that opens it may belong to an instance started elsewhere, from another folder.
    std::optional<std::string> folder;
    if (line.folder) {
        std::error_code error;
        const auto absolute = std::filesystem::absolute(*line.folder, error);
        folder = (error ? std::filesystem::path(*line.folder) : absolute).string();
    }
    auto root = resolveWorkspaceRoot(
        [&folder](const char* name) -> std::optional<std::string> {
            if (folder && std::string_view(name) == "KAVILO_WORKSPACE") return folder;
            const char* value = std::getenv(name);
            if (value == nullptr) return std::nullopt;
            return std::string(value);
        },
        [] { return documentsFolder(); });
    if (!root) {
        std::cerr << "Cannot start " << kProductName << ": " << root.error() << '\n';
        return 1;
    }

    ShellOptions options;
    options.workspace = root.value();
    options.automation = line.automation;
#ifdef KAVILO_DEVELOPMENT
    options.development = true;
#endif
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
