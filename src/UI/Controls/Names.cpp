/*
 * Turns the program's enums and configured actions into translated display text and symbol names.
 * Each enum has a constant table with one row per case, read by indexOf, and a static_assert with
 * holdsEveryCaseInOrder beside it checks the table against its enum at compile time. Every title
 * goes through tr with one fixed translation context. title(ActionConfig) prefers what the action
 * points at (a shortcut name, an application, a site, a key) over the kind's own title.
 */
#include "Names.h"

#include "Platform/Desktop/DesktopEntry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <array>

namespace ferlune {
namespace {

// All texts share one translation context, so their translations must be filed under it, not under
// a class name.
QString tr(const char* text) {
    return QCoreApplication::translate("Ferlune", text);
}

// One row per action kind: its long title, optional short title and symbol name.
struct KindNames {
    ActionKind kind;
    const char* title;
    const char* shortTitle; // nullptr: the title
    const char* symbol;
};

// More than 31 rows fail to compile; fewer would leave zero rows at the end, with null texts.
constexpr std::array<KindNames, 31> kindNames{{
    {ActionKind::none, "Off", nullptr, "circle.slash"},
    {ActionKind::asUsual, "As usual", nullptr, "arrow.uturn.backward"},
    {ActionKind::volume, "Volume", nullptr, "speaker.wave.2.fill"},
    {ActionKind::brightness, "Brightness", nullptr, "sun.max.fill"},
    {ActionKind::keyboardLight, "Keyboard light", nullptr, "light.max"},
    {ActionKind::tracks, "Tracks", nullptr, "forward.end.alt.fill"},
    {ActionKind::tabs, "Switch tabs", nullptr, "square.on.square"},
    {ActionKind::videoScrub, "Arrows ← → (video, slides)", "Arrows ← →", "film"},
    {ActionKind::zoom, "Zoom", nullptr, "plus.magnifyingglass"},
    {ActionKind::spaces, "Switch desktop", "Desktops", "rectangle.split.3x1"},
    {ActionKind::mute, "Mute", nullptr, "speaker.slash.fill"},
    {ActionKind::playPause, "Play/Pause", nullptr, "playpause.fill"},
    {ActionKind::micMute, "Mute microphone", "Microphone", "mic.slash.fill"},
    {ActionKind::nextOutput, "Next audio output", "Audio output", "hifispeaker.and.homepod"},
    {ActionKind::missionControl, "Overview", nullptr, "rectangle.3.group"},
    {ActionKind::appWindows, "App windows", nullptr, "macwindow.on.rectangle"},
    {ActionKind::showDesktop, "Show Desktop", nullptr, "menubar.dock.rectangle"},
    {ActionKind::screenshot, "Screenshot tool", "Screenshot", "camera.viewfinder"},
    {ActionKind::lockScreen, "Lock screen", nullptr, "lock.fill"},
    {ActionKind::launchpad, "Apps", nullptr, "square.grid.3x3.fill"},
    {ActionKind::shortcut, "Run a Shortcut…", "Shortcut", "square.2.layers.3d"},
    {ActionKind::openApp, "Open app…", "Open app", "app.badge"},
    {ActionKind::customKey, "Keyboard shortcut…", "Shortcut key", "keyboard"},
    {ActionKind::windowLeft, "Window to left half", "Left half", "rectangle.lefthalf.filled"},
    {ActionKind::windowRight, "Window to right half", "Right half", "rectangle.righthalf.filled"},
    {ActionKind::windowFill, "Window fills screen", "Full screen", "rectangle.inset.filled"},
    {ActionKind::pushToTalk, "Hold to talk", "Push to talk", "mic.badge.plus"},
    {ActionKind::spotlight, "Search", nullptr, "magnifyingglass"},
    {ActionKind::appVolume, "Volume of the app in front (experimental)", "App volume", "speaker.wave.2.bubble"},
    {ActionKind::appSwitcher, "Favourite apps…", "Favourite apps", "square.stack.3d.up"},
    {ActionKind::clipboard, "Clipboard history", "Clipboard", "doc.on.clipboard"},
}};
static_assert(holdsEveryCaseInOrder(kindNames, &KindNames::kind));

struct SlotTitle {
    Slot slot;
    const char* title;
};

constexpr std::array<SlotTitle, 8> slotTitles{{
    {Slot::edgeLeft, "Left edge"},
    {Slot::edgeRight, "Right edge"},
    {Slot::edgeTop, "Top edge"},
    {Slot::edgeBottom, "Bottom edge"},
    {Slot::cornerTopLeft, "Top-left corner"},
    {Slot::cornerTopRight, "Top-right corner"},
    {Slot::cornerBottomLeft, "Bottom-left corner"},
    {Slot::cornerBottomRight, "Bottom-right corner"},
}};
static_assert(holdsEveryCaseInOrder(slotTitles, &SlotTitle::slot));

struct NoteExplanation {
    EngineNote note;
    const char* text;
};

constexpr std::array<NoteExplanation, 19> noteExplanations{{
    {EngineNote::idle, "Waiting for a touch."},
    {EngineNote::edgePending, "Finger on an edge: deciding whether it slides along it."},
    {EngineNote::edgeSliding, "Sliding along the edge."},
    {EngineNote::cornerTouch, "Finger on a corner."},
    {EngineNote::cornerTapWaiting, "One tap: waiting for the second."},
    {EngineNote::doubleTap, "Double tap recognised."},
    {EngineNote::middle, "Started in the middle: normal trackpad."},
    {EngineNote::palm, "Ignored: looks like a palm."},
    {EngineNote::blocked, "Ignored: paused, typing, button held or no permission."},
    {EngineNote::multiFinger, "Ignored: more than one finger."},
    {EngineNote::movedAcross, "Moved across the edge, not along it: normal trackpad."},
    {EngineNote::secondFinger, "A second finger arrived: handed back to the desktop."},
    {EngineNote::cornerMoved, "Moved too much for a tap."},
    {EngineNote::cornerTooLong, "Held too long for a tap."},
    {EngineNote::outsideActiveArea, "Outside the active area of the edge."},
    {EngineNote::inactiveSlot, "Nothing assigned here."},
    {EngineNote::cornerHold, "Corner held: microphone open while you hold."},
    {EngineNote::flick, "Quick flick toward the middle recognised."},
    {EngineNote::flickTooSlow, "Moved toward the middle too slowly for a flick: normal pointer."},
}};
static_assert(holdsEveryCaseInOrder(noteExplanations, &NoteExplanation::note));

struct PresetNames {
    Presets::BuiltIn preset;
    const char* title;
    const char* subtitle;
};

constexpr std::array<PresetNames, 11> presetNames{{
    {Presets::BuiltIn::classic, "Classic", "Volume, brightness, keyboard light, tracks. Mute and play in the corners."},
    {Presets::BuiltIn::media, "Media", "Music and films: tracks, play, mute and switching speakers or headphones."},
    {Presets::BuiltIn::calls, "Calls", "Meetings: microphone on/off and audio output a double tap away."},
    {Presets::BuiltIn::browsing, "Browsing", "Tabs on the bottom edge, zoom on the top, the overview in a corner."},
    {Presets::BuiltIn::productivity, "Productivity", "The overview, app windows and the desktop in the corners."},
    {Presets::BuiltIn::desktops, "Desktops", "Move between desktops and tabs; windows and apps in the corners."},
    {Presets::BuiltIn::presenting, "Presenting", "Next and previous slide with ← → on the bottom edge."},
    {Presets::BuiltIn::night, "Evening", "Lights and zoom for reading; lock the screen from a corner."},
    {Presets::BuiltIn::minimal, "Minimal", "Only volume and brightness. Everything else stays normal."},
    {Presets::BuiltIn::leftHanded, "Left-handed", "Classic, mirrored: volume on the left, brightness on the right."},
    {Presets::BuiltIn::windows, "Windows",
     "Window to the left or right half from the top corners, full screen from the bottom-left (again: "
     "back as it was)."},
}};
static_assert(holdsEveryCaseInOrder(presetNames, &PresetNames::preset));

struct SymbolDisplay {
    const char* symbol;
    const char* name;
};

// Not keyed by an enum: symbolName searches it linearly by symbol name.
constexpr std::array<SymbolDisplay, 12> symbolDisplays{{
    {"person.crop.circle.fill", "Person"},
    {"star.circle.fill", "Star"},
    {"heart.fill", "Heart"},
    {"bolt.fill", "Lightning"},
    {"gamecontroller.fill", "Games"},
    {"paintbrush.fill", "Design"},
    {"hammer.fill", "Tools"},
    {"book.fill", "Reading"},
    {"headphones", "Headphones"},
    {"airplane", "Travel"},
    {"cup.and.saucer.fill", "Coffee"},
    {"leaf.fill", "Relax"},
}};

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// A combination recorded on another system (the predecessor's settings) names its modifiers with that system's
// glyphs, "⌘⇧S": here they are named as on a Linux keyboard, from the combination's own modifier bits, before the
// key's own text. Any other recorded text is shown as it was recorded.
QString shownKeyCombination(const KeyCombo& key) {
    const QString recorded = fromStd(key.display);
    const QString glyphs = QStringLiteral("⌃⌥⇧⌘");
    QString keyText;
    for (const QChar c : recorded) {
        if (!glyphs.contains(c)) {
            keyText += c;
        }
    }
    // The text is kept unchanged when no glyph was found (same length) or when only glyphs and
    // blanks were recorded. Otherwise "⌘⇧S" with the shift and command bits set becomes
    // "Shift+Super+S", the names coming from the bits, not from the glyphs.
    if (keyText.size() == recorded.size() || keyText.trimmed().isEmpty()) {
        return recorded;
    }
    return keyCombinationText(key.modifiers, keyText.trimmed());
}

} // namespace

QString title(ActionKind kind) {
    // indexOf gives the row for the case; tr runs at each call, so a language change shows up on
    // the next call.
    return tr(kindNames[indexOf(kind)].title);
}

QString shortTitle(ActionKind kind) {
    const KindNames& names = kindNames[indexOf(kind)];
    return tr(names.shortTitle != nullptr ? names.shortTitle : names.title);
}

QString symbol(ActionKind kind) {
    // Symbol names are not translated.
    return QString::fromLatin1(kindNames[indexOf(kind)].symbol);
}

QString title(Slot slot) {
    return tr(slotTitles[indexOf(slot)].title);
}

QString gestureHint(Slot slot) {
    // Any slot isEdge rejects is given the double-tap hint.
    return isEdge(slot) ? tr("Slide along the edge") : tr("Double-tap");
}

QString trimmedBlanks(const QString& text) {
    // Only spaces and tabs are blanks, unlike QString::trimmed: " \tabc\n " loses its leading
    // blanks and final space but keeps the newline, giving "abc\n".
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    // An all-blank text leaves start at end and gives an empty string.
    while (start < end && blank(text[start])) {
        ++start;
    }
    while (end > start && blank(text[end - 1])) {
        --end;
    }
    return text.mid(start, end - start);
}

bool readsAsUrl(const QString& text) {
    // Strict parsing refuses text with characters a URL may not hold; an empty text is refused
    // before parsing.
    return !text.isEmpty() && QUrl(text, QUrl::StrictMode).isValid();
}

QString applicationName(const QString& urlText) {
    if (!readsAsUrl(urlText)) {
        return {};
    }
    const QUrl url(urlText, QUrl::StrictMode);
    // A local file gives its file-system path; any other URL gives its path part, whose last
    // segment stands for the name.
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    const QFileInfo info(path);
    // A desktop entry gives its Name when it can be read and that name is not empty.
    if (url.isLocalFile() && info.suffix() == QLatin1String("desktop")) {
        if (auto entry = DesktopEntry::read(path.toStdString()); entry && !entry->name.empty()) {
            return fromStd(entry->name);
        }
    }
    // Otherwise the name is the file name without its last suffix: "editor.tar.gz" gives
    // "editor.tar". A name that is all suffix, such as ".profile", keeps its full file name.
    return info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
}

QString title(const ActionConfig& config) {
    // facts(kind).parameter picks which part of the configuration names the action; each case
    // falls back to the kind's title when that part is missing or unusable.
    switch (facts(config.kind).parameter) {
    case ActionParameter::shortcutName:
        if (config.shortcutName) {
            // A shortcut named "Backup" shows as "Shortcut: Backup", with only "Shortcut"
            // translated.
            return tr("Shortcut") + QStringLiteral(": ") + fromStd(*config.shortcutName);
        }
        break;
    case ActionParameter::target:
        if (config.target && readsAsUrl(fromStd(*config.target))) {
            const QString text = fromStd(*config.target);
            const QUrl url(text, QUrl::StrictMode);
            // A local file is named like an application; any other URL by its host, or by its full
            // text when it has none.
            if (url.isLocalFile()) {
                return applicationName(text);
            }
            return url.host().isEmpty() ? text : url.host();
        }
        break;
    case ActionParameter::key:
        if (config.key) {
            return shownKeyCombination(*config.key);
        }
        break;
    case ActionParameter::targets: {
        QStringList names;
        for (const std::string& target : config.targets.value_or(std::vector<std::string>{})) {
            // Targets that do not read as URLs are skipped; several names are joined with ", ".
            if (const QString name = applicationName(fromStd(target)); readsAsUrl(fromStd(target))) {
                names << name;
            }
        }
        // With no usable target, an empty or missing list included, the kind's title is shown.
        if (!names.isEmpty()) {
            return names.join(QStringLiteral(", "));
        }
        break;
    }
    case ActionParameter::none:
        break;
    }
    return title(config.kind);
}

QString explanation(EngineNote note) {
    return tr(noteExplanations[indexOf(note)].text);
}

QString title(HapticLevel level) {
    constexpr std::array<EnumRow<HapticLevel>, 4> titles{{
        {HapticLevel::off, "Off"},
        {HapticLevel::light, "Light"},
        {HapticLevel::medium, "Medium"},
        {HapticLevel::strong, "Strong"},
    }};
    static_assert(holdsEveryCaseInOrder(titles, &EnumRow<HapticLevel>::value));
    // Each call translates anew, as for the other titles.
    return tr(titles[indexOf(level)].name.data());
}

QString title(Presets::BuiltIn preset) {
    return tr(presetNames[indexOf(preset)].title);
}

// Translated first, so the no-break space also lands in any translation that keeps the arrows as
// "← →".
QString subtitle(Presets::BuiltIn preset) {
    // A pair of arrows reads as one sign: never broken across lines.
    return tr(presetNames[indexOf(preset)].subtitle).replace(QStringLiteral("← →"), QStringLiteral("←\u00A0→"));
}

QString symbolName(const QString& symbolText) {
    for (const SymbolDisplay& entry : symbolDisplays) {
        if (symbolText == QLatin1String(entry.symbol)) {
            return tr(entry.name);
        }
    }
    // An unknown symbol is shown by its own name.
    return symbolText;
}

QString modifierName(ModifierKey key) {
    // Modifiers are named as on a Linux keyboard: command as Super, option as Alt.
    constexpr std::array<EnumRow<ModifierKey>, 5> names{{
        {ModifierKey::command, "Super"},
        {ModifierKey::control, "Ctrl"},
        {ModifierKey::option, "Alt"},
        {ModifierKey::shift, "Shift"},
        {ModifierKey::function, "Fn"},
    }};
    static_assert(holdsEveryCaseInOrder(names, &EnumRow<ModifierKey>::value));
    return tr(names[indexOf(key)].name.data());
}

QString keyCombinationText(std::uint64_t modifiers, const QString& keyText) {
    struct Held {
        std::uint64_t mask;
        ModifierKey key;
    };
    // Names in a combination follow this order: Ctrl, Alt, Shift, then Super. The function key is
    // not among them and is never written, so control and shift bits with "T" give "Ctrl+Shift+T".
    constexpr std::array<Held, 4> order{{
        {KeyCombo::controlMask, ModifierKey::control},
        {KeyCombo::optionMask, ModifierKey::option},
        {KeyCombo::shiftMask, ModifierKey::shift},
        {KeyCombo::commandMask, ModifierKey::command},
    }};
    QStringList parts;
    for (const Held& held : order) {
        if ((modifiers & held.mask) != 0) {
            parts << modifierName(held.key);
        }
    }
    // The key text always comes last, even with no modifier: a lone "F5" stays "F5".
    parts << keyText;
    return parts.join(QLatin1Char('+'));
}

} // namespace ferlune
