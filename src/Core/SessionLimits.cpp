#include "SessionLimits.h"

// After the project's headers: Qt's keyword macros ("slots") would otherwise rewrite names in them.
#include <QCoreApplication>

namespace ferlune {

namespace {

std::string text(const char* english) {
    return QCoreApplication::translate("SessionLimits", english).toStdString();
}

} // namespace

std::vector<std::string> SessionLimits::missing(const AccessGaps& gaps) {
    if (!gaps.wayland) {
        return {};
    }
    std::vector<std::string> lines;
    if (gaps.noPointerHold) {
        lines.push_back(text("The pointer moves during a slide and a corner double tap also clicks: Ferlune needs "
                             "access to /dev/uinput (Setup Help shows the one step)."));
    }
    if (gaps.noPostedKeys) {
        lines.push_back(text("Keys cannot be posted: custom keys, tabs, zoom, the desktop's views and pasting a "
                             "clip do nothing."));
    }
    if (gaps.noFrontApp) {
        lines.push_back(text("This desktop does not tell Ferlune the application in front: per-application setups "
                             "and the application's own volume need an X11 session."));
    }
    if (gaps.noWindowMoves) {
        lines.push_back(text("Moving windows and showing the desktop are not available on this desktop; they need an "
                             "X11 session."));
    }
    lines.push_back(text("The clipboard history needs an X11 session."));
    return lines;
}

std::string SessionLimits::working(const AccessGaps& gaps) {
    if (!gaps.wayland) {
        return {};
    }
    return text("In this Wayland session the edges change the volume, the brightness and the keyboard light, step "
                "through tracks and control the microphone, push-to-talk and call mode as under X11.");
}

} // namespace ferlune
