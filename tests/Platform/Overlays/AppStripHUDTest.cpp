#include "Platform/Overlays/AppStripHUD.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Overlays/Sim/SimAppStripView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ferlune {
namespace {

class AppStripHUDTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("ferlune-strip-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        files = {write("org.example.Files.desktop", "[Desktop Entry]\nName=Files\nIcon=system-file-manager\n"),
                 write("org.example.Music.desktop",
                       "# comment\n[Desktop Action play]\nName=Play\n[Desktop Entry]\nType=Application\n"
                       "Name = Music Player.desktop\nIcon=/opt/music/icon.png\n"),
                 write("org.example.Bare.desktop", "not an entry\n")};
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string write(const std::string& name, const std::string& content) {
        auto path = dir / name;
        std::ofstream(path) << content;
        return path.string();
    }

    std::filesystem::path dir;
    std::vector<std::string> files;
    // Shows the strip and runs the reading of its entries and the answer.
    void show(const std::vector<std::string>& apps, std::size_t selected) {
        strip.show(apps, selected);
        main.runPending();
    }

    SimAppStripView view;
    ManualScheduler main;
    AppStripHUD strip{view, main, main};
};

TEST_F(AppStripHUDTest, SelectedIconIsLargeAndOpaqueAndNamesTheApplication) {
    show(files, 1);
    using Item = AppStripView::Item;
    EXPECT_EQ(view.items,
              (std::vector<Item>{{"system-file-manager", 44, 0.45}, {"/opt/music/icon.png", 72, 1.0}, {"", 44, 0.45}}));
    EXPECT_EQ(view.label, "Music Player");
    EXPECT_TRUE(view.visible);
}

TEST_F(AppStripHUDTest, NameFallsBackToTheFileNameWithoutItsEnding) {
    show(files, 2);
    EXPECT_EQ(view.label, "org.example.Bare");
    show({(dir / "missing.desktop").string()}, 0);
    EXPECT_EQ(view.label, "missing");
}

TEST_F(AppStripHUDTest, PlacedByItsFittingSizeOrTheFallbackSize) {
    view.screen = Rect{0, 0, 1000, 1000};
    show(files, 0);
    EXPECT_EQ(view.position, (Point{500 - 150, 1000 - 200 - 130}));
    view.size = AppStripView::Size{400, 120};
    show(files, 0);
    EXPECT_EQ(view.position, (Point{300, 1000 - 200 - 120}));
}

TEST_F(AppStripHUDTest, HidesItselfAfterTheLastShow) {
    show(files, 0);
    main.advance(2.0);
    show(files, 1);
    main.advance(2.9);
    EXPECT_TRUE(view.visible);
    main.advance(0.2);
    EXPECT_FALSE(view.visible);
}

TEST_F(AppStripHUDTest, HideRemovesTheStripSoonUnlessItIsShownAgain) {
    show(files, 0);
    strip.hide();
    main.advance(0.3);
    EXPECT_TRUE(view.visible);
    main.advance(0.1);
    EXPECT_FALSE(view.visible);

    show(files, 0);
    strip.hide();
    main.advance(0.2);
    show(files, 1);
    main.advance(1.0);
    EXPECT_TRUE(view.visible);
}

TEST_F(AppStripHUDTest, SelectionOutsideTheListShowsNothing) {
    show(files, 3);
    show({}, 0);
    EXPECT_FALSE(view.visible);
    EXPECT_TRUE(view.items.empty());
}

TEST_F(AppStripHUDTest, EntriesAreReadOffTheMainThreadOnceWhileTheStripIsUp) {
    ManualScheduler reader;
    AppStripHUD offMain{view, reader, main};
    offMain.show(files, 0);
    main.runPending();
    EXPECT_FALSE(view.visible) << "nothing is read on the main thread";
    ASSERT_EQ(reader.pendingCount(), 1u);
    // Stepping on before the entries come shows the latest selection once they do.
    offMain.show(files, 1);
    reader.runPending();
    EXPECT_FALSE(view.visible) << "the view is the main thread's";
    main.runPending();
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.label, "Music Player");

    // Further steps of the slide show at once, without reading again.
    offMain.show(files, 0);
    EXPECT_EQ(view.label, "Files");
    EXPECT_EQ(reader.pendingCount(), 0u);

    // Once the strip is gone, the next slide reads the entries again.
    offMain.hide();
    main.advance(AppStripHUD::quickHideDelay + 0.01);
    EXPECT_FALSE(view.visible);
    write("org.example.Files.desktop", "[Desktop Entry]\nName=Documents\n");
    offMain.show(files, 0);
    reader.runPending();
    main.runPending();
    EXPECT_EQ(view.label, "Documents");
}

TEST_F(AppStripHUDTest, AHideBeforeTheEntriesArriveShowsNothing) {
    ManualScheduler reader;
    AppStripHUD offMain{view, reader, main};
    offMain.show(files, 0);
    offMain.hide();
    reader.runPending();
    main.advance(1.0);
    EXPECT_FALSE(view.visible);
    EXPECT_TRUE(view.items.empty());
}

} // namespace
} // namespace ferlune
