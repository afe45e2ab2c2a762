#pragma once

#include <functional>
#include <string_view>

#include "bridge.h"
#include "workspace_store.h"

namespace kavilo {

// The complete command table: the workspace commands (on the workspace thread, one at a time) and
// the AI and account commands (on the worker pool).
CommandTable buildCommandTable();

// The text `read_workspace` answers, written a piece at a time while the files are read, for a
// shell that passes it on as a stream. A failure to list the folders is returned before anything
// is written. `write` returns false when its reader went away, which stops the reading.
Status writeWorkspaceListing(bool withSkipped, WorkspaceStore& store,
                             const std::function<bool(std::string_view)>& write);

}  // namespace kavilo
