// Whether the web engine composites its layers with OpenGL. Without a GPU, Mesa runs that OpenGL
// in software: every frame after a change, and above all the graph's canvases, then cost several
// times what painting directly costs, and the engine's buffers take about 90 MB more. A machine
// with no render node under /dev/dri, or with Mesa told to render in software, has no GPU to use.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace kavilo {

/**
 * `setting` is KAVILO_COMPOSITING ("on" or "off" decide; anything else leaves it to the machine),
 * `softwareGl` is LIBGL_ALWAYS_SOFTWARE, and `dri` the folder of the machine's render nodes.
 */
inline bool wantsCompositing(std::optional<std::string_view> setting,
                             std::optional<std::string_view> softwareGl, const std::filesystem::path& dri) {
    if (setting == "on") return true;
    if (setting == "off") return false;
    if (softwareGl && !softwareGl->empty() && *softwareGl != "0" && *softwareGl != "false") return false;
    std::error_code error;
    for (std::filesystem::directory_iterator it(dri, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

}  // namespace kavilo
