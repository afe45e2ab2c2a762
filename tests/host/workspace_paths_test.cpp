/*
 * Pins down which workspace paths are accepted, which of three refusals a bad one gets, and how
 * the workspace root is chosen. The path tests hand resolveWorkspacePath a fresh temporary root
 * and a relative path, then compare the result with the joined path or with the exact refusal.
 * Those about links build them on disk first, because the answer then depends on what is there and
 * not just on the spelling. The root tests pass in two functions, one that looks up a variable and
 * one that finds the Documents folder, so neither the real environment nor the real folder is
 * touched.
 */
#include <gtest/gtest.h>

#include "test_support.h"
#include "workspace_paths.h"

namespace kavilo {
namespace {

using test::TempDir;

// One row of the table: a path and the exact refusal it must get.
struct PathCase {
    const char* path;
    const char* message;  // nullptr: resolves
};

// GoogleTest finds this by name and uses it to show a row; without it a failure would print the
// raw bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class ResolveWorkspacePath : public testing::TestWithParam<PathCase> {};

TEST_P(ResolveWorkspacePath, FollowsThePolicy) {
    TempDir root;
    const auto& [path, message] = GetParam();
    auto resolved = resolveWorkspacePath(root.path(), path);
    if (message == nullptr) {
        ASSERT_TRUE(resolved.ok()) << resolved.error();
        // Success gives the root joined with the path as it was written, with nothing normalised.
        EXPECT_EQ(resolved.value(), root.path() / std::filesystem::path(path));
    } else {
        ASSERT_FALSE(resolved.ok());
        EXPECT_EQ(resolved.error(), message);
    }
}

// Malformed paths and well-formed ones outside the policy get different sentences:
// "thoughts/a/b.md" is invalid for its depth, "thoughts/a.txt" is merely not allowed. Dates are
// judged by shape, not by calendar, so "2024-13-45" passes while "2024-1-01" does not. Upper and
// lower case count in both the folder and the ending. A backslash or a colon makes a path invalid
// on every platform, as does a ".." in either part.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveWorkspacePath,
    testing::Values(
        PathCase{"thoughts/a.md", nullptr}, PathCase{"thoughts/.md", nullptr},
        PathCase{"journal/2024-13-45.md", nullptr}, PathCase{"tasks/2024-01-02.json", nullptr},
        PathCase{".kavilo/workspace.json", nullptr}, PathCase{".kavilo/layout.json", nullptr},
        PathCase{".kavilo/settings.json", nullptr}, PathCase{".kavilo/builder.json", nullptr},
        PathCase{"thoughts/a/b.md", kInvalidWorkspacePath}, PathCase{"/thoughts/a.md", kInvalidWorkspacePath},
        PathCase{"thoughts/", kInvalidWorkspacePath}, PathCase{"thoughts\\a.md", kInvalidWorkspacePath},
        PathCase{"thoughts/C:a.md", kInvalidWorkspacePath}, PathCase{"thoughts", kInvalidWorkspacePath},
        PathCase{"", kInvalidWorkspacePath}, PathCase{"../a.md", kInvalidWorkspacePath},
        PathCase{"thoughts/..", kInvalidWorkspacePath}, PathCase{"./a.md", kInvalidWorkspacePath},
        PathCase{"thoughts/a\\..\\..\\x.md", kInvalidWorkspacePath},
        PathCase{"Voriruza/a.md", kOutsideAllowlist}, PathCase{"thoughts/a.MD", kOutsideAllowlist},
        PathCase{"thoughts/a.txt", kOutsideAllowlist}, PathCase{"journal/2024-1-01.md", kOutsideAllowlist},
        PathCase{"journal/2024-01-01.json", kOutsideAllowlist},
        PathCase{"tasks/2024-01-01.md", kOutsideAllowlist},
        PathCase{"tasks/2024_01_01.json", kOutsideAllowlist},
        PathCase{".kavilo/ai-config.json", kOutsideAllowlist},
        PathCase{".kavilo/ai-access.json", kOutsideAllowlist}, PathCase{".kavilo/backups", kOutsideAllowlist},
        PathCase{".kavilo/backups/1/thoughts/a.md", kInvalidWorkspacePath},
        PathCase{"Thoughts/a.md", kOutsideAllowlist}));

// A name is cut at a NUL by the operating system, so "notes.txt<NUL>.md" would name notes.txt;
// line breaks and other control characters have no place in a file name the page can show.
TEST(ResolveWorkspacePathControlCharacters, AreRefusedAnywhereInThePath) {
    TempDir root;
    using namespace std::string_literals;
    // The s suffix keeps the length of each literal; a plain C string would end at its NUL and the
    // rest would not be tested. The bytes C2 85 are a control character beyond ASCII, U+0085 in
    // UTF-8, while C2 A0 below is a no-break space and is accepted.
    for (const std::string& path :
         {"thoughts/notes.txt\0.md"s, "thoughts\0/a.md"s, "thoughts/\0.md"s, "thoughts/a\nb.md"s,
          "thoughts/a\rb.md"s, "thoughts/\ta.md"s, "thoughts/a\x1b.md"s, "thoughts/a\x7f.md"s,
          "thoughts/a\xc2\x85.md"s, "journal/2024-01-0\x01.md"s}) {
        auto resolved = resolveWorkspacePath(root.path(), path);
        // PrintToString escapes the control characters, so the failing path can be read in the
        // output.
        ASSERT_FALSE(resolved.ok()) << testing::PrintToString(path);
        EXPECT_EQ(resolved.error(), kInvalidWorkspacePath);
    }
    // Other characters beyond ASCII are ordinary names.
    EXPECT_TRUE(resolveWorkspacePath(root.path(), "thoughts/Привет \xc2\xa0.md").ok());
}

TEST(ResolveWorkspacePathLinks, LinkedFolderRefusesEveryPathInIt) {
    TempDir root, elsewhere;
    std::filesystem::create_directory_symlink(elsewhere.path(), root / "thoughts");
    test::writeBytes(elsewhere / "a.md", "x");
    // The second file does not exist, so the refusal has to come from the linked folder and not
    // from the file.
    for (const char* path : {"thoughts/a.md", "thoughts/missing.md"}) {
        auto resolved = resolveWorkspacePath(root.path(), path);
        ASSERT_FALSE(resolved.ok()) << path;
        EXPECT_EQ(resolved.error(), kSymbolicLink);
    }
}

TEST(ResolveWorkspacePathLinks, LinkedFileRefusesOnlyThatPath) {
    TempDir root;
    test::writeBytes(root / "thoughts/real.md", "x");
    // The target lies in the same folder and would itself be accepted; being a link is enough for
    // the refusal.
    std::filesystem::create_symlink(root / "thoughts/real.md", root / "thoughts/link.md");
    // A dangling link is still a link.
    std::filesystem::create_symlink(root / "nowhere.md", root / "thoughts/dangling.md");
    EXPECT_EQ(resolveWorkspacePath(root.path(), "thoughts/link.md").error(), kSymbolicLink);
    EXPECT_EQ(resolveWorkspacePath(root.path(), "thoughts/dangling.md").error(), kSymbolicLink);
    EXPECT_TRUE(resolveWorkspacePath(root.path(), "thoughts/real.md").ok());
}

TEST(ResolveWorkspacePathLinks, RootItselfMayBeALink) {
    TempDir real, holder;
    std::filesystem::create_directory_symlink(real.path(), holder / "root");
    // Links are refused below the root, not at it, so a person may keep the whole workspace behind
    // one.
    EXPECT_TRUE(resolveWorkspacePath(holder / "root", "thoughts/a.md").ok());
}

// Acts as an environment in which no variable is set, which sends resolveWorkspaceRoot to the
// Documents folder.
std::optional<std::string> noVariable(const char*) { return std::nullopt; }

TEST(ResolveWorkspaceRoot, UsesTheVariableUnchangedAndCreatesBothFolders) {
    TempDir base;
    // The spaces on both sides of "spaced" must survive, and "new" does not exist yet, so missing
    // parents have to be created too.
    const std::string configured = (base / "new/  spaced ").string();
    // The Documents function fails if it is called, so an ok result also shows that the variable
    // was enough.
    auto root = resolveWorkspaceRoot([&](const char*) { return std::optional(configured); },
                                     []() -> Result<std::filesystem::path> { return fail("unused"); });
    ASSERT_TRUE(root.ok()) << root.error();
    EXPECT_EQ(root.value().string(), configured);
    EXPECT_TRUE(std::filesystem::is_directory(root.value() / "thoughts"));
    EXPECT_TRUE(std::filesystem::is_directory(root.value() / ".kavilo"));
    // The journal folder is not made here; listing the workspace creates it later.
    EXPECT_FALSE(std::filesystem::exists(root.value() / "journal"));
}

TEST(ResolveWorkspaceRoot, FallsBackToTheDocumentsFolder) {
    TempDir documents;
    auto root =
        resolveWorkspaceRoot(noVariable, [&]() -> Result<std::filesystem::path> { return documents.path(); });
    ASSERT_TRUE(root.ok());
    EXPECT_EQ(root.value(), documents / "KaviloWorkspace");
    EXPECT_TRUE(std::filesystem::is_directory(documents / "KaviloWorkspace/thoughts"));
}

TEST(ResolveWorkspaceRoot, FailsWithoutDocumentsOrWhenAFolderCannotBeCreated) {
    auto noDocuments = resolveWorkspaceRoot(noVariable, []() -> Result<std::filesystem::path> {
        return fail("Cannot find the Documents folder");
    });
    ASSERT_FALSE(noDocuments.ok());
    EXPECT_EQ(noDocuments.error(), "Cannot find the Documents folder");

    TempDir base;
    // A regular file stands where the root should be, so no folder can be created inside it.
    test::writeBytes(base / "file", "not a folder");
    auto blocked = resolveWorkspaceRoot([&](const char*) { return std::optional((base / "file").string()); },
                                        []() -> Result<std::filesystem::path> { return fail("unused"); });
    EXPECT_FALSE(blocked.ok());
}

}  // namespace
}  // namespace kavilo
