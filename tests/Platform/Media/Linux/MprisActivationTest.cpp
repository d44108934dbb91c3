#include "GestureCore/FileDescriptor.h"
#include "Platform/Media/Linux/MprisBus.h"
#include "Support/RequireService.h"
#include "Support/TestCoreApplication.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace ferlune {
namespace {

namespace fs = std::filesystem;

const char* const playerName = "org.mpris.MediaPlayer2.ferlunetest_installed";

fs::path writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
    return path;
}

// Quoted for /bin/sh.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// A bus of the test's own on which one player is installed but not running: the bus would start it on demand.
// Starting it only leaves a mark file behind (the "player" quits at once without taking its name).
class InstalledPlayerBus {
public:
    InstalledPlayerBus() {
        std::string pattern = (fs::temp_directory_path() / "ferlune-activation.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        dir_ = pattern;
        const auto services = dir_ / "services";
        fs::create_directories(services);
        const auto player = writeFile(dir_ / "player.sh", "#!/bin/sh\ntouch " + quoted(mark()) + "\n");
        fs::permissions(player, fs::perms::owner_all);
        writeFile(services / (std::string(playerName) + ".service"),
                  "[D-BUS Service]\nName=" + std::string(playerName) + "\nExec=" + player.string() + "\n");
        // The policy of the stock session bus.
        const auto config =
            writeFile(dir_ / "bus.conf",
                      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                      "<busconfig><type>session</type><listen>unix:dir=" +
                          dir_.string() + "</listen><auth>EXTERNAL</auth><servicedir>" + services.string() +
                          "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                          "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        start(config);
    }
    ~InstalledPlayerBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    InstalledPlayerBus(const InstalledPlayerBus&) = delete;
    InstalledPlayerBus& operator=(const InstalledPlayerBus&) = delete;

    bool running() const { return pid_ > 0 && !address_.isEmpty(); }
    QDBusConnection connection() const { return QDBusConnection::connectToBus(address_, connectionName()); }
    fs::path mark() const { return dir_ / "started"; }

private:
    // Runs the bus as a child that ends with this test, also when the test dies, and reads its address.
    void start(const fs::path& config) {
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
            return;
        }
        FileDescriptor readEnd(pipeEnds[0]);
        FileDescriptor writeEnd(pipeEnds[1]);
        const std::string configArgument = "--config-file=" + config.string();
        const std::string addressArgument = "--print-address=" + std::to_string(pipeEnds[1]);
        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        if (child < 0) {
            return;
        }
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) {
                ::_exit(127);
            }
            ::fcntl(pipeEnds[1], F_SETFD, 0); // the daemon writes its address here
            ::execlp("dbus-daemon", "dbus-daemon", "--nofork", configArgument.c_str(), addressArgument.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        pid_ = child;
        writeEnd.reset();
        std::string address;
        char buffer[256];
        ssize_t count;
        while ((count = ::read(readEnd.get(), buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR)) {
            address.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
            if (address.find('\n') != std::string::npos) {
                break;
            }
        }
        address_ = QString::fromStdString(address).trimmed();
    }

    static QString connectionName() { return QStringLiteral("ferlune-installed-player-bus"); }

    fs::path dir_;
    QString address_;
    int pid_ = -1;
};

TEST(MprisActivationTest, AskingAPlayerThatIsNotRunningNeverStartsIt) {
    ensureTestCoreApplication();
    InstalledPlayerBus bus;
    FERLUNE_REQUIRE_SERVICE(bus.running(), "dbus-daemon");
    const auto connection = bus.connection();
    ASSERT_TRUE(connection.isConnected());

    // As when the player quit between the listing and the call.
    const MprisBus mpris(connection);
    EXPECT_EQ(mpris.item(playerName), std::nullopt);
    EXPECT_EQ(mpris.playbackStatus(playerName), std::nullopt);
    EXPECT_FALSE(mpris.send(playerName, MediaCommand::playPause));
    EXPECT_FALSE(mpris.isRunning(playerName));
    EXPECT_FALSE(fs::exists(bus.mark())) << "the bus started the player for us";

    // The same call, allowed to start the player, does start it: the checks above would have seen it. The bus
    // answers such a call only late, so the mark is watched for instead.
    auto call =
        QDBusMessage::createMethodCall(QString::fromLatin1(playerName), QStringLiteral("/org/mpris/MediaPlayer2"),
                                       QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("PlayPause"));
    connection.call(call, QDBus::NoBlock);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!fs::exists(bus.mark()) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(fs::exists(bus.mark()));
}

} // namespace
} // namespace ferlune
