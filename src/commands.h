#pragma once

#include "bridge.h"

namespace kavilo {

// The complete command table: the workspace commands (on the workspace thread, one at a time) and
// the AI and account commands (on the worker pool).
CommandTable buildCommandTable();

}  // namespace kavilo
