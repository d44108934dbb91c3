/*
 * Tests for the calibration page, which shows live touches from the coordinator and edits the palm
 * threshold in the settings store. Each test builds the tab over a shared SettingsWorld. It pushes
 * values through the coordinator's observable live snapshot and touch status, then checks the
 * labels the tab redraws in response. sizeLine is checked directly as a static helper.
 */
#include "UI/SettingsView/CalibrateTab.h"

#include "SettingsWorld.h"
#include "UI/Controls/MMSlider.h"
#include "UI/Controls/Names.h"

#include <QLabel>
#include <QSlider>

namespace ferlune {
namespace {

class CalibrateTabTest : public ViewTest {
protected:
    SettingsWorld world;
};

TEST_F(CalibrateTabTest, TouchLinesColourPalmsAndFollowTheThreshold) {
    CalibrateTab tab(world.store, *world.harness.coordinator);
    tab.show();
    // Before any snapshot arrives there are no touch lines, and the headline waits.
    EXPECT_TRUE(tab.touchLines().empty());
    EXPECT_EQ(tab.explanation()->text(), "Waiting for a touch.");

    LiveSnapshot live;
    // The two sizes, 22 and 34, straddle the default palm threshold with one sitting exactly on
    // it, so only one line takes the palm colour.
    live.touches = {TouchPoint{1, 30.5, 40.26, 22}, TouchPoint{2, 90, 20, 34}};
    live.note = EngineNote::palm;
    world.harness.coordinator->live.set(live);
    ASSERT_EQ(tab.touchLines().size(), 2U);
    // A y of 40.26 shows rounded to one decimal as 40.3, and the size is given one decimal as
    // well.
    EXPECT_EQ(tab.touchLines()[0]->text(), "x 30.5 mm   y 40.3 mm   size 22.0");
    auto colour = [](QLabel* label) { return label->palette().color(QPalette::WindowText); };
    EXPECT_NE(colour(tab.touchLines()[0]), colour(tab.touchLines()[1])) << "exactly at the threshold is no palm";
    EXPECT_EQ(tab.explanation()->text(), "Ignored: looks like a palm.");

    QSlider* slider = tab.palmSlider()->slider();
    // The down, move, up sequence mirrors a user drag to the slider's minimum, which is expected
    // to store a threshold of 10.
    slider->setSliderDown(true);
    slider->setSliderPosition(slider->minimum());
    slider->setSliderDown(false);
    EXPECT_EQ(world.store.settings().feel.palmThreshold, 10);
    EXPECT_EQ(colour(tab.touchLines()[0]), colour(tab.touchLines()[1])) << "both above 10 now";

    // A snapshot with no touches clears every line, but the headline keeps the last note instead
    // of going back to waiting.
    world.harness.coordinator->live.set(LiveSnapshot{{}, EngineNote::palm, 100, 60, std::nullopt, false});
    EXPECT_TRUE(tab.touchLines().empty());
    EXPECT_EQ(tab.explanation()->text(), "Ignored: looks like a palm.") << "the last note stays";
}

TEST_F(CalibrateTabTest, SizeLineNamesExternalTrackpadsAndTheirCount) {
    LiveSnapshot live;
    // With default snapshot fields the line gives the trackpad dimensions; an external trackpad
    // adds a suffix, and two connected trackpads add their count.
    EXPECT_EQ(CalibrateTab::sizeLine(live, 1), "Trackpad: 124.8 × 76.8 mm");
    live.external = true;
    EXPECT_EQ(CalibrateTab::sizeLine(live, 1), "Trackpad: 124.8 × 76.8 mm · External trackpad");
    live.external = false;
    EXPECT_EQ(CalibrateTab::sizeLine(live, 2), "Trackpad: 124.8 × 76.8 mm · 2 trackpads connected");
}

TEST_F(CalibrateTabTest, WithoutATrackpadTheHeadlineSaysSoInsteadOfWaitingAndNoSizeIsShown) {
    CalibrateTab tab(world.store, *world.harness.coordinator);
    tab.show();
    // The waiting text comes from the same explanation function the tab uses, so the checks do not
    // depend on its wording.
    const QString waiting = explanation(world.harness.coordinator->live.value().note);
    world.harness.coordinator->touchStatus.set(TouchInput::Status::noTrackpad);
    EXPECT_NE(tab.explanation()->text(), waiting);
    EXPECT_FALSE(tab.sizeLabel()->isVisible()) << "a size from before any frame is no trackpad's";
    // Saves an image of the no-trackpad state under this name.
    renderToPng(tab, QStringLiteral("settings-calibrate-no-trackpad"));
    // Going back to running restores both the waiting headline and the size line.
    world.harness.coordinator->touchStatus.set(TouchInput::Status::running);
    EXPECT_EQ(tab.explanation()->text(), waiting);
    EXPECT_TRUE(tab.sizeLabel()->isVisible());
}

} // namespace
} // namespace ferlune
