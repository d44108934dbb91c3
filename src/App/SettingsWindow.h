#pragma once

#include "Platform/Clipboard/ClipboardHistory.h"
#include "Platform/Clipboard/Sim/SimClipboard.h"
#include "Platform/Desktop/Sim/SimFrontApplication.h"

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

#include <filesystem>
#include <optional>

class QWidget;

namespace ferlune {

class UserDefaults;

namespace SettingsWindow {

// A clipboard history with nothing copied and no favourites, on a clipboard of its own: what the window shows
// where the user's clips must not appear (pictures) or where the program keeps no history. Its favourites file
// lies in a fresh temporary place and is removed with it.
class EmptyClipboardHistory {
public:
    explicit EmptyClipboardHistory(Executor& main);
    ~EmptyClipboardHistory();
    EmptyClipboardHistory(const EmptyClipboardHistory&) = delete;
    EmptyClipboardHistory& operator=(const EmptyClipboardHistory&) = delete;

    ClipboardHistory& history() { return history_; }

private:
    std::filesystem::path file_;
    SimClipboard clipboard_;
    SimFrontApplication front_;
    ClipboardHistory history_;
};

// The settings window's size and place, in device-independent pixels: it opens at the size the user last gave it
// (at first 900 × 640) where that fits the available area of its screen, else at what fits; it can be resized
// (maximized too) down to a minimum that fits an 800 × 600 screen and a 1920 × 1080 one at twice the scale; its
// frame is kept on the screen when it opens; and the size the user gives it is kept in the user defaults.
class Geometry : public QObject {
public:
    static constexpr const char* sizeKey = "settingsWindowSize";
    // The room a window manager's frame takes before it says (openbox: 1 on the sides, 20 on top, 5 below).
    static constexpr QMargins frameAllowance{4, 28, 4, 8};

    // Sizes, places and watches `window`, which it belongs to; before the window is first shown.
    static void apply(QWidget& window, UserDefaults& defaults);

    // The client size to open at: `wanted` (the remembered size, else the preferred one), no smaller than the
    // minimum, and no larger than `room`, which wins over the minimum on a screen smaller than that.
    static QSize openingSize(std::optional<QSize> wanted, QSize room);
    // `frame` moved (no further than needed) to lie inside `area`; its top left corner stays inside when it is
    // the larger, so that the title bar and its buttons can be reached.
    static QRect keptInside(QRect frame, QRect area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Geometry(QWidget& window, UserDefaults& defaults);
    void keepOnScreen();

    QWidget& window_;
    UserDefaults& defaults_;
    // Between a show and the first look at the frame with the window manager's margins known.
    bool placing_ = false;
    // The last size set by us, so that the window manager's confirmation of it is not taken for the user's.
    QSize asked_;
};

} // namespace SettingsWindow
} // namespace ferlune
