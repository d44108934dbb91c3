// The ferlune program itself, launched as users launch it, against real services: the X server with its window
// manager, a tray (trayer, or a StatusNotifier watcher on the session bus) and the sound server.
#include "GestureCore/Settings.h"
#include "GestureCore/SettingsIO.h"
#include "Support/EventLoopWait.h"
#include "Support/FerluneLaunches.h"
#include "Support/Processes.h"
#include "Support/RequireService.h"
#include "Support/TempFolder.h"
#include "Support/TestStatusNotifierWatcher.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>

namespace ferlune {
namespace {

// A window manager is required as well as a server: xprop must read the _NET_SUPPORTING_WM_CHECK
// property from the root window and exit with status zero, and a set DISPLAY alone is not enough.
bool hasX11() {
    return std::getenv("DISPLAY") != nullptr && QProcess::execute("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}) == 0;
}

// Only checks that the variable is set; whether the bus behind it answers is left to the calls
// that use it.
bool hasSessionBus() {
    return std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
}

// Waits at most ten seconds and returns whatever standard output was collected by then, so an
// empty result covers no match, a tool that could not start and one that timed out alike.
QString output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Mapped windows whose title is exactly `title`.
QStringList windows(const QString& title) {
    // xdotool takes --name as a regular expression, so the anchors turn it into a whole-title
    // match; SkipEmptyParts drops the empty piece after the trailing newline, so no match gives an
    // empty list and size() counts windows.
    return output("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}).split('\n', Qt::SkipEmptyParts);
}

// Every test below starts real ferlune processes; the fixture adds a start that waits for the
// running banner, a wait for a process to end, and a trayer panel that lives as long as the test.
class FerluneLaunchTest : public ::testing::Test, protected FerluneLaunches {
protected:
    // A limit for what only has to happen, not happen quickly: a start or a quit on a loaded machine.
    static constexpr double generousSeconds = 60;

    // A copy that has started and listens for later launches.
    QProcess& startRunning() {
        // readAllStandardOutput drains the buffer on each poll, so output is gathered into one
        // string across polls and a banner split over two reads is still found.
        QProcess& process = start();
        std::string out;
        const bool running = waitFor(
            [&] {
                out += process.readAllStandardOutput().toStdString();
                return out.find("Ferlune is running.") != std::string::npos;
            },
            generousSeconds);
        // EXPECT rather than ASSERT: the caller still gets the process, and the failure shows
        // everything printed on both streams.
        EXPECT_TRUE(running) << out << process.readAllStandardError().toStdString();
        return process;
    }
    bool exitsWithin(QProcess& process, double seconds) {
        // Polls the state, so a process that has already ended counts at once; false means it was
        // still running when the time ran out.
        return waitFor([&] { return process.state() == QProcess::NotRunning; }, seconds);
    }
    QProcess& startTrayer() {
        // The process is kept in processes so that it lives for the whole test; the returned
        // reference stays valid when the vector grows, because unique_ptr keeps the QProcess where
        // it is.
        auto process = std::make_unique<QProcess>();
        process->start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                                  "--height", "24", "--transparent", "false", "--SetDockType", "true"});
        processes.push_back(std::move(process));
        // Starting is not enough: the panel counts only once trayer's window can be found by its
        // class name, within ten seconds.
        EXPECT_TRUE(waitFor([] { return !output("xdotool", {"search", "--classname", "trayer"}).isEmpty(); }, 10));
        return *processes.back();
    }
};

TEST_F(FerluneLaunchTest, ASecondLaunchOpensTheSettingsOfTheFirstAndEndsAtOnce) {
    FERLUNE_REQUIRE_SERVICE(hasX11(), "An X server with a window manager");
    FERLUNE_REQUIRE_SERVICE(hasProgram("xdotool") && hasProgram("trayer"), "xdotool and trayer");
    startTrayer(); // so that the first copy does not open its settings by itself
    QProcess& first = startRunning();
    EXPECT_TRUE(windows("Ferlune Settings").isEmpty());

    // Timing starts before the launch, so the two-second bound below covers starting, handing off
    // and exiting.
    const auto began = std::chrono::steady_clock::now();
    QProcess& second = start();
    // The three-second wait only stops the test from hanging; the tighter two-second bound after
    // it is the actual claim.
    ASSERT_TRUE(exitsWithin(second, 3));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2)) << "no waiting for a live copy";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // Exactly one window: the first copy opened its settings, and the second did not open a window
    // of its own.
    EXPECT_TRUE(waitFor([] { return windows("Ferlune Settings").size() == 1; }, 5));

