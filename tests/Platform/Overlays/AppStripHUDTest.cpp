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
    SimAppStripView view;
    ManualScheduler main;
    AppStripHUD strip{view, main};
};

TEST_F(AppStripHUDTest, SelectedIconIsLargeAndOpaqueAndNamesTheApplication) {
    strip.show(files, 1);
    using Item = AppStripView::Item;
    EXPECT_EQ(view.items,
              (std::vector<Item>{{"system-file-manager", 44, 0.45}, {"/opt/music/icon.png", 72, 1.0}, {"", 44, 0.45}}));
    EXPECT_EQ(view.label, "Music Player");
    EXPECT_TRUE(view.visible);
}

TEST_F(AppStripHUDTest, NameFallsBackToTheFileNameWithoutItsEnding) {
    strip.show(files, 2);
    EXPECT_EQ(view.label, "org.example.Bare");
    strip.show({(dir / "missing.desktop").string()}, 0);
    EXPECT_EQ(view.label, "missing");
}

TEST_F(AppStripHUDTest, PlacedByItsFittingSizeOrTheFallbackSize) {
    view.screen = Rect{0, 0, 1000, 1000};
    strip.show(files, 0);
    EXPECT_EQ(view.position, (Point{500 - 150, 1000 - 200 - 130}));
    view.size = AppStripView::Size{400, 120};
    strip.show(files, 0);
    EXPECT_EQ(view.position, (Point{300, 1000 - 200 - 120}));
}

TEST_F(AppStripHUDTest, HidesItselfAfterTheLastShow) {
    strip.show(files, 0);
    main.advance(2.0);
    strip.show(files, 1);
    main.advance(2.9);
    EXPECT_TRUE(view.visible);
    main.advance(0.2);
    EXPECT_FALSE(view.visible);
}

TEST_F(AppStripHUDTest, HideRemovesTheStripSoonUnlessItIsShownAgain) {
    strip.show(files, 0);
    strip.hide();
    main.advance(0.3);
    EXPECT_TRUE(view.visible);
    main.advance(0.1);
    EXPECT_FALSE(view.visible);

    strip.show(files, 0);
    strip.hide();
    main.advance(0.2);
    strip.show(files, 1);
    main.advance(1.0);
    EXPECT_TRUE(view.visible);
}

TEST_F(AppStripHUDTest, SelectionOutsideTheListShowsNothing) {
    strip.show(files, 3);
    strip.show({}, 0);
    EXPECT_FALSE(view.visible);
    EXPECT_TRUE(view.items.empty());
}

} // namespace
} // namespace ferlune
