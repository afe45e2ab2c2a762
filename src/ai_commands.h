#pragma once

#include "bridge.h"

namespace kavilo {

// Registers the AI, shared-AI and account commands (all run on the worker pool).
void registerAiCommands(CommandTable& table);

}  // namespace kavilo
