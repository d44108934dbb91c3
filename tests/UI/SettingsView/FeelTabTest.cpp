/*
 * Tests for the feel page, which edits the feel settings through sliders, segmented pickers and
 * switches and previews haptic levels through the harness's haptics backend. Sliders are moved
 * with drag(), which mimics a press, move and release. The tests check how active-area edges are
 * clamped, that a drag is one undo step, and that the wheel goes to the page until a slider has
 * focus. They also check that haptic controls appear only where there are actuators.
 */
#include "UI/SettingsView/FeelTab.h"

#include "SettingsWorld.h"
#include "UI/Controls/MMSlider.h"
#include "UI/Controls/SegmentedControl.h"
#include "UI/Controls/ToggleSwitch.h"
#include "UI/SettingsView/ActiveAreaRow.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>

namespace ferlune {
namespace {

class FeelTabTest : public ViewTest {
protected:
    std::unique_ptr<FeelTab> page() {
        auto tab = std::make_unique<FeelTab>(world.store, *world.harness.coordinator);
        tab->show();
        return tab;
    }
    // Counts every haptic output, single actuations and patterns together, so a preview of either
    // kind counts once.
    std::size_t ticks() const {
        return world.harness.haptics.actuations.size() + world.harness.haptics.patterns.size();
    }
    // The user drags a slider to `position`.
    static void drag(QSlider* slider, int position) {
        // The press and release around the move make it a user drag, not a programmatic value set.
        slider->setSliderDown(true);
        slider->setSliderPosition(position);
        slider->setSliderDown(false);
    }

