/*
 * Runs chooseDownloadPath over a table of suggested names against one temporary folder: each
 * result must lie directly in that folder, and a suggestion that leaves no usable name becomes
 * "download".
 */
#include <gtest/gtest.h>

#include "downloads.h"
#include "test_support.h"

namespace kavilo {
namespace {

TEST(ChooseDownloadPath, KeepsThePageInsideTheFolderAndNeverOverwrites) {
    test::TempDir folder;
    // Both names are taken, so the suggestion backup.zip must move on to (3).
    test::writeBytes(folder / "backup.zip", "old");
    test::writeBytes(folder / "backup (2).zip", "older");
    struct Case {
        const char* suggested;
        const char* expected;
    };
    const Case cases[] = {
        {"notes.zip", "notes.zip"},
        {"backup.zip", "backup (3).zip"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\evil.zip", "evil.zip"},
        {"dir/", "download"},
        {"..", "download"},
        {"", "download"},
        {"line\nbreak.zip", "linebreak.zip"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseDownloadPath(folder.path(), c.suggested), folder / c.expected) << c.suggested;
    }
}

}  // namespace
}  // namespace kavilo
