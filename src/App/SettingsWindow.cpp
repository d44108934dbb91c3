#include "SettingsWindow.h"

#include "Core/UserDefaults.h"
#include "GestureCore/Uuid.h"
#include "UI/SettingsView/SettingsView.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ferlune::SettingsWindow {

EmptyClipboardHistory::EmptyClipboardHistory(Executor& main)
    : file_(std::filesystem::temp_directory_path() / ("ferlune-no-clips-" + Uuid::random().string()) /
            "pinned-clips.json"),
      history_(
          ClipboardHistory::Backends{.clipboard = clipboard_, .front = front_, .main = main, .pinnedFile = file_}) {}

EmptyClipboardHistory::~EmptyClipboardHistory() {
    std::error_code ignored;
    std::filesystem::remove_all(file_.parent_path(), ignored);
}

namespace {

QSize minimumSize() {
    return {SettingsView::minimumWidth, SettingsView::minimumHeight};
}

QRect availableArea(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

} // namespace

Geometry::Geometry(QWidget& window, UserDefaults& defaults) : QObject(&window), window_(window), defaults_(defaults) {}

QSize Geometry::openingSize(std::optional<QSize> wanted, QSize room) {
    const QSize preferred(SettingsView::windowWidth, SettingsView::windowHeight);
    QSize size = wanted && wanted->isValid() ? *wanted : preferred;
    return size.expandedTo(minimumSize()).boundedTo(room);
}

QRect Geometry::keptInside(QRect frame, QRect area) {
    if (frame.right() > area.right()) {
        frame.moveRight(area.right());
    }
    if (frame.bottom() > area.bottom()) {
        frame.moveBottom(area.bottom());
    }
    if (frame.left() < area.left()) {
        frame.moveLeft(area.left());
    }
    if (frame.top() < area.top()) {
        frame.moveTop(area.top());
    }
    return frame;
}

void Geometry::apply(QWidget& window, UserDefaults& defaults) {
    auto* geometry = new Geometry(window, defaults);
    window.setWindowFlag(Qt::WindowMaximizeButtonHint);
    std::optional<QSize> remembered;
    if (const QVariant kept = defaults.value(sizeKey); kept.typeId() == QMetaType::QSize) {
        remembered = kept.toSize();
    }
    const QRect area = availableArea(window);
    const QSize room = area.isValid() ? area.size().shrunkBy(frameAllowance) : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize size = openingSize(remembered, room);
    window.setMinimumSize(minimumSize().boundedTo(room));
    window.resize(size);
    geometry->asked_ = size;
    if (area.isValid()) {
        // Centred; a top-level widget's position is that of its frame.
        QRect frame(QPoint(), size.grownBy(frameAllowance));
        frame.moveCenter(area.center());
        window.move(keptInside(frame, area).topLeft());
    }
    window.installEventFilter(geometry);
}

bool Geometry::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Show:
        placing_ = true;
        keepOnScreen();
        break;
    case QEvent::Move:
        if (placing_) {
            keepOnScreen();
        }
        break;
    case QEvent::Resize:
        if (placing_) {
            keepOnScreen();
        } else if (window_.isVisible() && !window_.isMaximized() && !window_.isFullScreen() &&
                   window_.size() != asked_) {
            // The user's own size, kept for the next time the window opens.
            asked_ = window_.size();
            defaults_.setValue(sizeKey, asked_);
        }
        break;
    default:
        break;
    }
    return false;
}

void Geometry::keepOnScreen() {
    const QRect area = availableArea(window_);
    if (!area.isValid() || window_.isMaximized() || window_.isFullScreen()) {
        return;
    }
    const QRect client = window_.geometry();
    QRect frame = window_.frameGeometry();
    // Until the window manager has framed the window its margins are unknown; a manager that draws no frame
    // leaves the window in this state, which keeps the client on the screen.
    if (frame != client) {
        placing_ = false;
    }
    const QSize margins = frame.size() - client.size();
    const QSize fits = client.size().boundedTo(area.size() - margins);
    if (fits != client.size()) {
        asked_ = fits;
        window_.resize(fits);
        frame.setSize(fits + margins);
    }
    const QRect inside = keptInside(frame, area);
    if (inside.topLeft() != frame.topLeft()) {
        window_.move(inside.topLeft());
    }
}

} // namespace ferlune::SettingsWindow