    SettingsWorld world;
};

TEST_F(FeelTabTest, ActiveAreaKeepsItsGapAndReadsTruncatedPercents) {
    struct Case {
        const char* name;
        ActiveArea before;
        bool moveStart;
        // Thousandths of the edge: 300 is 0.3.
        int position; // thousandths
        ActiveArea after;
    };
    // The area keeps at least 0.1 between start and end. Dragging the start to 0.48 with the end
    // at 0.5 stops at 0.4, and dragging the end to 0.65 with the start at 0.6 stops at 0.7. With
    // the start at 0.9 the end cannot leave 1.
    const Case cases[] = {
        {"start moves freely", {0, 1}, true, 300, {0.3, 1}},
        {"start stops a tenth before the end", {0, 0.5}, true, 480, {0.4, 0.5}},
        {"end stops a tenth after the start", {0.6, 1}, false, 650, {0.6, 0.7}},
        {"with the start at 0.9 the end stays at 1", {0.9, 1}, false, 100, {0.9, 1}},
    };
    auto tab = page();
    ActiveAreaRow* row = tab->areaRow(Edge::left);
    EXPECT_EQ(row->readoutLabel()->text(), "0% – 100%");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the left edge in the store before dragging.
        world.store.setSettings([&] {
            Settings s = world.store.settings();
            s.feel.activeAreas.set(Edge::left, c.before);
            return s;
        }());
        drag(c.moveStart ? row->startSlider() : row->endSlider(), c.position);
        const ActiveArea stored = world.store.settings().feel.activeArea(Edge::left);
        EXPECT_NEAR(stored.start, c.after.start, 1e-9);
        EXPECT_NEAR(stored.end, c.after.end, 1e-9);
        // The stored start is rounded back to thousandths, so a clamped 0.4 expects 400, not the
        // dragged 480.
        EXPECT_EQ(row->startSlider()->value(), static_cast<int>(std::lround(c.after.start * 1000)))
            << "the thumb returns to the stored value";
    }
    // Percents are truncated: 0.199 reads 19%, not 20%.
    EXPECT_EQ(ActiveAreaRow::readout({0.199, 0.29}), "19% – 29%");
}

TEST_F(FeelTabTest, TheWheelScrollsThePageUntilTheUserPicksASlider) {
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    auto* tab = new FeelTab(world.store, *world.harness.coordinator);
    scroll.setWidget(tab);
    // A short viewport leaves the page room to scroll under the slider.
    scroll.resize(560, 300);
    scroll.show();
    QApplication::setActiveWindow(&scroll);
    drainEvents();
    QSlider* doubleTap = tab->doubleTapSlider()->slider();
    const double before = world.store.settings().feel.doubleTapMS;
    const int scrolledBefore = scroll.verticalScrollBar()->value();

    wheelDownOver(doubleTap);
    EXPECT_EQ(world.store.settings().feel.doubleTapMS, before) << "a slider passing under the pointer keeps its value";
    EXPECT_GT(scroll.verticalScrollBar()->value(), scrolledBefore) << "the page scrolls instead";
    EXPECT_FALSE(doubleTap->hasFocus()) << "the wheel gives no focus";

    // Focusing the slider, as a click would, hands it the wheel, and the page then stays put.
    doubleTap->setFocus(Qt::MouseFocusReason);
    const int scrolledAfter = scroll.verticalScrollBar()->value();
    wheelDownOver(doubleTap);
    EXPECT_NE(world.store.settings().feel.doubleTapMS, before) << "a slider the user picked takes the wheel";
    EXPECT_EQ(scroll.verticalScrollBar()->value(), scrolledAfter);
}

TEST_F(FeelTabTest, AFastDragIsOneUndoStep) {
    auto tab = page();
    QSlider* width = tab->edgeWidthSlider()->slider();
    width->setSliderDown(true);
    // Ten one-step moves 50 ms apart while held, each advancing the main clock, before a single
    // release.
    for (int step = 0; step < 10; ++step) {
        width->setSliderPosition(width->sliderPosition() + 1);
        world.main.advance(0.05);
    }
    width->setSliderDown(false);
    // After ten steps the width is expected above 8.
    EXPECT_GT(world.store.settings().feel.edgeWidthMM, 8);
    world.store.undo();
    // One undo returns to default Settings, so the whole drag was stored as a single step.
    EXPECT_EQ(world.store.settings(), Settings());
}

TEST_F(FeelTabTest, HapticsPreviewTicksOnceForEachNewLevel) {
    auto tab = page();
    const std::size_t before = ticks();
    // Clicking strong writes it and plays exactly one preview.
    tab->hapticsPicker()->segment(static_cast<int>(HapticLevel::strong))->click();
    EXPECT_EQ(world.store.settings().feel.haptics, HapticLevel::strong);
    EXPECT_EQ(ticks(), before + 1);
    // A change made elsewhere (the panel) ticks as well; choosing Off plays nothing.
    Settings off = world.store.settings();
    off.feel.haptics = HapticLevel::off;
    world.store.setSettings(off);
    EXPECT_EQ(ticks(), before + 1);
}

TEST_F(FeelTabTest, HapticsAreOfferedOnlyWhereSomethingCanTick) {
    for (bool actuators : {true, false}) {
        SCOPED_TRACE(actuators ? "actuator" : "no actuator");
        // Actuator presence is set before the page is built for each pass.
        world.harness.haptics.hasActuators = actuators;
        Settings strong;
        strong.feel.haptics = HapticLevel::strong;
        world.store.setSettings(strong);
        auto tab = page();
        tab->show();
        EXPECT_EQ(tab->hapticsPicker()->isVisible(), actuators);
        // shownLabel finds a visible label with that text, so the heading must hide along with the
        // picker.
        EXPECT_EQ(shownLabel(tab.get(), "Haptics") != nullptr, actuators);
        EXPECT_EQ(world.store.settings().feel.haptics, HapticLevel::strong) << "the setting stays in the file";
    }
}

TEST_F(FeelTabTest, NowPlayingNoteFollowsItsSwitch) {
    auto tab = page();
    // The note stays hidden while showNowPlaying is off and shows once the switch turns it on.
    EXPECT_TRUE(tab->nowPlayingNote()->isHidden());
    tab->nowPlayingSwitch()->click();
    EXPECT_TRUE(world.store.settings().feel.showNowPlaying);
    EXPECT_FALSE(tab->nowPlayingNote()->isHidden());
    tab->otherHudSwitch()->click();
    EXPECT_TRUE(world.store.settings().feel.showOtherHUD);
}

} // namespace
} // namespace ferlune