    // Still reachable for the next launch.
    QProcess& third = start();
    // A third launch is handed off as well, and the first copy keeps running, so answering a
    // launch does not use up the channel.
    EXPECT_TRUE(exitsWithin(third, 3));
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(FerluneLaunchTest, UserDefaultsFilesThatWouldHangOrFloodTheStartAreNotRead) {
    FERLUNE_REQUIRE_SERVICE(hasX11(), "An X server with a window manager");
    FERLUNE_REQUIRE_SERVICE(hasProgram("xdotool") && hasProgram("trayer"), "xdotool and trayer");
    startTrayer();
    const std::filesystem::path own = root / "config" / "Ferlune" / "Ferlune.conf";
    const std::filesystem::path nesk = root / "config" / "Nesk" / "Nesk.conf";
    std::filesystem::create_directories(nesk.parent_path());
    // Opening a FIFO for reading blocks until some writer opens it, which is how a read of this
    // file would hang the start.
    const auto fifo = [](const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); };
    // Sparse: huge to QSettings, which would read it whole, yet no room on disk.
    const auto huge = [](const std::filesystem::path& file) {
        TempFolder::write(file, "[General]\nsettingsTab=calls\n");
        // 300 << 20 is 314,572,800 bytes; extending the short text file to that size leaves the
        // rest as zero bytes that take no blocks.
        std::filesystem::resize_file(file, std::uintmax_t{300} << 20);
    };
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        bool fifo;
    };
    // fifo tells which kind of file each case should find again, both under the set-aside name and
    // at the other program's path.
    const Case cases[] = {{"FIFOs", fifo, true}, {"huge files", huge, false}};
    for (const Case& c : cases) {
        // Each case starts from nothing: both files and any earlier set-aside copies are removed,
        // so the count of one below belongs to this case alone.
        for (const auto& file : {own, nesk}) {
            std::filesystem::remove(file);
        }
        for (const auto& entry : std::filesystem::directory_iterator(own.parent_path())) {
            if (entry.path().filename().string().starts_with("Ferlune.corrupt-")) {
                std::filesystem::remove(entry.path());
            }
        }
        c.make(own);
        c.make(nesk);

        // Both files are in place before the start, so whatever the program reads at launch meets
        // them.
        QProcess& first = startRunning();
        // The main queue turns: a second launch is answered and the settings window opens.
        QProcess& second = start();
        EXPECT_TRUE(exitsWithin(second, 3)) << c.what;
        EXPECT_TRUE(waitFor([] { return windows("Ferlune Settings").size() == 1; }, 5)) << c.what;

        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(own.parent_path())) {
            if (entry.path().filename().string().starts_with("Ferlune.corrupt-")) {
                aside.push_back(entry.path());
            }
        }
        // Only the program's own file is set aside, once; a second set-aside file would mean the
        // other path was moved too.
        ASSERT_EQ(aside.size(), 1u) << c.what;
        // In the FIFO case the set-aside entry is still a FIFO, which shows that the file was
        // moved aside by name and not read and copied.
        EXPECT_EQ(std::filesystem::is_fifo(aside.front()), c.fifo) << c.what;
        // The other program's file is left as it was made: still a FIFO in the first case, still a
        // plain file in the second.
        EXPECT_EQ(std::filesystem::is_fifo(nesk), c.fifo) << c.what << ": the predecessor's file stays";
        EXPECT_TRUE(std::filesystem::exists(nesk)) << c.what;

        // terminate asks the first copy to quit, and waiting for its settings window to go keeps
        // the next case's count of one windows true.
        first.terminate();
        EXPECT_TRUE(exitsWithin(first, 10)) << c.what;
        EXPECT_TRUE(waitFor([] { return windows("Ferlune Settings").isEmpty(); }, 5));
    }
}

