// Any text as a workspace path: the policy must accept exactly the two-piece paths on the
// allowlist (checked against a second, plainly written reading of the rules) and resolve them to
// a file directly inside its folder, refusing the linked folder and file of the fixture.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "workspace_paths.h"

namespace {

using namespace kavilo;
namespace fs = std::filesystem;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length test comes first because `substr(10)` throws on a shorter name. With the suffix
// `.md`, `2024-01-01.md` has 10 + 3 characters, dashes at 4 and 7 and digits elsewhere. The
// calendar is not consulted, so `2024-99-99.md` passes too.
bool isDay(std::string_view name, std::string_view suffix) {
    if (name.size() != 10 + suffix.size() || name.substr(10) != suffix) return false;
    for (std::size_t i = 0; i < 10; ++i) {
        if ((i == 4 || i == 7) ? name[i] != '-' : !isDigit(name[i])) return false;
    }
    return true;
}

// Besides 0x7F and the bytes below 0x20 this catches U+0080 to U+009F, which UTF-8 writes as 0xC2
// followed by 0x80 to 0x9F. A no-break space, 0xC2 0xA0, passes.
bool isControl(std::string_view piece) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const auto c = static_cast<unsigned char>(piece[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < piece.size()) {
            const auto next = static_cast<unsigned char>(piece[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

// The rules once more, written out case by case.
bool allowedByTheRules(std::string_view path) {
    const auto slash = path.find('/');
    if (slash == std::string_view::npos || path.find('/', slash + 1) != std::string_view::npos) return false;
    const auto folder = path.substr(0, slash), name = path.substr(slash + 1);
    for (auto piece : {folder, name}) {
        if (piece.empty() || piece == "." || piece == ".." || piece.find(':') != std::string_view::npos ||
            piece.find('\\') != std::string_view::npos || isControl(piece))
            return false;
    }
    // Three characters are enough, so `thoughts/.md` is allowed.
    if (folder == "thoughts") return name.size() >= 3 && name.substr(name.size() - 3) == ".md";
    if (folder == "journal") return isDay(name, ".md");
    if (folder == "tasks") return isDay(name, ".json");
    if (folder == ".kavilo")
        return name == "workspace.json" || name == "layout.json" || name == "settings.json" ||
               name == "builder.json";
    return false;
}

// Built once and reused for all inputs, so the target itself must not write to the workspace after
// this.
struct Fixture {
    fuzz::Sandbox sandbox;
    Fixture() {
        const auto& root = sandbox.workspace();
        fuzz::writeFile(root / "thoughts/a.md", "A");
        // Every path in `journal` crosses a linked folder; one task file is a link itself.
        fs::create_directory_symlink(sandbox.outside(), root / "journal");
        // A real folder, so other days in it still resolve and the refusal of the one link
        // concerns the file alone.
        fs::create_directories(root / "tasks");
        fs::create_symlink(sandbox.outside() / "secret.md", root / "tasks/2024-01-01.json");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    const fs::path& root = fixture.sandbox.workspace();
    const std::string path(reinterpret_cast<const char*>(data), size);

    auto parsed = parseWorkspacePath(path);
    // Checked both ways: a path accepted against the rules is a finding, and so is one refused
    // though the rules allow it.
    if (parsed.ok() != allowedByTheRules(path)) fuzz::finding("the policy and its rules disagree");
    auto resolved = resolveWorkspacePath(root, path);
    if (!parsed) {
        // A path that does not parse must fail to resolve with the very same sentence.
        if (resolved.ok() || resolved.error() != parsed.error()) fuzz::finding("resolution without parsing");
        return 0;
    }
    const auto& [folder, name] = parsed.value();
    if (folder + "/" + name != path) fuzz::finding("pieces that do not make up the path");
    if (!isAllowedWorkspacePath(folder, name)) fuzz::finding("a parsed path off the allowlist");

    const bool linked = folder == "journal" || path == "tasks/2024-01-01.json";
    if (linked) {
        if (resolved.ok() || resolved.error() != kSymbolicLink) fuzz::finding("a link that was not refused");
        return 0;
    }
    // Names made from the input usually have no file, so an allowed path must resolve whether or
    // not its file exists.
    if (!resolved) fuzz::finding("an allowed path that did not resolve: " + resolved.error());
    const fs::path& file = resolved.value();
    if (file != root / folder / name || file.parent_path().parent_path() != root)
        fuzz::finding("a file outside its folder");
    // `lstat` looks at the name itself and does not follow a link. It fails where there is no
    // file, and that is accepted.
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) fuzz::finding("resolved to a link");
    return 0;
}
