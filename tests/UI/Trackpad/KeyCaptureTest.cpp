#include "UI/Trackpad/KeyCapture.h"

#include "UI/Controls/ModalDialog.h"
#include "UI/ViewTestSupport.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <linux/input-event-codes.h>

namespace ferlune {
namespace {

using KeyCaptureTest = ViewTest;

constexpr std::uint32_t x(int evdev) {
    return static_cast<std::uint32_t>(evdev + 8);
}

TEST_F(KeyCaptureTest, KeyPressesAreReadAsTheTableSays) {
    using O = KeyCapture::Outcome;
    const auto none = Qt::NoModifier;
    struct Row {
        const char* what;
        std::uint32_t keycode;
        int qtKey;
        Qt::KeyboardModifiers mods;
        O outcome;
        std::uint16_t keyCode;
        std::uint64_t bits;
        const char* display;
    };
    const Row rows[] = {
        {"F5 alone", x(KEY_F5), Qt::Key_F5, none, O::record, 96, 0, "F5"},
        {"F13 alone", x(KEY_F13), Qt::Key_F13, none, O::record, 105, 0, "F13"},
        {"A alone beeps", x(KEY_A), Qt::Key_A, none, O::beep, 0, 0, ""},
        {"Super+A", x(KEY_A), Qt::Key_A, Qt::MetaModifier, O::record, 0, KeyCombo::commandMask, "Super+A"},
        {"Alt+Super+Left", x(KEY_LEFT), Qt::Key_Left, Qt::AltModifier | Qt::MetaModifier, O::record, 123,
         KeyCombo::optionMask | KeyCombo::commandMask, "Alt+Super+←"},
        {"Ctrl+Space", x(KEY_SPACE), Qt::Key_Space, Qt::ControlModifier, O::record, 49, KeyCombo::controlMask,
         "Ctrl+Space"},
        {"Ctrl+Shift+S", x(KEY_S), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, O::record, 1,
         KeyCombo::controlMask | KeyCombo::shiftMask, "Ctrl+Shift+S"},
        {"Ctrl+Return", x(KEY_ENTER), Qt::Key_Return, Qt::ControlModifier, O::record, 36, KeyCombo::controlMask,
         "Ctrl+Enter"},
        {"Escape", x(KEY_ESC), Qt::Key_Escape, none, O::cancel, 0, 0, ""},
        {"Shift+Escape", x(KEY_ESC), Qt::Key_Escape, Qt::ShiftModifier, O::cancel, 0, 0, ""},
        {"Caps Lock with a letter", x(KEY_B), Qt::Key_B, Qt::GroupSwitchModifier, O::beep, 0, 0, ""},
        {"Keypad modifier only", x(KEY_B), Qt::Key_B, Qt::KeypadModifier, O::beep, 0, 0, ""},
        {"lone Ctrl", x(KEY_LEFTCTRL), Qt::Key_Control, Qt::ControlModifier, O::ignored, 0, 0, ""},
        {"lone Super", x(KEY_LEFTMETA), Qt::Key_Super_L, Qt::MetaModifier, O::ignored, 0, 0, ""},
        {"lone Caps Lock", x(KEY_CAPSLOCK), Qt::Key_CapsLock, none, O::ignored, 0, 0, ""},
        {"key without a code", x(KEY_PROG1), Qt::Key_Launch0, Qt::ControlModifier, O::beep, 0, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto reading = KeyCapture::interpret(row.keycode, row.qtKey, row.mods);
        EXPECT_EQ(reading.outcome, row.outcome);
        if (row.outcome == O::record) {
            ASSERT_TRUE(reading.combo);
            EXPECT_EQ(reading.combo->keyCode, row.keyCode);
            EXPECT_EQ(reading.combo->modifiers, row.bits);
            EXPECT_EQ(reading.combo->display, row.display);
        } else {
            EXPECT_FALSE(reading.combo);
        }
    }
}

TEST_F(KeyCaptureTest, LayoutTextNamesThePrintingKeysUnshifted) {
    // Shift+1 on a US layout: Qt says "!", the key itself types "1".
    const auto layout = [](int evdev) -> std::optional<QString> {
        return evdev == KEY_1 ? std::optional<QString>(QStringLiteral("1")) : std::nullopt;
    };
    const auto reading =
        KeyCapture::interpret(x(KEY_1), Qt::Key_Exclam, Qt::ShiftModifier | Qt::ControlModifier, layout);
    ASSERT_TRUE(reading.combo);
    EXPECT_EQ(reading.combo->display, "Ctrl+Shift+1");
}

TEST_F(KeyCaptureTest, FunctionKeysAreTheTwentyInOrder) {
    const auto& keys = KeyCapture::functionKeys();
    EXPECT_EQ(keys.front(), 122);
    EXPECT_EQ(keys[4], 96);
    EXPECT_EQ(keys.back(), 90);
}

TEST_F(KeyCaptureTest, DialogBeepsRecordsAndCancels) {
    KeyCapture dialog;
    int beeps = 0;
    dialog.setBeep([&beeps] { ++beeps; });
    auto press = [&dialog](int evdev, int key, Qt::KeyboardModifiers mods) {
        QKeyEvent event(QEvent::KeyPress, key, mods, x(evdev), 0, 0);
        QCoreApplication::sendEvent(&dialog, &event);
    };
    dialog.show();
    press(KEY_LEFTMETA, Qt::Key_Meta, Qt::MetaModifier);
    press(KEY_A, Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(dialog.isVisible());
    press(KEY_A, Qt::Key_A, Qt::MetaModifier);
    EXPECT_EQ(dialog.recorded(), (KeyCombo{0, KeyCombo::commandMask, "Super+A"}));
    EXPECT_EQ(dialog.QDialog::result(), QDialog::Accepted);

    KeyCapture cancelled;
    cancelled.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::ControlModifier, x(KEY_ESC), 0, 0);
    QCoreApplication::sendEvent(&cancelled, &escape);
    EXPECT_FALSE(cancelled.recorded());
    EXPECT_EQ(cancelled.QDialog::result(), QDialog::Rejected);
    const auto buttons = cancelled.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "Cancel");
    EXPECT_EQ(buttons[0]->focusPolicy(), Qt::NoFocus);
}

TEST_F(KeyCaptureTest, CaptureRunsModallyAndReturnsNothingWhenCancelled) {
    ModalDialog::setRunnerForTesting([](QDialog& dialog) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, x(KEY_F5), 0, 0);
        QCoreApplication::sendEvent(&dialog, &key);
        return dialog.result();
    });
    EXPECT_EQ(KeyCapture::capture(), (KeyCombo{96, 0, "F5"}));
    ModalDialog::setRunnerForTesting([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    EXPECT_FALSE(KeyCapture::capture());
    ModalDialog::setRunnerForTesting({});
}

TEST_F(KeyCaptureTest, PresetNamesAreTrimmedOfSpacesAndTabsOnly) {
    struct Row {
        const char* typed;
        std::optional<QString> name;
    };
    const Row rows[] = {
        {"   ", std::nullopt},
        {"", std::nullopt},
        {" \t Work \t", QStringLiteral("Work")},
        {"Two words", QStringLiteral("Two words")},
        {"\nLine\n", QStringLiteral("\nLine\n")},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(PresetNamePrompt::trimmedName(QString::fromUtf8(row.typed)), row.name) << row.typed;
    }
}

TEST_F(KeyCaptureTest, PresetPromptAsksAndRefusesBlanks) {
    ModalDialog::setRunnerForTesting([](QDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>();
        field->setText(QStringLiteral("  Evening reading  "));
        return static_cast<int>(QDialog::Accepted);
    });
    EXPECT_EQ(PresetNamePrompt::ask(), QStringLiteral("Evening reading"));
    ModalDialog::setRunnerForTesting([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>()->setText(QStringLiteral("   "));
        return static_cast<int>(QDialog::Accepted);
    });
    EXPECT_FALSE(PresetNamePrompt::ask());
    ModalDialog::setRunnerForTesting([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>()->setText(QStringLiteral("Kept"));
        return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_FALSE(PresetNamePrompt::ask());
    ModalDialog::setRunnerForTesting({});
}

TEST_F(KeyCaptureTest, RendersBothDialogs) {
    KeyCapture capture;
    capture.resize(capture.sizeHint());
    EXPECT_GT(inkShare(renderToPng(capture, "key-recorder")), 0.01);
    PresetNamePrompt prompt;
    prompt.resize(prompt.sizeHint());
    EXPECT_GT(inkShare(renderToPng(prompt, "preset-name-prompt")), 0.01);
}

} // namespace
} // namespace ferlune
