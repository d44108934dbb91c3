#pragma once

#include "Core/LiveSnapshot.h"
#include "GestureCore/EnumSet.h"
#include "GestureCore/Feel.h"
#include "GestureCore/Slot.h"

#include <QPalette>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace ferlune {

// The trackpad drawn to scale: the pad, optionally the zones the gesture engine uses (the active part of each
// edge and the four corner areas, lit by which slots have an action and which edge is being slid on), and the
// live touches, palms in orange. What it shows is a pure function of its four inputs. The pad and its zones are
// kept as a picture while they stay the same, so that a frame in which only the touches moved draws the touches
// on that picture, in the small area they left and entered.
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
    // The two layers of draw(): the pad with its zones, and the touches over it.
    static void drawPad(QPainter& painter, const QRectF& canvas, const LiveSnapshot& live, const Feel& feel,
                        EnumSet<Slot> activeSlots, bool showZones, const QPalette& palette);
    static void drawTouches(QPainter& painter, const QRectF& canvas, const LiveSnapshot& live, const Feel& feel,
                            const QPalette& palette);
    // The largest rectangle of the pad's aspect ratio centred in `bounds`; empty for a pad without a size.
    static QRectF fitted(const QRectF& bounds, double widthMM, double heightMM);

    static constexpr double touchDiameter = 14;
    // The height of the bands a touch is drawn in, in the widget's pixels.
    static constexpr int touchBandHeight = 2;

    QSize sizeHint() const override { return {240, 148}; }

    // How many times the pad and its zones have been drawn, for the tests: once per look, not once per frame.
    int padsDrawn() const { return padsDrawn_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the pad's picture shows besides the widget's size: everything but the touches.
    struct PadLook {
        QSize size;
        qreal ratio = 0;
        qint64 palette = 0;
        double width = 0;
        double height = 0;
        std::optional<Edge> activeEdge;
        Feel feel;
        EnumSet<Slot> activeSlots;
        bool showZones = true;
        friend bool operator==(const PadLook&, const PadLook&) = default;
    };
    PadLook padLook(qreal ratio) const;
    // Where the touches of `live` are drawn in the widget, each with its ring.
    QRegion touchArea(const LiveSnapshot& live) const;

    LiveSnapshot live_;
    Feel feel_;
    EnumSet<Slot> activeSlots_;
    bool showZones_ = true;
    // The pictures of the latest looks, newest last: a slide lights an edge and its end puts the look back, and
    // neither draws the pad again.
    static constexpr std::size_t keptPads = 4;
    std::vector<std::pair<PadLook, QPixmap>> pads_;
    int padsDrawn_ = 0;
};

} // namespace ferlune
