#include "Names.h"

#include "Platform/Desktop/DesktopEntry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <array>

namespace ferlune {
namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("Ferlune", text);
}

struct KindNames {
    const char* title;
    const char* shortTitle; // nullptr: the title
    const char* symbol;
};

// In the order of the kind's cases.
constexpr std::array<KindNames, 31> kindNames{{
    {"Off", nullptr, "circle.slash"},
    {"As usual", nullptr, "arrow.uturn.backward"},
    {"Volume", nullptr, "speaker.wave.2.fill"},
    {"Brightness", nullptr, "sun.max.fill"},
    {"Keyboard light", nullptr, "light.max"},
    {"Tracks", nullptr, "forward.end.alt.fill"},
    {"Switch tabs", nullptr, "square.on.square"},
    {"Arrows ← → (video, slides)", "Arrows ← →", "film"},
    {"Zoom", nullptr, "plus.magnifyingglass"},
    {"Switch desktop", "Desktops", "rectangle.split.3x1"},
    {"Mute", nullptr, "speaker.slash.fill"},
    {"Play/Pause", nullptr, "playpause.fill"},
    {"Mute microphone", "Microphone", "mic.slash.fill"},
    {"Next audio output", "Audio output", "hifispeaker.and.homepod"},
    {"Overview", nullptr, "rectangle.3.group"},
    {"App windows", nullptr, "macwindow.on.rectangle"},
    {"Show Desktop", nullptr, "menubar.dock.rectangle"},
    {"Screenshot tool", "Screenshot", "camera.viewfinder"},
    {"Lock screen", nullptr, "lock.fill"},
    {"Apps", nullptr, "square.grid.3x3.fill"},
    {"Run a Shortcut…", "Shortcut", "square.2.layers.3d"},
    {"Open app…", "Open app", "app.badge"},
    {"Keyboard shortcut…", "Shortcut key", "command"},
    {"Window to left half", "Left half", "rectangle.lefthalf.filled"},
    {"Window to right half", "Right half", "rectangle.righthalf.filled"},
    {"Window fills screen", "Full screen", "rectangle.inset.filled"},
    {"Hold to talk", "Push to talk", "mic.badge.plus"},
    {"Search", nullptr, "magnifyingglass"},
    {"Volume of the app in front (experimental)", "App volume", "speaker.wave.2.bubble"},
    {"Favourite apps…", "Favourite apps", "square.stack.3d.up"},
    {"Clipboard history", "Clipboard", "doc.on.clipboard"},
}};
static_assert(kindNames.size() == caseCount<ActionKind>());

constexpr std::array<const char*, 8> slotTitles{
    "Left edge",       "Right edge",       "Top edge",           "Bottom edge",
    "Top-left corner", "Top-right corner", "Bottom-left corner", "Bottom-right corner",
};

constexpr std::array<const char*, 19> noteExplanations{
    "Waiting for a touch.",
    "Finger on an edge: deciding whether it slides along it.",
    "Sliding along the edge.",
    "Finger on a corner.",
    "One tap: waiting for the second.",
    "Double tap recognised.",
    "Started in the middle: normal trackpad.",
    "Ignored: looks like a palm.",
    "Ignored: paused, typing, button held or no permission.",
    "Ignored: more than one finger.",
    "Moved across the edge, not along it: normal trackpad.",
    "A second finger arrived: handed back to the desktop.",
    "Moved too much for a tap.",
    "Held too long for a tap.",
    "Outside the active area of the edge.",
    "Nothing assigned here.",
    "Corner held: microphone open while you hold.",
    "Quick flick toward the middle recognised.",
    "Moved toward the middle too slowly for a flick: normal pointer.",
};
static_assert(noteExplanations.size() == caseCount<EngineNote>());

struct PresetNames {
    const char* title;
    const char* subtitle;
};

constexpr std::array<PresetNames, 11> presetNames{{
    {"Classic", "Volume, brightness, keyboard light, tracks. Mute and play in the corners."},
    {"Media", "Music and films: tracks, play, mute and switching speakers or headphones."},
    {"Calls", "Meetings: microphone on/off and audio output a double tap away."},
    {"Browsing", "Tabs on the bottom edge, zoom on the top, the overview in a corner."},
    {"Productivity", "The overview, app windows and the desktop in the corners."},
    {"Desktops", "Move between desktops and tabs; windows and apps in the corners."},
    {"Presenting", "Next and previous slide with ← → on the bottom edge."},
    {"Evening", "Lights and zoom for reading; lock the screen from a corner."},
    {"Minimal", "Only volume and brightness. Everything else stays normal."},
    {"Left-handed", "Classic, mirrored: volume on the left, brightness on the right."},
    {"Windows", "Window to the left or right half from the top corners, full screen from the bottom-left (again: "
                "back as it was)."},
}};
static_assert(presetNames.size() == caseCount<Presets::BuiltIn>());

