# Sources of the AI gateway, shared AI service and account pairing (part of kavilo_core).
set(KAVILO_AI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ai_commands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_config.cpp
    ${CMAKE_CURRENT_LIST_DIR}/account.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chat_relay.cpp
    ${CMAKE_CURRENT_LIST_DIR}/proxy_url.cpp
    ${CMAKE_CURRENT_LIST_DIR}/service_origin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shared_ai.cpp
    ${CMAKE_CURRENT_LIST_DIR}/url.cpp
)
if(WIN32)
    # WinHTTP for requests and the per-user proxy settings, the system's IdnToAscii for IDNA.
    list(APPEND KAVILO_AI_SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/platform/windows/http_client_winhttp.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/windows/system_proxy_windows.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/windows/idna_windows.cpp
        ${CMAKE_CURRENT_LIST_DIR}/system_proxy_env.cpp
    )
    set(KAVILO_AI_LIBRARIES winhttp normaliz)
else()
    pkg_check_modules(IDN2 REQUIRED IMPORTED_TARGET libidn2)
    find_package(CURL REQUIRED)
    # The proxy settings of the process environment, the Linux convention.
    list(APPEND KAVILO_AI_SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/http_client.cpp
        ${CMAKE_CURRENT_LIST_DIR}/idna_libidn2.cpp
        ${CMAKE_CURRENT_LIST_DIR}/system_proxy_env.cpp
    )
    set(KAVILO_AI_LIBRARIES PkgConfig::IDN2 CURL::libcurl)
endif()
