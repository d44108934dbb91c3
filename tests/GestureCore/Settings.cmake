# Settings-model tests: target_sources(gesturecore_tests PRIVATE ...)
target_sources(gesturecore_tests PRIVATE
    ActionConfigTest.cpp
    AppProfileTest.cpp
    AppSwitcherCursorTest.cpp
    AppToggleTest.cpp
    CallSettingsTest.cpp
    CallTrackerTest.cpp
    EngineContextBuilderTest.cpp
    GeneralTest.cpp
    KeyComboTest.cpp
    NamedPresetTest.cpp
    PresetsTest.cpp
    RegularFileTest.cpp
    SettingsIOTest.cpp
    SettingsTest.cpp
    UuidTest.cpp
    WindowLayoutTest.cpp
)
