#include "UI/Trackpad/TrackpadPreview.h"

#include "UI/Controls/Names.h"
#include "UI/Controls/Style.h"
#include "UI/ViewTestSupport.h"

#include <QApplication>
#include <QPainter>

namespace ferlune {
namespace {

// A 100 × 50 mm pad drawn 200 × 100 px: 2 px per millimetre, y growing downward on the image.
class TrackpadPreviewTest : public ViewTest {
protected:
    TrackpadPreviewTest() {
        live.width = 100;
        live.height = 50;
    }
    QImage draw(bool zones = true) const {
        QImage image(200, 100, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        TrackpadPreview::draw(p, QRectF(0, 0, 200, 100), live, feel, active, zones);
        return image;
    }
    static QColor at(const QImage& image, int x, int y) { return QColor::fromRgba(image.pixel(x, y)); }
    static bool near(const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3 && std::abs(a.alpha() - b.alpha()) <= 3;
    }

    LiveSnapshot live;
    Feel feel;
    EnumSet<Slot> active;
};

TEST_F(TrackpadPreviewTest, ActiveAreaBoundsTheBottomCapsule) {
    feel.activeAreas.set(Edge::bottom, ActiveArea{0.25, 0.75});
    active.insert(Slot::edgeBottom);
    const QImage image = draw();
    const QColor pad = at(image, 100, 50);
    // The capsule spans 12 + 0.25 × 76 = 31 mm to 69 mm, 62 … 138 px before its 1.5 px inset; its band is the
    // bottom 8 mm, 84 … 100 px.
    EXPECT_FALSE(near(at(image, 70, 92), pad));
    EXPECT_FALSE(near(at(image, 130, 92), pad));
    EXPECT_TRUE(near(at(image, 58, 92), pad));
    EXPECT_TRUE(near(at(image, 142, 92), pad));
    EXPECT_TRUE(near(at(image, 100, 80), pad)) << "above the edge band";
}

TEST_F(TrackpadPreviewTest, ZonesAreLitByActionAndSlide) {
    active.insert(Slot::edgeLeft);
    live.activeEdge = Edge::right;
    const QImage image = draw();
    const QColor pad = at(image, 100, 50);
    const QColor left = at(image, 8, 50);
    const QColor right = at(image, 192, 50);
    const QColor top = at(image, 100, 8);
    EXPECT_TRUE(near(right, Style::graphicAccent(QApplication::palette())))
        << "the slid edge is full accent although it has no action";
    EXPECT_FALSE(near(left, pad));
    EXPECT_FALSE(near(left, right));
    EXPECT_FALSE(near(top, left)) << "an edge without an action is not lit";

    const QImage bare = draw(false);
    EXPECT_TRUE(near(at(bare, 192, 50), at(bare, 100, 50))) << "without zones only the pad is drawn";
}

TEST_F(TrackpadPreviewTest, ZonesStayReadableOnADarkThemeWithADeepHighlight) {
    QPalette dark = darkPalette();
    const QColor window(0x24, 0x24, 0x24);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9e)); // about 2:1 on that window
    ASSERT_LT(Style::contrastRatio(dark.color(QPalette::Highlight), window), 2.5);
    active.insert(Slot::edgeLeft);
    active.insert(Slot::cornerTopRight);
    live.activeEdge = Edge::right;
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(window);
    {
        QPainter p(&image);
        TrackpadPreview::draw(p, QRectF(0, 0, 200, 100), live, feel, active, true, dark);
    }
    // The strongest ink inside a zone, against the window around the pad.
    const auto strongest = [&](const QRect& area) {
        double best = 1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                best = std::max(best, Style::contrastRatio(at(image, x, y), window));
            }
        }
        return best;
    };
    EXPECT_GE(strongest(QRect(188, 40, 8, 20)), 3.0) << "the slid edge";
    EXPECT_GE(strongest(QRect(0, 30, 18, 40)), 3.0) << "an edge with an action";
    EXPECT_GE(strongest(QRect(176, 0, 24, 24)), 3.0) << "a corner with an action";
    EXPECT_LT(strongest(QRect(80, 0, 40, 18)), 3.0) << "an edge without an action stays quiet";
}

TEST_F(TrackpadPreviewTest, PalmsAreOrangeOnlyAboveTheThreshold) {
    feel.palmThreshold = 22;
    live.touches = {TouchPoint{1, 25, 25, 22}, TouchPoint{2, 75, 25, 22.5}};
    const QImage image = draw(false);
    EXPECT_TRUE(near(at(image, 50, 50), Style::graphicAccent(QApplication::palette())));
    EXPECT_TRUE(near(at(image, 150, 50), QColor(255, 149, 0)));
}

TEST_F(TrackpadPreviewTest, TouchHeightsMapUpsideDown) {
    live.touches = {TouchPoint{1, 25, 0, 0}, TouchPoint{2, 75, 50, 0}};
    const QImage image = draw(false);
    EXPECT_TRUE(near(at(image, 50, 97), Style::graphicAccent(QApplication::palette()))) << "y = 0 is the bottom line";
    EXPECT_TRUE(near(at(image, 150, 2), Style::graphicAccent(QApplication::palette()))) << "y = height is the top line";
    EXPECT_FALSE(near(at(image, 50, 2), Style::graphicAccent(QApplication::palette())));
}

