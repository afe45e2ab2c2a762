#pragma once

#include "bridge.h"

namespace kavilo {

// The complete command table: the three workspace commands (served on the main thread) and the
// AI and account commands (on the worker pool).
CommandTable buildCommandTable();

}  // namespace kavilo
