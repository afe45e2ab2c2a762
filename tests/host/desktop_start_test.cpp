// The program as a person starts it: its command line, the identity of a workspace that keys the
// one instance per workspace, and the window geometry it remembers.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app_info.h"
#include "app_instance.h"
#include "cli.h"
#include "test_support.h"
#include "window_state.h"

namespace kavilo {
namespace {

using test::runBinary;
using test::TempDir;

// The list holds what follows the program name, so an empty one means a start without arguments.
// The vector parameter lets the tests pass a braced list directly.
CommandLine parse(const std::vector<const char*>& arguments) { return parseCommandLine(arguments); }

TEST(ParseCommandLine, ReadsAFolderAndTheOptionsInAnyOrder) {
    struct Case {
        std::vector<const char*> arguments;
        CommandLine::Action action;
        std::optional<std::string> folder;
        bool automation;
    };
    // After "--" nothing is read as an option, so "-odd name" becomes a folder, and a lone "-" is
    // a folder too. Help applies even after a folder, and "--version" settles the action although
    // an unknown option follows it.
    const Case cases[] = {
        {{}, CommandLine::Action::Run, std::nullopt, false},
        {{"notes"}, CommandLine::Action::Run, "notes", false},
        {{"--automation", "/tmp/w"}, CommandLine::Action::Run, "/tmp/w", true},
        {{"/tmp/w", "--automation"}, CommandLine::Action::Run, "/tmp/w", true},
        {{"--", "-odd name"}, CommandLine::Action::Run, "-odd name", false},
        {{"-"}, CommandLine::Action::Run, "-", false},
        {{"--help"}, CommandLine::Action::Help, std::nullopt, false},
        {{"notes", "-h"}, CommandLine::Action::Help, std::nullopt, false},
        {{"--version", "--bogus"}, CommandLine::Action::Version, std::nullopt, false},
        {{"invoke", "read_workspace"}, CommandLine::Action::Invoke, std::nullopt, false},
        // "invoke" anywhere but first is a folder of that name.
        {{"--automation", "invoke"}, CommandLine::Action::Run, "invoke", true},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.arguments);
        // front() on an empty vector is undefined, so the row without arguments needs its own
        // label.
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
        EXPECT_EQ(line.action, c.action);
        // Folder and automation are compared for Run alone; in the other rows those two columns
        // are fillers that nothing checks.
        if (c.action == CommandLine::Action::Run) {
            EXPECT_EQ(line.folder, c.folder);
            EXPECT_EQ(line.automation, c.automation);
        }
    }
}

// An empty argument is refused rather than treated as if no folder had been given. Where the whole
// refusal text is compared, it must name the offending arguments, because the program prints that
// text to the user.
TEST(ParseCommandLine, RefusesUnknownOptionsAndASecondFolderWithAReason) {
    EXPECT_EQ(parse({"--bogus"}).refusal, "unknown option --bogus");
    EXPECT_EQ(parse({"-x", "notes"}).action, CommandLine::Action::Refuse);
    EXPECT_EQ(parse({"a", "b"}).refusal, "one workspace folder at a time, got a and b");
    EXPECT_EQ(parse({""}).action, CommandLine::Action::Refuse);
}

TEST(CommandLineTexts, NameTheProductTheVersionAndTheWaysToChooseAWorkspace) {
    EXPECT_EQ(versionText(), std::string("Kavilo Voriruza ") + kVersion + "\n");
    // The usage text is checked by fragments, so its wording can change around them, while the
    // version text must match to the last newline.
    const std::string usage = usageText();
    for (const char* part : {"Usage: kavilo [FOLDER]", "KAVILO_WORKSPACE", "--version", "--help",
                             "brings its window to the front"}) {
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    }
}

TEST(Binary, PrintsHelpAndVersionAndRefusesMistakesWithoutOpeningAWindow) {
    // No display is given: none of these may need one.
    const std::map<std::string, std::string> noDisplay{{"DISPLAY", ""}, {"GDK_BACKEND", "x11"}};
    // Forcing the X11 backend matters as much as the empty DISPLAY: otherwise GDK could open a
    // window through a running Wayland session.
    const auto version = runBinary({"--version"}, noDisplay);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, versionText());

    const auto help = runBinary({"--help"}, noDisplay);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, usageText());

    // A mistake on the command line exits with 2, while a failed start exits with 1, so scripts
    // can tell them apart. The complaint goes to stderr and leaves stdout empty.
    const auto wrong = runBinary({"--frobnicate"}, noDisplay);
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, "kavilo: unknown option --frobnicate\nTry 'kavilo --help' for more information.\n");
}