// A SIGKILL gives the program no chance to release its single-instance lock, so the next start
// meets a leftover lock.
TEST_F(FerluneLaunchTest, ALockLeftByAKilledCopyIsTakenOver) {
    FERLUNE_REQUIRE_SERVICE(hasX11(), "An X server with a window manager");
    QProcess& first = startRunning();
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(exitsWithin(first, 5));
    QProcess& next = startRunning();
    // A copy that handed off would exit quickly, as the second launch does above; one still
    // running after a second has taken the lock itself.
    EXPECT_FALSE(exitsWithin(next, 1)) << "the new copy runs instead of giving way";
}

TEST_F(FerluneLaunchTest, ClicksOnTheXEmbedIconToggleThePanel) {
    FERLUNE_REQUIRE_SERVICE(hasX11(), "An X server with a window manager");
    FERLUNE_REQUIRE_SERVICE(hasProgram("xdotool") && hasProgram("trayer"), "xdotool and trayer");
    startTrayer();
    startRunning();
    // The icon is a small window of the program's own, docked into trayer's panel.
    QString icon;
    ASSERT_TRUE(waitFor(
        [&] {
            // split without SkipEmptyParts keeps one empty piece when nothing matched, so first()
            // is safe and empty means no icon yet.
            icon = output("xdotool", {"search", "--onlyvisible", "--classname", "ferlune"}).split('\n').first();
            return !icon.isEmpty();
        },
        10));
    int x = 0;
    int y = 0;
    // --shell prints lines such as X=1800 and Y=0; only those two are read, and the icon's
    // top-left stays at 0,0 if they are missing.
    for (const QString& line : output("xdotool", {"getwindowgeometry", "--shell", icon}).split('\n')) {
        if (line.startsWith("X=")) {
            x = line.mid(2).toInt();
        } else if (line.startsWith("Y=")) {
            y = line.mid(2).toInt();
        }
    }
    const auto clickIcon = [&](const QString& button) {
        // The click goes to eight pixels right of and below the icon's corner, inside the icon and
        // not on its edge, at screen coordinates.
        QProcess::execute("xdotool", {"mousemove", QString::number(x + 8), QString::number(y + 8), "click", button});
    };
    // Each click is followed by a wait for its result, so the order open, close, open is observed
    // step by step and not merged.
    clickIcon("1");
    EXPECT_TRUE(waitFor([] { return windows("Ferlune Panel").size() == 1; }, 5)) << "a left click opens the panel";
    clickIcon("1");
    EXPECT_TRUE(waitFor([] { return windows("Ferlune Panel").isEmpty(); }, 5)) << "a second click closes it";
    clickIcon("3");
    EXPECT_TRUE(waitFor([] { return windows("Ferlune Panel").size() == 1; }, 5)) << "a right click opens it too";
}

class StatusNotifierTest : public FerluneLaunchTest {
protected:
    // The item's tooltip title, read over the bus.
    static QString toolTip(const QString& item) {
        // Returns dbus-send's whole printed reply, not a parsed value, so callers test it with
        // substring checks.
        return output("dbus-send",
                      {"--session", "--print-reply", "--dest=" + item, "/StatusNotifierItem",
                       "org.freedesktop.DBus.Properties.Get", "string:org.kde.StatusNotifierItem", "string:ToolTip"});
    }
    static void activate(const QString& item) {
        // Activate takes the x and y of the click; the values are arbitrary, and --print-reply
        // makes dbus-send wait for the answer.
        QProcess::execute("dbus-send", {"--session", "--print-reply", "--dest=" + item, "/StatusNotifierItem",
                                        "org.kde.StatusNotifierItem.Activate", "int32:10", "int32:10"});
    }
};

