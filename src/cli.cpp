/*
 * Interprets the terminal arguments and serves single commands without a window.
 * `parseCommandLine` only fills a `CommandLine` and neither prints nor exits, which leaves acting
 * on it to the caller. For `invoke` it stops at the first word, and `runInvoke` reads the raw argv
 * itself: it parses the JSON, checks the call against the command table, and only then resolves
 * the workspace and runs the command. Answers go to stdout and failures to stderr, so a script can
 * parse stdout alone.
 */
#include "cli.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app_info.h"
#include "commands.h"
#include "json_text.h"
#include "workspace_paths.h"
#include "workspace_store.h"

namespace kavilo {
namespace {

// Returns the exit status so that callers can print and leave in one statement.
int refuse(const std::string& message) {
    std::cerr << message << '\n';
    return 1;
}

// In blocks: a stream iterator over std::cin takes one synchronised call per character.
std::string readStandardInput() {
    std::string text;
    std::vector<char> block(1 << 16);
    while (true) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), stdin);
        text.append(block.data(), n);
        // `fread` gives a short count only at the end of input or on an error. The block is
        // appended first, so 70000 bytes arrive as 65536 and then 4464; exactly 65536 bytes need a
        // second read that returns 0.
        if (n < block.size()) break;
    }
    return text;
}

}  // namespace

CommandLine parseCommandLine(std::span<const char* const> arguments) {
    CommandLine line;
    // Recognised only in first place: after an option, `invoke` is taken as a folder name.
    if (!arguments.empty() && std::string_view(arguments[0]) == "invoke") {
        line.action = CommandLine::Action::Invoke;
        return line;
    }
    // Hides the function of the same name in this scope: it records the message in `line` for the
    // caller instead of printing it.
    const auto refuse = [&line](std::string message) {
        line.action = CommandLine::Action::Refuse;
        line.refusal = std::move(message);
        return line;
    };
    bool optionsEnded = false;
    for (const char* raw : arguments) {
        const std::string_view argument(raw);
        // A lone "-" counts as a folder, and so does everything after "--": `-- -notes` opens
        // -notes, and a second "--" would itself be the folder.
        if (!optionsEnded && argument.starts_with('-') && argument != "-") {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "-h" || argument == "--help") {
                // Leaves at once, so later arguments go unchecked, while a mistake before it still
                // wins: `--bad --help` is refused.
                line.action = CommandLine::Action::Help;
                return line;
            } else if (argument == "--version") {
                line.action = CommandLine::Action::Version;
                return line;
            } else if (argument == "--automation") {
                line.automation = true;
            } else {
                return refuse("unknown option " + std::string(argument));
            }
        } else if (line.folder) {
            // A second folder is refused, not allowed to replace the first. This test precedes the
            // one for an empty name, so an empty second argument is reported here.
            return refuse("one workspace folder at a time, got " + *line.folder + " and " +
                          std::string(argument));
        } else if (argument.empty()) {
            return refuse("the workspace folder is empty");
        } else {
            line.folder = std::string(argument);
        }
    }
    // Without arguments this is still the default: run, with no folder chosen.
    return line;
}

std::string usageText() {
    // The std::string makes the following `+` join texts; two plain C strings cannot be added.
    return std::string(
               "Usage: kavilo [FOLDER]\n"
               "       kavilo invoke COMMAND [JSON-ARGUMENTS | -]\n\n") +
           kProductName + " \u2014 " + kDescription +
           ".\n\n"
           "Opens FOLDER as the workspace: thoughts, journal and tasks as plain files in it. Without\n"
           "FOLDER the workspace is $KAVILO_WORKSPACE when set, otherwise KaviloWorkspace in your\n"
           "Documents folder. A missing folder is created. Starting the app again on a workspace that\n"
           "is already open brings its window to the front; another workspace opens its own window.\n\n"
           "Options:\n"
           "  -h, --help      print this help and exit\n"
           "      --version   print the version and exit\n"
           "      --automation\n"
           "                  let a WebDriver session (WebKitWebDriver) drive the window, for tests\n\n"
           "invoke serves one command of the page's bridge without a window and prints its JSON\n"
           "answer, for scripts and tests (\"-\" reads the arguments from standard input).\n\n"
           "Environment:\n"
           "  KAVILO_WORKSPACE      the workspace folder when no FOLDER is given\n"
           "  KAVILO_AI_BASE_URL, KAVILO_AI_API_KEY, KAVILO_AI_MODEL\n"
           "                        the OpenAI-compatible AI provider (or .kavilo/ai-config.json)\n"
           "  KAVILO_SERVICE_URL    the server of the shared AI and account features\n";
}

std::string versionText() { return std::string(kProductName) + " " + kVersion + "\n"; }

int runInvoke(int argc, char** argv) {
    // Counts the program name and `invoke` too: 3 means a command alone, 4 a command with
    // arguments.
    if (argc < 3 || argc > 4) return refuse("Usage: kavilo invoke <command> [<json-args> | -]");
    const std::string command = argv[2];

    // Stays null when no arguments are given, which `prepare` accepts for commands that declare
    // none.
    Json args = nullptr;
    if (argc == 4) {
        std::string text = argv[3];
        // "-" alone is not valid JSON, so it cannot hide a real argument.
        if (text == "-") text = readStandardInput();
        args = parseJson(text);
        if (args.is_discarded()) return refuse("Arguments must be valid JSON");
    }

    // Must live until the command has run, because `prepared` holds a pointer into it.
    const CommandTable table = buildCommandTable();
    // Refuse bad calls before the workspace folder is touched.
    auto prepared = table.prepare(command, args);
    if (!prepared) return refuse(prepared.error());

    auto root = resolveWorkspaceRoot();
    if (!root) return refuse(root.error());
    WorkspaceStore store(root.value());
    // `ownCommits` stays null as there is no folder watcher here, and commit_files then skips its
    // notices.
    CommandContext context{store};

    auto answer = CommandTable::runToText(*prepared.value(), args, context);
    if (!answer) return refuse(answer.error());
    std::cout << answer.value() << '\n';
    // A failed write to stdout, such as a full disk, gives 1 even though the command has run and
    // its changes stand.
    return std::cout.good() ? 0 : 1;
}

}  // namespace kavilo
