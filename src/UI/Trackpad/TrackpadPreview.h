#pragma once

#include "Core/LiveSnapshot.h"
#include "GestureCore/EnumSet.h"
#include "GestureCore/Feel.h"
#include "GestureCore/Slot.h"

#include <QPalette>
#include <QWidget>

namespace ferlune {

// The trackpad drawn to scale: the pad, optionally the zones the gesture engine uses (the active part of each
// edge and the four corner areas, lit by which slots have an action and which edge is being slid on), and the
// live touches, palms in orange. A pure function of its four inputs; it keeps nothing between frames.
class TrackpadPreview : public QWidget {
    Q_OBJECT
public:
    explicit TrackpadPreview(QWidget* parent = nullptr);

    void setState(const LiveSnapshot& live, const Feel& feel, EnumSet<Slot> activeSlots, bool showZones);
    const LiveSnapshot& live() const { return live_; }
    EnumSet<Slot> activeSlots() const { return activeSlots_; }

    // The drawing into `canvas` (already at the pad's aspect ratio), in the colours of `palette` (a default
    // palette is the application's). A pad without a size draws nothing.
    static void draw(QPainter& painter, const QRectF& canvas, const LiveSnapshot& live, const Feel& feel,
                     EnumSet<Slot> activeSlots, bool showZones, const QPalette& palette = QPalette());
    // The largest rectangle of the pad's aspect ratio centred in `bounds`; empty for a pad without a size.
    static QRectF fitted(const QRectF& bounds, double widthMM, double heightMM);

    static constexpr double touchDiameter = 14;

    QSize sizeHint() const override { return {240, 148}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LiveSnapshot live_;
    Feel feel_;
    EnumSet<Slot> activeSlots_;
    bool showZones_ = true;
};

} // namespace ferlune
