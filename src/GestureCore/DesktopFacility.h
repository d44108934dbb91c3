#pragma once

#include "EnumTable.h"

#include <cstdint>

namespace ferlune {

// What an action needs from the desktop it runs on. Where the program can tell that a facility is missing, the
// choosers grey out the kinds that need it and the slots that carry them do not react.
enum class DesktopFacility : std::uint8_t {
    soundOutput,     // the sound server's default output (volume, mute, switching outputs)
    appVolume,       // the sound server's streams of single applications
    microphone,      // the sound server's inputs
    displayLight,    // the display's backlight
    keyboardLight,   // the keyboard's backlight
    mediaPlayer,     // a media player on the session bus
    keyPosting,      // keys posted to the window in front
    desktops,        // the window manager's desktops
    windowManager,   // moving, hiding and showing windows
    desktopShell,    // the desktop's own overview, launcher, search, screenshot tool and lock
    shortcutsFolder, // the user's Shortcuts executables
    applications,    // desktop entries to open and bring forward
    clipboard,       // the clipboard history
};

template <> struct EnumNames<DesktopFacility> {
    static constexpr std::array<EnumRow<DesktopFacility>, 13> rows{{
        {DesktopFacility::soundOutput, "soundOutput"},
        {DesktopFacility::appVolume, "appVolume"},
        {DesktopFacility::microphone, "microphone"},
        {DesktopFacility::displayLight, "displayLight"},
        {DesktopFacility::keyboardLight, "keyboardLight"},
        {DesktopFacility::mediaPlayer, "mediaPlayer"},
        {DesktopFacility::keyPosting, "keyPosting"},
        {DesktopFacility::desktops, "desktops"},
        {DesktopFacility::windowManager, "windowManager"},
        {DesktopFacility::desktopShell, "desktopShell"},
        {DesktopFacility::shortcutsFolder, "shortcutsFolder"},
        {DesktopFacility::applications, "applications"},
        {DesktopFacility::clipboard, "clipboard"},
    }};
};

} // namespace ferlune
