#pragma once

#include <string>

#include "bridge.h"
#include "workspace_store.h"

namespace kavilo {

// The saved earlier versions under `.kavilo/backups/<stamp>/<folder>/<name>`, one folder per
// commit that replaced or deleted files. Only names a workspace path could have are served; links
// are refused where they stand, and nothing outside the backups folder of this workspace is read.

// Newest first: [{"stamp": "<ns since 1970>", "files": [{"path": "thoughts/a.md", "bytes": 12}]}].
Result<Json> listBackups(WorkspaceStore& store);

// The text of one backed-up file.
Result<std::string> readBackup(WorkspaceStore& store, const std::string& stamp, const std::string& path);

// Removes every backup folder whose stamp is earlier than `before`; answers {"folders": n,
// "bytes": b}. Only ever on the person's explicit request.
Result<Json> deleteBackupsBefore(WorkspaceStore& store, const std::string& before);

}  // namespace kavilo
