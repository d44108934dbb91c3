/*
 * Records one keyboard shortcut in a modal dialog and asks for a preset name in another.
 * KeyCapture grabs the keyboard while it is shown. It passes each key press through interpret() to
 * get one of four outcomes (ignore, cancel, beep, record) and closes on cancel or record.
 * interpret() is static: it needs only the X11 key code, the Qt key, the modifiers and the
 * optional text callback. Key codes come from the evdev code through VirtualKeyCodes, and the
 * shown text comes from a name table, the callback or Qt. PresetNamePrompt returns a name only
 * when it is not blank.
 */
#include "KeyCapture.h"

#include "Platform/Keys/VirtualKeyCodes.h"
#include "UI/Controls/ModalDialog.h"
#include "UI/Controls/Names.h"
#include "UI/Controls/Style.h"

#include <QApplication>

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace ferlune {
namespace {

// Checked beside Qt::Key_Escape so that an Escape recognised only by its key code also cancels.
constexpr std::uint16_t escapeKeyCode = 53;

// Keys that only modify others; pressed alone they neither record nor beep.
bool isModifierKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

// Maps Qt's modifier flags onto KeyCombo's mask bits, one bit per flag; any other flag is dropped.
// Example: Ctrl+Shift gives shiftMask | controlMask.
std::uint64_t settingsModifiers(Qt::KeyboardModifiers modifiers) {
    std::uint64_t bits = 0;
    if (modifiers & Qt::ShiftModifier) {
        bits |= KeyCombo::shiftMask;
    }
    if (modifiers & Qt::ControlModifier) {
        bits |= KeyCombo::controlMask;
    }
    if (modifiers & Qt::AltModifier) {
        bits |= KeyCombo::optionMask;
    }
    // Qt reports Super as Meta on X11.
    if (modifiers & Qt::MetaModifier) {
        bits |= KeyCombo::commandMask;
    }
    return bits;
}

// The key's label, taking the first source that has one: the fixed names of namedKey, then the
// callback's text for the evdev code, upper-cased, then Qt's portable name, upper-cased. When Qt
// has no name either, the label is "?".
QString keyTextFor(std::uint16_t keyCode, int evdev, int qtKey, const KeyCapture::KeyText& keyText) {
    if (auto named = KeyCapture::namedKey(keyCode)) {
        return *named;
    }
    if (keyText) {
        if (auto text = keyText(evdev); text && !text->isEmpty()) {
            return text->toUpper();
        }
    }
    const QString fromQt = QKeySequence(qtKey).toString(QKeySequence::PortableText);
    return fromQt.isEmpty() ? QStringLiteral("?") : fromQt.toUpper();
}

// The message and the informative text of a small alert-like dialog, as its layout's first two rows.
QVBoxLayout* alertLayout(QDialog* dialog, const QString& message, const QString& info) {
    // Callers add their own rows, such as a field and buttons, below the two labels through the
    // returned layout.
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(8);
    auto* messageLabel = new QLabel(message, dialog);
    messageLabel->setFont(Style::font(Style::bodyPixels, QFont::Bold));
    auto* infoLabel = new QLabel(info, dialog);
    infoLabel->setFont(Style::font(Style::captionPixels + 1));
    infoLabel->setWordWrap(true);
    layout->addWidget(messageLabel);
    layout->addWidget(infoLabel);
    return layout;
}

} // namespace

// Key codes that may be recorded with no modifier; the static table is built once.
const std::array<std::uint16_t, 20>& KeyCapture::functionKeys() {
    static const std::array<std::uint16_t, 20> keys{122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                                    103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
    return keys;
}

// Labels for keys whose own text would be blank or unclear; any other code returns none, so the
// caller falls back to other sources.
std::optional<QString> KeyCapture::namedKey(std::uint16_t keyCode) {
    switch (keyCode) {
    case 123:
        return QStringLiteral("←");
    case 124:
        return QStringLiteral("→");
    case 126:
        return QStringLiteral("↑");
    case 125:
        return QStringLiteral("↓");
    case 49:
        return QCoreApplication::translate("Ferlune", "Space");
    case 36:
        return QCoreApplication::translate("Ferlune", "Enter");
    case 48:
        return QCoreApplication::translate("Ferlune", "Tab");
    case 51:
        return QCoreApplication::translate("Ferlune", "Backspace");
    default:
        return std::nullopt;
    }
}

KeyCapture::Reading KeyCapture::interpret(std::uint32_t xKeycode, int qtKey, Qt::KeyboardModifiers modifiers,
                                          const KeyText& keyText) {
    // Qt sends the modifier keys' own presses; they are part of a combination, not one.
    if (isModifierKey(qtKey)) {
        return {Outcome::ignored, std::nullopt};
    }
    // X11 key codes are evdev codes plus 8, so 38 gives evdev 30. Codes of 8 or less give no key
    // code.
    const int evdev = static_cast<int>(xKeycode) - 8;
    const std::optional<std::uint16_t> keyCode = evdev > 0 ? VirtualKeyCodes::fromEvdev(evdev) : std::nullopt;
    // Escape is tested before anything else, so it can never be recorded, even with modifiers
    // held.
    if (qtKey == Qt::Key_Escape || keyCode == escapeKeyCode) {
        return {Outcome::cancel, std::nullopt};
    }
    // A key with no known key code cannot be stored, so it is refused with a beep.
    if (!keyCode) {
        return {Outcome::beep, std::nullopt};
    }
    const std::uint64_t bits = settingsModifiers(modifiers);
    const auto& fkeys = functionKeys();
    const bool functionKey = std::find(fkeys.begin(), fkeys.end(), *keyCode) != fkeys.end();
    // Without modifiers, only a key from functionKeys() may be recorded: a plain letter beeps,
    // while Ctrl plus the same letter is recorded.
    if (bits == 0 && !functionKey) {
        return {Outcome::beep, std::nullopt};
    }
    KeyCombo combo;
    combo.keyCode = *keyCode;
    combo.modifiers = bits;
    // The shown text joins the modifier names and the key's label in the format keyCombinationText
    // produces.
    combo.display = keyCombinationText(bits, keyTextFor(*keyCode, evdev, qtKey, keyText)).toStdString();
    return {Outcome::record, combo};
}

KeyCapture::KeyCapture(QWidget* parent, KeyText keyText)
    : QDialog(parent), keyText_(std::move(keyText)), beep_([] { QApplication::beep(); }) {
    setWindowTitle(QStringLiteral("Ferlune"));
    QVBoxLayout* layout = alertLayout(this, tr("Press the keyboard shortcut"),
                                      tr("Use at least one modifier (Super Alt Ctrl Shift). Press Esc to cancel."));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    // The button must never take a key press meant for the recording.
    cancel->setFocusPolicy(Qt::NoFocus);
    cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // StrongFocus lets the dialog itself take the key presses, since the Cancel button takes none.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(320);
}

KeyCapture::~KeyCapture() {
    // A grab left in place after the dialog is gone would keep the keyboard from other windows.
    releaseKeyboard();
}

bool KeyCapture::event(QEvent* event) {
    // Keep shortcuts (and the dialog's own Escape and Return handling) from taking the key first.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes the key arrive as an ordinary press in keyPressEvent.
        event->accept();
        return true;
    }
    // A grab asked for before the window manager has mapped the window fails on X11; take it again once the
    // window is active.
    if (event->type() == QEvent::WindowActivate) {
        releaseKeyboard();
        grabKeyboard();
    }
    return QDialog::event(event);
}

void KeyCapture::keyPressEvent(QKeyEvent* event) {
    // Accepted in every case, so no key press goes on to the parent widgets.
    event->accept();
    const Reading reading = interpret(event->nativeScanCode(), event->key(), event->modifiers(), keyText_);
    switch (reading.outcome) {
    case Outcome::ignored:
        return;
    case Outcome::cancel:
        reject();
        return;
    case Outcome::beep:
        if (beep_) {
            beep_();
        }
        return;
    case Outcome::record:
        // The combination is stored before accept(), so capture() can read it after the dialog
        // returns.
        result_ = reading.combo;
        accept();
        return;
    }
}

void KeyCapture::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Activation asks for focus. The grab asked for here may fail, so it is taken again on
    // WindowActivate.
    activateWindow();
    grabKeyboard();
}

