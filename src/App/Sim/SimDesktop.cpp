#include "SimDesktop.h"

namespace ferlune {

SimDesktop::SimDesktop(Setup setup)
    : queues(setup.queues), clock(setup.clock), ownPid(setup.ownPid),
      clipboardHistory(ClipboardHistory::Backends{.clipboard = clipboardContents,
                                                  .front = front,
                                                  .main = queues.main,
                                                  .pinnedFile = setup.favouritesFile,
                                                  .wallClock = {}}) {}

SimDesktop::Setup SimDesktop::Setup::onMainQueue(Executor& main, const Clock& clock, std::int64_t ownPid,
                                                 ApartQueues apart) {
    return {.queues = {.main = main,
                       .touch = apart.touch != nullptr ? *apart.touch : main,
                       .audio = apart.audio != nullptr ? *apart.audio : main,
                       .nowPlaying = main,
                       .mpris = main,
                       .shortcuts = main,
                       .appVolume = main,
                       .media = main,
                       .clipboard = main,
                       .entries = main,
                       .windows = main},
            .clock = clock,
            .ownPid = ownPid};
}

SimDesktop::Setup SimDesktop::Setup::onMainQueue(Executor& main, const Clock& clock, std::int64_t ownPid) {
    return onMainQueue(main, clock, ownPid, ApartQueues{});
}

ActionRunner::Backends SimDesktop::runnerBackends() {
    return runnerBackends(StandIns{});
}

ActionRunner::Backends SimDesktop::runnerBackends(const StandIns& standIns) {
    const ActionRunner::Input simulatedInput{.keyboard = keyboard, .layout = keyboard};
    const ActionRunner::Desktop simulatedDesktop{.desktops = desktops,
                                                 .windows = windows,
                                                 .applications = applications,
                                                 .shell = shell,
                                                 .shortcuts = shortcuts,
                                                 .front = front,
                                                 .moving = windows};
    LevelControls levels{
        {ActionKind::volume, volumeLevel},
        {ActionKind::brightness, brightnessLevel},
        {ActionKind::keyboardLight, keyboardLightLevel},
        {ActionKind::appVolume, appVolumeLevel},
    };
    levels.replaceWith(standIns.levels);
    const ActionRunner::Overlays simulatedOverlays{.hud = hudView, .strip = stripView, .wheel = wheelView};
    // The simulated windows belong to the main thread: the window commands wait on nothing there.
    const ActionRunner::Queues runnerQueues{.main = queues.main, .audio = queues.audio, .windows = queues.main};
    return {
        .input = standIns.input != nullptr ? *standIns.input : simulatedInput,
        .desktop = standIns.desktop != nullptr ? *standIns.desktop : simulatedDesktop,
        .sound = {.media = standIns.media != nullptr ? *standIns.media : media,
                  .levels = levels,
                  .audio = audio,
                  .nowPlaying = standIns.nowPlaying},
        .overlays = standIns.overlays != nullptr ? *standIns.overlays : simulatedOverlays,
        .clipboard = standIns.clipboard != nullptr ? *standIns.clipboard : clipboardHistory,
        .queues = standIns.queues != nullptr ? *standIns.queues : runnerQueues,
        .ownPid = ownPid,
    };
}

EnumSet<DesktopFacility> SimDesktop::facilities() const {
    auto has = EnumSet<DesktopFacility>::all();
    if (!keyboardLight.isUsable()) {
        has.erase(DesktopFacility::keyboardLight);
    }
    return has;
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
        .facilities = facilities(),
        .appVolume = appVolume,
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
        .facilities = facilities(),
        .runningName = {},
        .clipboardHistory = &clipboardHistory,
    };
}

} // namespace ferlune
