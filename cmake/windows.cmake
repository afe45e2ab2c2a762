# The Windows build, cross-compiled with mingw-w64 (scripts/test-windows.sh): the host logic, the
# Windows platform layer, kavilo.exe (invoke mode; the WebView2 window is not built here, see
# src/platform/windows/README.md) and the host tests that need no window, run under Wine.
find_package(Threads REQUIRED)

# nlohmann/json is header-only: take Debian's headers, without putting the rest of /usr/include
# (glibc's) on the cross-compiler's path.
find_path(KAVILO_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/third_party)
file(CREATE_LINK ${KAVILO_NLOHMANN_DIR}/nlohmann ${CMAKE_BINARY_DIR}/third_party/nlohmann SYMBOLIC)
add_library(kavilo_json INTERFACE)
target_include_directories(kavilo_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/third_party)

include(cmake/core_sources.cmake)
include(src/ai.cmake)

# Windows 10 and later; wide calls only.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
# One self-contained executable each: no mingw runtime DLLs to ship or to find under Wine.
add_link_options(-static -static-libgcc -static-libstdc++)

add_library(kavilo_core STATIC
    ${KAVILO_CORE_SOURCES}
    ${KAVILO_AI_SOURCES}
    src/platform/windows/file_system_windows.cpp
    src/platform/windows/folder_watcher_windows.cpp
    src/platform/windows/platform_windows.cpp
    src/platform/windows/sha256_bcrypt.cpp
    src/platform/windows/windows_text.cpp
)
target_include_directories(kavilo_core PUBLIC src)
target_compile_definitions(kavilo_core PUBLIC KAVILO_VERSION="${PROJECT_VERSION}")
target_compile_options(kavilo_core PRIVATE ${KAVILO_WARNINGS})
target_link_libraries(kavilo_core PUBLIC kavilo_json Threads::Threads ${KAVILO_AI_LIBRARIES}
                      shell32 ole32 advapi32 bcrypt)
# The cross-build runs inside the test command: parsing the JSON library and the standard headers
# once instead of in every file more than halves its time.
set(KAVILO_COMMON_HEADERS <nlohmann/json.hpp> <filesystem> <string> <vector> <map> <functional> <memory>)
target_precompile_headers(kavilo_core PRIVATE ${KAVILO_COMMON_HEADERS})

add_executable(kavilo src/main.cpp src/platform/windows/window_webview2.cpp)
target_compile_options(kavilo PRIVATE ${KAVILO_WARNINGS})
target_link_libraries(kavilo PRIVATE kavilo_core)

if(KAVILO_BUILD_TESTS)
    # GoogleTest from Debian's sources (googletest package), built by the cross-compiler.
    set(KAVILO_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${KAVILO_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    add_subdirectory(tests/host/windows)
endif()
