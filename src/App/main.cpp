// The project's own headers come first: Qt's keyword macros ("slots") would otherwise rewrite names in them.
#include "App/AppDelegate.h"
#include "App/ExitGuard.h"
#include "App/LegacyMigration.h"
#include "App/Linux/HeapPolicy.h"
#include "App/Linux/LinuxDesktop.h"
#include "App/MarketingShots.h"
#include "App/ProgramQueues.h"
#include "App/RunMarker.h"
#include "App/Sim/SimDesktop.h"
#include "App/SingleInstance.h"
#include "Core/AppIdentity.h"
#include "Core/ConfigPaths.h"
#include "Core/Coordinator.h"
#include "Core/LoginItem.h"
#include "Core/PermissionMonitor.h"
#include "Core/SettingsStore.h"
#include "Core/UserDefaults.h"
#include "Platform/Clipboard/ClipWheelDemo.h"
#include "Platform/Clipboard/ClipWheelHUD.h"
#include "Platform/Concurrency/Clock.h"
#include "UI/Overlays/ClipWheelWidget.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <vector>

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
    // Nothing is shown on screen: without a display to reach, and unless told otherwise, the pictures are drawn
    // offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !LinuxDesktop::connect()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Ferlune");
    QApplication::setQuitOnLastWindowClosed(false);

    ProgramQueues queues;
    // The runner's clipboard history keeps no favourites: the user's are never read or written here.
    SimDesktop desktop(
        {.queues = queues.queues(), .clock = SystemClock::shared(), .ownPid = static_cast<std::int64_t>(::getpid())});
    SettingsStore store(ConfigPaths::settingsFile(), desktop.queues.main, desktop.clock);
    store.setReadOnly(true);
    Coordinator coordinator(desktop.coordinatorBackends());
    PermissionMonitor permission([] { return true; }, desktop.queues.main);
    LoginItem login(LoginItem::defaultFile(), QCoreApplication::applicationFilePath().toStdString());
    AppDelegate delegate({
        .main = desktop.queues.main,
        .store = store,
        .coordinator = coordinator,
        .permission = permission,
        .login = login,
        .defaults = defaults,
        .desktop = desktop.delegateDesktop(),
        .quit = [] { QApplication::quit(); },
        .shotsFolder = folder,
    });
    delegate.applicationDidFinishLaunching();
    const int status = QApplication::exec();
    delegate.applicationWillTerminate();
    queues.finish();
    return status;
}

// Debug switch in the user defaults: the clip wheel's demo, shortly after start.
class ClipWheelDemoRun {
public:
    ClipWheelDemoRun(const UserDefaults& defaults, Executor& main) {
        if (!defaults.boolValue(QStringLiteral("FLDebugClipWheel"))) {
            return;
        }
        view_.emplace();
        wheel_.emplace(*view_, main);
        main.after(1.5, [this, &main] {
            const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
            ClipWheelDemo::run(*wheel_, main, QDir::tempPath().toStdString(),
                               std::chrono::duration<double>(since1970).count());
        });
    }

private:
    std::optional<ClipWheelWidget> view_;
    std::optional<ClipWheelHUD> wheel_;
};

