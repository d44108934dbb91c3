// The order of these groups matters. The project's own headers come first: Qt's keyword macros ("slots") and
// Xlib's ("Status", "Bool") would otherwise rewrite names in them.
#include "App/RunMarker.h"
#include "Core/AppIdentity.h"
#include "Core/ConfigPaths.h"
#include "Core/Coordinator.h"
#include "Core/LoginItem.h"
#include "Core/PermissionMonitor.h"
#include "Core/SettingsStore.h"
#include "Core/UserDefaults.h"
#include "GestureCore/SettingsIO.h"
#include "Platform/Actions/ShortcutsCatalog.h"
#include "Platform/Audio/AppVolume.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/ProcessApps.h"
#include "Platform/Audio/ServerAppVolume.h"
#include "Platform/Clipboard/ClipWheelDemo.h"
#include "Platform/Clipboard/ClipWheelHUD.h"
#include "Platform/Clipboard/ClipboardHistory.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Desktop/Applications.h"
#include "Platform/Desktop/DesktopShell.h"
#include "Platform/Media/NowPlaying.h"
#include "Platform/Pointer/EventMarker.h"

#include "Platform/Actions/Sim/SimShortcutsCatalog.h"
#include "Platform/Audio/Sim/SimAppVolume.h"
#include "Platform/Audio/Sim/SimMediaKeys.h"
#include "Platform/Audio/Sim/SimOutputVolume.h"
#include "Platform/Audio/Sim/SimSoundServer.h"
#include "Platform/Clipboard/Sim/SimClipWheelView.h"
#include "Platform/Clipboard/Sim/SimClipboard.h"
#include "Platform/Defaults/Sim/SimRecordStore.h"
#include "Platform/Desktop/Sim/SimApplications.h"
#include "Platform/Desktop/Sim/SimDesktopShell.h"
#include "Platform/Desktop/Sim/SimDesktops.h"
#include "Platform/Desktop/Sim/SimFrontApplication.h"
#include "Platform/Desktop/Sim/SimWindows.h"
#include "Platform/Haptics/Sim/SimHaptics.h"
#include "Platform/Keys/Sim/SimInputState.h"
#include "Platform/Keys/Sim/SimKeyboard.h"
#include "Platform/Lights/Sim/SimDisplayBrightness.h"
#include "Platform/Lights/Sim/SimKeyboardBacklight.h"
#include "Platform/Overlays/Sim/SimAppStripView.h"
#include "Platform/Overlays/Sim/SimHudView.h"
#include "Platform/Pointer/Sim/SimEventTap.h"
#include "Platform/Pointer/Sim/SimPointer.h"
#include "Platform/Session/Sim/SimSessionEvents.h"
#include "Platform/Touch/Sim/SimTouchSource.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include "App/AppDelegate.h"
#include "App/DeferredOverlays.h"
#include "App/LegacyMigration.h"
#include "App/Linux/LinuxTrayHostWatch.h"
#include "App/Linux/TrayStatusItem.h"
#include "App/MarketingShots.h"
#include "App/OutputMuteWatch.h"
#include "App/Sim/SimStatusItem.h"
#include "App/SingleInstance.h"
#include "Platform/Actions/DesktopLevels.h"
#include "Platform/Actions/Linux/LinuxShortcutsCatalog.h"
#include "Platform/Audio/Linux/LinuxMediaKeys.h"
#include "Platform/Audio/Linux/PulseOutputVolume.h"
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
#include "UI/Overlays/ClipWheelWidget.h"
#include "UI/Trackpad/ShortcutsModel.h"
#include "UI/Trackpad/SlotMenu.h"

#include "Platform/Desktop/DesktopAbilities.h"
#include "Platform/Desktop/Linux/LinuxApplications.h"
#include "Platform/Desktop/Linux/LinuxDesktopShell.h"
#include "Platform/Desktop/Linux/MimeDefaults.h"
#include "Platform/Desktop/Linux/X11Desktops.h"
#include "Platform/Desktop/Linux/X11FrontApplication.h"
#include "Platform/Desktop/Linux/X11Windows.h"
#include "Platform/Keys/Linux/X11InputState.h"
#include "Platform/Keys/Linux/X11KeyboardLayout.h"
#include "Platform/Keys/Linux/X11KeyboardOutput.h"
#include "Platform/Pointer/Linux/X11EventTap.h"
#include "Platform/Pointer/Linux/X11Pointer.h"
#include "Platform/X11/XConnection.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace ferlune;

