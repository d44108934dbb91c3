// The project's own headers come first and Xlib's last: Xlib's macros ("Status", "Bool") would otherwise rewrite
// names in the headers after it.
#include "LinuxDesktop.h"

#include "App/DeferredOverlays.h"
#include "App/Linux/LinuxTrayHostWatch.h"
#include "App/Linux/TrayStatusItem.h"
#include "App/OutputMuteWatch.h"
#include "App/ProgramQueues.h"
#include "Core/PermissionMonitor.h"
#include "Platform/Actions/AppVolumeLevel.h"
#include "Platform/Actions/DisplayBrightnessLevel.h"
#include "Platform/Actions/KeyboardLightLevel.h"
#include "Platform/Actions/OutputVolumeLevel.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/ProcessApps.h"
#include "Platform/Audio/ServerAppVolume.h"
#include "Platform/Clipboard/ClipboardHistory.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Desktop/DesktopAbilities.h"
#include "Platform/Media/NowPlaying.h"
#include "Platform/Pointer/EventMarker.h"
#include "UI/Trackpad/ShortcutsModel.h"

#include "Platform/Actions/Linux/LinuxShortcutsCatalog.h"
#include "Platform/Audio/Linux/LinuxMediaKeys.h"
#include "Platform/Audio/Linux/PulseOutputVolume.h"
#include "Platform/Audio/Linux/PulseServerState.h"
#include "Platform/Audio/Linux/PulseSoundServer.h"
#include "Platform/Clipboard/Linux/X11Clipboard.h"
#include "Platform/Defaults/Linux/QSettingsRecordStore.h"
#include "Platform/Haptics/Linux/LinuxHaptics.h"
#include "Platform/Lights/Linux/LinuxDisplayBrightness.h"
#include "Platform/Lights/Linux/LogindSessionBrightness.h"
#include "Platform/Lights/Linux/SysfsKeyboardBacklight.h"
#include "Platform/Media/Linux/LinuxMediaPlayers.h"
#include "Platform/Media/Linux/MprisNowPlayingSource.h"
#include "Platform/Pulse/PulseConnection.h"
#include "Platform/Session/Linux/LinuxCapabilities.h"
#include "Platform/Session/Linux/LogindSessionEvents.h"
#include "Platform/Touch/Linux/EvdevTouchSource.h"
#include "Platform/Touch/Linux/InotifyInputMonitor.h"
#include "Platform/Touch/Linux/UdevInputMonitor.h"

#include <QDBusConnection>

#include "Platform/Desktop/Linux/CompositorFrontApplication.h"
#include "Platform/Desktop/Linux/DesktopEntries.h"
#include "Platform/Desktop/Linux/KWinDesktop.h"
#include "Platform/Desktop/Linux/KWinScripting.h"
#include "Platform/Desktop/Linux/KnownWindows.h"
#include "Platform/Desktop/Linux/LinuxApplications.h"
#include "Platform/Desktop/Linux/LinuxDesktopShell.h"
#include "Platform/Desktop/Linux/MimeDefaults.h"
#include "Platform/Desktop/Linux/SwayCompositor.h"
#include "Platform/Desktop/Linux/X11Desktops.h"
#include "Platform/Desktop/Linux/X11FrontApplication.h"
#include "Platform/Desktop/Linux/X11Windows.h"
#include "Platform/Keys/Linux/MutterKeyboardOutput.h"
#include "Platform/Keys/Linux/UinputKeyboardOutput.h"
#include "Platform/Keys/Linux/X11InputState.h"
#include "Platform/Keys/Linux/X11KeyboardLayout.h"
#include "Platform/Keys/Linux/X11KeyboardOutput.h"
#include "Platform/Pointer/Linux/X11EventTap.h"
#include "Platform/Pointer/Linux/X11Pointer.h"
#include "Platform/X11/XConnection.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <variant>