TEST_F(StatusNotifierTest, AnItemRegistersWithAWatcherAlsoALateOneAndActivatingItTogglesThePanel) {
    FERLUNE_REQUIRE_SERVICE(hasX11(), "An X server with a window manager");
    FERLUNE_REQUIRE_SERVICE(hasSessionBus() && hasProgram("dbus-send"), "A session bus");
    startRunning();
    // The pause makes sure the program is up with no watcher on the bus, so the watcher created
    // next is the late one.
    QThread::msleep(1500);
    // The watcher comes after the program: the icon still appears.
    TestStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.registered());
    // The item must register with a watcher that appeared after it; up to five seconds are
    // allowed.
    ASSERT_TRUE(waitFor([&] { return !watcher.items().isEmpty(); }, 5));
    const QString item = watcher.items().first();
    EXPECT_TRUE(toolTip(item).contains("Ferlune")) << toolTip(item).toStdString();

    activate(item);
    EXPECT_TRUE(waitFor([] { return windows("Ferlune Panel").size() == 1; }, 5));
    // The watcher counts as a host here, so the fallback settings window that opens without a host
    // after five seconds must not appear.
    EXPECT_TRUE(windows("Ferlune Settings").isEmpty()) << "a host came within 5 s";
}

// What a StatusNotifier host draws: the item's IconName and IconPixmap, read over the bus as a host reads them.
TEST_F(StatusNotifierTest, TheHostReceivesADrawnSquarePixmapInEverySize) {
    FERLUNE_REQUIRE_SERVICE(hasX11(), "An X server with a window manager");
    FERLUNE_REQUIRE_SERVICE(hasSessionBus(), "A session bus");
    TestStatusNotifierWatcher watcher;
    startRunning();
    ASSERT_TRUE(waitFor([&] { return !watcher.items().isEmpty(); }, 5));
    QDBusMessage call = QDBusMessage::createMethodCall(watcher.items().first(), "/StatusNotifierItem",
                                                       "org.freedesktop.DBus.Properties", "GetAll");
    call << QStringLiteral("org.kde.StatusNotifierItem");
    // Blocks for at most 5000 ms; an error reply or a timeout fails the test with the bus's
    // message.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    EXPECT_EQ(properties.value("IconName").toString(), QString()) << "a name would hide the state pictures";

    struct Pixmap {
        int width = 0;
        int height = 0;
        QByteArray argb;
    };
    std::vector<Pixmap> pixmaps;
    // IconPixmap is an array of (width, height, bytes) structures, read in order as a host would
    // before choosing a size.
    const QDBusArgument array = properties.value("IconPixmap").value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        Pixmap pixmap;
        array.beginStructure();
        array >> pixmap.width >> pixmap.height >> pixmap.argb;
        array.endStructure();
        pixmaps.push_back(pixmap);
    }
    array.endArray();

    std::set<int> sides;
    for (const Pixmap& pixmap : pixmaps) {
        SCOPED_TRACE(pixmap.width);
        EXPECT_EQ(pixmap.width, pixmap.height);
        // Four bytes per pixel: a 16-pixel square must carry 16 * 16 * 4 = 1024 bytes, and any
        // other count stops the check of this size.
        ASSERT_EQ(pixmap.argb.size(), qsizetype(pixmap.width) * pixmap.height * 4);
        sides.insert(pixmap.width);
        // ARGB in network byte order: the alpha is each pixel's first byte. The trackpad's outline and bars cover
        // a good share of the square and reach across it, at every size.
        int drawn = 0;
        int left = pixmap.width;
        int right = -1;
        for (int i = 0; i < pixmap.width * pixmap.height; ++i) {
            // Alpha above 64 counts as drawn; fainter pixels such as edge smoothing do not.
            if (static_cast<unsigned char>(pixmap.argb[i * 4]) > 64) {
                ++drawn;
                // i % width is the pixel's column, so left and right end up as the outermost drawn
                // columns.
                left = std::min(left, i % pixmap.width);
                right = std::max(right, i % pixmap.width);
            }
        }
        // More than an eighth of the square must be drawn: at 16 pixels, more than 32 of 256.
        EXPECT_GT(drawn, pixmap.width * pixmap.height / 8);
        // The drawn columns must span more than three quarters of the width: at 16 pixels right -
        // left must exceed 12, which rules out a small picture drawn in one corner.
        EXPECT_GT(right - left, pixmap.width * 3 / 4) << "not shrunk into a corner";
    }
    // Each listed size must be present; extra sizes are allowed, since only membership is checked.
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        EXPECT_TRUE(sides.count(side) == 1) << side;
    }
}

