// The floor of the memory benchmark (bench/memory.sh): the least a Qt tray program holds, an icon in the tray and
// one hidden widget, on the same Qt, the same X server and the same tray as the program. It says "ready" once the
// icon is made, and runs until SIGTERM.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::signal(SIGTERM, [](int) { std::_Exit(0); });
    QPixmap picture(22, 22);
    picture.fill(Qt::darkGray);
    QSystemTrayIcon icon{QIcon(picture)};
    icon.show();
    QWidget hidden;
    static_cast<void>(hidden.winId());
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}
