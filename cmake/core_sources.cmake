# The host logic that is the same on every platform (no OS calls in here).
set(KAVILO_CORE_SOURCES
    ${CMAKE_SOURCE_DIR}/src/bridge.cpp
    ${CMAKE_SOURCE_DIR}/src/json_text.cpp
    ${CMAKE_SOURCE_DIR}/src/workspace_paths.cpp
    ${CMAKE_SOURCE_DIR}/src/workspace_store.cpp
    ${CMAKE_SOURCE_DIR}/src/url_opener.cpp
    ${CMAKE_SOURCE_DIR}/src/commands.cpp
    ${CMAKE_SOURCE_DIR}/src/cli.cpp
    ${CMAKE_SOURCE_DIR}/src/host_runtime.cpp
    ${CMAKE_SOURCE_DIR}/src/worker_pool.cpp
    ${CMAKE_SOURCE_DIR}/src/utf8.cpp
    ${CMAKE_SOURCE_DIR}/src/downloads.cpp
)
