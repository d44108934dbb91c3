# Tests of the desktop state the coordinator reads: desktop entries and their index.
ferlune_add_test(platform_desktop_tests
    SOURCES
        DesktopEntryTest.cpp
        Linux/DesktopEntryIndexTest.cpp
    LIBS ferlune_platform_linux
)
