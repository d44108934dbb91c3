#include "App/SettingsWindow.h"

#include <gtest/gtest.h>

#include <optional>

namespace ferlune::SettingsWindow {
namespace {

TEST(SettingsWindowGeometry, OpensAtTheKeptSizeWithinTheRoomAndNeverBelowTheMinimumThatFits) {
    struct Case {
        const char* what;
        std::optional<QSize> kept;
        QSize room;
        QSize expected;
    };
    const Case cases[] = {
        {"first time, large screen", std::nullopt, {1912, 1044}, {900, 640}},
        {"first time, 800 × 600", std::nullopt, {792, 564}, {792, 564}},
        {"first time, 1080p at 2×", std::nullopt, {952, 504}, {900, 504}},
        {"kept size", QSize(1200, 800), {1912, 1044}, {1200, 800}},
        {"kept size larger than this screen", QSize(1200, 800), {792, 564}, {792, 564}},
        {"kept size below the minimum", QSize(300, 200), {1912, 1044}, {720, 480}},
        {"screen smaller than the minimum", std::nullopt, {632, 440}, {632, 440}},
        {"kept size unreadable", QSize(), {1912, 1044}, {900, 640}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geometry::openingSize(c.kept, c.room), c.expected) << c.what;
    }
}

TEST(SettingsWindowGeometry, AFrameOffTheScreenIsMovedBackWithItsTitleBarFirst) {
    const QRect area(0, 30, 800, 570); // a panel along the top
    struct Case {
        const char* what;
        QRect frame;
        QPoint expected;
    };
    const Case cases[] = {
        {"inside stays", {10, 40, 700, 500}, {10, 40}},
        {"left of the screen", {-49, 40, 700, 500}, {0, 40}},
        {"under the panel", {10, 0, 700, 500}, {10, 30}},
        {"past the right and bottom", {300, 300, 700, 500}, {100, 100}},
        {"larger than the screen: top left on it", {-80, -80, 1000, 700}, {0, 30}},
    };
    for (const Case& c : cases) {
        const QRect kept = Geometry::keptInside(c.frame, area);
        EXPECT_EQ(kept.topLeft(), c.expected) << c.what;
        EXPECT_EQ(kept.size(), c.frame.size()) << c.what;
    }
}

} // namespace
} // namespace ferlune::SettingsWindow
