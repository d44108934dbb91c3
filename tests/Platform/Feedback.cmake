# Tests of posted keys, on-screen displays, pointer hold, haptics and the event arbiter.
ferlune_add_test(platform_feedback_tests
    SOURCES
        AppStripHUDTest.cpp
        CursorHoldTest.cpp
        EventArbiterTest.cpp
        EventMarkerTest.cpp
        HapticsTest.cpp
        HUDTest.cpp
        KeyLayoutTest.cpp
        KeyPosterTest.cpp
    LIBS ferlune_platform_sim
)

# The X11 backends against a real X server (scripts/with-services.sh starts one).
ferlune_add_test(platform_x11_feedback_tests
    SOURCES
        Linux/X11EventTapTest.cpp
        Linux/X11KeyboardOutputTest.cpp
        Linux/X11TestSession.cpp
        Linux/XConnectionTest.cpp
    LIBS ferlune_platform_linux
    LABELS x11
)