const char* usage = "Usage: ferlune [--help] [--version] [-FLRenderShots FOLDER]\n"
                    "\n"
                    "Ferlune turns the rim of the trackpad into controls. It runs in the tray; a second launch\n"
                    "opens the settings window of the copy that runs.\n"
                    "\n"
                    "  --help                  show this text and exit\n"
                    "  --version               show the version and exit\n"
                    "  -FLRenderShots FOLDER   render pictures of the panel, the settings pages and the badge\n"
                    "                          into FOLDER, then quit\n";

// One line per service that could not be reached at start, with what will not work without it; said once, so
// that later failures of single actions need no explanation of their own.
void reportUnreachableServices(const XConnection& x, PulseOutputVolume& volume) {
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
        {volume.state().has_value(), "the sound server", "volume steps and mute do nothing"},
        {x.hasXTest(), "the X server's XTest extension", "no key or click can be posted, gestures stay off"},
        {x.hasXFixes(), "the X server's XFixes extension (version 5)",
         "the pointer is not held still during a slide and cannot be hidden"},
        {x.hasRandr(), "the X server's RandR extension", "screens are taken as one"},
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
    std::fflush(stdout);
}

// SIGINT, SIGTERM and SIGHUP write their number here; the event loop reads it and quits normally. Nothing else
// happens in the handler.
int signalPipe[2] = {-1, -1};

void onSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

bool installSignalHandlers() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("ferlune: pipe");
        return false;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        if (::sigaction(number, &action, nullptr) != 0) {
            std::perror("ferlune: sigaction");
            return false;
        }
    }
    return true;
}

void pauseBeforeTheApplication(double seconds) {
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(seconds);
    wait.tv_nsec = static_cast<long>((seconds - static_cast<double>(wait.tv_sec)) * 1e9);
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// The screenshot launch: every service simulated, nothing listened on, the user's settings read but never written.
int renderShots(int argc, char** argv, UserDefaults& defaults, const std::filesystem::path& folder) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Ferlune");
    QApplication::setQuitOnLastWindowClosed(false);

    SystemClock& clock = SystemClock::shared();
    MainQueue main;
    SerialQueue touchQueue("ferlune-touch");
    SimTouchSource touchSource;
    SimEventTap tap;
    SimPointer pointer;
    SimHaptics haptics;
    SimKeyboard keyboard;
    SimMediaKeys mediaKeys;
    SimKeyboardBacklight keyboardLight;
    SimHudView hudView;
    SimAppStripView stripView;
    SimDesktops desktops;
    SimAppVolume appVolume;
    SimSoundServer sound;
    SimRecordStore records;
    AudioDevices audioDevices(sound, records, nullptr, static_cast<std::int64_t>(::getpid()));
    SimWindows windows;
    SimApplications applications;
    SimDesktopShell shell;
    SimShortcutsCatalog shortcuts{main};
    SimInputState input;
    SimFrontApplication front;
    SimSessionEvents session;
    // The runner's clipboard history never reads or writes the user's favourites here.
    SimClipboard clipboard;
    const QTemporaryDir scratch;
    ClipboardHistory clipboardHistory(ClipboardHistory::Backends{
        clipboard, front, main, std::filesystem::path(scratch.path().toStdString()) / "pinned-clips.json", {}});
    SimClipWheelView wheelView;
    SimOutputVolume output;
    SimDisplayBrightness displayBrightness;
    SerialQueue audioQueue("ferlune-audio");
    DesktopLevels levels(output, displayBrightness, keyboardLight, appVolume, main, main);

    SettingsStore store(ConfigPaths::settingsFile(), main, clock);
    store.setReadOnly(true);
    Coordinator coordinator(
        Coordinator::Backends{main, touchQueue, clock, touchSource, touchSource.monitor, tap, pointer, haptics, haptics,
                              ActionRunner::Backends{keyboard,
                                                     keyboard,
                                                     mediaKeys,
                                                     levels.controls(),
                                                     keyboardLight,
                                                     hudView,
                                                     stripView,
                                                     nullptr,
                                                     desktops,
                                                     appVolume,
                                                     windows,
                                                     applications,
                                                     shell,
                                                     shortcuts,
                                                     front,
                                                     audioDevices,
                                                     main,
                                                     main,
                                                     static_cast<std::int64_t>(::getpid()),
                                                     clipboardHistory,
                                                     wheelView},
                              input, front, session, clipboardHistory, static_cast<std::int64_t>(::getpid())});
    PermissionMonitor permission([] { return true; }, main);
    LoginItem login(LoginItem::defaultFile(), QCoreApplication::applicationFilePath().toStdString());
    OutputMuteWatch muteWatch(output, audioQueue, main);
    SimTrayHostWatch trayHost;
    AppDelegate delegate(AppDelegate::Services{main,
                                               store,
                                               coordinator,
                                               permission,
                                               login,
                                               defaults,
                                               appVolume,
                                               muteWatch,
                                               trayHost,
                                               nullptr,
                                               [] { QApplication::quit(); },
                                               folder,
                                               keyboardLight.isUsable(),
                                               {}});
    delegate.applicationDidFinishLaunching();
    const int status = QApplication::exec();
    delegate.applicationWillTerminate();
    audioQueue.sync([] {});
    return status;
}

