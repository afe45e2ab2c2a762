/*
 * Decides which workspace paths are acceptable and where the workspace root lies. A path passes
 * through parseWorkspacePath, which checks its form and then the allowlist using text alone;
 * resolveWorkspacePath adds a look at the disk to refuse links. Finding the root is a separate
 * route, with the environment and Documents lookups passed in as functions so that either can be
 * substituted. Failures come back as Result values carrying a message.
 */
#include "workspace_paths.h"

#include <cstdlib>
#include <system_error>

#include "platform/platform.h"

namespace kavilo {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// YYYY-MM-DD followed by `suffix`; the digits are not range-tested.
bool isDayName(std::string_view name, std::string_view suffix) {
    // The length test comes first so that the indexing below stays in bounds. With ".md" a name
    // must have exactly 13 bytes; "2024-13-99.md" passes, since only digits and dashes are
    // compared.
    if (name.size() != 10 + suffix.size() || !name.ends_with(suffix)) return false;
    for (std::size_t i = 0; i < 10; ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? name[i] != '-' : !isDigit(name[i])) return false;
    }
    return true;
}

// C0 controls (NUL included), DEL, and the C1 controls U+0080 to U+009F written in UTF-8. The
// operating system cuts a name at a NUL, so "notes.txt<NUL>.md" would name notes.txt; the others
// have no place in a name the page shows.
bool hasControlCharacter(std::string_view piece) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and so less than
        // 0x20.
        const auto c = static_cast<unsigned char>(piece[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < piece.size()) {
            const auto next = static_cast<unsigned char>(piece[i + 1]);
            if (next >= 0x80 && next < 0xA0) return true;
        }
    }
    return false;
}

}  // namespace

// A forward slash is not tested here; parseWorkspacePath has already split the path at its only
// one.
bool isValidPathPiece(std::string_view piece) {
    return !piece.empty() && piece != "." && piece != ".." && piece.find(':') == std::string_view::npos &&
           piece.find('\\') == std::string_view::npos && !hasControlCharacter(piece);
}

// Compares names exactly, including case, and does not check that the pieces are valid; callers
// combine it with isValidPathPiece.
bool isAllowedWorkspacePath(std::string_view folder, std::string_view name) {
    if (folder == "thoughts") return name.ends_with(".md");
    if (folder == "journal") return isDayName(name, ".md");
    if (folder == "tasks") return isDayName(name, ".json");
    if (folder == ".kavilo") {
        return name == "workspace.json" || name == "layout.json" || name == "settings.json" ||
               name == "builder.json";
    }
    return false;
}

Result<WorkspacePath> parseWorkspacePath(std::string_view path) {
    const auto slash = path.find('/');
    // Requires exactly one slash: "thoughts/a/b.md" fails here, while "/a.md" gets past and fails
    // below on its empty folder.
    if (slash == std::string_view::npos || path.find('/', slash + 1) != std::string_view::npos) {
        return fail(kInvalidWorkspacePath);
    }
    const auto folder = path.substr(0, slash);
    const auto name = path.substr(slash + 1);
    if (!isValidPathPiece(folder) || !isValidPathPiece(name)) return fail(kInvalidWorkspacePath);
    if (!isAllowedWorkspacePath(folder, name)) return fail(kOutsideAllowlist);
    return WorkspacePath{std::string(folder), std::string(name)};
}

Result<std::filesystem::path> resolveWorkspacePath(const std::filesystem::path& root, std::string_view path,
                                                   FileSystem& fileSystem) {
    auto parsed = parseWorkspacePath(path);
    if (!parsed) return parsed.failure();
    const auto& [folder, name] = parsed.value();
    const auto filePath = root / std::filesystem::path(folder) / std::filesystem::path(name);

    // Attributes that cannot be read (most often: nothing there yet) are no link.
    FileSystem::Folder rootHandle = FileSystem::kNoFolder;
    // A root that cannot be opened is no error here: the joined path is returned without a link
    // check. Nothing is created along the way, as both opens pass create as false.
    if (fileSystem.openRoot(root, /*create=*/false, rootHandle) != FileSystem::EntryStatus::Ok)
        return filePath;
    const FolderHandle rootFolder(fileSystem, rootHandle);
    FileSystem::Folder folderHandle = FileSystem::kNoFolder;
    const auto opened =
        fileSystem.openFolder(rootFolder.get(), folder, /*create=*/false, FileSystem::kDefault, folderHandle);
    if (opened == FileSystem::EntryStatus::Link) return fail(kSymbolicLink);
    // A missing or otherwise unopenable folder also returns the path; only a link is refused.
    if (opened != FileSystem::EntryStatus::Ok) return filePath;
    const FolderHandle folderOpen(fileSystem, folderHandle);
    if (fileSystem.isLink(folderOpen.get(), name)) return fail(kSymbolicLink);
    return filePath;
}

Result<std::filesystem::path> resolveWorkspaceRoot(const EnvironmentLookup& getEnv,
                                                   const DocumentsLookup& documents) {
    std::filesystem::path root;
    if (auto configured = getEnv("KAVILO_WORKSPACE")) {
        root = std::filesystem::path(*configured);
    } else {
        // The Documents lookup runs only when the variable is unset, so its failure cannot affect
        // a configured root.
        auto folder = documents();
        if (!folder) return folder.failure();
        root = folder.value() / "KaviloWorkspace";
    }
    for (const char* folder : {"thoughts", ".kavilo"}) {
        std::error_code error;
        // Folders that already exist are no error, so this can run at every start. The error_code
        // overload reports failure without throwing.
        std::filesystem::create_directories(root / folder, error);
        if (error) {
            return fail("Cannot create " + pathToUtf8(root / folder) + ": " + error.message());
        }
    }
    return root;
}

Result<std::filesystem::path> resolveWorkspaceRoot() {
    return resolveWorkspaceRoot(
        [](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            // Building a std::string from a null pointer is undefined, so an unset variable must
            // become nullopt first.
            if (value == nullptr) return std::nullopt;
            return std::string(value);
        },
        [] { return documentsFolder(); });
}

}  // namespace kavilo
