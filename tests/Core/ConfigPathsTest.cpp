/*
 * Checks where the settings and defaults files are placed, given HOME and XDG_CONFIG_HOME.
 */
#include "Core/ConfigPaths.h"

#include "Support/ScopedVariable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace ferlune {
namespace {

TEST(ConfigPathsTest, OnlyAnAbsoluteConfigHomeIsTakenElseTheHomeFolders) {
    struct Case {
        const char* configHome;
        const char* expected;
    };
    const Case cases[] = {
        {"/srv/cfg", "/srv/cfg/Ferlune/settings.json"},
        {"relative/cfg", "/home/ann/.config/Ferlune/settings.json"},
        {"", "/home/ann/.config/Ferlune/settings.json"},
        {nullptr, "/home/ann/.config/Ferlune/settings.json"},
    };
    const ScopedVariable home("HOME", "/home/ann");
    for (const Case& c : cases) {
        // The variable is set anew on each pass. An absolute value is used as given; a relative,
        // empty or null one falls back to HOME/.config.
        const ScopedVariable config("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(ConfigPaths::settingsFile(), c.expected);
    }
    const ScopedVariable config("XDG_CONFIG_HOME", "/srv/cfg");
    // The defaults file sits in the same Ferlune folder.
    EXPECT_EQ(ConfigPaths::defaultsFile(), "/srv/cfg/Ferlune/Ferlune.conf");
}

} // namespace
} // namespace ferlune