struct SymbolDisplay {
    const char* symbol;
    const char* name;
};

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

} // namespace

QString title(ActionKind kind) {
    return tr(kindNames[indexOf(kind)].title);
}

QString shortTitle(ActionKind kind) {
    const KindNames& names = kindNames[indexOf(kind)];
    return tr(names.shortTitle != nullptr ? names.shortTitle : names.title);
}

QString symbol(ActionKind kind) {
    return QString::fromLatin1(kindNames[indexOf(kind)].symbol);
}

QString title(Slot slot) {
    return tr(slotTitles[indexOf(slot)]);
}

QString gestureHint(Slot slot) {
    return isEdge(slot) ? tr("Slide along the edge") : tr("Double-tap");
}

QString trimmedBlanks(const QString& text) {
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text[start])) {
        ++start;
    }
    while (end > start && blank(text[end - 1])) {
        --end;
    }
    return text.mid(start, end - start);
}

bool readsAsUrl(const QString& text) {
    return !text.isEmpty() && QUrl(text, QUrl::StrictMode).isValid();
}

QString applicationName(const QString& urlText) {
    if (!readsAsUrl(urlText)) {
        return {};
    }
    const QUrl url(urlText, QUrl::StrictMode);
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    const QFileInfo info(path);
    if (url.isLocalFile() && info.suffix() == QLatin1String("desktop")) {
        if (auto entry = DesktopEntry::read(path.toStdString()); entry && !entry->name.empty()) {
            return fromStd(entry->name);
        }
    }
    return info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
}

QString title(const ActionConfig& config) {
    switch (config.kind) {
    case ActionKind::shortcut:
        if (config.shortcutName) {
            return tr("Shortcut") + QStringLiteral(": ") + fromStd(*config.shortcutName);
        }
        break;
    case ActionKind::openApp:
        if (config.target && readsAsUrl(fromStd(*config.target))) {
            const QString text = fromStd(*config.target);
            const QUrl url(text, QUrl::StrictMode);
            if (url.isLocalFile()) {
                return applicationName(text);
            }
            return url.host().isEmpty() ? text : url.host();
        }
        break;
    case ActionKind::customKey:
        if (config.key) {
            return fromStd(config.key->display);
        }
        break;
    case ActionKind::appSwitcher: {
        QStringList names;
        for (const std::string& target : config.targets.value_or(std::vector<std::string>{})) {
            if (const QString name = applicationName(fromStd(target)); readsAsUrl(fromStd(target))) {
                names << name;
            }
        }
        if (!names.isEmpty()) {
            return names.join(QStringLiteral(", "));
        }
        break;
    }
    default:
        break;
    }
    return title(config.kind);
}

QString explanation(EngineNote note) {
    return tr(noteExplanations[indexOf(note)]);
}

QString title(HapticLevel level) {
    constexpr std::array<const char*, 4> titles{"Off", "Light", "Medium", "Strong"};
    return tr(titles[indexOf(level)]);
}

QString title(Presets::BuiltIn preset) {
    return tr(presetNames[indexOf(preset)].title);
}

QString subtitle(Presets::BuiltIn preset) {
    return tr(presetNames[indexOf(preset)].subtitle);
}

QString symbolName(const QString& symbolText) {
    for (const SymbolDisplay& entry : symbolDisplays) {
        if (symbolText == QLatin1String(entry.symbol)) {
            return tr(entry.name);
        }
    }
    return symbolText;
}

QString modifierName(ModifierKey key) {
    constexpr std::array<const char*, 5> names{"Super", "Ctrl", "Alt", "Shift", "Fn"};
    return tr(names[indexOf(key)]);
}

QString keyCombinationText(std::uint64_t modifiers, const QString& keyText) {
    struct Held {
        std::uint64_t mask;
        ModifierKey key;
    };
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
    parts << keyText;
    return parts.join(QLatin1Char('+'));
}

} // namespace ferlune
