/*
 * Checks PanelPlacement's geometry. origin picks the panel's top-left corner from the tray icon's
 * rectangle, or from the pointer when there is no usable rectangle, within the screen's available
 * area. capped cuts a panel taller than that area down to its height. Each case is a table row
 * whose text names it on failure.
 */
#include <gtest/gtest.h>

#include "UI/Panel/PanelPlacement.h"

#include <optional>

namespace ferlune {
namespace {

// One 1440 × 900 screen; the tray bars take 24 px at the top or at the bottom.
constexpr QSize panel{560, 600};

TEST(PanelPlacement, OpensBesideTheIconAndStaysOnScreen) {
    const QRect topBar{0, 24, 1440, 876};
    const QRect bottomBar{0, 0, 1440, 876};
    struct Case {
        const char* what;
        std::optional<QRect> icon;
        QPoint pointer;
        QRect available;
        QPoint expected;
    };
    // Worked numbers: an icon at x 700 and 24 wide centres at 712, and half the 560 px panel is
    // 280, so x is 432. For the right-end icon, 1428 minus 280 gives 1148, and 1148 plus 560
    // passes 1440, so x is clamped to 880.
    const Case cases[] = {
        {"top tray: below the icon, centred on it",
         QRect(700, 0, 24, 24),
         {},
         topBar,
         QPoint(712 - 280, 24 + PanelPlacement::gap)},
        {"bottom tray: above the icon",
         QRect(700, 876, 24, 24),
         {},
         bottomBar,
         QPoint(712 - 280, 876 - PanelPlacement::gap - 600)},
        {"icon at the right end: kept inside the right edge",
         QRect(1416, 0, 24, 24),
         {},
         topBar,
         QPoint(1440 - 560, 24 + PanelPlacement::gap)},
        {"icon at the left end: kept inside the left edge",
         QRect(0, 876, 24, 24),
         {},
         bottomBar,
         QPoint(0, 876 - PanelPlacement::gap - 600)},
        {"no icon place: at the pointer", std::nullopt, QPoint(300, 200), topBar, QPoint(300, 200)},
        {"no icon place, pointer near the corner: pulled inside", std::nullopt, QPoint(1400, 890), topBar,
         QPoint(1440 - 560, 900 - 600)},
        {"an empty icon rectangle counts as no place", QRect(), QPoint(10, 30), topBar, QPoint(10, 30)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelPlacement::origin(c.icon, c.pointer, c.available, panel), c.expected) << c.what;
    }
}

TEST(PanelPlacement, TallPanelIsCappedToTheScreenAndStartsAtItsTop) {
    const QRect available{0, 24, 1440, 500};
    // 900 px is more than the 500 px available, so the height becomes 500. With no room left,
    // origin puts the panel at the area's top, y 24, instead of the icon's bottom plus the gap.
    const QSize size = PanelPlacement::capped(QSize(560, 900), available);
    EXPECT_EQ(size, QSize(560, 500));
    EXPECT_EQ(PanelPlacement::origin(QRect(700, 0, 24, 24), {}, available, size), QPoint(432, 24));
    EXPECT_EQ(PanelPlacement::capped(QSize(560, 300), available), QSize(560, 300));
}

} // namespace
} // namespace ferlune
