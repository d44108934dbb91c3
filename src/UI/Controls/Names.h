#pragma once

#include "GestureCore/ActionConfig.h"
#include "GestureCore/EngineNote.h"
#include "GestureCore/HapticLevel.h"
#include "GestureCore/ModifierKey.h"
#include "GestureCore/Presets.h"
#include "GestureCore/Slot.h"

#include <QString>

#include <cstdint>

namespace ferlune {

// Every name under which the user sees the core's values. Nothing is stored: each is derived afresh at every
// call, looked up for translation with the English text as the key. Symbol names are never translated.

QString title(ActionKind kind);
// A shorter name for compact buttons; the title when the kind has none of its own.
QString shortTitle(ActionKind kind);
QString symbol(ActionKind kind);

QString title(Slot slot);
QString gestureHint(Slot slot);

// One configured action, with its parameter where it has one (the application, the key, the shortcut).
QString title(const ActionConfig& config);

QString explanation(EngineNote note);
QString title(HapticLevel level);
QString title(Presets::BuiltIn preset);
QString subtitle(Presets::BuiltIn preset);

// The display name of a custom preset's icon; any other symbol name comes back unchanged.
QString symbolName(const QString& symbol);

// The name of a layer or modifier key as a Linux user reads it on the keyboard: "Super", "Ctrl", "Alt", "Shift",
// "Fn". Wherever a key combination or a layer key is shown, this is the name used.
QString modifierName(ModifierKey key);
// A key combination: the held modifiers (settings bits) in the order Ctrl, Alt, Shift, Super, then the key's
// text, joined by "+" ("Alt+Super+←").
QString keyCombinationText(std::uint64_t modifiers, const QString& keyText);

// The name of an application named by a URL string: a desktop entry's Name=, else its desktop-file id; any other
// file its last path component without extension. Empty when the string does not read as a URL.
QString applicationName(const QString& urlText);
// Whether a text reads as a URL (strict parsing: "not a url" does not).
bool readsAsUrl(const QString& text);

// The text without spaces and tabs at either end; line breaks stay (QString::trimmed would take them too).
QString trimmedBlanks(const QString& text);

} // namespace ferlune
