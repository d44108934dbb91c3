// The settings window of the ferlune program on screens of their own (an Xvfb with openbox each): a small one
// and a large one at twice the scale. The frame must lie on the screen, the window must be resizable, and the
// size the user gives it must come back at the next launch.
#include "Support/EventLoopWait.h"
#include "Support/FerluneLaunches.h"
#include "Support/PrivateXServer.h"
#include "Support/Processes.h"
#include "Support/RequireService.h"

#include <QProcess>
#include <QRect>
#include <QSettings>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "Support/WindowManagerReady.h"
#include "Support/XProperty.h"

namespace ferlune {
namespace {

// What the window manager shows of a window: the client's place and size, the frame around it, and the sizes the
// client allows.
struct Shown {
    QRect client;
    QRect frame;
    QSize minimum;
    QSize maximum; // empty when the client sets no maximum
};

// An X server of its own with openbox, its screen `size`; the environment for programs on it.
class PrivateScreen {
public:
    explicit PrivateScreen(QSize size) : server_(size.width(), size.height()) {
        if (server_.display().empty()) {
            return;
        }
        name_ = QString::fromStdString(server_.display());
        display_ = XOpenDisplay(name_.toLatin1().constData());
        if (display_ == nullptr) {
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", name_);
        manager_.setProcessEnvironment(env);
        manager_.start("openbox", {"--sm-disable"});
        const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        const Atom workArea = XInternAtom(display_, "_NET_WORKAREA", False);
        const bool published = waitFor(
            [&] {
                return hasProperty(display_, DefaultRootWindow(display_), check) &&
                       hasProperty(display_, DefaultRootWindow(display_), workArea);
            },
            10);
        // Past its start, or the settings window mapped next may never be managed.
        managed_ = published && windowManagerTakesClients(display_);
    }
    ~PrivateScreen() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
        manager_.kill();
        manager_.waitForFinished(5000);
    }
    PrivateScreen(const PrivateScreen&) = delete;
    PrivateScreen& operator=(const PrivateScreen&) = delete;

    bool ready() const { return managed_; }
    const QString& name() const { return name_; }
    Display* display() const { return display_; }

    // The mapped top-level client whose title is `title`; 0 when there is none.
    Window find(const QString& title) const {
        QProcess search;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", name_);
        search.setProcessEnvironment(env);
        search.start("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
        search.waitForFinished(10000);
        const QStringList ids = QString::fromLatin1(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        return ids.size() == 1 ? ids.front().toULong() : 0;
    }

    std::optional<Shown> shown(Window window) const {
        XWindowAttributes attributes;
        Window child = 0;
        int x = 0;
        int y = 0;
        if (XGetWindowAttributes(display_, window, &attributes) == 0 ||
            XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child) == 0) {
            return std::nullopt;
        }
        const auto extents =
            propertyItems(display_, window, XInternAtom(display_, "_NET_FRAME_EXTENTS", False), XA_CARDINAL);
        if (extents.size() != 4) {
            return std::nullopt;
        }
        Shown s;
        s.client = QRect(x, y, attributes.width, attributes.height);
        s.frame = s.client.adjusted(-static_cast<int>(extents[0]), -static_cast<int>(extents[2]),
                                    static_cast<int>(extents[1]), static_cast<int>(extents[3]));
        XSizeHints hints{};
        long supplied = 0;
        if (XGetWMNormalHints(display_, window, &hints, &supplied) != 0) {
            if (hints.flags & PMinSize) {
                s.minimum = QSize(hints.min_width, hints.min_height);
            }
            if (hints.flags & PMaxSize) {
                s.maximum = QSize(hints.max_width, hints.max_height);
            }
        }
        return s;
    }

    // The window's place once it has kept still for a while: the manager frames, places and the program may then
    // move it again.
    std::optional<Shown> settled(Window window) const {
        std::optional<Shown> last;
        int still = 0;
        waitFor(
            [&] {
                const auto now = shown(window);
                still = now && last && now->client == last->client && now->frame == last->frame ? still + 1 : 0;
                last = now;
                return still >= 6;
            },
            10);
        return last;
    }

private:
    PrivateXServer server_;
    QProcess manager_;
    QString name_;
    Display* display_ = nullptr;
    bool managed_ = false;
};

class SettingsWindowX11Test : public ::testing::Test, protected FerluneLaunches {
protected:
    QProcess& start(const PrivateScreen& screen, double scale) {
        QProcessEnvironment env = environment();
        env.insert("DISPLAY", screen.name());
        env.insert("QT_SCALE_FACTOR", QString::number(scale));
        return FerluneLaunches::start({}, env);
    }

