#include "Platform/Desktop/Linux/LinuxDesktopShell.h"

#include "Platform/Keys/ModifierFlags.h"
#include "Platform/Keys/Sim/SimKeyboard.h"
#include "Platform/Keys/VirtualKeyCodes.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ferlune {
namespace {

using Command = DesktopShell::Command;
using Desktop = DesktopShellTable::Desktop;
using Posted = SimKeyboard::Posted;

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

TEST(LinuxDesktopShell, KeysOfTheDesktopArePostedAsOnePress) {
    struct Case {
        const char* desktop;
        Command command;
        std::vector<Posted> expected;
    };
    const auto print = VirtualKeyCodes::printKey;
    const auto press = [](std::uint16_t key, std::uint64_t flags) {
        return std::vector<Posted>{{key, flags, true}, {key, flags, false}};
    };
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
