// A stand-in for another application's copy: takes the X11 clipboard with the given contents, prints "ready" and
// serves the selection until another program takes it over or stdin closes.
//   clipboard_owner TYPE=VALUE...      e.g. text/plain=secret x-kde-passwordManagerHint=secret
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    auto* mime = new QMimeData;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        const qsizetype equals = argument.indexOf('=');
        if (equals <= 0) {
            std::fprintf(stderr, "clipboard_owner: expected TYPE=VALUE, got %s\n", argv[i]);
            return 2;
        }
        mime->setData(QString::fromUtf8(argument.left(equals)), argument.mid(equals + 1));
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(mime, QClipboard::Clipboard);
    QObject::connect(clipboard, &QClipboard::changed, &app, [clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard()) {
            QGuiApplication::quit();
        }
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            QGuiApplication::quit();
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return QGuiApplication::exec();
}
