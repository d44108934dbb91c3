#include "Platform/Keys/Linux/MutterKeyboardOutput.h"

#include "Platform/Keys/ModifierFlags.h"
#include "Support/RequireService.h"
#include "Support/TestCoreApplication.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <linux/input-event-codes.h>
#include <thread>

namespace ferlune {
namespace {

// Runs the event loop until `done` or `seconds` have passed.
bool pumpUntil(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A headless GNOME Shell on the test's session bus (scripts/wayland/gnome-shell.sh), with a Wayland client in
// front that logs the keys it receives (weston-eventdemo).
class MutterKeyboardOutputTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ensureTestCoreApplication(); }

    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr &&
                                    QDBusConnection::sessionBus().isConnected(),
                                "Session bus (DBUS_SESSION_BUS_ADDRESS)");
        FERLUNE_REQUIRE_SERVICE(!QStandardPaths::findExecutable(QStringLiteral("gnome-shell")).isEmpty(),
                                "gnome-shell (headless mutter)");
        FERLUNE_REQUIRE_SERVICE(!QStandardPaths::findExecutable(QStringLiteral("weston-eventdemo")).isEmpty(),
                                "weston-eventdemo (from weston, the Wayland client that logs the keys)");
        const QString ready = dir_.filePath(QStringLiteral("shell.env"));
        shell_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        shell_.start(QStringLiteral(FERLUNE_TEST_DATA "/../../scripts/wayland/gnome-shell.sh"),
                     {QStringLiteral("--serve"), ready});
        const bool up = pumpUntil([&] { return QFile::exists(ready) || shell_.state() == QProcess::NotRunning; }, 40);
        FERLUNE_REQUIRE_SERVICE(up && QFile::exists(ready), "A headless gnome-shell");

        QFile env(ready);
        ASSERT_TRUE(env.open(QIODevice::ReadOnly));
        QProcessEnvironment client = QProcessEnvironment::systemEnvironment();
        for (const QByteArray& line : env.readAll().split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0) {
                const QString name = QString::fromUtf8(line.left(equals));
                const QString value = QString::fromUtf8(line.mid(equals + 1));
                client.insert(name == QStringLiteral("FERLUNE_WAYLAND_DISPLAY") ? QStringLiteral("WAYLAND_DISPLAY")
                                                                                : QStringLiteral("XDG_RUNTIME_DIR"),
                              value);
            }
        }
        client.remove(QStringLiteral("DISPLAY"));
        receiver_.setProcessEnvironment(client);
        receiver_.setProcessChannelMode(QProcess::MergedChannels);
        // Line-buffered: it prints with stdio into a pipe.
        receiver_.start(QStringLiteral("stdbuf"),
                        {QStringLiteral("-oL"), QStringLiteral("weston-eventdemo"), QStringLiteral("--log-key")});
        ASSERT_TRUE(receiver_.waitForStarted(5000));
    }

    void TearDown() override {
        for (QProcess* process : {&receiver_, &shell_}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                process->waitForFinished(10000);
            }
        }
    }

    QString received() {
        log_ += QString::fromUtf8(receiver_.readAll());
        return log_;
    }

    QTemporaryDir dir_;
    QProcess shell_;
    QProcess receiver_;
    QString log_;
};

// Off in the test command: it passes alone (2–3 s, every run), but in the full serial run no key reached the client
// within 30 s; the shell shares the run's session bus with every test before it, which is the first suspect.
TEST_F(MutterKeyboardOutputTest, DISABLED_KeysReachTheWindowInFrontWithTheirModifiers) {
    MutterKeyboardOutput keyboard;
    ASSERT_TRUE(pumpUntil([&] { return keyboard.isReady() || keyboard.problem(); }, 30))
        << "the remote desktop session never started";
    ASSERT_TRUE(keyboard.isReady()) << *keyboard.problem();

    // The client may not have the keyboard focus at once: Shift+A again until it says it got one.
    constexpr std::uint16_t keyA = 0;
    const QString pressed = QStringLiteral("key: %1").arg(KEY_A);
    bool arrived = false;
    for (int attempt = 0; attempt < 60 && !arrived; ++attempt) {
        // GNOME Shell starts in its overview, which takes the keys until Escape closes it.
        constexpr std::uint16_t escape = 53;
        ASSERT_TRUE(keyboard.postKey(escape, 0, true));
        ASSERT_TRUE(keyboard.postKey(escape, 0, false));
        ASSERT_TRUE(keyboard.postKey(keyA, ModifierFlags::shift, true));
        ASSERT_TRUE(keyboard.postKey(keyA, ModifierFlags::shift, false));
        arrived = pumpUntil([&] { return received().contains(pressed); }, 0.5);
    }
    ASSERT_TRUE(arrived) << "weston-eventdemo logged:\n" << received().toStdString();
    const QString log = received();
    // Shift goes down before the key and up after it: the client saw the key with Shift held.
    const qsizetype shiftDown = log.indexOf(QStringLiteral("key: %1").arg(KEY_LEFTSHIFT));
    ASSERT_GE(shiftDown, 0) << log.toStdString();
    EXPECT_LT(shiftDown, log.indexOf(pressed)) << log.toStdString();
}

} // namespace
} // namespace ferlune
