/*
 * Remembers window geometries as JSON text and works out where a window should open.
 * WindowStates::parse and format convert between that text and entries_, whose order carries
 * meaning: the front is the latest window, so remember inserts there and find takes its fallback
 * from there. placeWindow works separately on whatever find returned, fitting size first and then
 * testing the position against the current screens. Unusable input is dropped piece by piece
 * instead of being reported as an error.
 */
#include "window_state.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace kavilo {
namespace {

using Json = nlohmann::json;

// The strip at the top of a window that must stay on some screen, so it can still be dragged.
constexpr int kReachableWidth = 64;
constexpr int kReachableHeight = 32;

// Absent, non-integer and fractional values all give nullopt, so 800.0 counts as missing just like
// "800".
std::optional<int> intMember(const Json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<int>();
}

std::optional<WindowGeometry> geometryFrom(const Json& entry) {
    const auto width = intMember(entry, "width");
    const auto height = intMember(entry, "height");
    if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
    WindowGeometry geometry{*width, *height, intMember(entry, "x"), intMember(entry, "y"), false};
    // A position is only usable as a pair; one coordinate without the other clears both, and the
    // size is still kept.
    if (!geometry.x || !geometry.y) geometry.x = geometry.y = std::nullopt;
    const auto maximized = entry.find("maximized");
    geometry.maximized = maximized != entry.end() && maximized->is_boolean() && maximized->get<bool>();
    return geometry;
}

// Intersects the two rectangles and asks for at least 64 by 32 shared pixels, or the window's
// whole extent where that is smaller. On a 1920 wide screen at x 0, a window at x 1900 shares only
// 20 columns and fails. Disjoint rectangles give a negative difference, which fails too.
bool overlaps(const ScreenArea& screen, int x, int y, int width, int height) {
    const int left = std::max(screen.x, x);
    const int right = std::min(screen.x + screen.width, x + width);
    const int top = std::max(screen.y, y);
    const int bottom = std::min(screen.y + screen.height, y + height);
    return right - left >= std::min(kReachableWidth, width) &&
           bottom - top >= std::min(kReachableHeight, height);
}

}  // namespace

WindowStates WindowStates::parse(std::string_view text) {
    WindowStates states;
    // The false argument turns off exceptions: malformed text yields a discarded value, tested
    // next.
    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return states;
    const auto windows = document.find("windows");
    if (windows == document.end() || !windows->is_array()) return states;
    for (const Json& entry : *windows) {
        // One bad entry is skipped without losing the others. Entries past the limit are ignored,
        // and as the text lists the latest first, those are the oldest.
        if (!entry.is_object() || states.entries_.size() == kMaxRemembered) continue;
        const auto key = entry.find("key");
        const auto geometry = geometryFrom(entry);
        if (key == entry.end() || !key->is_string() || !geometry) continue;
        const auto workspace = entry.find("workspace");
        states.entries_.push_back(
            {key->get<std::string>(),
             workspace != entry.end() && workspace->is_string() ? workspace->get<std::string>() : "",
             *geometry});
    }
    return states;
}

std::string WindowStates::format() const {
    Json windows = Json::array();
    for (const Entry& entry : entries_) {
        Json item = Json::object();
        item["key"] = entry.key;
        item["workspace"] = entry.workspace;
        item["width"] = entry.geometry.width;
        item["height"] = entry.geometry.height;
        if (entry.geometry.x && entry.geometry.y) {
            item["x"] = *entry.geometry.x;
            item["y"] = *entry.geometry.y;
        }
        item["maximized"] = entry.geometry.maximized;
        windows.push_back(std::move(item));
    }
    Json document = Json::object();
    document["windows"] = std::move(windows);
    return document.dump(2) + "\n";
}

std::optional<WindowGeometry> WindowStates::find(const std::string& key) const {
    for (const Entry& entry : entries_) {
        if (entry.key == key) return entry.geometry;
    }
    if (entries_.empty()) return std::nullopt;
    WindowGeometry last = entries_.front().geometry;
    last.x = last.y = std::nullopt;
    return last;
}

void WindowStates::remember(const std::string& key, const std::string& workspace,
                            const WindowGeometry& geometry) {
    // Erasing before inserting keeps one entry per key and moves a reopened workspace to the
    // front; resize then cuts the oldest from the back.
    std::erase_if(entries_, [&key](const Entry& entry) { return entry.key == key; });
    entries_.insert(entries_.begin(), Entry{key, workspace, geometry});
    if (entries_.size() > kMaxRemembered) entries_.resize(kMaxRemembered);
}

WindowGeometry placeWindow(const std::optional<WindowGeometry>& remembered, const WindowConfig& config,
                           const std::vector<ScreenArea>& screens) {
    WindowGeometry placed;
    if (remembered) {
        placed = *remembered;
    } else {
        placed.width = config.width;
        placed.height = config.height;
    }
    // With an empty screen list this is the only size adjustment made.
    placed.width = std::max(placed.width, config.minWidth);
    placed.height = std::max(placed.height, config.minHeight);
    if (!screens.empty()) {
        // Width and height are taken independently, so the two limits may come from different
        // monitors.
        int widest = 0;
        int tallest = 0;
        for (const ScreenArea& screen : screens) {
            widest = std::max(widest, screen.width);
            tallest = std::max(tallest, screen.height);
        }
        // Never below the minimum: a window smaller than its content allows is worse than one
        // that overhangs a tiny screen.
        placed.width = std::max(std::min(placed.width, widest), config.minWidth);
        placed.height = std::max(std::min(placed.height, tallest), config.minHeight);
    }
    if (placed.x && placed.y) {
        const bool reachable = std::any_of(screens.begin(), screens.end(), [&](const ScreenArea& screen) {
            // Passes the strip height instead of the window height, so only the top 32 pixels
            // count. With y at -10 on a screen starting at 0, just 22 rows remain and the position
            // is dropped. An empty screen list also drops it, since any_of is then false.
            return overlaps(screen, *placed.x, *placed.y, placed.width, kReachableHeight);
        });
        if (!reachable) placed.x = placed.y = std::nullopt;
    }
    return placed;
}

}  // namespace kavilo
