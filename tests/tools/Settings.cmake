# The settings subcommands, run on fixture files.
ferlune_add_test(settings_tool_tests
    SOURCES SettingsCommandTest.cpp
    LIBS ferlune_gesturecore
)
target_compile_definitions(settings_tool_tests PRIVATE FERLUNE_TOOL="$<TARGET_FILE:ferlune-tool>")
add_dependencies(settings_tool_tests ferlune-tool)
