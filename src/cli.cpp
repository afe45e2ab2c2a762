#include "cli.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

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

// In blocks: a stream iterator over std::cin takes one synchronised call per character.
std::string readStandardInput() {
    std::string text;
    std::vector<char> block(1 << 16);
    while (true) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), stdin);
        text.append(block.data(), n);
        if (n < block.size()) break;
    }
    return text;
}

}  // namespace

int runInvoke(const std::vector<std::string>& arguments) {
    if (arguments.size() < 3 || arguments.size() > 4) {
        return refuse("Usage: kavilo invoke <command> [<json-args> | -]");
    }
    const std::string& command = arguments[2];

    Json args = nullptr;
    if (arguments.size() == 4) {
        std::string text = arguments[3];
        if (text == "-") text = readStandardInput();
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