// This pins the order of the start: the workspace folders are made before the display is opened,
// so they exist although the run ends with an error.
TEST(Binary, CreatesTheFolderItIsGivenEvenWhenNoWindowCanOpen) {
    TempDir home;
    const auto folder = home / "new workspace";
    const auto result = runBinary(
        {folder.string()},
        {{"DISPLAY", ""}, {"GDK_BACKEND", "x11"}, {"KAVILO_WORKSPACE", (home / "elsewhere").string()}});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Cannot start Kavilo Voriruza: cannot open the display\n");
    // The folder argument wins over the variable.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "thoughts"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / ".kavilo"));
    EXPECT_FALSE(std::filesystem::exists(home / "elsewhere"));
}

TEST(Binary, FailsToStartWhenTheFolderCannotBeAWorkspace) {
    TempDir home;
    test::writeBytes(home / "a file", "not a folder");
    const auto result = runBinary({(home / "a file").string()}, {{"DISPLAY", ""}, {"GDK_BACKEND", "x11"}});
    EXPECT_EQ(result.exitCode, 1);
    // The reason is about the folder, not the display, although no display is available either:
    // preparing the workspace fails first. Only the start of the message is compared, as the path
    // after it changes from run to run.
    EXPECT_TRUE(result.err.starts_with("Cannot start Kavilo Voriruza: Cannot create ")) << result.err;
}

TEST(WorkspaceKey, IsTheSameForEverySpellingOfOneFolder) {
    TempDir home;
    std::filesystem::create_directories(home / "space" / "inner");
    std::filesystem::create_directory_symlink(home / "space", home / "link");
    // This key is the reference for the checks below: a trailing slash, a ".." step, a symbolic
    // link and a relative path must all resolve to it. If one did not, the same folder could be
    // opened by two instances at once.
    const std::string key = workspaceKey(home / "space");
    EXPECT_EQ(workspaceKey(home.path().string() + "/space/"), key);
    EXPECT_EQ(workspaceKey(home / "space" / "inner" / ".."), key);
    EXPECT_EQ(workspaceKey(home / "link"), key);
    EXPECT_NE(workspaceKey(home / "space" / "inner"), key);
    // "Space" was never created, so a key must also come out for a path that does not exist, and
    // letter case counts.
    EXPECT_NE(workspaceKey(home / "Space"), key);

    // The working directory belongs to the whole process, so it is put back before the temporary
    // folder goes away and other tests run. The check in between is an EXPECT, which does not
    // leave the test early when it fails.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(home.path());
    EXPECT_EQ(workspaceKey("space"), key);
    std::filesystem::current_path(cwd);
}

TEST(InstanceApplicationId, IsAValidBusNameUnderTheApplicationIdentifier) {
    const std::string id = instanceApplicationId("/home/someone/Documents/KaviloWorkspace");
    // An ASSERT, because the substr below relies on this prefix being there.
    ASSERT_TRUE(id.starts_with(std::string(kApplicationId) + ".w")) << id;
    // Skipping the identifier and its dot leaves the last element: the letter "w" and 16 more
    // characters, 17 in all. The fixed "w" keeps the element from starting with a digit, whatever
    // follows it.
    const std::string last = id.substr(std::string(kApplicationId).size() + 1);
    EXPECT_EQ(last.size(), 17u);
    EXPECT_NE(id, instanceApplicationId("/home/someone/Documents/Other"));
    // Bus names allow letters, digits, "_" and "-", and no element may start with a digit.
    for (char c : last) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << id;
}

WindowGeometry geometry(int width, int height, std::optional<int> x, std::optional<int> y, bool maximized) {
    WindowGeometry g;
    g.width = width;
    g.height = height;
    g.x = x;
    g.y = y;
    g.maximized = maximized;
    return g;
}

// Looking up an unknown key gives nothing only while no window is remembered at all; after that it
// falls back to the latest entry without its position. Here "wb" came last, so "wc" gets 1200 by
// 800 and the maximized state.
TEST(WindowStates, RemembersEachWorkspaceAndOffersTheLastSizeToANewOne) {
    WindowStates states;
    EXPECT_EQ(states.find("wa"), std::nullopt);
    states.remember("wa", "/a", geometry(1000, 700, 40, 50, false));
    states.remember("wb", "/b", geometry(1200, 800, 100, 120, true));

    // The checks go through the formatted text, so they cover what a later start would read back.
    const WindowStates read = WindowStates::parse(states.format());
    EXPECT_EQ(read.find("wa"), geometry(1000, 700, 40, 50, false));
    EXPECT_EQ(read.find("wb"), geometry(1200, 800, 100, 120, true));
    // A workspace opened for the first time: the last window's size, no position.
    EXPECT_EQ(read.find("wc"), geometry(1200, 800, std::nullopt, std::nullopt, true));

    const auto text = nlohmann::json::parse(states.format());
    // The latest window is written first, and its workspace path is stored along with the key.
    EXPECT_EQ(text["windows"][0]["workspace"], "/b");
}