TEST_F(StatusNotifierTest, MutingTheOutputReachesTheTooltip) {
    FERLUNE_REQUIRE_SERVICE(hasX11(), "An X server with a window manager");
    FERLUNE_REQUIRE_SERVICE(hasSessionBus() && hasProgram("dbus-send"), "A session bus");
    FERLUNE_REQUIRE_SERVICE(std::getenv("PULSE_SERVER") != nullptr && QProcess::execute("pactl", {"info"}) == 0,
                            "A sound server");
    // load-module prints the new module's index, kept so the sink can be unloaded at the end.
    const QString module = output("pactl", {"load-module", "module-null-sink", "sink_name=launchtest"}).trimmed();
    QProcess::execute("pactl", {"set-default-sink", "launchtest"});
    // Starting from unmuted makes the first check meaningful: the tooltip must not say Muted
    // before the change.
    QProcess::execute("pactl", {"set-sink-mute", "launchtest", "0"});

    TestStatusNotifierWatcher watcher;
    startRunning();
    ASSERT_TRUE(waitFor([&] { return !watcher.items().isEmpty(); }, 5));
    const QString item = watcher.items().first();
    EXPECT_FALSE(toolTip(item).contains("Muted"));
    QProcess::execute("pactl", {"set-sink-mute", "launchtest", "1"});
    // Muting happens outside the program, so the tooltip has to follow a change made by the sound
    // server, in both directions.
    EXPECT_TRUE(waitFor([&] { return toolTip(item).contains("Muted"); }, 5)) << toolTip(item).toStdString();
    QProcess::execute("pactl", {"set-sink-mute", "launchtest", "0"});
    EXPECT_TRUE(waitFor([&] { return !toolTip(item).contains("Muted"); }, 5));
    QProcess::execute("pactl", {"unload-module", module});
}

TEST_F(FerluneLaunchTest, AHungSoundServerLeavesTheMainQueueTurning) {
    FERLUNE_REQUIRE_SERVICE(hasX11(), "An X server with a window manager");
    FERLUNE_REQUIRE_SERVICE(hasProgram("pulseaudio") && hasProgram("trayer"), "pulseaudio and trayer");
    // A private server, stopped once the program runs: every read of it then hangs to its deadline.
    const std::string socket = (root / "run" / "pulse-hung").string();
    QProcess server;
    QProcessEnvironment serverEnv = QProcessEnvironment::systemEnvironment();
    serverEnv.insert("HOME", QString::fromStdString((root / "home").string()));
    serverEnv.insert("XDG_RUNTIME_DIR", QString::fromStdString((root / "run").string()));
    // Off the session bus: there the test's own sound server already holds the name a second one would take.
    serverEnv.remove("DBUS_SESSION_BUS_ADDRESS");
    serverEnv.remove("DISPLAY");
    server.setProcessEnvironment(serverEnv);
    // -n skips the default startup script and -L loads only the unix-socket protocol with
    // anonymous access, so the server does nothing but answer on this socket.
    server.start("pulseaudio",
                 {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-L",
                  QString::fromStdString("module-native-protocol-unix auth-anonymous=1 socket=" + socket)});
    // The socket file appears once the server listens; before that the program would fail to
    // connect instead of hanging.
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(socket); }, 10));
    startTrayer();
    QProcessEnvironment env = environment();
    env.insert("PULSE_SERVER", QString::fromStdString("unix:" + socket));
    // The program gets the hung server's address; the trayer started above keeps it from opening
    // its settings by itself.
    QProcess& first = start({}, env);
    ASSERT_TRUE(waitFor([&] { return first.readAllStandardOutput().contains("Ferlune is running."); }, 10));
    ::kill(static_cast<pid_t>(server.processId()), SIGSTOP);
    // The pause lets the program send requests to the stopped server before the second launch
    // tests the main thread.
    QThread::msleep(1500);

    // The main thread still answers a second launch at once.
    const auto began = std::chrono::steady_clock::now();
    QProcess& second = start({}, env);
    EXPECT_TRUE(exitsWithin(second, 3));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1500));
    EXPECT_TRUE(waitFor([] { return windows("Ferlune Settings").size() == 1; }, 3));

    ::kill(static_cast<pid_t>(server.processId()), SIGCONT);
    server.kill();
    server.waitForFinished(5000);
}

