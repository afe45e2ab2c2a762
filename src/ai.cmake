# Sources of the AI gateway, shared AI service and account pairing (part of kavilo_core).
pkg_check_modules(IDN2 REQUIRED IMPORTED_TARGET libidn2)
find_package(CURL REQUIRED)

set(KAVILO_AI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ai_commands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_config.cpp
    ${CMAKE_CURRENT_LIST_DIR}/account.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chat_relay.cpp
    ${CMAKE_CURRENT_LIST_DIR}/http_client.cpp
    ${CMAKE_CURRENT_LIST_DIR}/service_origin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shared_ai.cpp
    ${CMAKE_CURRENT_LIST_DIR}/url.cpp
)
# The operating system's proxy settings; a Windows source would replace this file.
if(NOT WIN32)
    list(APPEND KAVILO_AI_SOURCES ${CMAKE_CURRENT_LIST_DIR}/system_proxy_env.cpp)
endif()
set(KAVILO_AI_LIBRARIES PkgConfig::IDN2 CURL::libcurl)
