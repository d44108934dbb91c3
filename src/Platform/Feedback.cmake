# Sources of posted keys, on-screen displays, pointer hold, haptics and the event arbiter.
target_sources(ferlune_platform PRIVATE
    AppStripHUD.cpp
    CursorHold.cpp
    DesktopEntry.cpp
    DesktopFile.cpp
    EventArbiter.cpp
    EventMarker.cpp
    Haptics.cpp
    HUD.cpp
    KeyLayout.cpp
    KeyPoster.cpp
    VirtualKeyCodes.cpp
)

target_sources(ferlune_platform_sim PRIVATE
    Sim/SimEventTap.cpp
    Sim/SimHaptics.cpp
    Sim/SimHudView.cpp
    Sim/SimKeyboard.cpp
    Sim/SimPointer.cpp
)

pkg_check_modules(FERLUNE_FEEDBACK_X11 REQUIRED IMPORTED_TARGET x11 xi xtst xfixes xrandr xcb xkbcommon xkbcommon-x11)
target_sources(ferlune_platform_linux PRIVATE
    Linux/X11EventTap.cpp
    Linux/X11KeyboardLayout.cpp
    Linux/X11KeyboardOutput.cpp
    Linux/X11Pointer.cpp
    Linux/XConnection.cpp
)
target_link_libraries(ferlune_platform_linux PUBLIC PkgConfig::FERLUNE_FEEDBACK_X11)
