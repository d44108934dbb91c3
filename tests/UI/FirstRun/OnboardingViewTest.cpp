#include "UI/PanelTestSupport.h"

#include "UI/FirstRun/OnboardingView.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace ferlune {
namespace {

class OnboardingViewTest : public AppViewTest {
protected:
    OnboardingViewTest() {
        permission.showHelp = [this] { ++helpShown; };
    }
    int helpShown = 0;
    int done = 0;
};

TEST_F(OnboardingViewTest, BottomFollowsTheTrustBothWays) {
    permission.trusted.set(false);
    OnboardingView view(permission, [this] { ++done; });
    view.show();
    EXPECT_TRUE(view.laterButton()->isVisible());
    EXPECT_TRUE(view.openSetupButton()->isVisible());
    EXPECT_FALSE(view.startTutorialButton()->isVisible());
    EXPECT_EQ(view.defaultButton(), view.openSetupButton());
    EXPECT_EQ(view.openSetupButton()->text(), "Open Setup Help");

    trusted = true;
    main.advance(PermissionMonitor::pollInterval);
    permission.check();
    EXPECT_TRUE(view.startTutorialButton()->isVisible());
    EXPECT_TRUE(view.allSetLabel()->isVisible());
    EXPECT_FALSE(view.laterButton()->isVisible());
    EXPECT_EQ(view.defaultButton(), view.startTutorialButton());

    permission.trusted.set(false);
    EXPECT_FALSE(view.startTutorialButton()->isVisible());
    EXPECT_TRUE(view.openSetupButton()->isVisible());
    EXPECT_EQ(done, 0);
}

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

TEST_F(OnboardingViewTest, RendersBothStates) {
    for (bool state : {false, true}) {
        permission.trusted.set(state);
        OnboardingView view(permission, [] {});
        view.resize(view.sizeHint());
        const QImage image =
            renderToPng(view, state ? QStringLiteral("onboarding-trusted") : QStringLiteral("onboarding-untrusted"));
        EXPECT_EQ(image.width(), OnboardingView::width * 2);
        EXPECT_GT(image.height(), 400);
        EXPECT_GT(inkShare(image), 0.02);
    }
}

} // namespace
} // namespace ferlune
