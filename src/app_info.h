#pragma once

namespace kavilo {

inline constexpr const char* kProductName = "Kavilo Voriruza";
// The version comes from the CMake project, the one place it is written for the host.
#ifndef KAVILO_VERSION
#error "KAVILO_VERSION is defined by the build (the CMake project version)"
#endif
inline constexpr const char* kVersion = KAVILO_VERSION;
inline constexpr const char* kApplicationId = "com.kavilo.thoughts";
inline constexpr const char* kDescription = "A local space for a connected mind";

struct WindowConfig {
    const char* label = "main";
    const char* page = "index.html";
    const char* title = kProductName;
    int width = 1380;
    int height = 900;
    int minWidth = 760;
    int minHeight = 560;
};

}  // namespace kavilo
