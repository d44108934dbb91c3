// ferlune-test-screensaver MARKER: a stand-in for the session's screensaver service. It owns
// org.freedesktop.ScreenSaver on the session bus and, when asked to Lock, writes "locked" to MARKER and answers.
// It prints "ready" once it owns the name.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>

#include <cstdio>

namespace {

class ScreenSaver final : public QDBusVirtualObject {
public:
    explicit ScreenSaver(QString marker) : marker_(std::move(marker)) {}

    QString introspect(const QString&) const override {
        return "<interface name=\"org.freedesktop.ScreenSaver\"><method name=\"Lock\"/></interface>";
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != "org.freedesktop.ScreenSaver" || message.member() != "Lock") {
            return false;
        }
        QFile file(marker_);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("locked\n");
        }
        connection.send(message.createReply());
        return true;
    }

private:
    QString marker_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ferlune-test-screensaver MARKER\n");
        return 2;
    }
    ScreenSaver screenSaver(QString::fromLocal8Bit(argv[1]));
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
