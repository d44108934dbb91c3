/*
 * Tests MicBadgeController on three levels: the pure mapping from mode, call, talking and mute to
 * a badge state; the choice of a window origin from a saved point and the available screen areas;
 * and the live controller driven through AppViewTest's coordinator, store and defaults. In the
 * live tests the view is created lazily on the first visible state, then shown, hidden and
 * relabelled as published values change. It is placed top-centre or at a saved origin, and it
 * writes its origin back only when a drag ends. The last test checks the view alone: it takes the
 * mouse, has a tooltip, and renders with ink.
 */
#include <gtest/gtest.h>

#include "UI/Overlays/MicBadgeController.h"
#include "UI/Overlays/MicBadgeView.h"
#include "UI/PanelTestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace ferlune {
namespace {

using State = MicBadgeController::State;

TEST(MicBadgeState, FollowsModeCallTalkingAndMute) {
    struct Case {
        MicBadgeMode mode;
        bool inCall;
        bool talking;
        bool muted;
        State expected;
    };
    // Read row by row: off always hides; whenMuted shows talking even unmuted and outside a call;
    // inCalls needs a call; in every row with talking set and the badge shown, talking wins over
    // muted.
    const Case cases[] = {
        {MicBadgeMode::off, true, true, true, State::hidden},
        {MicBadgeMode::off, false, false, true, State::hidden},
        {MicBadgeMode::whenMuted, false, false, false, State::hidden},
        {MicBadgeMode::whenMuted, false, false, true, State::muted},
        {MicBadgeMode::whenMuted, false, true, true, State::talking},
        {MicBadgeMode::whenMuted, false, true, false, State::talking},
        {MicBadgeMode::inCalls, false, false, true, State::hidden},
        {MicBadgeMode::inCalls, false, true, true, State::hidden},
        {MicBadgeMode::inCalls, true, false, true, State::muted},
        {MicBadgeMode::inCalls, true, true, true, State::talking},
        {MicBadgeMode::inCalls, true, false, false, State::hidden},
    };
    for (const Case& c : cases) {
        // The stream message prints every input, so a failing row can be found without an index.
        EXPECT_EQ(MicBadgeController::stateFor(c.mode, c.inCall, c.talking, c.muted), c.expected)
            << "mode " << static_cast<int>(c.mode) << " call " << c.inCall << " talking " << c.talking << " muted "
            << c.muted;
    }
}

TEST(MicBadgePlacement, SavedPlaceUsedWithinTheSlackElseTopCentre) {
    const QRect left{0, 0, 1280, 800};
    // The right screen is shorter, so its last row is 767 and its last column is 1280 + 1024 - 1 =
    // 2303.
    const QRect right{1280, 0, 1024, 768};
    const std::vector<QRect> areas{left, right};
    const QSize size{150, 34};
    // Top centre of the fallback area: 1280 / 2 - 150 / 2 = 565 across, topMargin down.
    const QPoint fallback{640 - 75, MicBadgeController::topMargin};
    struct Case {
        const char* what;
        std::optional<QPoint> saved;
        std::optional<QPoint> expected;
    };
    // The 19 and 21 px pairs bracket how far a saved point may stray outside the union of areas
    // before it is dropped for the fallback.
    const Case cases[] = {
        {"inside the first screen", QPoint(100, 200), QPoint(100, 200)},
        {"inside the second screen", QPoint(2000, 700), QPoint(2000, 700)},
        {"19 px above the top", QPoint(100, -19), QPoint(100, -19)},
        {"21 px above the top", QPoint(100, -21), fallback},
        {"19 px right of the last screen", QPoint(2303 + 19, 100), QPoint(2303 + 19, 100)},
        {"21 px right of the last screen", QPoint(2303 + 21, 100), fallback},
        {"21 px below the shorter screen", QPoint(2000, 767 + 21), fallback},
        {"a display no longer connected", QPoint(-3000, 100), fallback},
        {"nothing saved", std::nullopt, fallback},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MicBadgeController::origin(c.saved, areas, left, size), c.expected) << c.what;
    }
    // With no fallback area, an unreachable saved point yields no origin at all.
    EXPECT_EQ(MicBadgeController::origin(QPoint(-3000, 0), areas, std::nullopt, size), std::nullopt);
}

class MicBadgeControllerTest : public AppViewTest {
protected:
    void setMode(MicBadgeMode mode) {
        // Goes through change(), so each mode switch counts in the changes tally used by
        // EqualStatesAreDroppedAndNothingIsWritten.
        change([mode](Settings& s) { s.call.badge = mode; });
    }
};

// One view lives through the whole sequence; turning the badge off or leaving the call only hides
// it.
TEST_F(MicBadgeControllerTest, ShowsHidesAndRelabelsFromPublishedState) {
    MicBadgeController controller(coordinator(), store, defaults);
    EXPECT_EQ(controller.panel(), nullptr) << "no window before the first visible state";

    setMode(MicBadgeMode::whenMuted);
    coordinator().micMuted.set(true);
    ASSERT_NE(controller.panel(), nullptr);
    EXPECT_TRUE(controller.panel()->isVisible());
    EXPECT_EQ(controller.panel()->text(), "Microphone off");
    EXPECT_EQ(controller.panel()->accessibleName(), "Microphone off");

    coordinator().talking.set(true);
    EXPECT_EQ(controller.panel()->text(), "Talking");
    EXPECT_EQ(controller.panel()->accessibleName(), "Talking");
    coordinator().talking.set(false);
    EXPECT_EQ(controller.panel()->text(), "Microphone off");

    MicBadgeView* window = controller.panel();
    setMode(MicBadgeMode::off);
    EXPECT_FALSE(window->isVisible()) << "switching the mode off hides it at once";
    setMode(MicBadgeMode::inCalls);
    EXPECT_FALSE(window->isVisible()) << "muted outside a call";
    coordinator().inCall.set(true);
    EXPECT_TRUE(window->isVisible());
    coordinator().inCall.set(false);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(controller.panel(), window) << "the window is kept, only hidden";
}