TEST(WindowStates, KeepsTheMostRecentWindowsOnly) {
    WindowStates states;
    for (int i = 0; i < 30; ++i)
        states.remember("w" + std::to_string(i), "/" + std::to_string(i), geometry(900, 600, i, i, false));
    // Remembering a key again replaces its geometry and makes it the latest. The order is then w3,
    // w29, w28 and so on, which puts w10 in 21st place; the check on w10 below therefore holds
    // only while the limit is 20 or less.
    states.remember("w3", "/3", geometry(901, 601, 3, 3, false));
    const WindowStates read = WindowStates::parse(states.format());
    EXPECT_EQ(read.size(), WindowStates::kMaxRemembered);
    EXPECT_EQ(read.find("w3"), geometry(901, 601, 3, 3, false));
    EXPECT_EQ(read.find("w29"), geometry(900, 600, 29, 29, false));
    // Forgotten: the oldest, not the one just used again.
    EXPECT_EQ(read.find("w10")->x, std::nullopt);
}

// Broken JSON, a wrong type at any level and a negative width must all give an empty result
// without throwing, so a bad file cannot stop the program from starting.
TEST(WindowStates, ReadsADamagedFileAsNothingRemembered) {
    for (const char* text :
         {"", "{", "[]", R"({"windows": 3})", R"({"windows": [{"key": "wa", "width": "wide"}]})",
          R"({"windows": [{"key": "wa", "width": -5, "height": 600}]})"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(WindowStates::parse(text).size(), 0u);
    }
    // A position with one coordinate only is no position.
    const auto half =
        WindowStates::parse(R"({"windows": [{"key": "wa", "width": 900, "height": 600, "x": 4}]})");
    // The entry itself survives with its size, and a missing maximized flag reads as false.
    EXPECT_EQ(half.find("wa"), geometry(900, 600, std::nullopt, std::nullopt, false));
}

TEST(PlaceWindow, FitsTheRememberedWindowToTheScreensThereAreNow) {
    const WindowConfig config;
    const std::vector<ScreenArea> laptop{{0, 0, 1366, 740}};
    // The second screen begins at x = 1920, where the first one ends, so a window at x = 2000 lies
    // on the second screen alone.
    const std::vector<ScreenArea> twoScreens{{0, 0, 1920, 1050}, {1920, 0, 2560, 1410}};
    struct Case {
        const char* name;
        std::optional<WindowGeometry> remembered;
        std::vector<ScreenArea> screens;
        WindowGeometry placed;
    };
    // Size and position are settled separately. On the laptop 1500 by 1000 is cut to 1366 by 740,
    // and x = 2000 lies beyond the right edge at 1366, so the position goes. At x = -900 a window
    // 1000 wide still shows 100 pixels and stays put. The minimum size has the last word, even
    // when the screen is smaller. The maximized flag passes through unchanged.
    const Case cases[] = {
        {"nothing remembered: the default size", std::nullopt, twoScreens,
         geometry(config.width, config.height, std::nullopt, std::nullopt, false)},
        {"as remembered on the second screen", geometry(1500, 1000, 2000, 100, false), twoScreens,
         geometry(1500, 1000, 2000, 100, false)},
        {"the second screen is gone: the position is dropped", geometry(1500, 1000, 2000, 100, false), laptop,
         geometry(1366, 740, std::nullopt, std::nullopt, false)},
        {"smaller than the minimum grows to it", geometry(300, 200, 10, 10, false), twoScreens,
         geometry(config.minWidth, config.minHeight, 10, 10, false)},
        {"a title bar above the screen is out of reach", geometry(1000, 700, 100, -500, false), twoScreens,
         geometry(1000, 700, std::nullopt, std::nullopt, false)},
        {"partly off to the left but still grabbable", geometry(1000, 700, -900, 50, true), twoScreens,
         geometry(1000, 700, -900, 50, true)},
        {"a tiny screen never shrinks it below the minimum", geometry(1000, 700, 0, 0, false),
         std::vector<ScreenArea>{{0, 0, 640, 480}}, geometry(config.minWidth, config.minHeight, 0, 0, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placeWindow(c.remembered, config, c.screens), c.placed);
    }
}

}  // namespace
}  // namespace kavilo
