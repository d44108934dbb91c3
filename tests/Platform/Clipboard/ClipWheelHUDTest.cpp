#include "Platform/Clipboard/ClipWheelHUD.h"
#include "Platform/Clipboard/ClipWheelDemo.h"
#include "Platform/Clipboard/Sim/SimClipWheelView.h"
#include "Platform/Concurrency/ManualScheduler.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

namespace ferlune {
namespace {

std::vector<Clip> clipsOf(std::initializer_list<const char*> texts) {
    std::vector<Clip> clips;
    for (const char* text : texts) {
        clips.push_back(Clip{Uuid::random(), ClipItem::text(text), std::nullopt, 0});
    }
    return clips;
}

class ClipWheelHUDTest : public ::testing::Test {
protected:
    SimClipWheelView view;
    ManualScheduler main;
    ClipWheelHUD wheel{view, main};
    std::vector<Clip> clips = clipsOf({"a", "b", "c"});
};

TEST_F(ClipWheelHUDTest, ShowsCentredAndStaysWhileStepsFollow) {
    view.screen = Rect{100, 50, 1000, 800};
    wheel.show(clips, 1, 0);
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.position, (Point{100 + 500 - 230, 50 + 400 - 215}));
    EXPECT_EQ(view.model, (ClipWheelModel{clips, 1, 0, false}));

    // A visible wheel is not moved, even when the screen changed.
    view.screen = Rect{0, 0, 500, 500};
    main.advance(3.9);
    wheel.show(clips, 1, 1);
    EXPECT_EQ(view.position, (Point{370, 235}));
    EXPECT_EQ(view.model.selected, 1u);
    main.advance(3.9);
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.fades, 0);
    main.advance(0.1 + ClipWheelHUD::fadeDuration);
    EXPECT_FALSE(view.visible);
    EXPECT_EQ(view.fades, 1);
    EXPECT_FALSE(view.model.pasted);

    // Reopened, it is centred on the screen of now.
    wheel.show(clips, 1, 2);
    EXPECT_EQ(view.position, (Point{20, 35}));
}

TEST_F(ClipWheelHUDTest, NoScreenShowsNothing) {
    view.screen.reset();
    wheel.show(clips, 0, 0);
    EXPECT_FALSE(view.visible);
    EXPECT_EQ(view.position, std::nullopt);
}

TEST_F(ClipWheelHUDTest, APasteShowsPastedThenFades) {
    wheel.show(clips, 0, 2);
    wheel.hide(true);
    EXPECT_TRUE(view.model.pasted);
    EXPECT_EQ(view.fades, 0);
    main.advance(ClipWheelHUD::pastedPause);
    EXPECT_EQ(view.fades, 1);
    EXPECT_TRUE(view.visible);
    main.advance(ClipWheelHUD::fadeDuration);
    EXPECT_FALSE(view.visible);
    EXPECT_FALSE(view.model.pasted);
    // The automatic hide was cancelled: nothing more happens.
    main.advance(ClipWheelHUD::hideDelay);
    EXPECT_EQ(view.fades, 1);
}

TEST_F(ClipWheelHUDTest, HideWhileHiddenOnlyCancelsTheAutomaticHide) {
    wheel.hide(true);
    EXPECT_FALSE(view.model.pasted);
    EXPECT_EQ(view.fades, 0);
    EXPECT_EQ(main.pendingCount(), 0u);
}

TEST_F(ClipWheelHUDTest, AShowDuringThePauseOrTheFadeKeepsTheWheelUp) {
    const double into[] = {0.1, ClipWheelHUD::pastedPause + 0.05};
    for (double wait : into) {
        SCOPED_TRACE(wait);
        wheel.show(clips, 0, 1);
        wheel.hide(true);
        main.advance(wait);
        wheel.show(clips, 0, 0);
        EXPECT_TRUE(view.visible);
        EXPECT_EQ(view.alpha, 1);
        EXPECT_FALSE(view.model.pasted);
        // The old pause and fade end without taking the wheel away.
        main.advance(ClipWheelHUD::pastedPause + ClipWheelHUD::fadeDuration);
        EXPECT_TRUE(view.visible);
        main.advance(ClipWheelHUD::hideDelay + ClipWheelHUD::fadeDuration);
        EXPECT_FALSE(view.visible);
    }
}

TEST_F(ClipWheelHUDTest, TheDemoWritesItsLineAndStepsThroughFiveSamples) {
    QTemporaryDir folder;
    const std::filesystem::path temp = folder.path().toStdString();
    // A link planted at the fixed name is replaced, never followed.
    const std::filesystem::path target = temp / "elsewhere";
    std::ofstream(target) << "keep";
    std::filesystem::create_symlink(target, temp / "ferlune-debug.txt");

    ClipWheelDemo::run(wheel, main, temp, 100);
    std::ifstream line(temp / "ferlune-debug.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(line), {}), "demo started\n");
    EXPECT_FALSE(std::filesystem::is_symlink(temp / "ferlune-debug.txt"));
    std::ifstream kept(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");

    main.runPending();
    EXPECT_EQ(view.model.clips.size(), 5u);
    EXPECT_EQ(view.model.pinnedCount, 1u);
    EXPECT_EQ(view.model.selected, 0u);
    main.advance(1.2);
    EXPECT_EQ(view.model.selected, 2u);
    main.advance(ClipWheelHUD::hideDelay + ClipWheelHUD::fadeDuration);
    EXPECT_FALSE(view.visible);
}

} // namespace
} // namespace ferlune
