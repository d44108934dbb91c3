#include "Platform/Overlays/HUD.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Overlays/Sim/SimHudView.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

class HUDTest : public ::testing::Test {
protected:
    SimHudView view;
    ManualScheduler main;
    HUD hud{view, main};
};

TEST_F(HUDTest, LevelFillsTheBarAndNoLevelHidesIt) {
    hud.show("speaker.wave.2.fill", "Volume of Music", 0.37);
    ASSERT_TRUE(view.bar.has_value());
    EXPECT_NEAR(*view.bar, 37, 1e-9);
    EXPECT_EQ(view.symbol, "speaker.wave.2.fill");

    hud.show("forward.fill", "Next track", std::nullopt);
    EXPECT_EQ(view.bar, std::nullopt);
    EXPECT_EQ(view.symbol, "forward.fill");
    EXPECT_EQ(view.text, "Next track");
    EXPECT_EQ(view.announcements, (std::vector<std::string>{"Volume of Music", "Next track"}));
}

TEST_F(HUDTest, SitsCentredLowOnTheScreen) {
    view.screen = Rect{100, 30, 1000, 800};
    hud.show(std::nullopt, "x", std::nullopt);
    // Bottom edge 14 % of the height above the bottom of the usable area.
    EXPECT_EQ(view.position, (Point{500, 830 - 112 - 200}));

    view.screen.reset();
    view.position.reset();
    hud.show(std::nullopt, "x", std::nullopt);
    EXPECT_EQ(view.position, std::nullopt);
    EXPECT_TRUE(view.visible);
}

TEST_F(HUDTest, EachShowKeepsTheDisplayUpForAnotherInterval) {
    hud.show(std::nullopt, "one", std::nullopt);
    main.advance(0.5);
    hud.show(std::nullopt, "two", std::nullopt);
    main.advance(1.05);
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.fades, 0);
    main.advance(0.1);
    EXPECT_EQ(view.fades, 1);
    main.advance(HUD::fadeDuration);
    EXPECT_FALSE(view.visible);
    EXPECT_EQ(view.frontCount, 1);
}

TEST_F(HUDTest, ShowDuringTheFadeBringsTheDisplayBackAndKeepsIt) {
    hud.show(std::nullopt, "one", std::nullopt);
    main.advance(HUD::hideDelay + 0.1);
    ASSERT_EQ(view.fades, 1);
    hud.show(std::nullopt, "two", std::nullopt);
    EXPECT_EQ(view.alpha, 1);
    EXPECT_EQ(view.frontCount, 2);
    // The first fade's end passes without taking the new display away.
    main.advance(HUD::fadeDuration);
    EXPECT_TRUE(view.visible);
    main.advance(HUD::hideDelay + HUD::fadeDuration);
    EXPECT_FALSE(view.visible);
}

TEST_F(HUDTest, ReducedMotionHidesWithoutFading) {
    view.reducedMotion = true;
    hud.show(std::nullopt, "x", 0.5);
    main.advance(HUD::hideDelay);
    EXPECT_FALSE(view.visible);
    EXPECT_EQ(view.fades, 0);
}

TEST_F(HUDTest, HideAfterTheControllerIsGoneDoesNothing) {
    auto local = std::make_unique<HUD>(view, main);
    local->show(std::nullopt, "x", std::nullopt);
    local.reset();
    main.advance(5);
    EXPECT_TRUE(view.visible);
}

} // namespace
} // namespace ferlune
