// Qt first: Xlib defines macros (Bool, Status) that Qt's headers refuse to follow.
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QtGlobal>

#include "XServerLoss.h"

#include <atomic>
#include <cstdlib>

namespace ferlune::XServerLoss {

namespace {

// Called first, for every connection that finds the server gone. Returning lets the connection's exit handler
// decide; Xlib's default one here would print and exit on the calling thread.
int quietIOError(Display*) {
    return 0;
}

void connectionLost(Display*, void*) {
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    if (!said.test_and_set()) {
        qWarning("Ferlune: the connection to the X server was lost");
    }
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() == application->thread()) {
        std::exit(1);
    }
    QMetaObject::invokeMethod(
        application, [] { std::exit(1); }, Qt::QueuedConnection);
}

} // namespace

DisplayPtr open(const char* displayName) {
    DisplayPtr display(XOpenDisplay(displayName));
    if (display) {
        adopt(display.get());
    }
    return display;
}

void adopt(Display* display) {
    XSetIOErrorHandler(quietIOError);
    if (display != nullptr) {
        XSetIOErrorExitHandler(display, connectionLost, nullptr);
    }
}

} // namespace ferlune::XServerLoss
