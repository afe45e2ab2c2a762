#pragma once

#include <optional>
#include <span>
#include <string>

namespace kavilo {

// What one start of the program was asked to do.
struct CommandLine {
    enum class Action {
        Run,      // open the window on the workspace
        Invoke,   // serve one command without a window
        Help,     // print the usage and leave
        Version,  // print the version and leave
        Refuse,   // a mistake in the arguments: print `refusal` and the hint, leave with status 2
    };
    Action action = Action::Run;
    // The FOLDER argument as typed; relative paths are taken from the working directory.
    std::optional<std::string> folder;
    bool automation = false;
    std::string refusal;
};

// Reads the arguments after the program name. `invoke` as the first argument hands the rest to
// runInvoke; otherwise options may come in any order, and "--" ends them so that a folder whose
// name starts with "-" can still be given.
CommandLine parseCommandLine(std::span<const char* const> arguments);

// `--help`: what a person needs to start the program from a terminal.
std::string usageText();

// `--version`: the product and its version on one line.
std::string versionText();

// `<binary> invoke <command> [<json-args> | -]`: serves one command of the app's table without a
// window. Prints the JSON answer (keys sorted) and returns 0, or prints the failure sentence on
// stderr and returns 1. "-" reads the arguments from standard input (batches outgrow argv).
int runInvoke(int argc, char** argv);

}  // namespace kavilo