    // The program started, and its settings window opened by a second launch, as a user opens it.
    Window openSettings(const PrivateScreen& screen, double scale) {
        QProcess& first = start(screen, scale);
        std::string out;
        EXPECT_TRUE(waitFor(
            [&] {
                out += first.readAllStandardOutput().toStdString();
                return out.find("Ferlune is running.") != std::string::npos;
            },
            15))
            << out << first.readAllStandardError().toStdString();
        QProcess& second = start(screen, scale);
        second.waitForFinished(5000);
        Window window = 0;
        waitFor([&] { return (window = screen.find("Ferlune Settings")) != 0; }, 10);
        return window;
    }

    void quit(QProcess& process) {
        process.terminate();
        EXPECT_TRUE(process.waitForFinished(10000));
    }
};

TEST_F(SettingsWindowX11Test, OnASmallAndOnADoubledScreenTheFrameFitsItResizesAndItsSizeIsKept) {
    FERLUNE_REQUIRE_SERVICE(hasProgram("Xvfb") && hasProgram("openbox") && hasProgram("xdotool"),
                            "Xvfb, openbox and xdotool");
    struct Case {
        QSize screen;
        double scale;
        // A size the user gives the window, in the screen's pixels.
        QSize given;
    };
    const Case cases[] = {
        {{800, 600}, 1, {760, 520}},
        {{1920, 1080}, 2, {1600, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1×%2 at %3×").arg(c.screen.width()).arg(c.screen.height()).arg(c.scale).toStdString());
        std::filesystem::remove(root / "config" / "Ferlune" / "Ferlune.conf");
        PrivateScreen screen(c.screen);
        ASSERT_TRUE(screen.ready()) << "Xvfb with openbox did not start";
        const QRect whole(QPoint(0, 0), c.screen);

        const Window window = openSettings(screen, c.scale);
        ASSERT_NE(window, 0u) << "no settings window";
        const auto opened = screen.settled(window);
        ASSERT_TRUE(opened.has_value());
        EXPECT_TRUE(whole.contains(opened->frame)) << "frame " << opened->frame.x() << "," << opened->frame.y() << " "
                                                   << opened->frame.width() << "×" << opened->frame.height();
        // As large as the screen lets it be, up to 900 × 640.
        const QSize preferred = QSize(900, 640) * c.scale;
        EXPECT_TRUE(opened->client.width() == preferred.width() ||
                    opened->frame.width() >= c.screen.width() - 8 * c.scale)
            << opened->client.width();
        EXPECT_TRUE(opened->client.height() == preferred.height() ||
                    opened->frame.height() >= c.screen.height() - 40 * c.scale)
            << opened->client.height();
        EXPECT_TRUE(opened->maximum.isEmpty() || opened->maximum != opened->minimum) << "not resizable";
        EXPECT_LE(opened->minimum.width(), c.given.width());
        EXPECT_LE(opened->minimum.height(), c.given.height());

        // The user's size is taken and kept for the next launch.
        QProcess resize;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", screen.name());
        resize.setProcessEnvironment(env);
        resize.start("xdotool", {"windowsize", QString::number(window), QString::number(c.given.width()),
                                 QString::number(c.given.height())});
        resize.waitForFinished(5000);
        const auto given = screen.settled(window);
        ASSERT_TRUE(given.has_value());
        EXPECT_EQ(given->client.size(), c.given);
        EXPECT_TRUE(whole.contains(given->frame));

        quit(*processes.front());
        processes.clear();
        const Window again = openSettings(screen, c.scale);
        ASSERT_NE(again, 0u);
        const auto reopened = screen.settled(again);
        ASSERT_TRUE(reopened.has_value());
        EXPECT_EQ(reopened->client.size(), c.given) << "the size given before was not kept";
        EXPECT_TRUE(whole.contains(reopened->frame));
        quit(*processes.front());
        processes.clear();
    }
}

} // namespace
} // namespace ferlune
