# Tests of the AI gateway, shared AI service and account pairing. Outside services are played by
# stand-ins on 127.0.0.1 that the tests start and stop; nothing leaves the machine.
add_executable(ai_tests
    ai/ai_test_support.cpp
    ai/stand_in_server.cpp
    ai/url_test.cpp
    ai/ai_config_test.cpp
    ai/chat_relay_test.cpp
    ai/shared_ai_test.cpp
    ai/account_test.cpp
    ai/ai_invoke_test.cpp
)
target_include_directories(ai_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ai ${CMAKE_CURRENT_LIST_DIR})
target_compile_options(ai_tests PRIVATE ${KAVILO_WARNINGS})
target_link_libraries(ai_tests PRIVATE kavilo_core GTest::gtest GTest::gtest_main)
target_compile_definitions(ai_tests PRIVATE
    KAVILO_BINARY="$<TARGET_FILE:kavilo>"
    KAVILO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KAVILO_URL_TESTDATA_DIR="${CMAKE_CURRENT_LIST_DIR}/ai/data/url"
)
add_dependencies(ai_tests kavilo)
gtest_discover_tests(ai_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
