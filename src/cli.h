#pragma once

#include <string>
#include <vector>

namespace kavilo {

// `<binary> invoke <command> [<json-args> | -]`: serves one command of the app's table without a
// window. Prints the JSON answer (keys sorted) and returns 0, or prints the failure sentence on
// stderr and returns 1. "-" reads the arguments from standard input (batches outgrow argv).
int runInvoke(const std::vector<std::string>& args);

}  // namespace kavilo
