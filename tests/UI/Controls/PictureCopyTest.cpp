#include "UI/Controls/PictureCopy.h"

#include "UI/ViewTestSupport.h"

namespace ferlune {
namespace {

using PictureCopyTest = ViewTest;

// A picture kept at the target's density, copied within an area of several rectangles: inside the area the target
// shows the picture, outside it keeps what it had, at 1× and 2× and whether the picture is an image or a pixmap.
TEST_F(PictureCopyTest, CopiesTheAreaOnlyAtEveryDensity) {
    const QRegion area = QRegion(2, 3, 10, 4) + QRegion(20, 10, 6, 12) + QRegion(8, 18, 5, 5);
    for (const qreal ratio : {1.0, 2.0}) {
        for (const bool pixmap : {false, true}) {
            QImage picture((QSizeF(32, 24) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(ratio);
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    picture.setPixel(x, y, qRgba(x * 5, y * 7, 200, 255));
                }
            }
            QImage target(picture.size(), QImage::Format_ARGB32_Premultiplied);
            target.setDevicePixelRatio(ratio);
            target.fill(Qt::black);
            {
                QPainter painter(&target);
                if (pixmap) {
                    copyPicture(painter, area, QPointF(0, 0), QPixmap::fromImage(picture));
                } else {
                    copyPicture(painter, area, QPointF(0, 0), picture);
                }
            }
            int wrong = 0;
            for (int y = 0; y < target.height(); ++y) {
                for (int x = 0; x < target.width(); ++x) {
                    const bool inside = area.contains(QPoint(static_cast<int>(x / ratio), static_cast<int>(y / ratio)));
                    const QRgb expected = inside ? picture.pixel(x, y) : qRgba(0, 0, 0, 255);
                    wrong += target.pixel(x, y) == expected ? 0 : 1;
                }
            }
            EXPECT_EQ(wrong, 0) << "ratio " << ratio << (pixmap ? ", pixmap" : ", image");
        }
    }
}

} // namespace
} // namespace ferlune
