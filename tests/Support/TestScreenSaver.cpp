// ferlune-test-screensaver MARKER [--silent]: a stand-in for the session's screensaver service. It owns
// org.freedesktop.ScreenSaver on the session bus and, when asked to Lock, writes "locked" to MARKER and answers;
// GetActive answers whether it locked. With --silent it never answers anything, as a hung service. It prints
// "ready" once it owns the name.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>

#include <cstdio>
#include <cstring>

namespace {

class ScreenSaver final : public QDBusVirtualObject {
public:
    ScreenSaver(QString marker, bool silent) : marker_(std::move(marker)), silent_(silent) {}

    QString introspect(const QString&) const override {
        return "<interface name=\"org.freedesktop.ScreenSaver\"><method name=\"Lock\"/>"
               "<method name=\"GetActive\"><arg type=\"b\" direction=\"out\"/></method></interface>";
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != "org.freedesktop.ScreenSaver") {
            return false;
        }
        if (silent_) {
            return true;
        }
        if (message.member() == "Lock") {
            QFile file(marker_);
            if (file.open(QIODevice::WriteOnly)) {
                file.write("locked\n");
            }
            active_ = true;
            connection.send(message.createReply());
            return true;
        }
        if (message.member() == "GetActive") {
            connection.send(message.createReply(QVariant(active_)));
            return true;
        }
        return false;
    }

private:
    QString marker_;
    bool silent_;
    bool active_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const bool silent = argc == 3 && std::strcmp(argv[2], "--silent") == 0;
    if (argc != 2 && !silent) {
        std::fprintf(stderr, "usage: ferlune-test-screensaver MARKER [--silent]\n");
        return 2;
    }
    ScreenSaver screenSaver(QString::fromLocal8Bit(argv[1]), silent);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject("/org/freedesktop/ScreenSaver", &screenSaver) ||
        !bus.registerService("org.freedesktop.ScreenSaver")) {
        std::fprintf(stderr, "ferlune-test-screensaver: cannot own org.freedesktop.ScreenSaver\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