namespace ferlune {

HudView& LinuxDesktop::Instruments::hudView(DeferredOverlays& windows) {
    return windows.hud();
}

namespace {

// The pieces the X server must offer; made before the rest, so that a server without them is reported first.
struct XPieces {
    // The one index of desktop entries every window lookup shares; read on its queue, ready a moment after start.
    std::unique_ptr<DesktopEntries> entries;
    // What is known of each window, matched once against the entries: the front application and the running
    // applications answer from it.
    std::unique_ptr<KnownWindows> known;
    std::unique_ptr<X11KeyboardLayout> layout;
    std::unique_ptr<X11InputState> input;
    std::unique_ptr<X11FrontApplication> front;
    std::unique_ptr<X11Windows> windows;
    // The window commands' own connection, used on the windows queue only: a move waits there.
    std::unique_ptr<X11Windows> movingWindows;
    // What the session was found to be and offer, and the backend chosen for each facility.
    SessionFacts facts;
    SessionBackends backends;
};

// The keyboard chosen for a Wayland session; none where XTest serves (an X11 session), or where the chosen one
// cannot be made after all, and XTest then reaches XWayland's windows at least.
std::unique_ptr<KeyboardOutput> makeWaylandKeyboard(PostedKeys keys) {
    switch (keys) {
    case PostedKeys::uinput: {
        auto made = UinputKeyboardOutput::create();
        if (auto* keyboard = std::get_if<std::unique_ptr<UinputKeyboardOutput>>(&made)) {
            return std::move(*keyboard);
        }
        std::fprintf(stderr, "ferlune: keys cannot be posted through uinput: %s\n",
                     std::get<std::string>(made).c_str());
        return nullptr;
    }
    case PostedKeys::mutterRemoteDesktop:
        return std::make_unique<MutterKeyboardOutput>();
    case PostedKeys::xtest:
    case PostedKeys::none:
        return nullptr;
    }
    return nullptr;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

const char* currentDesktop() {
    const char* name = std::getenv("XDG_CURRENT_DESKTOP");
    return name != nullptr ? name : "";
}

} // namespace

// Declared in the order they are made; they go in reverse, the queues last.
struct LinuxDesktop::Parts {
    Parts(XConnection& x, XPieces pieces, Queues programQueues, PollingQueue& touchReader, const Options& options)
        : queues(programQueues), entries(std::move(pieces.entries)), known(std::move(pieces.known)),
          facts(std::move(pieces.facts)), backends(pieces.backends),
          capabilities(detectLinuxCapabilities(keyboardLight, facts)),
          touchSource(touchReader, backends.pointerHold == PointerHold::evdevGrab ? EvdevTouchSource::Copies::withCopies
                                                                                  : EvdevTouchSource::Copies::none),
          tap(x, marker), pointer(x), x11Keyboard(x, marker), waylandKeyboard(makeWaylandKeyboard(backends.keys)),
          realKeyboard(waylandKeyboard ? *waylandKeyboard : static_cast<KeyboardOutput&>(x11Keyboard)),
          keyboard(instrumented(options, &Instruments::keyboard, realKeyboard)), layout(std::move(pieces.layout)),
          input(std::move(pieces.input)), front(std::move(pieces.front)), windows(std::move(pieces.windows)),
          movingWindows(std::move(pieces.movingWindows)),
          compositorFront(backends.session == SessionKind::wayland
                              ? std::make_unique<CompositorFrontApplication>(*entries)
                              : nullptr),
          sway(backends.front == FrontApp::swayIpc || backends.desktops == DesktopSwitching::swayIpc
                   ? SwayCompositor::connect(environment("SWAYSOCK"), *compositorFront)
                   : nullptr),
          kwin(backends.front == FrontApp::kwinScript ? connectKWin(*compositorFront, queues.main) : nullptr),
          frontApp(compositorFront ? static_cast<FrontApplication&>(*compositorFront)
                                   : static_cast<FrontApplication&>(*front)),
          volume(instrumented(options, &Instruments::outputVolume, static_cast<OutputVolume&>(realVolume))),
          mediaKeys(volume, players, queues.audio, queues.media, queues.main,
                    [this](const LevelDisplay& display) {
                        if (levels != nullptr) {
                            levels->show(display.symbol, display.text, display.level);
                        }
                    }),
          nowPlayingSource(queues.mpris), nowPlaying(nowPlayingSource, queues.nowPlaying, queues.main, clock),
          hudView(options.instruments != nullptr ? options.instruments->hudView(windowsOfOverlays)
                                                 : windowsOfOverlays.hud()),
          overlays(options.overlays ? *options.overlays
                                    : ActionRunner::Overlays{.hud = hudView,
                                                             .strip = windowsOfOverlays.strip(),
                                                             .wheel = windowsOfOverlays.wheel()}),
          desktops(x, clock), applications(*known, *entries), processApps(ServerAppVolume::procParent),
          audioDevices(
              sound, records, [this](std::int64_t pid) { return processApps.bundleIDOf(pid); }, ownPid),
          appVolume(
              appVolumeSound, appVolumeRecords, queues.appVolume, queues.main,
              ServerAppVolume::Desktop{.match =
                                           [this](const std::string& bundleID) {
                                               ServerAppVolume::AppMatch match{bundleID, {}, std::nullopt};
                                               for (const auto& app : applications.running()) {
                                                   if (app.bundleIdentifier == bundleID) {
                                                       match.pids.push_back(app.pid);
                                                   }
                                               }
                                               return match;
                                           },
                                       .appOf = [this](std::int64_t pid) { return applications.application(pid); }},
              ownPid),
          shell(keyboard, currentDesktop(), ::getpid()),
          shortcuts(LinuxShortcutsCatalog::defaultFolder(), queues.shortcuts, queues.main), shortcutsModel(shortcuts),
          clipboard(queues.clipboard, queues.main),
          clipboardHistory(ClipboardHistory::Backends{.clipboard = clipboard,
                                                      .front = frontApp,
                                                      .main = queues.main,
                                                      .pinnedFile = options.favouritesFile,
                                                      .wallClock = {},
                                                      .files = &favouritesFile}),
          muteWatch(realVolume, queues.audio, queues.main) {
        // Recorders are named by the application whose window their process (or a parent) has. The desktop
        // answers on the main thread only, so the audio queue reads a copy, refreshed whenever windows come or go.
        processApps.refresh(applications.running());
        front->onWindowsChanged = [this] { processApps.refresh(applications.running()); };
        entries->subscribe([this] {
            processApps.refresh(applications.running());
            front->entriesChanged();
            if (compositorFront) {
                compositorFront->entriesChanged();
            }
        });
        entries->start();
        // Connected and the default output known before the first slide needs them.
        queues.audio.async([this] { realVolume.prepare(); });
        appVolume.followStreams();
    }

