#include "App/DeferredOverlays.h"
#include "UI/Overlays/AppStripWidget.h"
#include "UI/Overlays/ClipWheelWidget.h"
#include "UI/Overlays/HudLevelBar.h"
#include "UI/Overlays/HudWidget.h"

#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

namespace ferlune {
namespace {

// Until they are warmed or used, the displays cost nothing at start: questions that need no window make none.
TEST(DeferredOverlaysTest, NothingIsMadeBeforeUseOrWarming) {
    DeferredOverlays overlays;
    EXPECT_FALSE(overlays.hud().isVisible());
    overlays.hud().orderOut();
    overlays.strip().orderOut();
    EXPECT_FALSE(overlays.wheel().isVisible());
    overlays.wheel().orderOut();
    EXPECT_FALSE(overlays.made());

    overlays.warm();
    EXPECT_TRUE(overlays.made());
    EXPECT_FALSE(overlays.hudWidget().isVisible());
    EXPECT_FALSE(overlays.stripWidget().isVisible());
    EXPECT_FALSE(overlays.wheelWidget().isVisible());
}

// The views stand for the windows from the start: a first use makes the window and reaches it, and warming
// afterwards leaves what a display shows alone.
TEST(DeferredOverlaysTest, FirstUseMakesTheWindowAndWarmingKeepsItsContent) {
    DeferredOverlays overlays;
    overlays.hud().setContent(std::nullopt, "Brightness", 30);
    overlays.hud().orderFront();
    EXPECT_TRUE(overlays.hud().isVisible());

    overlays.warm();
    HudWidget& hud = overlays.hudWidget();
    EXPECT_TRUE(hud.isVisible());
    EXPECT_EQ(hud.textLabel()->text(), "Brightness");
    EXPECT_EQ(hud.levelBar()->value(), 30);
    overlays.hud().orderOut();
    EXPECT_FALSE(hud.isVisible());
}

} // namespace
} // namespace ferlune
