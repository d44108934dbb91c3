// The X server goes away while Ferlune has changed things outside it: an application lowered, the microphone held
// open by push-to-talk, a settings change not yet written. Qt then ends the process from inside its event loop;
// everything must be put back before the process is gone. The program runs in a child process (this test program
// started again) on an X server of the test's own, which the test kills; the sound server is the real one.

#include "App/AppDelegate.h"
#include "App/ExitGuard.h"
#include "App/Linux/LinuxDesktop.h"
#include "Core/Coordinator.h"
#include "Core/LoginItem.h"
#include "Core/PermissionMonitor.h"
#include "Core/SettingsStore.h"
#include "Core/UserDefaults.h"
#include "GestureCore/ActionConfig.h"
#include "GestureCore/SettingsIO.h"
#include "Platform/Actions/ActionRunner.h"
#include "Platform/Audio/AppVolume.h"
#include "Support/ChildProcess.h"
#include "Support/Pactl.h"
#include "Support/PrivateXServer.h"
#include "Support/RequireService.h"
#include "Support/TempFolder.h"

#include <QApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

// Xlib after gtest and Qt.
#include "Support/WindowManagerReady.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ferlune {
namespace {

constexpr const char* childRole = "FERLUNE_DISPLAY_LOSS_FOLDER";
constexpr const char* streamRole = "FERLUNE_DISPLAY_LOSS_STREAM";
const std::string bundleID = "org.example.DisplayLossPlayer";
const std::string microphone = "ferlune_loss_mic";

bool sourceMuted(const std::string& name) {
    return pactl::run("get-source-mute " + name).value_or("").find("yes") != std::string::npos;
}

// Keeps the event loop turning while a real service catches up; false when it never does.
bool serveUntil(const std::function<bool()>& done, double seconds = 15) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) {
            return true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// The program's part, in the child: built as main() builds it, brought into the three states, then left running
// until the X server goes. Says "ready" on stdout once everything is in place; any other end is a failure code.
int runProgram(int argc, char** argv, const std::filesystem::path& folder) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    const auto desktop = LinuxDesktop::connect();
    if (!desktop) {
        return 10;
    }
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ExitGuard::watchXServer(x11 != nullptr ? x11->display() : nullptr);
    if (desktop->open({.favouritesFile = folder / "pinned-clips.json"})) {
        return 11;
    }
    const Queues queues = desktop->queues();
    SettingsStore store(folder / "settings.json", queues.main, desktop->clock());
    Coordinator coordinator(desktop->coordinatorBackends());
    PermissionMonitor permission(desktop->permissionCheck(), queues.main, &desktop->permissionChanges());
    LoginItem login(folder / "autostart" / "org.ferlune.Ferlune.desktop", "/usr/bin/ferlune");
    MemoryUserDefaults defaults;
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

    AppVolume& volume = desktop->delegateDesktop().appVolume;
    // The application is known once its window and its desktop entry are: asked again until its stream is lowered.
    const std::string stream = std::getenv(streamRole) != nullptr ? std::getenv(streamRole) : "";
    if (!serveUntil([&] {
            std::optional<bool> answer;
            volume.set(0.3, bundleID, [&answer](bool done) { answer = done; });
            serveUntil([&answer] { return answer.has_value(); }, 2);
            const std::vector<int> levels = pactl::levelsOf(stream);
            return levels.size() == 1 && levels.front() < 100;
        })) {
        std::fprintf(stderr, "the stream was never lowered: %zu streams\n", pactl::levelsOf(stream).size());
        return 12;
    }
    coordinator.runner().fire(ActionConfig(ActionKind::micMute), std::nullopt);
    if (!serveUntil([] { return sourceMuted(microphone); })) {
        return 13;
    }
    coordinator.runner().talk(true);
    if (!serveUntil([] { return !sourceMuted(microphone); })) {
        return 14;
    }
    Settings changed = store.settings();
    changed.feel.doubleTapMS = 444;
    store.setSettings(changed);

    // Armed once everything is in place, as main() arms it just before the event loop.
    ExitGuard::arm([&desktop, &delegate] {
        desktop->restoreAppVolumes();
        delegate.applicationEndsAbruptly();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    // Qt's connection, or one of the program's own on the main thread, ends the process from inside the loop; the
    // program's connections on other threads have the loop do it. Should the loop end by itself, the program quits
    // as main() does.
    QApplication::exec();
    desktop->restoreAppVolumes();
    delegate.applicationWillTerminate();
    ExitGuard::disarm();
    return 1;
}

bool hasProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(DisplayLossTest, TheXServerGoingAwayPutsBackTheApplicationTheMicrophoneAndTheSettings) {
    FERLUNE_REQUIRE_SERVICE(pactl::serverRunning(), "A sound server (PULSE_SERVER)");
    FERLUNE_REQUIRE_SERVICE(hasProgram("Xvfb") && hasProgram("openbox") && hasProgram("paplay"),
                            "Xvfb, openbox and paplay");
    TempFolder folder;
    const std::filesystem::path scratch = folder.path();

    // The sound server as a desktop has it: an output, a microphone, the stream memory.
    pactl::NullSink speakers("ferlune_loss_speakers");
    ASSERT_TRUE(speakers.loaded());
    ASSERT_TRUE(pactl::makeDefaultSink("ferlune_loss_speakers"));
    const std::filesystem::path fifo = scratch / "mic.fifo";
    pactl::Module mic(pactl::microphoneModule(microphone, fifo.string(), pactl::cardProperties));
    ASSERT_TRUE(mic.loaded());
    ASSERT_TRUE(pactl::run("set-default-source " + microphone));
    ASSERT_TRUE(pactl::run("set-source-mute " + microphone + " 0"));
    std::vector<std::unique_ptr<pactl::Module>> restore;
    if (pactl::run("info").value_or("").find("on PipeWire") == std::string::npos) {
        for (const char* module : {"module-stream-restore", "module-device-restore"}) {
            restore.push_back(std::make_unique<pactl::Module>(module));
        }
    }

    PrivateXServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", x.display().c_str(), 1);
    // A window manager, which lists the running applications' windows: past its start before the application's
    // window is mapped, or it may never list it.
    ChildProcess windowManager({"openbox", "--sm-disable"});
    {
        Display* display = XOpenDisplay(x.display().c_str());
        ASSERT_NE(display, nullptr);
        const bool ready = windowManagerTakesClients(display);
        XCloseDisplay(display);
        ASSERT_TRUE(ready) << "openbox did not take windows";
    }

    // The user's application: a window of its own class, whose process plays a stream.
    TempFolder::write(scratch / "data" / "applications" / (bundleID + ".desktop"),
                      "[Desktop Entry]\nType=Application\nName=Player\nExec=" FERLUNE_TEST_WINDOW "\n");
    // The stream has a name of its own: only the window's process tells whose it is.
    const std::string streamID = "ferlune-loss-" + std::to_string(::getpid());
    ChildProcess player({"sh", "-c",
                         "paplay --raw --property=application.id=" + streamID +
                             " /dev/zero & exec " FERLUNE_TEST_WINDOW " 'Player^" + bundleID + "'"});
    ASSERT_TRUE(player.running());
    for (int i = 0; i < 200 && pactl::levelsOf(streamID).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(pactl::levelsOf(streamID), std::vector<int>{100});

    // The program, with the application's desktop entry where it looks for them.
    ::setenv(childRole, scratch.c_str(), 1);
    ::setenv(streamRole, streamID.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::execl("/proc/self/exe", "display_loss_program", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::unsetenv(childRole);
    ::close(output[1]);
    std::string said;
    char buffer[64];
    ssize_t n;
    while (said.find("ready\n") == std::string::npos && (n = ::read(output[0], buffer, sizeof buffer)) > 0) {
        said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(output[0]);
    if (said.find("ready\n") == std::string::npos) {
        int status = 0;
        ::waitpid(program, &status, 0);
        FAIL() << "the program did not get ready; exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    const std::vector<int> lowered = pactl::levelsOf(streamID);
    ASSERT_EQ(lowered.size(), 1u);
    EXPECT_LT(lowered.front(), 100) << "lowered";
    EXPECT_FALSE(sourceMuted(microphone)) << "held open";

    x.kill();
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by Qt's exit, not by a crash: " << status;

    // Put back before the process was gone: nothing to wait for now.
    EXPECT_EQ(pactl::levelsOf(streamID), std::vector<int>{100});
    EXPECT_TRUE(sourceMuted(microphone)) << "the microphone push-to-talk opened is muted again";
    EXPECT_EQ(SettingsIO::load(scratch / "settings.json").settings.feel.doubleTapMS, 444);
}

} // namespace
} // namespace ferlune

int main(int argc, char** argv) {
    if (const char* folder = std::getenv(ferlune::childRole)) {
        return ferlune::runProgram(argc, argv, folder);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