TEST_F(FerluneLaunchTest, WithoutATrayHostTheSettingsWindowOpensAfterFiveSeconds) {
    FERLUNE_REQUIRE_SERVICE(hasX11(), "An X server with a window manager");
    FERLUNE_REQUIRE_SERVICE(hasProgram("xdotool"), "xdotool");
    // The program's five seconds begin after its launch: a loaded machine can make a look end later, never the
    // window come sooner. Every look that ended within them must have found none.
    const auto tooSoon = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    startRunning();
    EXPECT_TRUE(waitFor(
        [&] {
            const bool open = windows("Ferlune Settings").size() == 1;
            // Only looks made before the deadline may fail; a window found later ends the wait as
            // success.
            if (std::chrono::steady_clock::now() < tooSoon) {
                EXPECT_FALSE(open) << "the settings window opened within five seconds";
            }
            return open;
        },
        generousSeconds));
}

// The test's X server has no trackpad: the unfinished tutorial waits for a launch that finds one, and a stop by
// TERM neither finishes it nor writes the file.
TEST_F(FerluneLaunchTest, WithoutATrackpadTheTutorialWaitsAndTermLeavesTheFileAlone) {
    FERLUNE_REQUIRE_SERVICE(hasX11(), "An X server with a window manager");
    FERLUNE_REQUIRE_SERVICE(hasProgram("xdotool"), "xdotool");
    Settings fresh;
    // Default settings are written first, so any write the program made would show as a change to
    // this exact text.
    SettingsIO::save(fresh, settingsFile());
    const std::string before = TempFolder::read(settingsFile());
    QProcess& ferlune = startRunning();
    // A second launch opens this copy's settings window. Once that is on screen, a tutorial opened at the start
    // would be too: the program asked for it first, and the window manager maps a program's windows in the order
    // they were asked for.
    QProcess& second = start();
    // The second launch only gets this copy to open its settings window, which is used as a marker
    // that windows asked for earlier would be mapped by now.
    ASSERT_TRUE(exitsWithin(second, generousSeconds));
    ASSERT_TRUE(waitFor([] { return windows("Ferlune Settings").size() == 1; }, generousSeconds));
    EXPECT_TRUE(windows("Ferlune tutorial").isEmpty());
    ::kill(static_cast<pid_t>(ferlune.processId()), SIGTERM);
    ASSERT_TRUE(exitsWithin(ferlune, generousSeconds));
    EXPECT_EQ(ferlune.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ferlune.exitCode(), 0);
    EXPECT_TRUE(ferlune.readAllStandardOutput().contains("Ferlune stopped."));
    EXPECT_EQ(TempFolder::read(settingsFile()), before);
}

// The screenshot launch, offscreen

bool picturedSomething(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            if (image.pixel(x, y) != first) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(FerluneLaunchTest, TheScreenshotLaunchRendersOffscreenAndLeavesTheUsersSettingsAlone) {
    const std::string before = TempFolder::read(settingsFile());
    const std::filesystem::path shots = root / "shots";
    // No display and no platform named: the launch draws offscreen by itself.
    QProcessEnvironment env = environment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // Without DISPLAY or WAYLAND_DISPLAY, and with no QT_QPA_PLATFORM added, the program has to
    // pick offscreen drawing by itself.
    QProcess& ferlune = start({"-FLRenderShots", QString::fromStdString(shots.string())}, env);
    ASSERT_TRUE(exitsWithin(ferlune, 30));
    EXPECT_EQ(ferlune.exitCode(), 0);
    const QString errors = QString::fromUtf8(ferlune.readAllStandardError());
    // Under root the program must warn exactly once and still render; for other users the error
    // stream is not checked.
    if (::geteuid() == 0) {
        EXPECT_EQ(errors.count("meant to run as the desktop user"), 1) << "warned once, then ran";
    }

    struct Picture {
        const char* name;
        QSize size;
    };
    // A size with height 0 is empty, so only its width is checked; a default QSize has width -1,
    // so nothing about its size is checked.
    const Picture pictures[] = {
        // The panel is 560 wide and as tall as its cards.
        {"panel-light", {560, 0}},
        {"panel-dark", {560, 0}},
        {"settings-gestures-light", {900, 640}},
        {"settings-gestures-dark", {900, 640}},
        {"settings-calls-light", {900, 640}},
        {"settings-calls-dark", {900, 640}},
        // The badge is as wide as its text.
        {"badge-muted", {}},
        {"badge-talking", {}},
    };
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(shots)) {
        ++files;
    }
    // Exactly eight files: one for each entry below, with no extras in the folder.
    EXPECT_EQ(files, 8);
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const QImage image(QString::fromStdString((shots / (std::string(picture.name) + ".png")).string()));
        ASSERT_FALSE(image.isNull());
        if (!picture.size.isEmpty()) {
            EXPECT_EQ(image.size(), picture.size);
        } else if (picture.size.width() > 0) {
            EXPECT_EQ(image.width(), picture.size.width());
        }
        EXPECT_TRUE(picturedSomething(image));
    }
    EXPECT_EQ(TempFolder::read(settingsFile()), before) << "the user's settings are never written";
    const std::string defaults = TempFolder::read(root / "config" / "Ferlune" / "Ferlune.conf");
    // The remembered settings page is put back after the shots, so the program's own defaults file
    // ends without a settingsTab entry.
    EXPECT_EQ(defaults.find("settingsTab"), std::string::npos) << "the remembered page is put back (none)";
}

