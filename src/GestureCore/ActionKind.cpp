#include "ActionKind.h"

#include <algorithm>

namespace ferlune {

const std::vector<ActionKind>& edgeKinds() {
    using enum ActionKind;
    static const std::vector<ActionKind> kinds{volume, brightness, keyboardLight, tracks,      tabs,      videoScrub,
                                               zoom,   spaces,     appVolume,     appSwitcher, clipboard, none};
    return kinds;
}

const std::vector<ActionKind>& cornerKinds() {
    using enum ActionKind;
    static const std::vector<ActionKind> kinds{
        mute,        playPause,  micMute,    pushToTalk, nextOutput, missionControl, appWindows,
        showDesktop, screenshot, lockScreen, launchpad,  spotlight,  windowLeft,     windowRight,
        windowFill,  shortcut,   openApp,    customKey,  none,
    };
    return kinds;
}

std::vector<ActionKind> flickKinds() {
    std::vector<ActionKind> kinds = cornerKinds();
    std::erase(kinds, ActionKind::pushToTalk);
    return kinds;
}

} // namespace ferlune
