#include "Core/ConfigPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace ferlune {
namespace {

// Sets an environment variable for the test's duration.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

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
    const ScopedEnv home("HOME", "/home/ann");
    for (const Case& c : cases) {
        const ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(ConfigPaths::settingsFile(), c.expected);
    }
    const ScopedEnv config("XDG_CONFIG_HOME", "/srv/cfg");
    EXPECT_EQ(ConfigPaths::defaultsFile(), "/srv/cfg/Ferlune/Ferlune.conf");
}

} // namespace
} // namespace ferlune
