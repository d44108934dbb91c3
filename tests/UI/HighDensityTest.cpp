// The views in a program whose screen has a device pixel ratio of 2 (QT_SCALE_FACTOR=2, set before the application
// is made): every symbol must be drawn with as many pixels, not drawn at 1 and stretched. The pictures land in
// renders/ of the build folder with a "-2x" suffix, to be looked at.
#include "Core/ProblemList.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Overlays/HUD.h"
#include "UI/FirstRun/OnboardingView.h"
#include "UI/FirstRun/SetupHelpView.h"
#include "UI/FirstRun/TutorialView.h"
#include "UI/Overlays/HudWidget.h"
#include "UI/Panel/PanelFixture.h"
#include "UI/Panel/PanelView.h"
#include "UI/PanelTestSupport.h"
#include "UI/SettingsView/SettingsView.h"
#include "UI/SettingsView/SettingsWorld.h"

#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>

namespace ferlune {
namespace {

// The labels under `root` that show a picture drawn with fewer pixels than the screen has.
QStringList blurredPictures(const QWidget& root) {
    QStringList blurred;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        const QPixmap picture = label->pixmap();
        if (!label->isVisibleTo(&root) || picture.isNull()) {
            continue;
        }
        if (picture.devicePixelRatio() < label->devicePixelRatioF()) {
            blurred << QStringLiteral("%1 \"%2\" at %3")
                           .arg(QString::fromLatin1(label->parentWidget()->metaObject()->className()),
                                label->accessibleName())
                           .arg(picture.devicePixelRatio());
        }
    }
    return blurred;
}

class HighDensityTest : public PanelFixture {
protected:
    void look(QWidget& view, const QString& name) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(view.devicePixelRatioF(), 2.0) << "the test program runs at a ratio of 2";
        for (bool dark : {false, true}) {
            view.setPalette(dark ? darkPalette() : QApplication::palette());
            view.show();
            drainEvents();
            const QStringList blurred = blurredPictures(view);
            EXPECT_TRUE(blurred.isEmpty()) << "drawn at a lower ratio:\n" << blurred.join('\n').toStdString();
            renderToPng(view, name + (dark ? "-dark-2x" : "-light-2x"));
        }
        view.hide();
    }
};

TEST_F(HighDensityTest, SymbolsOfThePanelAndTheFirstRunWindowsAreDrawnAtTheScreensRatio) {
    permission.trusted.set(false);
    PanelView panel(
        panelServices(), [] {}, [] {}, false);
    panel.resize(panel.sizeHint());
    look(panel, "panel");

    OnboardingView onboarding(permission, [] {});
    look(onboarding, "onboarding");

    SetupHelpView help;
    look(help, "setup-help");

    TutorialView tutorial(
        store, coordinator(), [] {}, EnumSet<DesktopFacility>::all());
    look(tutorial, "tutorial");
}

TEST_F(HighDensityTest, TheOnScreenDisplaysSymbolIsDrawnAtTheScreensRatio) {
    HudWidget view;
    ManualScheduler queue;
    HUD hud(view, queue);
    hud.show("speaker.wave.2.fill", "Volume", 0.4);
    drainEvents();
    const QStringList blurred = blurredPictures(view);
    EXPECT_TRUE(blurred.isEmpty()) << blurred.join('\n').toStdString();
    renderToPng(view, "hud-2x");
}

TEST(HighDensitySettings, EveryPageDrawsItsSymbolsAtTheScreensRatio) {
    SettingsWorld world;
    for (const QString& page : SettingsView::pageIDs()) {
        SCOPED_TRACE(page.toStdString());
        world.defaults.setValue(SettingsView::tabKey, page);
        for (bool dark : {false, true}) {
            SettingsView view(world.services());
            if (dark) {
                view.setPalette(darkPalette());
            }
            view.show();
            drainEvents();
            ASSERT_EQ(view.devicePixelRatioF(), 2.0);
            const QStringList blurred = blurredPictures(view);
            EXPECT_TRUE(blurred.isEmpty()) << "drawn at a lower ratio:\n" << blurred.join('\n').toStdString();
            renderToPng(view, "settings-" + page + (dark ? "-dark-2x" : "-light-2x"));
        }
    }
}

} // namespace
} // namespace ferlune
