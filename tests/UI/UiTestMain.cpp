#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

// FERLUNE_UI_PLATFORM names the Qt platform of the binary: "offscreen" for widget tests that need no server,
// "xcb" for tests against the X server. Without a display an xcb binary makes no application; its tests then
// report the missing X server themselves.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", FERLUNE_UI_PLATFORM);
#ifdef FERLUNE_UI_SCALE
    // A screen of this device pixel ratio, for the views drawn at high density.
    qputenv("QT_SCALE_FACTOR", FERLUNE_UI_SCALE);
#endif
    std::optional<QApplication> app;
    if (qstrcmp(FERLUNE_UI_PLATFORM, "xcb") != 0 || std::getenv("DISPLAY") != nullptr) {
        app.emplace(argc, argv);
    }
    return RUN_ALL_TESTS();
}
