#include "Platform/Keys/Linux/MutterKeyboardOutput.h"

#include "Platform/Keys/ModifierFlags.h"
#include "Support/RequireService.h"
#include "Support/TestCoreApplication.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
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

// A headless GNOME Shell with a session bus of its own (scripts/wayland/gnome-shell.sh), with a Wayland client in
// front that logs the keys it receives (weston-eventdemo).
class MutterKeyboardOutputTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ensureTestCoreApplication(); }

    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(!QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(),
                                "dbus-daemon (the shell's session bus)");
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
        QString busAddress;
        for (const QByteArray& line : env.readAll().split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals <= 0) {
                continue;
            }
            const QString name = QString::fromUtf8(line.left(equals));
            const QString value = QString::fromUtf8(line.mid(equals + 1));
            if (name == QStringLiteral("FERLUNE_WAYLAND_DISPLAY")) {
                client.insert(QStringLiteral("WAYLAND_DISPLAY"), value);
            } else if (name == QStringLiteral("FERLUNE_WAYLAND_RUNTIME_DIR")) {
                client.insert(QStringLiteral("XDG_RUNTIME_DIR"), value);
            } else if (name == QStringLiteral("DBUS_SESSION_BUS_ADDRESS")) {
                busAddress = value;
            }
        }
        ASSERT_FALSE(busAddress.isEmpty()) << "the shell gave no bus";
        bus_ = QDBusConnection::connectToBus(busAddress, busName());
        ASSERT_TRUE(bus_.isConnected()) << bus_.lastError().message().toStdString();
        client.remove(QStringLiteral("DISPLAY"));
        receiver_.setProcessEnvironment(client);
        receiver_.setProcessChannelMode(QProcess::MergedChannels);
        // Line-buffered: it prints with stdio into a pipe.
        receiver_.start(QStringLiteral("stdbuf"), {QStringLiteral("-oL"), QStringLiteral("weston-eventdemo"),
                                                   QStringLiteral("--log-key"), QStringLiteral("--log-focus")});
        ASSERT_TRUE(receiver_.waitForStarted(5000));
    }

    void TearDown() override {
        bus_ = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(busName());
        for (QProcess* process : {&receiver_, &shell_}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                // The script ends the shell within 10 seconds, SIGKILL included.
                process->waitForFinished(20000);
            }
        }
    }

    QString received() {
        log_ += QString::fromUtf8(receiver_.readAll());
        return log_;
    }

    static QString busName() { return QStringLiteral("ferlune-test-shell"); }
    QTemporaryDir dir_;
    QDBusConnection bus_{QString()};
    QProcess shell_;
    QProcess receiver_;
    QString log_;
};

// A shell that has just come up can keep its main loop busy for long on a loaded machine (a session asked for
// then was seen to take more than 25 seconds): each step below waits for what the shell or the client says, bounded
// only by this.
constexpr double patience = 120;

TEST_F(MutterKeyboardOutputTest, KeysReachTheWindowInFrontWithTheirModifiers) {
    MutterKeyboardOutput keyboard(bus_);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(patience);
    const auto left = [&end] { return std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count(); };
    const auto said = [&] {
        return "weston-eventdemo logged:\n" + received().toStdString() +
               "\nthe session: " + (keyboard.isReady() ? "started" : keyboard.problem().value_or("opening"));
    };

    // GNOME Shell starts in its overview, which keeps the keyboard focus from the client until Escape closes it;
    // something else of the shell's may take the focus later, and Escape closes that too. One Escape at a time, each
    // given the time a busy shell needs: Escapes stacked up in a slow shell land after the client had the focus.
    // Keys posted while the session opens wait for it, and one that could not be opened is asked for again by the
    // next key.
    constexpr std::uint16_t escape = 53;
    const auto focused = [this] {
        const QString log = received();
        const qsizetype in = log.lastIndexOf(QStringLiteral("focus x:"));
        return in >= 0 && in > log.lastIndexOf(QStringLiteral("focus lost"));
    };
    constexpr std::uint16_t keyA = 0;
    const QString pressed = QStringLiteral("key: %1,").arg(KEY_A);
    bool arrived = false;
    while (!arrived && left() > 0) {
        if (!focused()) {
            keyboard.postKey(escape, 0, true);
            keyboard.postKey(escape, 0, false);
            pumpUntil(focused, std::min(left(), 5.0));
            continue;
        }
        // Shift+A, again only should the session have had to be opened anew or the focus gone meanwhile.
        ASSERT_TRUE(keyboard.postKey(keyA, ModifierFlags::shift, true)) << said();
        ASSERT_TRUE(keyboard.postKey(keyA, ModifierFlags::shift, false)) << said();
        arrived = pumpUntil([&] { return received().contains(pressed); }, std::min(left(), 5.0));
    }
    ASSERT_TRUE(arrived) << said();
    const QString log = received();
    // Shift goes down before the key and up after it: the client saw the key with Shift held.
    const qsizetype shiftDown = log.indexOf(QStringLiteral("key: %1,").arg(KEY_LEFTSHIFT));
    ASSERT_GE(shiftDown, 0) << log.toStdString();
    EXPECT_LT(shiftDown, log.indexOf(pressed)) << log.toStdString();
}

} // namespace
} // namespace ferlune
