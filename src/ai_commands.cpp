#include "ai_commands.h"

namespace kavilo {

void registerAiCommands(CommandTable& /*table*/) {}

}  // namespace kavilo
