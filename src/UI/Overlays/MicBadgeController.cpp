/*
 * Keeps the floating microphone badge in line with the coordinator's mute, talking and call state
 * and the settings' badge mode. Every change re-reads all four inputs and works out one state, and
 * only a new state reaches show(). show() either hides the existing window or makes, sizes, raises
 * and announces it. The window is placed once, when it is made, from the saved corner or the main
 * screen, and each finished drag saves its corner again.
 */
#include "Core/Coordinator.h"
#include "Core/SettingsStore.h"
#include "Core/UserDefaults.h"

#include "MicBadgeController.h"

#include "MicBadgeView.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

namespace ferlune {

MicBadgeController::MicBadgeController(Coordinator& coordinator, SettingsStore& store, UserDefaults& defaults)
    : coordinator_(coordinator), store_(store), defaults_(defaults) {
    // One callback serves every subscription; it ignores the value it is given, and update() reads
    // all inputs afresh.
    const auto changed = [this](const auto&) { update(); };
    subscriptions_.push_back(coordinator_.micMuted.subscribe(changed));
    subscriptions_.push_back(coordinator_.talking.subscribe(changed));
    subscriptions_.push_back(coordinator_.inCall.subscribe(changed));
    subscriptions_.push_back(store_.subscribe(changed));
    // Works out the starting state at once, so a badge that should show at start appears without
    // waiting for a change.
    update();
}

MicBadgeController::~MicBadgeController() = default;

void MicBadgeController::update() {
    const State next = stateFor(store_.settings().call.badge, coordinator_.inCall.value(), coordinator_.talking.value(),
                                coordinator_.micMuted.value());
    // Settings change for many reasons; the badge redraws and speaks only when its own state changes.
    if (last_ == next) {
        return;
    }
    last_ = next;
    show(next);
}

void MicBadgeController::show(State state) {
    state_ = state;
    if (state == State::hidden) {
        if (panel_) {
            panel_->hide();
        }
        return;
    }
    MicBadgeView& view = panel_ ? *panel_ : makePanel();
    // The state is set before resizing, because sizeHint() measures the text of the current state.
    view.setState(state);
    // The top-left corner stays where it is; the pill grows or shrinks to the right.
    view.resize(view.sizeHint());
    view.show();
    view.raise();
    view.announce();
}

MicBadgeView& MicBadgeController::makePanel() {
    // Made as muted; show() sets the real state straight after.
    panel_ = std::make_unique<MicBadgeView>(State::muted);
    panel_->onMoved = [this](QPoint) { saveOrigin(); };
    const QSize size = panel_->sizeHint();
    // Sized before it is placed, since origin() centres the badge by this size.
    panel_->resize(size);

    const std::optional<QPoint> saved = parseOrigin(defaults_.value(originKey));
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.push_back(screen->availableGeometry());
    }
    std::optional<QRect> mainArea;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        mainArea = primary->availableGeometry();
    }
    // With no result the window stays where Qt put it.
    if (const std::optional<QPoint> place = origin(saved, areas, mainArea, size)) {
        panel_->move(*place);
    }
    return *panel_;
}

void MicBadgeController::saveOrigin() {
    if (panel_) {
        defaults_.setValue(originKey, panel_->pos());
    }
}

std::optional<QPoint> MicBadgeController::parseOrigin(const QVariant& stored) {
    if (stored.typeId() == QMetaType::QPoint) {
        return stored.toPoint();
    }
    // Written by hand: "x,y" (which the defaults file reads back as a list of two texts) or "x y".
    QStringList parts = stored.toStringList();
    // A single text such as "40 120" is split on runs of commas and white space.
    if (parts.size() == 1) {
        parts = parts[0].split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    }
    // Anything but exactly two parts, an empty value included, means no saved place.
    if (parts.size() != 2) {
        return std::nullopt;
    }
    bool xOK = false;
    bool yOK = false;
    const int x = parts[0].trimmed().toInt(&xOK);
    const int y = parts[1].trimmed().toInt(&yOK);
    // A part that is not a whole number rejects the whole value.
    if (!xOK || !yOK) {
        return std::nullopt;
    }
    return QPoint(x, y);
}

} // namespace ferlune
