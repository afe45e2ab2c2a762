# Sources of the AI gateway, shared AI service and account pairing (part of kavilo_core).
set(KAVILO_AI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ai_commands.cpp
)
set(KAVILO_AI_LIBRARIES)
