#include "UI/HudWidget.h"
#include "Platform/HUD.h"
#include "Platform/ManualScheduler.h"
#include "UI/AppStripWidget.h"
#include "UI/IconProvider.h"
#include "UiTestApp.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

namespace ferlune {
namespace {

class UiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uiTestApp(); }
};

bool hasInk(const QPixmap& pixmap) {
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(UiTest, DisplayShowsLevelTextAndSymbol) {
    HudWidget view;
    ManualScheduler main;
    HUD hud(view, main);
    hud.show("speaker.wave.2.fill", "Volume of Music", 0.37);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.levelBar()->value(), 37);
    EXPECT_FALSE(view.levelBar()->isHidden());
    EXPECT_EQ(view.textLabel()->text(), "Volume of Music");
    EXPECT_FALSE(view.symbolLabel()->pixmap().isNull());

    hud.show(std::nullopt, "No window to move", std::nullopt);
    EXPECT_TRUE(view.levelBar()->isHidden());
    EXPECT_EQ(view.textLabel()->text(), "No window to move");
    EXPECT_EQ(view.size(), QSize(200, 200));
}

TEST_F(UiTest, PanelsNeverTakeFocusOrTheMouse) {
    HudWidget hud;
    AppStripWidget strip;
    for (QWidget* panel : {static_cast<QWidget*>(&hud), static_cast<QWidget*>(&strip)}) {
        Qt::WindowFlags flags = panel->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint));
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
}

TEST_F(UiTest, EverySymbolDrawsSomething) {
    const char* own[] = {"speaker.wave.2.fill",
                         "speaker.slash.fill",
                         "speaker.badge.exclamationmark",
                         "forward.fill",
                         "backward.fill",
                         "goforward",
                         "gobackward",
                         "arrow.right.square",
                         "arrow.left.square",
                         "plus.magnifyingglass",
                         "minus.magnifyingglass",
                         "light.max",
                         "light.min",
                         "sun.max.fill",
                         "mic.fill",
                         "mic.slash.fill",
                         "mic.badge.xmark",
                         "macwindow",
                         "macwindow.badge.plus",
                         "play.fill",
                         "pause.fill",
                         "playpause.fill",
                         "doc.on.clipboard",
                         "speaker.wave.2",
                         "speaker.slash"};
    for (const char* name : own) {
        EXPECT_TRUE(IconProvider::hasOwnSymbol(name)) << name;
        QPixmap pixmap = IconProvider::symbol(name, 56, Qt::white);
        EXPECT_EQ(pixmap.size(), QSize(56, 56)) << name;
        EXPECT_TRUE(hasInk(pixmap)) << name;
    }
    // Neither ours nor in any theme: the placeholder.
    EXPECT_FALSE(IconProvider::hasOwnSymbol("no.such.symbol"));
    EXPECT_TRUE(hasInk(IconProvider::symbol("no.such.symbol", 56, Qt::white)));
    EXPECT_TRUE(hasInk(IconProvider::appIcon("", 44)));
    EXPECT_TRUE(hasInk(IconProvider::appIcon("/nonexistent/icon.png", 44)));
}

TEST_F(UiTest, StripSizesIconsAndFollowsItsContent) {
    AppStripWidget view;
    view.setContent({{"", 44, 0.45}, {"", 72, 1.0}, {"", 44, 0.45}}, "Music");
    ASSERT_EQ(view.iconRow()->count(), 3);
    EXPECT_EQ(view.iconRow()->itemAt(1)->widget()->size(), QSize(72, 72));
    EXPECT_EQ(view.iconRow()->itemAt(0)->widget()->size(), QSize(44, 44));
    EXPECT_EQ(view.nameLabel()->text(), "Music");
    auto wide = view.fittingSize();
    view.setContent({{"", 72, 1.0}}, "Music");
    ASSERT_EQ(view.iconRow()->count(), 1);
    auto narrow = view.fittingSize();
    ASSERT_TRUE(wide && narrow);
    EXPECT_GT(wide->width, narrow->width);
}

} // namespace
} // namespace ferlune
