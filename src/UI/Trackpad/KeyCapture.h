#pragma once

#include "GestureCore/KeyCombo.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QLineEdit;

namespace ferlune {

// Records one key combination for a custom-key action. While open it grabs the keyboard, so combinations that
// the window manager binds (Ctrl+Alt+→ for the next desktop) reach it instead. Escape cancels; a key without at
// least one of Ctrl, Alt, Shift and Super beeps, except the function keys F1–F20.
class KeyCapture : public QDialog {
    Q_OBJECT
public:
    // What the key of an evdev code types without modifiers; none when the layout does not say.
    using KeyText = std::function<std::optional<QString>(int evdevCode)>;

    enum class Outcome { ignored, cancel, beep, record };
    struct Reading {
        Outcome outcome = Outcome::ignored;
        std::optional<KeyCombo> combo;
    };

    // The function keys F1 … F20, as settings key codes, in that order.
    static const std::array<std::uint16_t, 20>& functionKeys();
    // The text of the keys whose name the layout does not give, by settings key code; none for other keys.
    static std::optional<QString> namedKey(std::uint16_t keyCode);

    // One key press: its X keycode (evdev + 8), Qt's key and the held modifiers.
    static Reading interpret(std::uint32_t xKeycode, int qtKey, Qt::KeyboardModifiers modifiers,
                             const KeyText& keyText = {});

    // Runs the dialog modally; none when cancelled.
    static std::optional<KeyCombo> capture(QWidget* parent = nullptr, KeyText keyText = {});

    explicit KeyCapture(QWidget* parent = nullptr, KeyText keyText = {});
    ~KeyCapture() override;

    std::optional<KeyCombo> recorded() const { return result_; }
    // Played for a key that cannot be recorded; QApplication::beep unless replaced.
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    KeyText keyText_;
    std::function<void()> beep_;
    std::optional<KeyCombo> result_;
};

// Asks for the name under which the current slot actions are saved as a preset.
class PresetNamePrompt : public QDialog {
    Q_OBJECT
public:
    explicit PresetNamePrompt(QWidget* parent = nullptr);

    // Runs the prompt modally; none when cancelled or when only blanks were entered.
    static std::optional<QString> ask(QWidget* parent = nullptr);
    // The name with spaces and tabs (not line breaks) trimmed from both ends; none when nothing is left.
    static std::optional<QString> trimmedName(const QString& text);

    QLineEdit* field() const { return field_; }

private:
    QLineEdit* field_;
};

} // namespace ferlune
