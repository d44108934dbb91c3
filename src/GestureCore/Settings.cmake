# Sources of actions, profiles, presets, call rules and the settings file: target_sources(ferlune_gesturecore PRIVATE ...)
target_sources(ferlune_gesturecore PRIVATE
    ActionConfig.cpp
    AppProfile.cpp
    AppSwitcherCursor.cpp
    AppToggle.cpp
    CallSettings.cpp
    CallTracker.cpp
    EngineContextBuilder.cpp
    General.cpp
    KeyCombo.cpp
    NamedPreset.cpp
    Presets.cpp
    Settings.cpp
    SettingsIO.cpp
    SlotMap.cpp
    Uuid.cpp
    WindowLayout.cpp
)