// `instance` is none when the single-instance rule was skipped.
int runOnTheDesktop(int argc, char** argv, UserDefaults& defaults, SingleInstance* instance) {
    // Ferlune's windows go through X11, under a Wayland session through XWayland. Qt is told so on
    // its command line, not in the environment, which the programs Ferlune starts inherit as the session gave it.
    std::vector<char*> arguments(argv, argv + argc);
    char platformOption[] = "-platform";
    char platformName[] = "xcb";
    arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), {platformOption, platformName});
    arguments.push_back(nullptr);
    int argumentCount = argc + 2;
    const auto desktop = LinuxDesktop::connect();
    if (!desktop) {
        std::fprintf(stderr, "ferlune: no X11 display (DISPLAY is not set or the X server cannot be reached); "
                             "Ferlune needs an X11 session, or XWayland in a Wayland session.\n");
        return 1;
    }
    // X keeps the buttons and keys a client pressed through XTest when the client dies: what a crashed run left
    // held would stay down until pressed again.
    RunMarker runMarker(RunMarker::defaultPath());
    if (!runMarker.previousRunEndedCleanly()) {
        if (const int released = desktop->releaseXTestHolds(); released > 0) {
            std::printf("The previous run ended abruptly: released %d %s it left held\n", released,
                        released == 1 ? "button or key" : "buttons and keys");
        }
    }
    QApplication application(argumentCount, arguments.data());
    QApplication::setApplicationName("Ferlune");
    QApplication::setDesktopFileName(QString::fromUtf8(appID.data(), static_cast<qsizetype>(appID.size())));
    QApplication::setQuitOnLastWindowClosed(false);
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ExitGuard::watchXServer(x11 != nullptr ? x11->display() : nullptr);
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

    if (const auto problem = desktop->open({.favouritesFile = ConfigPaths::folder() / "pinned-clips.json"})) {
        std::fprintf(stderr, "ferlune: %s.\n", problem->c_str());
        return 1;
    }
    const Queues queues = desktop->queues();
    SettingsStore store(ConfigPaths::settingsFile(), queues.main, desktop->clock());
    Coordinator coordinator(desktop->coordinatorBackends());
    desktop->showLevelsOn(&coordinator.runner().hud());
    PermissionMonitor permission(desktop->permissionCheck(), queues.main, &desktop->permissionChanges());
    LoginItem login(LoginItem::defaultFile(), QCoreApplication::applicationFilePath().toStdString());
    AppDelegate delegate({
        .main = queues.main,
        .store = store,
        .coordinator = coordinator,
        .permission = permission,
        .login = login,
        .defaults = defaults,
        .desktop = desktop->delegateDesktop(),
        .quit = [] { QApplication::quit(); },
    });
    if (instance != nullptr && instance->holdsLock() &&
        !instance->listen(queues.main, [&delegate] { delegate.openSettings(); })) {
        std::fprintf(stderr, "ferlune: %s; a second launch cannot reach this one.\n", instance->problem().c_str());
    }
    delegate.applicationDidFinishLaunching();
    desktop->reportUnreachableServices();

    const ClipWheelDemoRun demo(defaults, queues.main);
    std::printf("Ferlune is running.\n");
    std::fflush(stdout);
    // The on-screen displays are made by their first use: a program that never shows one never holds them.

    // Qt ends the process from inside the event loop when the X server goes away; what the program changed outside
    // the X server is put back first. An exit during the quit below runs it again, which does no harm.
    ExitGuard::arm([&desktop, &delegate, &runMarker] {
        std::fprintf(stderr, "ferlune: the X server went away; putting back what Ferlune changed before ending\n");
        desktop->restoreAppVolumes();
        delegate.applicationEndsAbruptly();
        // What XTest held down went with the X server: the next run has nothing to release.
        runMarker.markCleanQuit();
    });
    const int status = QApplication::exec();

    if (instance != nullptr) {
        instance->stopListening();
    }
    desktop->restoreAppVolumes();
    delegate.applicationWillTerminate();
    // The pointer release and the shown cursor queued by the shutdown run before the windows go.
    QCoreApplication::processEvents();
    // A frame that slipped in between the cancellation and the stop may have pinned the pointer again.
    coordinator.arbiter().releaseEverything();
    desktop->finishQueuedWork();
    // A click re-posted through XTest whose release has not been posted yet would stay down after we leave.
    desktop->releaseXTestHolds();
    runMarker.markCleanQuit();
    ExitGuard::disarm();
    std::printf("Ferlune stopped.\n");
    return status;
}

} // namespace

int main(int argc, char** argv) {
    ferlune::returnLargeBlocksToTheSystem();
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
        if (folder->empty()) {
            std::fprintf(stderr, "ferlune: -FLRenderShots needs the folder to write the pictures into.\n");
            return 2;
        }
        return renderShots(argc, argv, defaults, *folder);
    }
    // "-FLRenderShots" without a folder is an ordinary launch, still outside the single-instance rule.
    return runOnTheDesktop(argc, argv, defaults, screenshots ? nullptr : &instance);
}
