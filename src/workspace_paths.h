#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "result.h"

namespace kavilo {

inline constexpr const char* kInvalidWorkspacePath = "Invalid workspace path";
inline constexpr const char* kOutsideAllowlist = "File is outside the workspace allowlist";
inline constexpr const char* kSymbolicLink = "Symbolic links are not supported in workspace storage";

// The folders the interface may name, in the order the store lists them.
inline constexpr const char* kWorkspaceFolders[] = {"thoughts", "journal", "tasks", ".kavilo"};

bool isAllowedWorkspacePath(std::string_view folder, std::string_view name);

// A folder or file name the page may use: not empty, not "." or "..", without a colon, a backslash
// or a control character.
bool isValidPathPiece(std::string_view piece);

// A workspace path split into its two pieces.
struct WorkspacePath {
    std::string folder;
    std::string name;
};

// The form and allowlist checks of a workspace path, touching no file: exactly two pieces, each a
// valid piece, and a folder and name on the allowlist.
Result<WorkspacePath> parseWorkspacePath(std::string_view path);

// `<root>/<folder>/<name>` for a workspace path, refusing anything outside the allowlist and any
// folder or file that is itself a link. The store does not use the returned path: it opens each
// piece from the root's handle without following links, which refuses a link at the moment of
// use rather than only at this check.
Result<std::filesystem::path> resolveWorkspacePath(const std::filesystem::path& root, std::string_view path,
                                                   FileSystem& fileSystem = systemFileSystem());

// Reads KAVILO_WORKSPACE through `getEnv`, else uses `<documents>/KaviloWorkspace`, and creates
// `thoughts` and `.kavilo` under the root.
using EnvironmentLookup = std::function<std::optional<std::string>(const char*)>;
using DocumentsLookup = std::function<Result<std::filesystem::path>()>;
Result<std::filesystem::path> resolveWorkspaceRoot(const EnvironmentLookup& getEnv,
                                                   const DocumentsLookup& documents);

// The same, from the real environment and the platform's Documents folder.
Result<std::filesystem::path> resolveWorkspaceRoot();

}  // namespace kavilo
