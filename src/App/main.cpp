// The order of these groups matters. The project's own headers come first: Qt's keyword macros ("slots") and
// Xlib's ("Status", "Bool") would otherwise rewrite names in them.
#include "Core/Coordinator.h"
#include "GestureCore/SettingsIO.h"
#include "Platform/Actions/ShortcutsCatalog.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/ProcessApps.h"
#include "Platform/Audio/ServerAppVolume.h"
#include "Platform/Clipboard/ClipboardSwitch.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Desktop/Applications.h"
#include "Platform/Desktop/DesktopShell.h"
#include "Platform/Media/NowPlaying.h"
#include "Platform/Pointer/EventMarker.h"

namespace {
using TouchStatus = ferlune::TouchInput::Status;
} // namespace

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include "Platform/Actions/Linux/LinuxShortcutsCatalog.h"
#include "Platform/Audio/Linux/LinuxMediaKeys.h"
#include "Platform/Audio/Linux/PulseOutputVolume.h"
#include "Platform/Audio/Linux/PulseSoundServer.h"
#include "Platform/Defaults/Linux/QSettingsRecordStore.h"
#include "Platform/Haptics/Linux/LinuxHaptics.h"
#include "Platform/Lights/Linux/LinuxDisplayBrightness.h"
#include "Platform/Lights/Linux/LogindSessionBrightness.h"
#include "Platform/Lights/Linux/SysfsKeyboardBacklight.h"
#include "Platform/Media/Linux/LinuxMediaPlayers.h"
#include "Platform/Media/Linux/MprisNowPlayingSource.h"
#include "Platform/Pulse/PulseConnection.h"
#include "Platform/Session/Linux/LogindSessionEvents.h"
#include "Platform/Touch/Linux/EvdevTouchSource.h"
#include "UI/AppStripWidget.h"
#include "UI/HudWidget.h"

#include "Platform/Desktop/Linux/LinuxApplications.h"
#include "Platform/Desktop/Linux/LinuxDesktopShell.h"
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
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace ferlune;

class NoClipboardHistory final : public ClipboardSwitch {
public:
    void setEnabled(bool) override {}
};

std::filesystem::path settingsFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path folder;
    if (config != nullptr && *config == '/') {
        folder = config;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        folder = std::filesystem::path(home) / ".config";
    } else {
        folder = ".config";
    }
    return folder / "Ferlune" / "settings.json";
}

const char* describe(TouchStatus status) {
    switch (status) {
    case TouchStatus::notStarted:
        return "stopped";
    case TouchStatus::running:
        return "running";
    case TouchStatus::unavailable:
        return "unavailable: no trackpad could be opened (is this user in the 'input' group?)";
    case TouchStatus::noTrackpad:
        return "no trackpad found";
    case TouchStatus::invalidData:
        return "stopped: a trackpad kept sending invalid data";
    }
    return "unknown";
}

// SIGINT and SIGTERM write their number here; the event loop reads it. Nothing else happens in the handler.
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
    if (::sigaction(SIGINT, &action, nullptr) != 0 || ::sigaction(SIGTERM, &action, nullptr) != 0) {
        std::perror("ferlune: sigaction");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Ferlune works on X11 only; under a Wayland session its windows still go through XWayland.
    qputenv("QT_QPA_PLATFORM", "xcb");
    auto x = XConnection::open();
    if (!x) {
        std::fprintf(stderr, "ferlune: no X11 display (DISPLAY is not set or the X server cannot be reached); "
                             "Ferlune needs an X11 session.\n");
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Ferlune");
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

    const std::filesystem::path file = settingsFile();
    SettingsIO::LoadResult loaded = SettingsIO::load(file);
    if (loaded.status == SettingsIO::LoadStatus::decoded) {
        std::printf("Settings read from %s\n", file.c_str());
    } else if (loaded.status == SettingsIO::LoadStatus::missing) {
        std::printf("No settings file at %s: using the defaults\n", file.c_str());
    } else {
        std::printf("Settings file %s not used (%s): using the defaults%s%s\n", file.c_str(), loaded.problem.c_str(),
                    loaded.copiedTo ? "; the file was copied to " : "",
                    loaded.copiedTo ? loaded.copiedTo->c_str() : "");
    }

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

    EvdevTouchSource touchSource;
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
    LinuxMediaKeys mediaKeys(volume, displayBrightness, players, &keyboardLight, audioQueue, main,
                             [&hud](const LinuxMediaKeys::Display& display) {
                                 if (hud != nullptr) {
                                     hud->show(display.symbol, display.text, display.level);
                                 }
                             });
    MprisNowPlayingSource nowPlayingSource(mprisQueue);
    NowPlaying nowPlaying(nowPlayingSource, nowPlayingQueue, main, clock);
    HudWidget hudView;
    AppStripWidget stripView;
    X11Desktops desktops(*x);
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
    // the main thread only, so the audio queue reads a copy refreshed as often as the microphone is checked.
    ProcessApps processApps(ServerAppVolume::procParent);
    processApps.refresh(applications.running());
    QTimer processAppsRefresh;
    QObject::connect(&processAppsRefresh, &QTimer::timeout,
                     [&processApps, &applications] { processApps.refresh(applications.running()); });
    processAppsRefresh.start(static_cast<int>(Coordinator::micCheckInterval * 1000));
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
    const char* currentDesktop = std::getenv("XDG_CURRENT_DESKTOP");
    LinuxDesktopShell shell(keyboard, currentDesktop != nullptr ? currentDesktop : "", ::getpid());
    LinuxShortcutsCatalog shortcuts(LinuxShortcutsCatalog::defaultFolder(), shortcutsQueue, main);
    NoClipboardHistory clipboard;
    LogindSessionEvents session;

    Coordinator coordinator(
        Coordinator::Backends{main, touchQueue, clock, touchSource, tap, pointer, haptics, haptics,
                              ActionRunner::Backends{keyboard, *layout, mediaKeys, keyboardLight, hudView, stripView,
                                                     &nowPlaying, desktops, appVolume, *windows, applications, shell,
                                                     shortcuts, *front, audioDevices, audioQueue, main, ownPid},
                              *input, *front, session, clipboard, static_cast<std::int64_t>(::getpid())});
    hud = &coordinator.runner().hud();

    // Input posting is the permission here: it counts as granted while a trackpad runs and the server takes XTest.
    const bool xtest = x->hasXTest();
    std::optional<TouchStatus> reported;
    auto permissionFollowsTouch = coordinator.touchStatus.subscribe([&](TouchStatus status) {
        if (status == reported) {
            return;
        }
        reported = status;
        std::printf("Touch input: %s (%d trackpad%s)\n", describe(status), coordinator.trackpadCount.value(),
                    coordinator.trackpadCount.value() == 1 ? "" : "s");
        std::fflush(stdout);
        coordinator.setPermission(status == TouchStatus::running && xtest);
    });
    auto tapReport = coordinator.tapInstalled.subscribe([](bool installed) {
        std::printf(installed ? "Pointer watching is on\n" : "Pointer watching is off\n");
        std::fflush(stdout);
    });

    coordinator.apply(loaded.settings);
    coordinator.startTouch();
    if (!xtest) {
        std::printf("The X server does not accept XTest: no key can be posted, gestures stay off\n");
    }
    std::printf("Ferlune is running; press Ctrl+C to quit.\n");
    std::fflush(stdout);

    const int status = QApplication::exec();

    // No application is left quiet, and a microphone that push-to-talk holds open is muted again.
    appVolume.restoreNow();
    coordinator.shutdown();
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
    std::printf("Ferlune stopped.\n");
    return status;
}
