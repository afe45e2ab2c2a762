# Sources of the AI gateway, shared AI service and account pairing (part of kavilo_core).
pkg_check_modules(IDN2 REQUIRED IMPORTED_TARGET libidn2)
find_package(CURL REQUIRED)

set(KAVILO_AI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ai_commands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/url.cpp
)
set(KAVILO_AI_LIBRARIES PkgConfig::IDN2 CURL::libcurl)
