#include "Platform/Keys/KeyLayout.h"
#include "Platform/Keys/Sim/SimKeyboard.h"
#include "Platform/Keys/VirtualKeyCodes.h"

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

namespace ferlune {
namespace {

TEST(VirtualKeyCodes, MapsLayoutPositionsToEvdevKeys) {
    struct Row {
        std::uint16_t keyCode;
        int evdev;
    };
    const Row rows[] = {
        {0, KEY_A},         {1, KEY_S},      {6, KEY_Z},       {18, KEY_1},     {22, KEY_6},         {24, KEY_EQUAL},
        {27, KEY_MINUS},    {36, KEY_ENTER}, {48, KEY_TAB},    {49, KEY_SPACE}, {51, KEY_BACKSPACE}, {53, KEY_ESC},
        {55, KEY_LEFTMETA}, {122, KEY_F1},   {120, KEY_F2},    {99, KEY_F3},    {118, KEY_F4},       {96, KEY_F5},
        {97, KEY_F6},       {98, KEY_F7},    {100, KEY_F8},    {101, KEY_F9},   {109, KEY_F10},      {103, KEY_F11},
        {111, KEY_F12},     {123, KEY_LEFT}, {124, KEY_RIGHT}, {125, KEY_DOWN}, {126, KEY_UP},       {117, KEY_DELETE},
        {69, KEY_KPPLUS},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(VirtualKeyCodes::toEvdev(row.keyCode), row.evdev) << "key code " << row.keyCode;
        EXPECT_EQ(VirtualKeyCodes::fromEvdev(row.evdev), row.keyCode) << "evdev " << row.evdev;
    }
    EXPECT_EQ(VirtualKeyCodes::toEvdev(52), std::nullopt);
    EXPECT_EQ(VirtualKeyCodes::toEvdev(128), std::nullopt);
}

TEST(VirtualKeyCodes, NoTwoKeyCodesShareAnEvdevKey) {
    for (std::uint16_t code = 0; code <= VirtualKeyCodes::maxKeyCode; ++code) {
        if (auto evdev = VirtualKeyCodes::toEvdev(code)) {
            EXPECT_EQ(VirtualKeyCodes::fromEvdev(*evdev), code) << "key code " << code;
        }
    }
}

TEST(KeyLayout, FindsTheUnshiftedKeyAndSkipsTheKeypad) {
    SimKeyboard keyboard;
    // "+" is only on the keypad here (and with Shift on the = key), so no key types it.
    EXPECT_EQ(KeyLayout::keyCode("+", keyboard), std::nullopt);
    EXPECT_EQ(KeyLayout::keyCode("=", keyboard), 24);
    EXPECT_EQ(KeyLayout::keyCode("-", keyboard), 27);
    EXPECT_EQ(KeyLayout::keyCode("a", keyboard), 0);
    EXPECT_EQ(KeyLayout::keyCode("A", keyboard), std::nullopt);
    EXPECT_EQ(KeyLayout::keyCode("", keyboard), std::nullopt);
}

TEST(KeyLayout, ReadsTheLayoutAnewOnEveryCall) {
    SimKeyboard keyboard;
    EXPECT_EQ(KeyLayout::keyCode("z", keyboard), 6);
    // A German layout swaps Y and Z.
    keyboard.layout[KEY_Z] = "y";
    keyboard.layout[KEY_Y] = "z";
    EXPECT_EQ(KeyLayout::keyCode("z", keyboard), 16);
    EXPECT_EQ(keyboard.layoutReads, 2);
}

TEST(KeyLayout, UnreadableLayoutGivesNone) {
    SimKeyboard keyboard;
    keyboard.layoutUnreadable = true;
    EXPECT_EQ(KeyLayout::keyCode("a", keyboard), std::nullopt);
}

} // namespace
} // namespace ferlune