// `instance` is none when the single-instance rule was skipped.
int runOnTheDesktop(int argc, char** argv, UserDefaults& defaults, SingleInstance* instance) {
    // Ferlune works on X11 only; under a Wayland session its windows still go through XWayland.
    qputenv("QT_QPA_PLATFORM", "xcb");
    auto x = XConnection::open();
    if (!x) {
        std::fprintf(stderr, "ferlune: no X11 display (DISPLAY is not set or the X server cannot be reached); "
                             "Ferlune needs an X11 session.\n");
        return 1;
    }
    // X keeps the buttons and keys a client pressed through XTest when the client dies: what a crashed run left
    // held would stay down until pressed again.
    RunMarker runMarker(RunMarker::defaultPath());
    if (!runMarker.previousRunEndedCleanly()) {
        if (const int released = x->releaseXTestHolds(); released > 0) {
            std::printf("The previous run ended abruptly: released %d %s it left held\n", released,
                        released == 1 ? "button or key" : "buttons and keys");
        }
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Ferlune");
    QApplication::setDesktopFileName(QString::fromUtf8(appID.data(), static_cast<qsizetype>(appID.size())));
    QApplication::setQuitOnLastWindowClosed(false);
    if (!installSignalHandlers()) {
        return 1;
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [] {
        unsigned char byte = 0;
        while (::read(signalPipe[0], &byte, 1) == 1) {
        }
        QApplication::quit();
    });

    SystemClock& clock = SystemClock::shared();
    MainQueue main;
    SerialQueue touchQueue("ferlune-touch");
    SerialQueue audioQueue("ferlune-audio");
    SerialQueue nowPlayingQueue("ferlune-playing");
    // Lists and starts the user's shortcuts.
    SerialQueue shortcutsQueue("ferlune-shortcuts");
    // The media service is asked off the now-playing queue, so that its time-out runs on time while a slow
    // player keeps the asking busy.
    SerialQueue mprisQueue("ferlune-mpris");
    x->watch();

    SettingsStore store(ConfigPaths::settingsFile(), main, clock);

    EvdevTouchSource touchSource;
    UdevInputMonitor touchMonitor;
    EventMarker marker(clock);
    X11EventTap tap(*x, marker);
    X11Pointer pointer(*x);
    LinuxHaptics haptics;
    X11KeyboardOutput keyboard(*x, marker);
    auto layout = X11KeyboardLayout::open();
    auto input = X11InputState::create(clock);
    auto front = X11FrontApplication::create(clock);
    if (!layout || !input || !front) {
        std::fprintf(stderr, "ferlune: the X server lacks the keyboard or XInput 2 extension Ferlune needs.\n");
        return 1;
    }
    auto sessionBrightness = std::make_shared<LogindSessionBrightness>();
    SysfsKeyboardBacklight keyboardLight(sessionBrightness);
    LinuxDisplayBrightness displayBrightness(sessionBrightness);
    // The sound server is asked on the audio queue only.
    PulseConnection pulse;
    PulseOutputVolume volume(pulse);
    LinuxMediaPlayers players;
    HUD* hud = nullptr;
    LinuxMediaKeys mediaKeys(volume, players, audioQueue, main, [&hud](const LevelDisplay& display) {
        if (hud != nullptr) {
            hud->show(display.symbol, display.text, display.level);
        }
    });
    MprisNowPlayingSource nowPlayingSource(mprisQueue);
    NowPlaying nowPlaying(nowPlayingSource, nowPlayingQueue, main, clock);
    // Made on an idle turn after start, or by their first use if that comes first.
    DeferredOverlays overlays;
    X11Desktops desktops(*x, clock);
    auto windows = X11Windows::create();
    if (!windows) {
        std::fprintf(stderr, "ferlune: no second connection to the X server could be opened.\n");
        return 1;
    }
    LinuxApplications applications(*x, clock);
    const auto ownPid = static_cast<std::int64_t>(::getpid());
    QSettingsRecordStore records(QSettingsRecordStore::defaultFile());
    PulseSoundServer sound(pulse);
    // Recorders are named by the application whose window their process (or a parent) has. The desktop answers on
    // the main thread only, so the audio queue reads a copy, refreshed whenever windows come, go or take the focus.
    ProcessApps processApps(ServerAppVolume::procParent);
    processApps.refresh(applications.running());
    front->onWindowsChanged = [&processApps, &applications] { processApps.refresh(applications.running()); };
    AudioDevices audioDevices(
        sound, records, [&processApps](std::int64_t pid) { return processApps.bundleIDOf(pid); }, ownPid);
    ServerAppVolume appVolume(
        sound, records, audioQueue, main,
        ServerAppVolume::Desktop{[&applications](const std::string& bundleID) {
                                     ServerAppVolume::AppMatch match{bundleID, {}, std::nullopt};
                                     for (const auto& app : applications.running()) {
                                         if (app.bundleIdentifier == bundleID) {
                                             match.pids.push_back(app.pid);
                                         }
                                     }
                                     return match;
                                 },
                                 [&applications](std::int64_t pid) { return applications.application(pid); }},
        ownPid);
    DesktopLevels levels(volume, displayBrightness, keyboardLight, appVolume, audioQueue, main);
    const char* currentDesktop = std::getenv("XDG_CURRENT_DESKTOP");
    LinuxDesktopShell shell(keyboard, currentDesktop != nullptr ? currentDesktop : "", ::getpid());
    LinuxShortcutsCatalog shortcuts(LinuxShortcutsCatalog::defaultFolder(), shortcutsQueue, main);
    // The settings window's list of shortcuts, kept for the program's life.
    ShortcutsModel shortcutsModel(shortcuts);
    X11Clipboard clipboard;
    ClipboardHistory clipboardHistory(
        ClipboardHistory::Backends{clipboard, *front, main, ConfigPaths::folder() / "pinned-clips.json", {}});
    LogindSessionEvents session;

    Coordinator coordinator(Coordinator::Backends{
        main, touchQueue, clock, touchSource, touchMonitor, tap, pointer, haptics, haptics,
        ActionRunner::Backends{keyboard,        *layout,        mediaKeys,        levels.controls(),
                               keyboardLight,   overlays.hud(), overlays.strip(), &nowPlaying,
                               desktops,        appVolume,      *windows,         applications,
                               shell,           shortcuts,      *front,           audioDevices,
                               audioQueue,      main,           ownPid,           clipboardHistory,
                               overlays.wheel()},
        *input, *front, session, clipboardHistory, ownPid});
    hud = &coordinator.runner().hud();

    const PlatformCapabilities capabilities = detectLinuxCapabilities(keyboardLight);
    InotifyInputMonitor permissionChanges;
    PermissionMonitor permission(
        [&] {
            std::vector<std::string> nodes;
            if (auto found = touchSource.enumerate()) {
                for (const auto& candidate : *found) {
                    if (!candidate.unusable) {
                        nodes.push_back(candidate.device.ref);
                    }
                }
            }
            return PermissionMonitor::evaluate(capabilities, nodes, PermissionMonitor::isReadable);
        },
        main, &permissionChanges);
    LoginItem login(LoginItem::defaultFile(), QCoreApplication::applicationFilePath().toStdString());
    OutputMuteWatch muteWatch(volume, audioQueue, main);
    LinuxTrayHostWatch trayHost;

    AppDelegate delegate(AppDelegate::Services{
        main, store, coordinator, permission, login, defaults, appVolume, muteWatch, trayHost,
        [] { return std::make_unique<TrayStatusItem>(); }, [] { QApplication::quit(); }, std::nullopt,
        keyboardLight.isUsable(),
        [&applications](const std::string& bundleID) -> std::optional<std::string> {
            for (const RunningApp& app : applications.running()) {
                if (app.bundleIdentifier == bundleID) {
                    return app.localizedName;
                }
            }
            return std::nullopt;
        },
        &clipboardHistory,
        SlotMenuServices::standard(
            shortcutsModel, applications, [&appVolume] { return !appVolume.needsSoundServer(); },
            [&keyboardLight] { return keyboardLight.isUsable(); },
            [&applications] {
                std::vector<std::string> ids;
                for (const auto& entry : applications.installed()) {
                    ids.push_back(entry.id);
                }
                return MimeDefaults::fileManager(ids);
            },
            [&shell, &windows](ActionKind kind) { return DesktopAbilities::canDo(kind, shell, *windows); }),
        [&applications] { return applications.running(); },
        [&applications](const std::string& bundleID) -> std::optional<DesktopEntry> {
            for (const auto& entry : applications.installed()) {
                if (entry.id == bundleID) {
                    return DesktopEntry::read(entry.path);
                }
            }
            return std::nullopt;
        }});
    if (instance != nullptr && instance->holdsLock() && !instance->listen([&delegate] { delegate.openSettings(); })) {
        std::fprintf(stderr, "ferlune: %s; a second launch cannot reach this one.\n", instance->problem().c_str());
    }
    delegate.applicationDidFinishLaunching();
    reportUnreachableServices(*x, volume);

    // Debug switch in the user defaults: the clip wheel's demo, shortly after start.
    std::optional<ClipWheelWidget> demoView;
    std::optional<ClipWheelHUD> demoWheel;
    if (defaults.boolValue(QStringLiteral("FLDebugClipWheel"))) {
        demoView.emplace();
        demoWheel.emplace(*demoView, main);
        main.after(1.5, [&] {
            const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
            ClipWheelDemo::run(*demoWheel, main, QDir::tempPath().toStdString(),
                               std::chrono::duration<double>(since1970).count());
        });
    }
    std::printf("Ferlune is running.\n");
    std::fflush(stdout);
    // Ready: the on-screen displays are made now, before the first slide needs them.
    QTimer::singleShot(0, [&overlays] { overlays.warm(); });

    const int status = QApplication::exec();

    // No application is left quiet.
    appVolume.restoreNow();
    delegate.applicationWillTerminate();
    // The pointer release and the shown cursor queued by the shutdown run before the windows go.
    QCoreApplication::processEvents();
    // A frame that slipped in between the cancellation and the stop may have pinned the pointer again.
    coordinator.arbiter().releaseEverything();
    // The worker queues run what is still queued when they go, after the services that work refers to are gone:
    // finish it now, while they are all alive.
    audioQueue.sync([] {});
    // The media service's answers go on to the now-playing queue: finish those first.
    mprisQueue.sync([] {});
    nowPlayingQueue.sync([] {});
    shortcutsQueue.sync([] {});
    hud = nullptr;
    // A click re-posted through XTest whose release has not been posted yet would stay down after we leave.
    x->releaseXTestHolds();
    runMarker.markCleanQuit();
    std::printf("Ferlune stopped.\n");
    return status;
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    }
    if (arguments.contains("--help") || arguments.contains("-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (arguments.contains("--version")) {
        std::printf("ferlune %s\n", ferlune::appVersion.data());
        return 0;
    }
    if (::geteuid() == 0) {
        std::fprintf(stderr, "ferlune: warning: running as root; Ferlune is meant to run as the desktop user.\n");
    }

    // A screenshot launch runs beside the user's copy: it neither waits for it nor gives way to it.
    const bool screenshots = arguments.contains("-FLRenderShots");
    ferlune::SingleInstance instance(ferlune::SingleInstance::defaultFolder());
    if (!screenshots) {
        switch (instance.claim(pauseBeforeTheApplication)) {
        case ferlune::SingleInstance::Outcome::first:
            if (!instance.problem().empty()) {
                std::fprintf(stderr, "ferlune: %s; running without the single-instance guard.\n",
                             instance.problem().c_str());
            }
            break;
        case ferlune::SingleInstance::Outcome::handedOver:
        case ferlune::SingleInstance::Outcome::gaveWay:
            return 0;
        }
    }

    ferlune::FileUserDefaults defaults(ferlune::ConfigPaths::defaultsFile());
    ferlune::LegacyMigration::run(ferlune::LegacyMigration::defaultPaths(), defaults);

    if (const auto folder = ferlune::MarketingShots::outputDir(arguments)) {
        return renderShots(argc, argv, defaults, *folder);
    }
    // "-FLRenderShots" without a folder is an ordinary launch, still outside the single-instance rule.
    return runOnTheDesktop(argc, argv, defaults, screenshots ? nullptr : &instance);
}
