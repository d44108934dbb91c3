# Replaying recorded evdev devices; needs the platform code, so not in a core-only build.
if(NOT FERLUNE_CORE_ONLY)
    ferlune_add_test(evdev_replay_tool_tests
        SOURCES EvdevReplayToolTest.cpp
        LIBS nlohmann_json::nlohmann_json
    )
    target_compile_definitions(evdev_replay_tool_tests PRIVATE FERLUNE_TOOL="$<TARGET_FILE:ferlune-tool>")
    add_dependencies(evdev_replay_tool_tests ferlune-tool)
endif()
