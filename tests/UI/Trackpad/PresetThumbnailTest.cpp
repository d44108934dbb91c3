/*
 * Checks how a preset thumbnail sizes itself, names its slots for accessibility, maps points to
 * slots and draws its marks. The pixel checks compare small squares of a rendered image against
 * the lightness of the empty middle cell.
 */
#include "UI/Trackpad/PresetThumbnail.h"
#include "UI/ViewTestSupport.h"

#include <cstdlib>

namespace ferlune {
namespace {

using PresetThumbnailTest = ViewTest;

// Fills the four edges and the top-left corner, leaving the other three corners and the middle
// cell empty.
SlotMap edgesOnly() {
    SlotMap map;
    map.set(Slot::edgeLeft, ActionConfig(ActionKind::volume));
    map.set(Slot::edgeRight, ActionConfig(ActionKind::brightness));
    map.set(Slot::edgeTop, ActionConfig(ActionKind::zoom));
    map.set(Slot::edgeBottom, ActionConfig(ActionKind::tracks));
    map.set(Slot::cornerTopLeft, ActionConfig::asUsual());
    return map;
}

TEST_F(PresetThumbnailTest, SizeSummaryAndMarks) {
    PresetThumbnail thumbnail(100);
    // A width of 100 gives a height of 62, so y = 0.83 × 62 ≈ 51.5 below falls in the bottom row.
    EXPECT_EQ(thumbnail.size(), QSize(100, 62));
    EXPECT_DOUBLE_EQ(thumbnail.cornerRadius(), 8.68);
    EXPECT_EQ(thumbnail.accessibleName(), "");
    thumbnail.setSlots(edgesOnly());
    EXPECT_EQ(thumbnail.accessibleName(), "Left edge: Volume, Right edge: Brightness, Top edge: Zoom, Bottom edge: "
                                          "Tracks, Top-left corner: As usual");
    EXPECT_EQ(thumbnail.slotAt(QPointF(50, 0.83 * 62)), Slot::edgeBottom);
    EXPECT_EQ(thumbnail.slotAt(QPointF(50, 31)), std::nullopt) << "the middle cell is empty";

    PresetThumbnail large(240);
    large.setSlots(edgesOnly());
    const QImage image = renderToPng(large, "preset-thumbnail");
    // Symbols stand in the middle cells of the outer rows and columns; the corners hold small dots.
    auto inkAround = [&image](double fx, double fy, int threshold) {
        int ink = 0;
        const int background = QColor(image.pixel(image.width() / 2, image.height() / 2)).lightness();
        const int cx = static_cast<int>(fx * image.width());
        const int cy = static_cast<int>(fy * image.height());
        for (int dy = -24; dy <= 24; ++dy) {
            for (int dx = -24; dx <= 24; ++dx) {
                ink += std::abs(QColor(image.pixel(cx + dx, cy + dy)).lightness() - background) > threshold ? 1 : 0;
            }
        }
        return ink;
    };
    EXPECT_GT(inkAround(0.12, 0.5, 60), 40);
    EXPECT_GT(inkAround(0.5, 0.83, 60), 40);
    // At threshold 60 the corner square shows nothing; only a lower threshold of 5 finds its mark.
    EXPECT_EQ(inkAround(0.88, 0.83, 60), 0);
    EXPECT_GT(inkAround(0.88, 0.83, 5), 20) << "a faint dot";
}

} // namespace
} // namespace ferlune
