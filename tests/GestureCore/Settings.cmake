# Settings-model tests: target_sources(gesturecore_tests PRIVATE ...)
