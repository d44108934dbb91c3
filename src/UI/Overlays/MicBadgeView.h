#pragma once

#include "MicBadgeController.h"
#include "OverlayPanel.h"

#include <functional>

namespace ferlune {

// The floating microphone badge: a red "Microphone off" or green "Talking" pill. Unlike the on-screen displays it
// takes the mouse, so that it can be dragged anywhere; it still never takes the focus.
class MicBadgeView final : public OverlayPanel {
public:
    using State = MicBadgeController::State;

    static constexpr int symbolPixels = 14;
    static constexpr int textPixels = 13;
    static constexpr int spacing = 8;
    static constexpr int horizontalPadding = 14;
    static constexpr int verticalPadding = 8;
    static constexpr double fillOpacity = 0.92;

    explicit MicBadgeView(State state, QWidget* parent = nullptr);

    void setState(State state);
    State state() const { return state_; }
    QString text() const;
    QSize sizeHint() const override;

    // Tells assistive technology the text now shown, by changing the accessible name.
    void announce();

    // Called with the new top-left corner when a drag ends.
    std::function<void(QPoint)> onMoved;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont textFont() const;

    State state_;
    // Where in the badge the drag started; none while no drag is under way.
    std::optional<QPoint> grab_;
};

} // namespace ferlune