    static std::unique_ptr<KWinDesktop> connectKWin(CompositorFrontApplication& front, Executor& main) {
        auto scripting = KWinScripting::create();
        return scripting ? std::make_unique<KWinDesktop>(std::move(scripting), front, main) : nullptr;
    }

    // The windows as the desktop's commands see them: KWin's where its scripts serve, else the X server's.
    Windows& windowsView() { return kwin ? kwin->windows() : static_cast<Windows&>(*windows); }
    Windows& movingView() { return kwin ? kwin->waiting() : static_cast<Windows&>(*movingWindows); }
    Desktops& desktopsView() {
        if (kwin) {
            return *kwin;
        }
        if (sway) {
            return *sway;
        }
        return desktops;
    }

    template <typename Piece>
    static Piece& instrumented(const Options& options, Piece& (Instruments::*hook)(Piece&), Piece& real) {
        return options.instruments != nullptr ? (options.instruments->*hook)(real) : real;
    }

    const std::int64_t ownPid = ::getpid();
    SystemClock& clock = SystemClock::shared();
    Queues queues;
    std::unique_ptr<DesktopEntries> entries;
    std::unique_ptr<KnownWindows> known;
    std::shared_ptr<LogindSessionBrightness> sessionBrightness = std::make_shared<LogindSessionBrightness>();
    SysfsKeyboardBacklight keyboardLight{sessionBrightness};
    // What the session was found to be and offer, and the backend chosen for each facility: before the backends
    // they choose.
    const SessionFacts facts;
    const SessionBackends backends;
    const PlatformCapabilities capabilities;
    EvdevTouchSource touchSource;
    UdevInputMonitor touchMonitor;
    EventMarker marker{clock};
    X11EventTap tap;
    X11Pointer pointer;
    LinuxHaptics haptics;
    X11KeyboardOutput x11Keyboard;
    // Where XTest reaches no window of the desktop's own (a Wayland session), the keyboard that does.
    std::unique_ptr<KeyboardOutput> waylandKeyboard;
    KeyboardOutput& realKeyboard;
    KeyboardOutput& keyboard;
    std::unique_ptr<X11KeyboardLayout> layout;
    std::unique_ptr<X11InputState> input;
    std::unique_ptr<X11FrontApplication> front;
    std::unique_ptr<X11Windows> windows;
    std::unique_ptr<X11Windows> movingWindows;
    // Wayland: the application in front as the compositor tells it, and the compositor's own ways to windows and
    // desktops where it offers them (sway's socket, KWin's scripts).
    std::unique_ptr<CompositorFrontApplication> compositorFront;
    std::unique_ptr<SwayCompositor> sway;
    std::unique_ptr<KWinDesktop> kwin;
    FrontApplication& frontApp;
    LinuxDisplayBrightness displayBrightness{sessionBrightness};
    // The sound server is asked on the audio queue only.
    PulseConnection pulse;
    PulseOutputVolume realVolume{pulse};
    OutputVolume& volume;
    LinuxMediaPlayers players;
    HUD* levels = nullptr;
    LinuxMediaKeys mediaKeys;
    MprisNowPlayingSource nowPlayingSource;
    NowPlaying nowPlaying;
    DeferredOverlays windowsOfOverlays{&queues.clipboard, &queues.main};
    HudView& hudView;
    ActionRunner::Overlays overlays;
    X11Desktops desktops;
    LinuxApplications applications;
    QSettingsRecordStore records{QSettingsRecordStore::defaultFile()};
    PulseSoundServer sound{pulse};
    ProcessApps processApps;
    AudioDevices audioDevices;
    // The app-volume queue's own connection and records, so that neither waits for the audio queue's.
    PulseConnection appVolumePulse{"Ferlune", std::nullopt, PulseConnection::slowListTimeout};
    PulseSoundServer appVolumeSound{appVolumePulse};
    QSettingsRecordStore appVolumeRecords{QSettingsRecordStore::defaultFile()};
    ServerAppVolume appVolume;
    // The levels slides move; the first three are worked on the audio queue.
    OutputVolumeLevel volumeLevel{volume, queues.audio};
    DisplayBrightnessLevel brightnessLevel{displayBrightness, queues.audio};
    KeyboardLightLevel keyboardLightLevel{keyboardLight, queues.audio};
    AppVolumeLevel appVolumeLevel{appVolume, queues.main};
    LinuxDesktopShell shell;
    LinuxShortcutsCatalog shortcuts;
    // The settings window's list of shortcuts, kept for the program's life.
    ShortcutsModel shortcutsModel;
    // The favourites file alone: a save of many pictures holds up no read of the clipboard. Made before the
    // history and gone after it: the history gives up a read of the file when it goes, and the saves still queued
    // are written as the queue goes. Between reads and saves it holds no thread.
    SerialQueue favouritesFile{"ferlune-pinned", ProgramQueues::seldomUsedIdle};
    X11Clipboard clipboard;
    ClipboardHistory clipboardHistory;
    LogindSessionEvents session;
    InotifyInputMonitor permissionChanges;
    OutputMuteWatch muteWatch;
    LinuxTrayHostWatch trayHost;
};

LinuxDesktop::LinuxDesktop(std::unique_ptr<XConnection> x) : x_(std::move(x)) {}

LinuxDesktop::~LinuxDesktop() = default;

std::unique_ptr<LinuxDesktop> LinuxDesktop::connect() {
    auto x = XConnection::open();
    if (!x) {
        return nullptr;
    }
    return std::unique_ptr<LinuxDesktop>(new LinuxDesktop(std::move(x)));
}

std::vector<std::string> LinuxDesktop::shortcutNames() {
    SerialQueue unused("ferlune-shortcuts");
    LinuxShortcutsCatalog catalog(LinuxShortcutsCatalog::defaultFolder(), unused, unused);
    return catalog.names();
}

bool LinuxDesktop::canPostInput() const {
    return x_->hasXTest();
}

std::uint64_t LinuxDesktop::soundExchanges() const {
    return parts_->pulse.exchanges();
}

int LinuxDesktop::releaseXTestHolds() {
    return x_->releaseXTestHolds();
}

std::optional<std::string> LinuxDesktop::open(Options options) {
    own_ = std::make_unique<ProgramQueues>();
    const Queues queues = options.instruments != nullptr ? options.instruments->queues(own_->queues()) : own_->queues();
    XPieces pieces;
    pieces.entries = std::make_unique<DesktopEntries>(queues.entries, queues.main);
    pieces.layout = X11KeyboardLayout::open();
    pieces.input = X11InputState::create(SystemClock::shared());
    pieces.known = KnownWindows::create(*pieces.entries);
    if (!pieces.known) {
        return "no second connection to the X server could be opened";
    }
    pieces.front = X11FrontApplication::create(*pieces.known);
    if (!pieces.layout || !pieces.input || !pieces.front) {
        return "the X server lacks the keyboard or XInput 2 extension Ferlune needs";
    }
    pieces.facts = detectSessionFacts();
    pieces.backends = SessionBackends::choose(pieces.facts);
    pieces.windows = X11Windows::create();
    pieces.movingWindows = X11Windows::create();
    if (!pieces.windows || !pieces.movingWindows) {
        return "no second connection to the X server could be opened";
    }
    x_->watch();
    parts_ = std::make_unique<Parts>(*x_, std::move(pieces), queues, own_->touchReader(), options);
    return std::nullopt;
}

Queues LinuxDesktop::queues() {
    return parts_->queues;
}

PollingQueue& LinuxDesktop::touchReader() {
    return own_->touchReader();
}

const Clock& LinuxDesktop::clock() const {
    return parts_->clock;
}

ActionRunner::Backends LinuxDesktop::runnerBackends() {
    return runnerBackends(RunnerStandIns{});
}

ActionRunner::Backends LinuxDesktop::runnerBackends(const RunnerStandIns& standIns) {
    Parts& p = *parts_;
    const ActionRunner::Queues queues{.main = p.queues.main, .audio = p.queues.audio, .windows = p.queues.windows};
    return {
        .input = {.keyboard = p.keyboard, .layout = *p.layout},
        .desktop = {.desktops = p.desktopsView(),
                    .windows = p.windowsView(),
                    .applications = p.applications,
                    .shell = standIns.shell != nullptr ? *standIns.shell : p.shell,
                    .shortcuts = p.shortcuts,
                    .front = p.frontApp,
                    .moving = p.movingView()},
        .sound = {.media = p.mediaKeys,
                  .levels = {{ActionKind::volume, p.volumeLevel},
                             {ActionKind::brightness, p.brightnessLevel},
                             {ActionKind::keyboardLight, p.keyboardLightLevel},
                             {ActionKind::appVolume, p.appVolumeLevel}},
                  .audio = p.audioDevices,
                  .nowPlaying = &p.nowPlaying},
        .overlays = p.overlays,
        .clipboard = p.clipboardHistory,
        .queues = standIns.queues != nullptr ? *standIns.queues : queues,
        .ownPid = p.ownPid,
        .facilities = facilities(),
    };
}

Coordinator::Backends LinuxDesktop::coordinatorBackends() {
    return coordinatorBackends(runnerBackends());
}

Coordinator::Backends LinuxDesktop::coordinatorBackends(const ActionRunner::Backends& runner) {
    Parts& p = *parts_;
    return {
        .main = p.queues.main,
        .touchQueue = p.queues.touch,
        .clock = p.clock,
        .touchSource = p.touchSource,
        .touchMonitor = p.touchMonitor,
        .tap = p.tap,
        .pointer = p.pointer,
        .actuators = p.haptics,
        .systemHaptics = p.haptics,
        .runner = runner,
        .facilities = facilities(),
        .appVolume = p.appVolume,
        .input = *p.input,
        .front = p.frontApp,
        .session = p.session,
        .clipboard = p.clipboardHistory,
        .ownPid = p.ownPid,
    };
}

EnumSet<DesktopFacility> LinuxDesktop::facilities() const {
    const Parts& p = *parts_;
    auto has = EnumSet<DesktopFacility>::all();
    if (!p.keyboardLight.isUsable()) {
        has.erase(DesktopFacility::keyboardLight);
    }
    if (p.backends.session != SessionKind::x11) {
        // What the compositor lets no one do; the X server Ferlune's windows live on (XWayland) sees only its own
        // clients.
        if (!p.kwin) {
            has.erase(DesktopFacility::windowManager);
        }
        if (!p.kwin && !p.sway) {
            has.erase(DesktopFacility::desktops);
        }
        if (p.backends.keys == PostedKeys::none) {
            has.erase(DesktopFacility::keyPosting);
        }
        if (p.backends.clipboard == ClipboardAccess::none) {
            has.erase(DesktopFacility::clipboard);
        }
    }
    return has;
}

AppDelegate::Desktop LinuxDesktop::delegateDesktop() {
    Parts& p = *parts_;
    LinuxApplications& applications = p.applications;
    ServerAppVolume& appVolume = p.appVolume;
    return {
        .appVolume = appVolume,
        .muteWatch = p.muteWatch,
        .trayHost = p.trayHost,
        .makeStatusItem = makeStatusItem,
        .facilities = facilities(),
        .runningName = [&applications](const std::string& bundleID) -> std::optional<std::string> {
            for (const RunningApp& app : applications.running()) {
                if (app.bundleIdentifier == bundleID) {
                    return app.localizedName;
                }
            }
            return std::nullopt;
        },
        .clipboardHistory = &p.clipboardHistory,
        .slotMenus = SlotMenuServices::standard(
            p.shortcutsModel, applications,
            [atStart = facilities(), &appVolume] {
                // The sound server may come later: the application volume is asked for at every look.
                auto now = atStart;
                if (appVolume.needsSoundServer()) {
                    now.erase(DesktopFacility::appVolume);
                }
                return now;
            },
            [&applications] {
                std::vector<std::string> ids;
                for (const auto& entry : applications.installed()) {
                    ids.push_back(entry.id);
                }
                return MimeDefaults::fileManager(ids);
            },
            [&shell = p.shell, &windows = p.windowsView()](ActionKind kind) {
                return DesktopAbilities::canDo(kind, shell, windows);
            }),
        .runningApps = [&applications] { return applications.running(); },
        .installedApp = [&applications](const std::string& bundleID) -> std::optional<DesktopEntry> {
            for (const auto& entry : applications.installed()) {
                if (entry.id == bundleID) {
                    return DesktopEntry::read(entry.path);
                }
            }
            return std::nullopt;
        },
    };
}

std::function<AccessGaps()> LinuxDesktop::permissionCheck() {
    Parts& p = *parts_;
    return [&p] {
        std::vector<std::string> nodes;
        if (auto found = p.touchSource.enumerate()) {
            for (const auto& candidate : *found) {
                if (!candidate.unusable) {
                    nodes.push_back(candidate.device.ref);
                }
            }
        }
        return PermissionMonitor::evaluate(p.capabilities, nodes, PermissionMonitor::isReadable);
    };
}

InputDeviceMonitor& LinuxDesktop::permissionChanges() {
    return parts_->permissionChanges;
}

void LinuxDesktop::showLevelsOn(HUD* hud) {
    parts_->levels = hud;
}

void LinuxDesktop::warmOverlays() {
    parts_->windowsOfOverlays.warm();
}

void LinuxDesktop::reportUnreachableServices() const {
    // On the main thread: a server that hangs costs the one read, not a second look.
    const SoundServerState sound =
        parts_->realVolume.state() ? SoundServerState::ready : pulseOutputFailure(parts_->pulse);
    struct Service {
        bool reached;
        const char* what;
        const char* consequence;
    };
    const Service services[] = {
        {QDBusConnection::sessionBus().isConnected(), "the session bus",
         "media players cannot be asked or controlled (now playing, play/pause, tracks)"},
        {QDBusConnection::systemBus().isConnected(), "the system bus (logind)",
         "sleep and wake go unnoticed, and brightness is written only where the files allow it"},
        {sound != SoundServerState::noServer, "the sound server", "volume steps and mute do nothing"},
        {sound != SoundServerState::notAnswering, "the sound server (it does not answer)",
         "volume steps, mute and the microphone do nothing"},
        {x_->hasXTest(), "the X server's XTest extension", "no key or click can be posted, gestures stay off"},
        {x_->hasXFixes(), "the X server's XFixes extension (version 5)",
         "the pointer is not held still during a slide and cannot be hidden"},
        {x_->hasRandr(), "the X server's RandR extension", "screens are taken as one"},
    };
    bool first = true;
    for (const Service& service : services) {
        if (service.reached) {
            continue;
        }
        if (first) {
            std::printf("Ferlune could not reach:\n");
            first = false;
        }
        std::printf("  %s: %s\n", service.what, service.consequence);
    }
    // The server answers: it is reached, only without an output.
    if (sound == SoundServerState::noOutput) {
        std::printf("The sound server has no audio output: volume steps and mute do nothing until one is there.\n");
    }
    std::fflush(stdout);
}

void LinuxDesktop::restoreAppVolumes() {
    parts_->appVolume.restoreNow();
}

void LinuxDesktop::finishQueuedWork() {
    own_->finish();
    parts_->levels = nullptr;
}

} // namespace ferlune
