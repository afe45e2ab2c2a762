#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_info.h"

namespace kavilo {

// Where and how large the main window was when it last closed. The position is absent where the
// windowing system does not tell it (Wayland) or where it should be left to the window manager.
struct WindowGeometry {
    int width = 0;
    int height = 0;
    std::optional<int> x;
    std::optional<int> y;
    bool maximized = false;

    bool operator==(const WindowGeometry&) const = default;
};

// The part of one monitor that windows may use (without panels and docks), in screen pixels.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The remembered windows of every workspace this user opened, most recently closed first. This is
// per-user, per-machine state, kept in the user's configuration folder and never in a workspace:
// a workspace may be synced to another machine with other monitors, and its files are the
// person's, not the window's.
class WindowStates {
  public:
    static constexpr std::size_t kMaxRemembered = 20;

    // Reads the file's text; anything unreadable counts as nothing remembered, since a window
    // opening at its default size is the whole cost of losing it.
    static WindowStates parse(std::string_view text);
    std::string format() const;

    // The workspace's own window; for a workspace never opened before, the size and maximised
    // state of the window closed last, without its position (two windows would cover each other).
    std::optional<WindowGeometry> find(const std::string& key) const;

    void remember(const std::string& key, const std::string& workspace, const WindowGeometry& geometry);

    std::size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        std::string key;
        std::string workspace;
        WindowGeometry geometry;
    };
    std::vector<Entry> entries_;
};

// The geometry to open the window with: the remembered one, made to fit the monitors there are
// now. Smaller than the minimum grows to it; larger than every monitor shrinks to the largest; a
// position whose title bar would be out of reach is dropped, leaving it to the window manager.
// Without anything remembered, the configured default size.
WindowGeometry placeWindow(const std::optional<WindowGeometry>& remembered, const WindowConfig& config,
                           const std::vector<ScreenArea>& screens);

}  // namespace kavilo
