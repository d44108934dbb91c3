#include "UI/SettingsView/GroupedForm.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QRegion>

#include <gtest/gtest.h>

namespace ferlune {
namespace {

// What the box is painted over: a grey that its light and its dark tint both change.
const QColor below(128, 128, 128);

// The section's box painted whole, at `ratio`.
QImage paintedWhole(QFrame& box, qreal ratio) {
    QImage whole((QSizeF(box.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    whole.setDevicePixelRatio(ratio);
    whole.fill(below);
    box.render(&whole, QPoint(), QRegion(box.rect()), QWidget::DrawChildren);
    return whole;
}

// A repaint of part of a section's box (a row's control, the live trackpad drawing inside it) leaves exactly the
// pixels a whole repaint does, in light and dark and at both densities: inside, where it fills plainly, and where
// the part reaches the outline or a rounded corner.
TEST(GroupedFormTest, APartRepaintedLooksAsTheWholeBoxPainted) {
    const QPalette light;
    const QPalette dark(QColor(0x1e, 0x1e, 0x1e));
    struct Case {
        const char* what;
        QRegion part;
    };
    const Case cases[] = {
        {"inside", QRegion(40, 30, 60, 24)},
        {"two rectangles inside", QRegion(40, 30, 20, 20).united(QRegion(70, 60, 30, 40))},
        {"a band across the whole width", QRegion(0, 40, 320, 20)},
        {"the left edge", QRegion(0, 40, 20, 20)},
        {"the top edge", QRegion(60, 0, 40, 12)},
        {"a rounded corner", QRegion(0, 0, 14, 14)},
        {"inside and a corner", QRegion(40, 30, 20, 20).united(QRegion(306, 166, 14, 14))},
    };
    for (const QPalette& palette : {light, dark}) {
        for (const qreal ratio : {1.0, 2.0}) {
            FormSection section(QStringLiteral("Section"), QString());
            section.setPalette(palette);
            section.addCaption(QStringLiteral("A caption in the box"));
            QFrame& box = *section.box();
            box.setFixedSize(320, 180);
            const QImage whole = paintedWhole(box, ratio);
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << c.what << " at " << ratio << (&palette == &dark ? ", dark" : ""));
                QImage repainted = whole.copy();
                repainted.setDevicePixelRatio(ratio);
                {
                    // What the box painted there is gone: only the repaint can put it back.
                    QPainter blank(&repainted);
                    blank.setClipRegion(c.part);
                    blank.fillRect(box.rect(), below);
                }
                // The region's top left corner lands on the offset given.
                box.render(&repainted, c.part.boundingRect().topLeft(), c.part, QWidget::DrawChildren);
                EXPECT_EQ(repainted, whole);
            }
        }
    }
}

} // namespace
} // namespace ferlune
