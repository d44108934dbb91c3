#include "SimDesktop.h"

namespace ferlune {

SimDesktop::SimDesktop(Setup setup)
    : queues(setup.queues), clock(setup.clock), ownPid(setup.ownPid),
      clipboardHistory(ClipboardHistory::Backends{.clipboard = clipboardContents,
                                                  .front = front,
                                                  .main = queues.main,
                                                  .pinnedFile = setup.favouritesFile,
                                                  .wallClock = {}}) {}

ActionRunner::Backends SimDesktop::runnerBackends() {
    return {
        .input = {.keyboard = keyboard, .layout = keyboard},
        .desktop = {.desktops = desktops,
                    .windows = windows,
                    .applications = applications,
                    .shell = shell,
                    .shortcuts = shortcuts,
                    .front = front,
                    .moving = windows},
        .sound = {.media = media,
                  .levels = levels(),
                  .keyboardLight = keyboardLight,
                  .appVolume = appVolume,
                  .audio = audio,
                  .nowPlaying = nullptr},
        .overlays = {.hud = hudView, .strip = stripView, .wheel = wheelView},
        .clipboard = clipboardHistory,
        // The simulated windows belong to the main thread: the window commands wait on nothing there.
        .queues = {.main = queues.main, .audio = queues.audio, .windows = queues.main},
        .ownPid = ownPid,
    };
}

Coordinator::Backends SimDesktop::coordinatorBackends() {
    return coordinatorBackends(runnerBackends());
}

Coordinator::Backends SimDesktop::coordinatorBackends(const ActionRunner::Backends& runner) {
    return {
        .main = queues.main,
        .touchQueue = queues.touch,
        .clock = clock,
        .touchSource = touchSource,
        .touchMonitor = touchSource.monitor,
        .tap = tap,
        .pointer = pointer,
        .actuators = haptics,
        .systemHaptics = haptics,
        .runner = runner,
        .input = input,
        .front = front,
        .session = session,
        .clipboard = clipboard,
        .ownPid = ownPid,
    };
}

AppDelegate::Desktop SimDesktop::delegateDesktop() {
    return {
        .appVolume = appVolume,
        .muteWatch = muteWatch,
        .trayHost = trayHost,
        .makeStatusItem = {},
        .keyboardLightUsable = keyboardLight.isUsable(),
        .runningName = {},
        .clipboardHistory = &clipboardHistory,
    };
}

} // namespace ferlune
