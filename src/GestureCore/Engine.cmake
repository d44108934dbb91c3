# Sources of the gesture engine and its zones: target_sources(ferlune_gesturecore PRIVATE ...)
