/*
 * Tests the first-run tutorial. makeSteps turns the global edge and corner settings and the
 * available desktop facilities into an ordered list of practice steps, and counted advances a
 * step's progress from a TutorialEvent. TutorialView runs those steps on the real coordinator,
 * driven by the fixture's trackpad harness. While the view is shown, actions are suppressed; each
 * step counts up to TutorialView::complete, after which Next (or Return) moves on. Done on the
 * closing screen marks the tutorial done in the store and calls the close callback.
 */
#include <gtest/gtest.h>

#include "GestureCore/Settings.h"
#include "UI/FirstRun/TutorialView.h"
#include "UI/PanelTestSupport.h"
#include "UI/Trackpad/TrackpadPreview.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <set>

#include <initializer_list>
#include <utility>

namespace ferlune {
namespace {

using Step = TutorialView::Step;

// Turns off every edge and corner slot first, so only the listed slots are active, whatever the
// defaults are.
Settings withGlobal(std::initializer_list<std::pair<Slot, ActionKind>> active) {
    Settings settings;
    for (Slot slot : edgeSlots()) {
        settings.global.set(slot, ActionConfig::none());
    }
    for (Slot slot : cornerSlots()) {
        settings.global.set(slot, ActionConfig::none());
    }
    for (const auto& [slot, kind] : active) {
        // A default ActionConfig with only its kind set; the parameters keep their defaults.
        ActionConfig config;
        config.kind = kind;
        settings.global.set(slot, config);
    }
    return settings;
}

TEST(TutorialSteps, FollowTheActiveSlotsInPracticeOrder) {
    struct Case {
        const char* what;
        Settings settings;
        bool keyboardLight;
        std::vector<Step> expected;
    };
    // In these cases, slides come right before left, then bottom, and at most two slides appear.
    // At most one corner tap appears, chosen top-right first, then bottom-left. One fine step goes
    // to the first level edge in that order, and the closing screen always comes last.
    const Case cases[] = {
        {"nothing active: only the closing screen", withGlobal({}), true, {Step::done()}},
        {"one edge with a step kind: one slide, no fine step",
         withGlobal({{Slot::edgeBottom, ActionKind::tracks}}),
         true,
         {Step::slide(Edge::bottom), Step::done()}},
        {"left, top and bottom: slides on left then bottom, fine on the first level edge even if it is top",
         withGlobal({{Slot::edgeLeft, ActionKind::tabs},
                     {Slot::edgeTop, ActionKind::volume},
                     {Slot::edgeBottom, ActionKind::tracks}}),
         true,
         {Step::slide(Edge::left), Step::slide(Edge::bottom), Step::fine(Edge::top), Step::done()}},
        {"all four edges and corners: right before left, top-right corner first",
         withGlobal({{Slot::edgeLeft, ActionKind::brightness},
                     {Slot::edgeRight, ActionKind::volume},
                     {Slot::edgeTop, ActionKind::tabs},
                     {Slot::edgeBottom, ActionKind::tracks},
                     {Slot::cornerTopLeft, ActionKind::mute},
                     {Slot::cornerTopRight, ActionKind::playPause},
                     {Slot::cornerBottomLeft, ActionKind::mute}}),
         true,
         {Step::slide(Edge::right), Step::slide(Edge::left), Step::cornerTap(Corner::topRight), Step::fine(Edge::right),
          Step::done()}},
        {"corner order: bottom left before bottom right and top left",
         withGlobal({{Slot::cornerTopLeft, ActionKind::mute},
                     {Slot::cornerBottomRight, ActionKind::mute},
                     {Slot::cornerBottomLeft, ActionKind::playPause}}),
         true,
         {Step::cornerTap(Corner::bottomLeft), Step::done()}},
        {"keyboard light without a usable backlight: neither slide nor fine",
         withGlobal({{Slot::edgeRight, ActionKind::keyboardLight}, {Slot::edgeLeft, ActionKind::tabs}}),
         false,
         {Step::slide(Edge::left), Step::done()}},
        {"keyboard light with a backlight: slide and fine",
         withGlobal({{Slot::edgeRight, ActionKind::keyboardLight}}),
         true,
         {Step::slide(Edge::right), Step::fine(Edge::right), Step::done()}},
    };
    for (const Case& c : cases) {
        // Starts from every facility and removes the keyboard backlight for cases that have none,
        // which drops both its slide and its fine step.
        auto facilities = EnumSet<DesktopFacility>::all();
        if (!c.keyboardLight) {
            facilities.erase(DesktopFacility::keyboardLight);
        }
        EXPECT_EQ(TutorialView::makeSteps(c.settings, facilities), c.expected) << c.what;
    }
}

// Only global slots make steps; enabled app profiles that override a slot add nothing.
TEST(TutorialSteps, ProfilesDoNotChangeTheSteps) {
    Settings settings = withGlobal({{Slot::edgeRight, ActionKind::volume}});
    ASSERT_FALSE(settings.apps.empty());
    ActionConfig tabs;
    tabs.kind = ActionKind::tabs;
    for (AppProfile& profile : settings.apps) {
        profile.enabled = true;
        profile.overrides.set(Slot::edgeLeft, tabs);
    }
    EXPECT_EQ(TutorialView::makeSteps(settings, EnumSet<DesktopFacility>::all()),
              (std::vector<Step>{Step::slide(Edge::right), Step::fine(Edge::right), Step::done()}));
}

TutorialEvent slideOn(Edge edge, bool fine = false) {
    // Wraps an edge slide into a TutorialEvent; fine marks a fine-level slide.
    return TutorialEvent{TutorialEvent::Step{edge, fine}};
}

TutorialEvent tapOn(Corner corner) {
    return TutorialEvent{TutorialEvent::DoubleTap{corner}};
}

TEST(TutorialCounting, CountsOnlyTheStepsPlace) {
    struct Case {
        const char* what;
        Step step;
        int progress;
        TutorialEvent event;
        int expected;
    };
    // counted returns the new progress. A slide step counts any slide on its edge, fine or not; a
    // fine step counts only fine slides on its edge. A tap on the step's corner jumps straight to
    // 4, the closing screen ignores everything, and progress at 4 stays there.
    const Case cases[] = {
        {"slide on its edge", Step::slide(Edge::right), 0, slideOn(Edge::right), 1},
        {"fine slide on its edge counts for a slide", Step::slide(Edge::right), 2, slideOn(Edge::right, true), 3},
        {"slide on another edge", Step::slide(Edge::right), 1, slideOn(Edge::left), 1},
        {"double tap during a slide", Step::slide(Edge::right), 1, tapOn(Corner::topRight), 1},
        {"complete: further steps ignored", Step::slide(Edge::right), 4, slideOn(Edge::right), 4},
        {"fine step with the fine flag", Step::fine(Edge::top), 0, slideOn(Edge::top, true), 1},
        {"plain step during a fine step", Step::fine(Edge::top), 1, slideOn(Edge::top), 1},
        {"fine step on another edge", Step::fine(Edge::top), 1, slideOn(Edge::left, true), 1},
        {"double tap on its corner completes at once", Step::cornerTap(Corner::bottomLeft), 0,
         tapOn(Corner::bottomLeft), 4},
        {"double tap on another corner", Step::cornerTap(Corner::bottomLeft), 0, tapOn(Corner::topLeft), 0},
        {"slide during a corner step", Step::cornerTap(Corner::bottomLeft), 0, slideOn(Edge::bottom), 0},
        {"closing screen ignores everything", Step::done(), 0, slideOn(Edge::right), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TutorialView::counted(c.step, c.progress, c.event), c.expected) << c.what;
    }
}

TEST(TutorialCounting, FourStepsInEitherDirectionCompleteASlide) {
    // A step carries no direction: up, down, up, down on the right edge are four steps.
    int progress = 0;
    // Four calls starting from 0 reach complete, one per slide on the right edge.
    for (int i = 0; i < 4; ++i) {
        progress = TutorialView::counted(Step::slide(Edge::right), progress, slideOn(Edge::right));
    }
    EXPECT_EQ(progress, TutorialView::complete);
}

class TutorialViewTest : public AppViewTest {
protected:
    std::unique_ptr<TutorialView> makeView() {
        // Uses the store and coordinator of the fixture, counts calls of the close callback, and
        // assumes every desktop facility is available.
        auto view = std::make_unique<TutorialView>(
            store, coordinator(), [this] { ++closes; }, EnumSet<DesktopFacility>::all());
        return view;
    }
    // The practice gesture of the classic right edge: eight 1 mm frames, two level steps.
    void slideRightTwice() {
        harness.slideRight(20, 28);
        // Lifts the finger and lets the harness settle, so the coordinator reports the whole
        // gesture before the next check.
        harness.lift();
        harness.settle();
    }
    int closes = 0;
};

TEST_F(TutorialViewTest, PractisesOnTheRealCoordinatorWithoutActions) {
    change([](Settings& s) { s.global = withGlobal({{Slot::edgeRight, ActionKind::volume}}).global; });
    auto view = makeView();
    ASSERT_EQ(view->step(), Step::slide(Edge::right));
    view->show();
    activate(*view);
    harness.settle();
    // With only the right edge active there are two counted steps, a slide and a fine slide; the
    // closing screen is not counted.
    EXPECT_EQ(view->stepCountLabel()->text(), "Step 1 of 2");
    EXPECT_EQ(view->instructionLabel()->text(),
              "Slide one finger along the right edge (Volume). Feel the tick at every step.");
    EXPECT_TRUE(view->preview()->activeSlots().contains(Slot::edgeRight));
    EXPECT_EQ(view->mainButton()->text(), "Skip this step");

    slideRightTwice();
    EXPECT_EQ(view->progress(), 2);
    EXPECT_EQ(view->progressBar()->value(), 2);
    // The volume level received no steps, which shows that the coordinator is in tutorial mode
    // while the view is shown.
    EXPECT_TRUE(harness.volumeLevel.steps.empty()) << "nothing is performed while practising";
    slideRightTwice();
    EXPECT_EQ(view->progress(), 4);
    EXPECT_EQ(view->mainButton()->text(), "Next");
    EXPECT_TRUE(view->checkMark()->isVisibleTo(view.get()));
    slideRightTwice();
    EXPECT_EQ(view->progress(), 4) << "further steps are ignored until Next";

    // Once the step is complete, Return acts as Next: the fine step begins with its progress reset
    // to 0.
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(view->step(), Step::fine(Edge::right));
    EXPECT_EQ(view->progress(), 0);

    view->hide();
    harness.settle();
    slideRightTwice();
    EXPECT_FALSE(harness.volumeLevel.steps.empty()) << "hiding the view leaves tutorial mode";
    // changes counts only the change call above, so practising writes no settings.
    EXPECT_EQ(changes, 1) << "only the test's own settings";
}

// "Show the tutorial again" opens it also when no trackpad is connected: it says so before asking for a slide,
// and asks again once one comes.
TEST_F(TutorialViewTest, WithoutATrackpadTheInstructionSaysSoFirst) {
    change([](Settings& s) { s.global = withGlobal({{Slot::edgeRight, ActionKind::volume}}).global; });
    auto view = makeView();
    const QString slide = view->instructionLabel()->text();
    // The instruction changes as soon as the touch status says there is no trackpad, before the
    // view is shown, and returns to the slide text once the status is running again.
    coordinator().touchStatus.set(TouchInput::Status::noTrackpad);
    EXPECT_NE(view->instructionLabel()->text(), slide);
    view->show();
    drainEvents();
    EXPECT_GE(view->instructionLabel()->height(),
              view->instructionLabel()->heightForWidth(view->instructionLabel()->width()))
        << "cut off";
    renderToPng(*view, QStringLiteral("tutorial-no-trackpad"));
    coordinator().touchStatus.set(TouchInput::Status::running);
    EXPECT_EQ(view->instructionLabel()->text(), slide);
}

TEST_F(TutorialViewTest, ASlideStepPromisesATickOnlyWhereTheTrackpadCanTick) {
    change([](Settings& s) { s.global = withGlobal({{Slot::edgeRight, ActionKind::volume}}).global; });
    // With no actuators, the slide instruction leaves out the sentence about feeling a tick.
    harness.haptics.hasActuators = false;
    auto view = makeView();
    EXPECT_EQ(view->instructionLabel()->text(), "Slide one finger along the right edge (Volume).");
}

// Steps: slide right, tap the top-right corner, fine slide right, closing screen. Escape skips one
// step at a time; Return does nothing until a step is complete or the closing screen is reached.
TEST_F(TutorialViewTest, EscapeSkipsTheStepAndNeverClosesTheWindow) {
    change([](Settings& s) {
        s.global = withGlobal({{Slot::edgeRight, ActionKind::volume}, {Slot::cornerTopRight, ActionKind::mute}}).global;
    });
    auto view = makeView();
    view->show();
    activate(*view);
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(view->step(), Step::slide(Edge::right)) << "Return does nothing before the step is complete";
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(view->step(), Step::cornerTap(Corner::topRight));
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(view->progressBar()->isVisibleTo(view.get())) << "no bar for a corner";
    EXPECT_EQ(view->instructionLabel()->text(), "Double-tap the top-right corner (Mute). It will not click.");
    // Two presses of Escape skip the corner and the fine step and reach the closing screen; a
    // further Escape there changes nothing.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(view->step(), Step::done());
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(store.settings().general.tutorialDone);
    // The closing screen hides the step count and the skip button and offers Done, which sets
    // tutorialDone and calls close exactly once.
    EXPECT_FALSE(view->stepCountLabel()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->skipTutorialButton()->isVisibleTo(view.get()));
    EXPECT_EQ(view->mainButton()->text(), "Done");

    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_TRUE(store.settings().general.tutorialDone);
    EXPECT_EQ(closes, 1);
}

TEST_F(TutorialViewTest, SkipTutorialMarksItDone) {
    auto view = makeView();
    view->show();
    // Skipping from the first step marks the tutorial done and closes, without going through the
    // steps.
    QTest::mouseClick(view->skipTutorialButton(), Qt::LeftButton);
    EXPECT_TRUE(store.settings().general.tutorialDone);
    EXPECT_EQ(closes, 1);
}

TEST_F(TutorialViewTest, NothingActiveShowsOnlyTheClosingScreen) {
    change([](Settings& s) { s.global = withGlobal({}).global; });
    auto view = makeView();
    // With every slot off, the only step is the closing screen, with no step count and no active
    // slots in the preview.
    EXPECT_EQ(view->steps(), std::vector<Step>{Step::done()});
    EXPECT_FALSE(view->stepCountLabel()->isVisibleTo(view.get()));
    EXPECT_EQ(view->instructionLabel()->text(),
              "That's it. Click the Ferlune icon in the tray to change any edge or corner.");
    EXPECT_TRUE(view->preview()->activeSlots().empty());
}

TEST_F(TutorialViewTest, TheWindowKeepsItsHeightThroughEveryStepAndShowsEachInstructionWhole) {
    // The defaults give every kind of step: two slides, a corner, a fine slide, the closing screen.
    auto view = makeView();
    // The default settings give one step of each kind, five in all, so every layout is measured.
    ASSERT_EQ(view->steps().size(), 5U);
    view->show();
    std::vector<int> heights;
    for (std::size_t i = 0; i < view->steps().size(); ++i) {
        drainEvents();
        // Activates the layout so that the height read reflects the current step, not the previous
        // one.
        view->layout()->activate();
        heights.push_back(view->height());
        QLabel* instruction = view->instructionLabel();
        EXPECT_GE(instruction->height(), instruction->heightForWidth(instruction->width())) << "step " << i;
        // advance moves on whether or not the step is complete, which lets the loop visit every
        // step.
        view->advance();
    }
    // All the recorded heights must be equal: the set of them has exactly one member.
    EXPECT_EQ(std::set<int>(heights.begin(), heights.end()).size(), 1U) << ::testing::PrintToString(heights);
}

TEST_F(TutorialViewTest, RendersFirstStepAndClosingScreen) {
    auto view = makeView();
    view->resize(view->sizeHint());
    const QImage first = renderToPng(*view, QStringLiteral("tutorial-first-step"));
    EXPECT_EQ(first.width(), TutorialView::width * 2);
    EXPECT_GT(inkShare(first), 0.02);
    // Advances until the closing screen, then renders it at its own size hint.
    while (view->step().kind != Step::Kind::done) {
        view->advance();
    }
    view->resize(view->sizeHint());
    const QImage closing = renderToPng(*view, QStringLiteral("tutorial-closing"));
    EXPECT_GT(inkShare(closing), 0.02);
}

} // namespace
} // namespace ferlune
