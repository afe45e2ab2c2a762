#include "cli.h"

#include <iostream>
#include <iterator>
#include <string>

#include "commands.h"
#include "json_text.h"
#include "workspace_paths.h"
#include "workspace_store.h"

namespace kavilo {
namespace {

int refuse(const std::string& message) {
    std::cerr << message << '\n';
    return 1;
}

}  // namespace

int runInvoke(int argc, char** argv) {
    if (argc < 3 || argc > 4) return refuse("Usage: kavilo invoke <command> [<json-args> | -]");
    const std::string command = argv[2];

    Json args = nullptr;
    if (argc == 4) {
        std::string text = argv[3];
        if (text == "-")
            text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        args = parseJson(text);
        if (args.is_discarded()) return refuse("Arguments must be valid JSON");
    }

    const CommandTable table = buildCommandTable();
    // Refuse bad calls before the workspace folder is touched.
    auto prepared = table.prepare(command, args);
    if (!prepared) return refuse(prepared.error());

    auto root = resolveWorkspaceRoot();
    if (!root) return refuse(root.error());
    WorkspaceStore store(root.value());
    CommandContext context{store};

    auto answer = CommandTable::runToText(*prepared.value(), args, context);
    if (!answer) return refuse(answer.error());
    std::cout << answer.value() << '\n';
    return std::cout.good() ? 0 : 1;
}

}  // namespace kavilo