void KeyCapture::hideEvent(QHideEvent* event) {
    // Released before hiding, so input returns to other windows as soon as the dialog goes.
    releaseKeyboard();
    QDialog::hideEvent(event);
}

std::optional<KeyCombo> KeyCapture::capture(QWidget* parent, KeyText keyText) {
    KeyCapture dialog(parent, std::move(keyText));
    // Cancel, Escape or closing the window gives none; otherwise the result is the recorded
    // combination.
    if (ModalDialog::run(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.recorded();
}

PresetNamePrompt::PresetNamePrompt(QWidget* parent) : QDialog(parent), field_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Ferlune"));
    QVBoxLayout* layout =
        alertLayout(this, tr("Save current as preset"),
                    tr("Saves the edges, the corners, the Super and Ctrl layers and the flicks under one name."));
    field_->setPlaceholderText(tr("Name"));
    field_->setFixedSize(260, 24);
    layout->addWidget(field_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(tr("Save"), QDialogButtonBox::AcceptRole);
    save->setDefault(true);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Focus starts in the field, so the user can type and press Return to save at once, Save being
    // the default button.
    field_->setFocus();
}

std::optional<QString> PresetNamePrompt::trimmedName(const QString& text) {
    // A name that is empty after trimmedBlanks counts as none, so callers never get a blank name.
    QString name = trimmedBlanks(text);
    if (name.isEmpty()) {
        return std::nullopt;
    }
    return name;
}

std::optional<QString> PresetNamePrompt::ask(QWidget* parent) {
    PresetNamePrompt prompt(parent);
    if (ModalDialog::run(prompt) != QDialog::Accepted) {
        return std::nullopt;
    }
    // Saving with a blank name gives none, just as cancelling does.
    return trimmedName(prompt.field()->text());
}

} // namespace ferlune