// The controller starts after the state is already visible, so construction alone must create the
// panel.
TEST_F(MicBadgeControllerTest, EqualStatesAreDroppedAndNothingIsWritten) {
    setMode(MicBadgeMode::whenMuted);
    coordinator().micMuted.set(true);
    // Resetting here leaves only later writes in the count.
    changes = 0;
    MicBadgeController controller(coordinator(), store, defaults);
    ASSERT_NE(controller.panel(), nullptr);
    // A name set from outside stays until the badge has something new to say.
    controller.panel()->setAccessibleName(QStringLiteral("untouched"));
    republishEverything();
    // An unrelated setting republishes the settings without changing the badge state.
    change([](Settings& s) { s.feel.haptics = HapticLevel::strong; });
    EXPECT_EQ(controller.panel()->accessibleName(), "untouched");
    EXPECT_EQ(changes, 1) << "only the test's own change";
    // Placing the badge at construction must not persist an origin; only a drag does.
    EXPECT_FALSE(defaults.contains(MicBadgeController::originKey));
}

TEST_F(MicBadgeControllerTest, PlacedFromTheSavedPlaceOrTopCentre) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    setMode(MicBadgeMode::whenMuted);
    coordinator().micMuted.set(true);
    {
        MicBadgeController controller(coordinator(), store, defaults);
        ASSERT_NE(controller.panel(), nullptr);
        // Example: a 1920-wide area at x 0 and a 150-wide panel give x = 960 - 75 = 885.
        EXPECT_EQ(controller.panel()->pos(), QPoint(area.x() + area.width() / 2 - controller.panel()->width() / 2,
                                                    area.y() + MicBadgeController::topMargin));
    }
    defaults.setValue(MicBadgeController::originKey, QPoint(area.x() + 40, area.y() + 50));
    {
        MicBadgeController controller(coordinator(), store, defaults);
        EXPECT_EQ(controller.panel()->pos(), QPoint(area.x() + 40, area.y() + 50));
    }
    // A list of two numbers and one space-separated string both parse; text that is not a number
    // and an empty variant give nullopt.
    EXPECT_EQ(MicBadgeController::parseOrigin(QStringList{"12", "34"}), QPoint(12, 34));
    EXPECT_EQ(MicBadgeController::parseOrigin(QStringLiteral("12 34")), QPoint(12, 34));
    EXPECT_EQ(MicBadgeController::parseOrigin(QStringLiteral("twelve")), std::nullopt);
    EXPECT_EQ(MicBadgeController::parseOrigin(QVariant()), std::nullopt);
}

// The badge sits at (100, 100) and the grab is 10 px inside it. The release's global point is
// (110, 110) + (80, 40) = (190, 150), and minus the grab that gives (180, 140). The move event's
// offset does not decide the final place.
TEST_F(MicBadgeControllerTest, DragSavesTheNewPlace) {
    setMode(MicBadgeMode::whenMuted);
    coordinator().micMuted.set(true);
    MicBadgeController controller(coordinator(), store, defaults);
    MicBadgeView* badge = controller.panel();
    ASSERT_NE(badge, nullptr);
    badge->move(100, 100);
    const QPoint grab(10, 10);
    QTest::mousePress(badge, Qt::LeftButton, {}, grab);
    QMouseEvent move(QEvent::MouseMove, QPointF(grab), QPointF(badge->mapToGlobal(grab) + QPoint(60, 30)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(badge, &move);
    // Nothing is written mid-drag, only on release.
    EXPECT_FALSE(defaults.contains(MicBadgeController::originKey)) << "saved when the drag ends";
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(grab), QPointF(QPoint(110, 110) + QPoint(80, 40)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(badge, &release);
    EXPECT_EQ(badge->pos(), QPoint(180, 140));
    EXPECT_EQ(MicBadgeController::parseOrigin(defaults.value(MicBadgeController::originKey)), QPoint(180, 140));
}

TEST_F(MicBadgeControllerTest, BadgeTakesTheMouseUnlikeTheDisplays) {
    // Built without a controller, so only the view's own attributes and drawing are checked.
    MicBadgeView badge(MicBadgeController::State::muted);
    EXPECT_FALSE(badge.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(badge.toolTip(), "Drag to move");
    const QImage muted = renderToPng(badge, QStringLiteral("badge-muted-view"));
    // The rendered image is twice the widget's size in each dimension.
    EXPECT_EQ(muted.size(), badge.size() * 2);
    EXPECT_GT(inkShare(muted), 0.3);
    badge.setState(MicBadgeController::State::talking);
    // The talking label differs from the muted one, so the size is taken again before rendering.
    badge.resize(badge.sizeHint());
    const QImage talking = renderToPng(badge, QStringLiteral("badge-talking-view"));
    EXPECT_GT(inkShare(talking), 0.3);
}

} // namespace
} // namespace ferlune
