# Tests of the sound-server volume, display brightness, MPRIS players, media keys and now playing.
ferlune_add_test(platform_media_tests
    SOURCES
        DisplayBrightnessTest.cpp
        LinuxDisplayBrightnessTest.cpp
        LinuxMediaKeysTest.cpp
        MediaPlayersTest.cpp
        NowPlayingTest.cpp
        OutputVolumeTest.cpp
    LIBS ferlune_platform_sim ferlune_platform_linux
)

# Against a real sound server with null sinks.
ferlune_add_test(platform_media_audio_tests
    SOURCES PulseOutputVolumeTest.cpp
    LIBS ferlune_platform_linux
    LABELS audio
)

# Against a real session bus with test players.
ferlune_add_test(platform_media_dbus_tests
    SOURCES MprisTest.cpp
    LIBS ferlune_platform_linux Qt6::DBus
    LABELS dbus
)

# A bus of the test's own, with a player installed but not running.
ferlune_add_test(platform_media_activation_tests
    SOURCES MprisActivationTest.cpp
    LIBS ferlune_platform_linux Qt6::DBus
    LABELS dbus
)