TEST_F(FerluneLaunchTest, AnEmptyScreenshotFolderIsRefused) {
    QProcessEnvironment env = environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const std::filesystem::path here = root / "here";
    std::filesystem::create_directories(here);
    QProcess refused;
    refused.setProcessEnvironment(env);
    // The empty folder argument must not fall back to the working directory, which is why that
    // directory is a fresh empty one checked afterwards.
    refused.setWorkingDirectory(QString::fromStdString(here.string()));
    refused.start(FERLUNE_BINARY, {"-FLRenderShots", ""});
    ASSERT_TRUE(refused.waitForFinished(10000));
    EXPECT_NE(refused.exitCode(), 0);
    EXPECT_TRUE(refused.readAllStandardError().contains("-FLRenderShots needs the folder"));
    // A refusal must end with a nonzero status, the message on standard error and no file in the
    // working directory.
    EXPECT_TRUE(std::filesystem::is_empty(here)) << "nothing written into the current folder";
}

TEST_F(FerluneLaunchTest, AllPagesAreRenderedWhenAsked) {
    // FLShotAllTabs in the program's own defaults asks for every page; settingsTab=feel is the
    // remembered page that must survive.
    TempFolder::write(root / "config" / "Ferlune" / "Ferlune.conf",
                      "[General]\nFLShotAllTabs=true\nsettingsTab=feel\n");
    const std::filesystem::path shots = root / "shots";
    QProcessEnvironment env = environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess& ferlune = start({"-FLRenderShots", QString::fromStdString(shots.string())}, env);
    ASSERT_TRUE(exitsWithin(ferlune, 30));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(shots)) {
        ++files;
    }
    // Twenty files instead of the eight above, because every page is rendered; the exact count
    // catches both missing and extra pictures.
    EXPECT_EQ(files, 20);
    const std::string defaults = TempFolder::read(root / "config" / "Ferlune" / "Ferlune.conf");
    EXPECT_NE(defaults.find("settingsTab=feel"), std::string::npos);
}

TEST_F(FerluneLaunchTest, HelpAndVersionAnswerBeforeAnythingElse) {
    QProcessEnvironment env = environment();
    // Without a display, --version and --help still answer at once.
    env.remove("DISPLAY");
    QProcess& version = start({"--version"}, env);
    ASSERT_TRUE(exitsWithin(version, 10));
    EXPECT_EQ(version.exitCode(), 0);
    EXPECT_TRUE(version.readAllStandardOutput().startsWith("ferlune "));
    QProcess& help = start({"--help"}, env);
    ASSERT_TRUE(exitsWithin(help, 10));
    EXPECT_TRUE(help.readAllStandardOutput().contains("Usage: ferlune"));
    // Answering help or version takes no single-instance lock, so the lock file under the run
    // folder must not exist afterwards.
    EXPECT_FALSE(std::filesystem::exists(root / "run" / "org.ferlune.Ferlune")) << "no lock taken";
}

} // namespace
} // namespace ferlune
