/*
 * Tests OnboardingView, the first-run window. It lists setup steps worked out from the AccessGaps
 * a PermissionMonitor reports and switches its bottom buttons as trust changes. steps and
 * allSetText are static functions of the gaps, checked through tables. Other tests change what the
 * monitor finds and check that the view rebuilds its rows, its session note and its all-set line.
 * The fixture counts how often the setup help is shown and how often the done callback is called.
 */
#include "UI/PanelTestSupport.h"

#include "UI/FirstRun/OnboardingView.h"
#include "UI/FirstRun/SetupHelpView.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace ferlune {
namespace {

// Uses the permission monitor from AppViewTest, with its help hook counting calls instead of
// opening a window.
class OnboardingViewTest : public AppViewTest {
protected:
    OnboardingViewTest() {
        permission.showHelp = [this] { ++helpShown; };
    }
    int helpShown = 0;
    int done = 0;
};

// Untrusted shows Later and Open Setup Help, with the latter as default; trusted shows Start
// Tutorial and the all-set line.
TEST_F(OnboardingViewTest, BottomFollowsTheTrustBothWays) {
    permission.trusted.set(false);
    OnboardingView view(permission, [this] { ++done; });
    view.show();
    EXPECT_TRUE(view.laterButton()->isVisible());
    EXPECT_TRUE(view.openSetupButton()->isVisible());
    EXPECT_FALSE(view.startTutorialButton()->isVisible());
    EXPECT_EQ(view.defaultButton(), view.openSetupButton());
    EXPECT_EQ(view.openSetupButton()->text(), "Open Setup Help");

    // Sets the fixture's trust flag, then advances the main clock by one poll interval and checks,
    // so the monitor picks up the change as a poll would.
    trusted = true;
    main.advance(PermissionMonitor::pollInterval);
    permission.check();
    EXPECT_TRUE(view.startTutorialButton()->isVisible());
    EXPECT_TRUE(view.allSetLabel()->isVisible());
    EXPECT_FALSE(view.laterButton()->isVisible());
    EXPECT_EQ(view.defaultButton(), view.startTutorialButton());

    // Setting the flag back brings back the untrusted buttons. Changes of trust never call done.
    permission.trusted.set(false);
    EXPECT_FALSE(view.startTutorialButton()->isVisible());
    EXPECT_TRUE(view.openSetupButton()->isVisible());
    EXPECT_EQ(done, 0);
}

TEST_F(OnboardingViewTest, StepsNameWhatIsActuallyMissing) {
    const QString help = "Click “Open Setup Help”.";
    const QString group = "Add yourself to the input group as it shows, then log in again.";
    const QString desktop = "Start Ferlune from your desktop: it works in an X11 or a Wayland session.";
    const QString uinput =
        "Let Ferlune use /dev/uinput as it shows, so that it can hold the pointer still and press keys.";
    const QString xtest =
        "Turn on the X server’s XTest extension: without it Ferlune cannot press keys or click for you.";
    const QString xinput = "Turn on the X server’s XInput 2 extension: without it Ferlune cannot watch the pointer.";
    const QString lid = "Open the lid or connect a trackpad: Ferlune found none.";
    const QString comeBack = "Come back: Ferlune notices by itself.";
    const QString restart = "Then start Ferlune again in the new session.";
    const QString startAgain = "Then start Ferlune again.";
    struct Case {
        const char* what;
        AccessGaps gaps;
        QStringList steps;
    };
    // In these cases, "Open Setup Help" leads whenever access needs the help, and the group step
    // follows when nodes may be unreadable. X server and session steps end in a restart, uinput
    // ends in "start again", and otherwise the view says to come back. noFrontApp and
    // noWindowMoves add no step, and noTrackpad adds the lid step before the closing line.
    const Case cases[] = {
        {"trackpad not readable", {.trackpadUnreadable = true}, {help, group, comeBack}},
        {"no session", {.noSession = true}, {desktop, restart}},
        {"no XTest", {.noXTest = true}, {xtest, restart}},
        {"no XInput 2", {.noXInput2 = true}, {xinput, restart}},
        {"neither extension", {.noXTest = true, .noXInput2 = true}, {xtest, xinput, restart}},
        {"no session and no access to the nodes",
         {.noSession = true, .trackpadUnreadable = true},
         {help, desktop, group, restart}},
        {"Wayland without uinput",
         {.wayland = true, .noPointerHold = true, .noPostedKeys = true},
         {help, uinput, startAgain}},
        {"Wayland without uinput, nothing readable",
         {.trackpadUnreadable = true, .wayland = true, .noPointerHold = true},
         {help, group, uinput, startAgain}},
        {"Wayland on a desktop that tells nothing, uinput there",
         {.wayland = true, .noFrontApp = true, .noWindowMoves = true},
         {help, group, comeBack}},
        {"no XTest and no trackpad", {.noXTest = true, .noTrackpad = true}, {xtest, lid, restart}},
        {"nothing missing any more", {}, {help, group, comeBack}},
        {"only no trackpad", {.noTrackpad = true}, {help, group, lid, comeBack}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own monitor, whose callback returns that case's gaps. It captures c
        // by reference, which stays valid for the iteration.
        PermissionMonitor monitor([&c] { return c.gaps; }, main);
        OnboardingView view(monitor, [] {});
        view.show();
        EXPECT_EQ(view.shownSteps(), c.steps);
    }
}

TEST_F(OnboardingViewTest, StepsFollowWhatTheMonitorFinds) {
    AccessGaps found{.noXTest = true};
    PermissionMonitor monitor([&found] { return found; }, main);
    OnboardingView view(monitor, [] {});
    view.show();
    found = {.trackpadUnreadable = true};
    monitor.check();
    // The view rebuilds after the event loop turns, so events are drained before the labels are
    // read.
    drainEvents();
    EXPECT_TRUE(shownLabel(&view, "Add yourself to the input group as it shows, then log in again."));
    // trackpadUnreadable alone gives three steps (help, group, come back); exactly three rows
    // means the old rows were removed rather than appended to.
    EXPECT_EQ(view.findChildren<QLabel*>(QStringLiteral("stepText")).size(), 3) << "the rows are replaced";
}

// Return presses whichever default button is shown: Open Setup Help while untrusted, which keeps
// the window open, and Start Tutorial once trusted, which calls done.
TEST_F(OnboardingViewTest, ReturnPressesTheDefaultShown) {
    permission.trusted.set(false);
    OnboardingView view(permission, [this] { ++done; });
    view.show();
    activate(view);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(helpShown, 1);
    EXPECT_EQ(done, 0) << "the help keeps the window open";
    QTest::mouseClick(view.openSetupButton(), Qt::LeftButton);
    EXPECT_EQ(helpShown, 2) << "each press opens the help";
    EXPECT_TRUE(view.isVisible());

    permission.trusted.set(true);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(done, 1);
}

// Later and Start Tutorial each call done once; closing the window does not. changes stays 0, so
// none of these writes settings.
TEST_F(OnboardingViewTest, LaterAndStartCallDoneClosingDoesNot) {
    permission.trusted.set(false);
    OnboardingView view(permission, [this] { ++done; });
    view.show();
    QTest::mouseClick(view.laterButton(), Qt::LeftButton);
    EXPECT_EQ(done, 1);
    permission.trusted.set(true);
    QTest::mouseClick(view.startTutorialButton(), Qt::LeftButton);
    EXPECT_EQ(done, 2);
    view.close();
    EXPECT_EQ(done, 2);
    EXPECT_EQ(changes, 0);
}

// With every Wayland limit found, the session note names each one, and the all-set line still says
// the edges work.
TEST_F(OnboardingViewTest, SaysWhatWorksInAWaylandSessionAndWhatDoesNot) {
    AccessGaps found{
        .wayland = true, .noPointerHold = true, .noPostedKeys = true, .noFrontApp = true, .noWindowMoves = true};
    PermissionMonitor monitor([&found] { return found; }, main);
    OnboardingView view(monitor, [] {});
    view.show();
    auto* note = view.findChild<QLabel*>(QStringLiteral("sessionNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    for (const char* said : {"change the volume", "/dev/uinput", "Keys cannot be posted", "application in front",
                             "Moving windows", "clipboard history needs an X11 session"}) {
        EXPECT_TRUE(note->text().contains(QString::fromUtf8(said))) << said;
    }
    EXPECT_EQ(view.allSetLabel()->text(), "The edges work. Ferlune lives in the tray.");
    // Plasma with uinput: only the clipboard is missing.
    found = {.wayland = true};
    monitor.check();
    drainEvents();
    // With only wayland set, the line becomes "All set". The note drops the uinput and
    // window-moving parts but keeps the clipboard one.
    EXPECT_EQ(view.allSetLabel()->text(), "All set. Ferlune lives in the tray.");
    EXPECT_FALSE(note->text().contains(QStringLiteral("/dev/uinput")));
    EXPECT_FALSE(note->text().contains(QStringLiteral("Moving windows")));
    EXPECT_TRUE(note->text().contains(QStringLiteral("clipboard history")));
    // X11 says nothing of sessions.
    found = {};
    monitor.check();
    drainEvents();
    // With no gaps the note is hidden altogether.
    EXPECT_FALSE(note->isVisible());
}

// The line beside the check mark never says the edges work while a step says no trackpad was found.
TEST_F(OnboardingViewTest, TheAllSetLineClaimsNoWorkingEdgesWithoutATrackpad) {
    // The wording depends only on noTrackpad, on wayland together with noPointerHold, and on
    // neither. noTrackpad wins whatever else is set.
    const struct {
        AccessGaps gaps;
        const char* said;
    } cases[] = {
        {{}, "All set. Ferlune lives in the tray."},
        {{.noTrackpad = true}, "Ferlune lives in the tray. The edges work once it finds a trackpad."},
        {{.wayland = true, .noPointerHold = true}, "The edges work. Ferlune lives in the tray."},
        {{.noTrackpad = true, .wayland = true, .noPointerHold = true, .noPostedKeys = true},
         "Ferlune lives in the tray. The edges work once it finds a trackpad."},
        {{.noTrackpad = true, .wayland = true}, "Ferlune lives in the tray. The edges work once it finds a trackpad."},
    };
    for (const auto& [gaps, said] : cases) {
        SCOPED_TRACE(said);
        EXPECT_EQ(OnboardingView::allSetText(gaps), QString::fromUtf8(said));
        // Whenever the line waits for a trackpad, the steps must include the lid step, so the two
        // never contradict each other.
        if (gaps.noTrackpad) {
            EXPECT_TRUE(OnboardingView::steps(gaps).join(' ').contains(QStringLiteral("Ferlune found none")));
        }
    }
}

TEST_F(OnboardingViewTest, RendersTheStepsOfAWaylandSessionWithoutUinput) {
    PermissionMonitor monitor(
        [] {
            return AccessGaps{.noTrackpad = true,
                              .wayland = true,
                              .noPointerHold = true,
                              .noPostedKeys = true,
                              .noFrontApp = true,
                              .noWindowMoves = true};
        },
        main);
    OnboardingView view(monitor, [] {});
    view.resize(view.sizeHint());
    const QImage image = renderToPng(view, QStringLiteral("onboarding-wayland"));
    EXPECT_GT(inkShare(image), 0.02);
    // The label shown must match allSetText for the gaps the monitor currently holds.
    EXPECT_EQ(view.allSetLabel()->text(), OnboardingView::allSetText(monitor.gaps.value()));
}

TEST_F(OnboardingViewTest, RendersBothStates) {
    for (bool state : {false, true}) {
        permission.trusted.set(state);
        OnboardingView view(permission, [] {});
        view.resize(view.sizeHint());
        const QImage image =
            renderToPng(view, state ? QStringLiteral("onboarding-trusted") : QStringLiteral("onboarding-untrusted"));
        // Rendered images are twice OnboardingView::width wide. Both states must be taller than
        // 400 px and carry some ink.
        EXPECT_EQ(image.width(), OnboardingView::width * 2);
        EXPECT_GT(image.height(), 400);
        EXPECT_GT(inkShare(image), 0.02);
    }
}

// The help window the "Open Setup Help" buttons open: its text clear of every edge, and a button that closes it.
TEST_F(OnboardingViewTest, SetupHelpKeepsItsTextOffTheEdgesAndClosesItsWindow) {
    // Runs once with the default palette and once with the dark palette, writing an image for
    // each.
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* help = new SetupHelpView;
        layout->addWidget(help);
        if (dark) {
            window.setPalette(darkPalette());
        }
        window.show();
        drainEvents();
        ASSERT_TRUE(window.isVisible());
        for (QLabel* label : help->findChildren<QLabel*>()) {
            // Maps each label into window coordinates; it must keep at least 12 px from every
            // window edge.
            const QRect place(label->mapTo(&window, QPoint()), label->size());
            EXPECT_GE(place.left(), 12);
            EXPECT_GE(place.top(), 12);
            EXPECT_LE(place.right(), window.width() - 12);
            EXPECT_LE(place.bottom(), window.height() - 12) << "the last line on the edge";
            // A label shorter than heightForWidth for its width would cut off wrapped lines.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "text cut off";
        }
        // The one step that needs root in a Wayland session, as it is to be typed.
        QString text;
        for (QLabel* label : help->findChildren<QLabel*>()) {
            text += label->text();
        }
        // The text of all labels is joined together and must contain the install command inside a
        // pre block, exactly as it is to be typed.
        EXPECT_TRUE(text.contains(QStringLiteral("<pre>sudo cmake --install build --component uinput-access</pre>")));
        renderToPng(window, dark ? QStringLiteral("setup-help-dark") : QStringLiteral("setup-help-light"));
        // The help's close button hides the window that hosts it, not just the help widget.
        help->closeButton()->click();
        EXPECT_FALSE(window.isVisible());
    }
}

} // namespace
} // namespace ferlune
