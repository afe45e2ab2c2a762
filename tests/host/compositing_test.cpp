// Whether the web engine composites with OpenGL: only where a GPU can run it, unless told.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "platform/linux/compositing.h"
#include "test_support.h"

namespace kavilo {
namespace {

using test::TempDir;

TEST(WantsCompositing, OnlyWithARenderNodeUnlessTheSettingDecides) {
    TempDir withGpu;
    // Plain files with the right names are enough here: the expected results turn on which entries
    // the folder holds, so the test needs no real device. Each temporary stream closes at the end
    // of its statement, before the folder is looked at.
    std::ofstream(withGpu.path() / "card0").put('\n');
    std::ofstream(withGpu.path() / "renderD128").put('\n');
    TempDir displayOnly;
    std::ofstream(displayOnly.path() / "card0").put('\n');
    const std::filesystem::path missing = withGpu.path() / "no such folder";

    struct Case {
        std::optional<std::string_view> setting;
        std::optional<std::string_view> softwareGl;
        std::filesystem::path dri;
        bool expected;
    };
    // With no setting, or "auto", the folder decides unless software GL is asked for; "0" and an
    // empty value do not count as asking. An explicit "on" or "off" outranks both, so "on" wins
    // even with "1" and a missing folder.
    const Case cases[] = {
        {std::nullopt, std::nullopt, withGpu.path(), true},
        {std::nullopt, std::nullopt, displayOnly.path(), false},
        {std::nullopt, std::nullopt, missing, false},
        {"auto", std::nullopt, withGpu.path(), true},
        {std::nullopt, "1", withGpu.path(), false},
        {std::nullopt, "true", withGpu.path(), false},
        {std::nullopt, "0", withGpu.path(), true},
        {std::nullopt, "", withGpu.path(), true},
        {"on", "1", missing, true},
        {"off", std::nullopt, withGpu.path(), false},
    };
    for (const Case& c : cases) {
        // The "-" in the message keeps an absent value apart from one that is present but empty.
        EXPECT_EQ(wantsCompositing(c.setting, c.softwareGl, c.dri), c.expected)
            << c.setting.value_or("-") << " " << c.softwareGl.value_or("-") << " " << c.dri;
    }
}

}  // namespace
}  // namespace kavilo
