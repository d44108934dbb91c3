# Sources of actions, profiles, presets, call rules and the settings file: target_sources(ferlune_gesturecore PRIVATE ...)