// The touches are drawn in bands; the bands must meet exactly, whatever the density and wherever the touch lands
// between pixels: the same picture as one disc with its ring drawn whole.
TEST_F(TrackpadPreviewTest, TouchesDrawnInBandsMatchOneWholeDisc) {
    feel.palmThreshold = 22;
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        for (const QPointF& at : {QPointF(25, 25), QPointF(25.3, 24.71), QPointF(61.9, 3.05)}) {
            live.touches = {TouchPoint{1, at.x(), at.y(), 4}, TouchPoint{2, at.x() + 3.3, at.y() + 2.2, 30}};
            const auto canvas = [&](bool banded) {
                QImage image((QSizeF(200, 100) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(QColor(40, 90, 160));
                QPainter p(&image);
                const QRectF area(0.4, 0.3, 199, 99.4);
                if (banded) {
                    TrackpadPreview::drawTouches(p, area, live, feel, QApplication::palette());
                    return image;
                }
                p.setRenderHint(QPainter::Antialiasing);
                p.translate(area.topLeft());
                QColor ring = Qt::white;
                ring.setAlphaF(0.9F);
                for (const TouchPoint& touch : live.touches) {
                    const QPointF centre(touch.x * area.width() / live.width,
                                         (live.height - touch.y) * area.height() / live.height);
                    p.setBrush(touch.majorAxis > feel.palmThreshold ? QColor(255, 149, 0)
                                                                    : Style::graphicAccent(QApplication::palette()));
                    p.setPen(QPen(ring, 1.5));
                    p.drawEllipse(centre, TrackpadPreview::touchDiameter / 2, TrackpadPreview::touchDiameter / 2);
                }
                return image;
            };
            EXPECT_EQ(canvas(true), canvas(false)) << "ratio " << ratio << " at " << at.x() << ", " << at.y();
        }
    }
}

TEST_F(TrackpadPreviewTest, PadWithoutSizeDrawsNothing) {
    live.width = 0;
    live.touches = {TouchPoint{1, 10, 10, 0}};
    EXPECT_EQ(inkShare(draw()), 0);
    EXPECT_EQ(qAlpha(draw().pixel(100, 50)), 0);
    EXPECT_TRUE(TrackpadPreview::fitted(QRectF(0, 0, 240, 148), 0, 50).isEmpty());
}

TEST_F(TrackpadPreviewTest, ZoneEmptyAfterItsInsetIsSkipped) {
    feel.activeAreas.set(Edge::right, ActiveArea{0.5, 0.5});
    active.insert(Slot::edgeRight);
    live.activeEdge = Edge::right;
    const QImage image = draw();
    for (int y = 40; y <= 60; ++y) {
        EXPECT_FALSE(near(at(image, 192, y), Style::graphicAccent(QApplication::palette()))) << y;
    }
}

TEST_F(TrackpadPreviewTest, WidgetKeepsAspectAndReadsTheNote) {
    TrackpadPreview preview;
    live.note = EngineNote::edgeSliding;
    preview.setState(live, feel, active, true);
    EXPECT_EQ(preview.accessibleName(), "Trackpad preview");
    EXPECT_EQ(preview.accessibleDescription(), "Sliding along the edge.");
    const QRectF r = TrackpadPreview::fitted(QRectF(0, 0, 300, 100), 100, 50);
    EXPECT_EQ(r, QRectF(50, 0, 200, 100));
}

TEST_F(TrackpadPreviewTest, MovingTouchesAreDrawnOnThePadKeptFromBefore) {
    TrackpadPreview preview;
    preview.resize(200, 100);
    active.insert(Slot::edgeLeft);
    live.touches = {TouchPoint{1, 30, 25, 4}};
    preview.setState(live, feel, active, true);
    static_cast<void>(preview.grab());
    ASSERT_EQ(preview.padsDrawn(), 1);
    for (const double x : {40.0, 50.0, 60.0}) {
        live.touches[0].x = x;
        preview.setState(live, feel, active, true);
        static_cast<void>(preview.grab());
    }
    EXPECT_EQ(preview.padsDrawn(), 1) << "the pad is drawn once while only the touches move";

    // The same picture as the whole drawing, on the window's background as the widget is shown.
    const QImage shown = preview.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QImage whole(200, 100, QImage::Format_ARGB32);
    whole.fill(preview.palette().window().color());
    {
        QPainter p(&whole);
        TrackpadPreview::draw(p, QRectF(0, 0, 200, 100), live, feel, active, true, preview.palette());
    }
    int differing = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            differing += near(at(shown, x, y), at(whole, x, y)) ? 0 : 1;
        }
    }
    EXPECT_EQ(differing, 0);

    // A slide lights its edge: the pad is drawn again; its end puts back the pad kept from before.
    live.activeEdge = Edge::left;
    preview.setState(live, feel, active, true);
    static_cast<void>(preview.grab());
    EXPECT_EQ(preview.padsDrawn(), 2);
    live.activeEdge.reset();
    preview.setState(live, feel, active, true);
    EXPECT_EQ(preview.grab().toImage().convertToFormat(QImage::Format_ARGB32),
              shown.convertToFormat(QImage::Format_ARGB32));
    live.activeEdge = Edge::left;
    preview.setState(live, feel, active, true);
    static_cast<void>(preview.grab());
    EXPECT_EQ(preview.padsDrawn(), 2) << "each look is drawn once";
}

TEST_F(TrackpadPreviewTest, RendersLiveDrawing) {
    TrackpadPreview preview;
    LiveSnapshot snapshot;
    snapshot.touches = {TouchPoint{1, 62, 5, 4}, TouchPoint{2, 20, 40, 30}};
    snapshot.activeEdge = Edge::bottom;
    preview.setState(snapshot, feel, {Slot::edgeLeft, Slot::edgeRight, Slot::cornerTopLeft}, true);
    preview.resize(240, 148);
    EXPECT_GT(inkShare(renderToPng(preview, "trackpad-preview")), 0.1);
}

} // namespace
} // namespace ferlune
