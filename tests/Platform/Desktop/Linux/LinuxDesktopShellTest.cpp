#include "Platform/Desktop/Linux/LinuxDesktopShell.h"

#include "Platform/Keys/ModifierFlags.h"
#include "Platform/Keys/Sim/SimKeyboard.h"
#include "Platform/Keys/VirtualKeyCodes.h"
#include "Support/ScopedVariable.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace ferlune {
namespace {

using Command = DesktopShell::Command;
using Desktop = DesktopShellTable::Desktop;
using Posted = SimKeyboard::Posted;

// Matching is case-sensitive and the first recognised name wins: "gnome" gives generic,
// "Unity:KDE:GNOME" skips Unity and gives KDE, and an unknown or empty list falls back to generic.
TEST(DesktopShellTable, DesktopIsTheFirstKnownNameOfTheList) {
    struct Case {
        const char* currentDesktop;
        Desktop expected;
    };
    const Case cases[] = {
        {"GNOME", Desktop::gnome},   {"ubuntu:GNOME", Desktop::gnome},  {"KDE", Desktop::kde},
        {"XFCE", Desktop::xfce},     {"X-Cinnamon", Desktop::generic},  {"", Desktop::generic},
        {"gnome", Desktop::generic}, {"Unity:KDE:GNOME", Desktop::kde},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopShellTable::desktopFor(c.currentDesktop), c.expected) << c.currentDesktop;
    }
}

// A folder for $PATH holding stand-ins for the desktops' programs that take their keys.
class DesktopPrograms {
public:
    // Each name becomes an empty shell script made executable by its owner, which is enough for a
    // lookup along PATH to find it.
    explicit DesktopPrograms(const std::vector<const char*>& names) {
        for (const char* name : names) {
            TempFolder::write(folder_ / name, "#!/bin/sh\n");
            std::filesystem::permissions(folder_ / name, std::filesystem::perms::owner_all);
        }
    }
    std::string path() const { return folder_.path().string(); }

private:
    TempFolder folder_;
};

TEST(LinuxDesktopShell, KeysOfTheDesktopArePostedAsOnePress) {
    // Installs every program either desktop's keys depend on, so this test sees only the mapping
    // from command to keys.
    const DesktopPrograms programs({"gnome-shell", "kwin_x11", "plasmashell", "krunner", "spectacle"});
    const ScopedVariable path("PATH", programs.path().c_str());
    struct Case {
        const char* desktop;
        Command command;
        std::vector<Posted> expected;
    };
    const auto print = VirtualKeyCodes::printKey;
    // One press is a key-down then a key-up with the same flags, the two entries SimKeyboard
    // records.
    const auto press = [](std::uint16_t key, std::uint64_t flags) {
        return std::vector<Posted>{{key, flags, true}, {key, flags, false}};
    };
    // An empty expectation means the command is not offered: GNOME has no key for
    // applicationWindows, and neither an empty desktop name nor XFCE gets launcher or overview
    // keys.
    const Case cases[] = {
        {"GNOME", Command::overview, press(55, 0)},
        {"GNOME", Command::launcher, press(0, ModifierFlags::command)},
        {"GNOME", Command::screenshot, press(print, 0)},
        {"GNOME", Command::applicationWindows, {}},
        {"KDE", Command::overview, press(13, ModifierFlags::command)},
        {"KDE", Command::applicationWindows, press(98, ModifierFlags::control)},
        {"KDE", Command::search, press(120, ModifierFlags::option)},
        {"KDE", Command::screenshot, press(print, 0)},
        {"", Command::launcher, {}},
        {"", Command::overview, {}},
        {"XFCE", Command::overview, {}},
    };
    for (const Case& c : cases) {
        SimKeyboard keyboard;
        LinuxDesktopShell shell(keyboard, c.desktop, 1);
        EXPECT_EQ(shell.canRun(c.command), !c.expected.empty()) << c.desktop << " " << static_cast<int>(c.command);
        EXPECT_EQ(shell.run(c.command), !c.expected.empty()) << c.desktop << " " << static_cast<int>(c.command);
        EXPECT_EQ(keyboard.posted, c.expected) << c.desktop << " " << static_cast<int>(c.command);
    }
}

// A Plasma without Spectacle or KRunner, a GNOME session without its Shell (another window manager started under
// that name): the keys they bind would be typed into the window in front, so nothing is posted and the commands
// are not offered, each by the program behind its own key.
TEST(LinuxDesktopShell, KeysOfADesktopWhoseProgramIsMissingAreNotPosted) {
    struct Case {
        const char* desktop;
        std::vector<const char*> installed;
        Command command;
        bool runs;
    };
    // For example, KDE with krunner but no spectacle cannot take a screenshot, while with
    // spectacle it can. "kwin" alone is enough for applicationWindows, and GNOME without
    // gnome-shell offers neither overview nor screenshot.
    const Case cases[] = {
        {"KDE", {"kwin_x11", "plasmashell", "krunner"}, Command::screenshot, false},
        {"KDE", {"kwin_x11", "plasmashell", "spectacle"}, Command::search, false},
        {"KDE", {"kwin_x11", "plasmashell", "spectacle"}, Command::screenshot, true},
        {"KDE", {"spectacle"}, Command::overview, false},
        {"KDE", {"kwin"}, Command::applicationWindows, true},
        {"KDE", {"kwin_x11"}, Command::launcher, false},
        {"GNOME", {}, Command::overview, false},
        {"GNOME", {}, Command::screenshot, false},
        {"GNOME", {"gnome-shell"}, Command::screenshot, true},
    };
    for (const Case& c : cases) {
        const DesktopPrograms programs(c.installed);
        const ScopedVariable path("PATH", programs.path().c_str());
        SimKeyboard keyboard;
        LinuxDesktopShell shell(keyboard, c.desktop, 1);
        EXPECT_EQ(shell.canRun(c.command), c.runs) << c.desktop << " " << static_cast<int>(c.command);
        EXPECT_EQ(shell.run(c.command), c.runs) << c.desktop << " " << static_cast<int>(c.command);
        EXPECT_EQ(keyboard.posted.empty(), !c.runs) << c.desktop << " " << static_cast<int>(c.command);
    }
}

// With PATH pointing at a folder that does not exist, even XFCE's screenshot is not offered and
// launcher posts nothing. The saved PATH, or an empty one if none was set, is put back before the
// last check.
TEST(LinuxDesktopShell, MissingProgramDoesNothing) {
    const char* saved = std::getenv("PATH");
    const std::string path = saved != nullptr ? saved : "";
    ::setenv("PATH", "/nonexistent", 1);
    SimKeyboard keyboard;
    LinuxDesktopShell shell(keyboard, "XFCE", 1);
    EXPECT_FALSE(shell.canRun(Command::screenshot));
    EXPECT_FALSE(shell.run(Command::screenshot));
    EXPECT_FALSE(shell.run(Command::launcher));
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(keyboard.posted.empty());
}

} // namespace
} // namespace ferlune
