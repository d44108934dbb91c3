/*
 * Checks the words and symbols the interface shows. These cover each ActionKind, the labels of
 * slots, engine notes, haptic levels and built-in presets, titles built from an ActionConfig's
 * parameters, and key-combination text with Linux modifier names. Most checks compare exact
 * strings, so any change of wording in the names module has to be matched here. ConfigTitleTest
 * writes two desktop entry files into a temporary directory in SetUp, so that open-app and
 * favourites titles are read from real files through file URLs.
 */
#include "UI/Controls/Names.h"

#include "UI/ViewTestSupport.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

namespace ferlune {
namespace {

using NamesTest = ViewTest;

// Pins all three strings for a sample of kinds. Whether every kind has names at all is checked by
// the next test, which walks every enumerator.
TEST_F(NamesTest, KindsHaveTitleShortTitleAndSymbol) {
    struct Row {
        ActionKind kind;
        const char* title;
        const char* shortTitle;
        const char* symbol;
    };
    const Row rows[] = {
        {ActionKind::none, "Off", "Off", "circle.slash"},
        {ActionKind::volume, "Volume", "Volume", "speaker.wave.2.fill"},
        {ActionKind::videoScrub, "Arrows ← → (video, slides)", "Arrows ← →", "film"},
        {ActionKind::micMute, "Mute microphone", "Microphone", "mic.slash.fill"},
        {ActionKind::openApp, "Open app…", "Open app", "app.badge"},
        {ActionKind::appVolume, "Volume of the app in front (experimental)", "App volume", "speaker.wave.2.bubble"},
        {ActionKind::clipboard, "Clipboard history", "Clipboard", "doc.on.clipboard"},
        {ActionKind::missionControl, "Overview", "Overview", "rectangle.3.group"},
        {ActionKind::spotlight, "Search", "Search", "magnifyingglass"},
        {ActionKind::launchpad, "Apps", "Apps", "square.grid.3x3.fill"},
    };
    for (const Row& row : rows) {
        // Tags each failure with the kind's raw value, so a failing row in the table can be
        // identified.
        SCOPED_TRACE(std::string(rawValue(row.kind)));
        EXPECT_EQ(title(row.kind), QString::fromUtf8(row.title));
        EXPECT_EQ(shortTitle(row.kind), QString::fromUtf8(row.shortTitle));
        EXPECT_EQ(symbol(row.kind), QString::fromUtf8(row.symbol));
    }
}

// Every kind, present and future, is named and drawn; compact choosers tell a place's kinds apart by their short
// titles, which are never longer than the titles they stand for.
TEST_F(NamesTest, EveryKindHasNamesThatTellItApart) {
    // allCases walks every enumerator, so a newly added kind fails here until it is given a title,
    // a short title and a symbol.
    for (const ActionKind kind : allCases<ActionKind>()) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        EXPECT_FALSE(title(kind).isEmpty());
        EXPECT_FALSE(shortTitle(kind).isEmpty());
        EXPECT_FALSE(symbol(kind).isEmpty());
        // Compares lengths in QString code units, so "Arrows ← →" (10) against its full title
        // passes as long as it is not longer.
        EXPECT_LE(shortTitle(kind).size(), title(kind).size());
    }
    // Uniqueness is required only among the kinds that kindsFor offers in one place. Two kinds may
    // share a title if they never appear in the same place.
    for (const ActionPlace place : allCases<ActionPlace>()) {
        QSet<QString> titles;
        QSet<QString> shortTitles;
        for (const ActionKind kind : kindsFor(place)) {
            // Checking before inserting makes the second kind with a repeated title the one
            // reported, next to its place.
            EXPECT_FALSE(titles.contains(title(kind))) << rawValue(place) << ": " << rawValue(kind);
            EXPECT_FALSE(shortTitles.contains(shortTitle(kind))) << rawValue(place) << ": " << rawValue(kind);
            titles.insert(title(kind));
            shortTitles.insert(shortTitle(kind));
        }
    }
}

TEST_F(NamesTest, SlotsNotesLevelsAndPresets) {
    EXPECT_EQ(title(Slot::cornerBottomRight), "Bottom-right corner");
    // Edge slots and corner slots get different hints: edges are slid along, corners are
    // double-tapped.
    EXPECT_EQ(gestureHint(Slot::edgeTop), "Slide along the edge");
    EXPECT_EQ(gestureHint(Slot::cornerTopLeft), "Double-tap");
    EXPECT_EQ(explanation(EngineNote::edgeSliding), "Sliding along the edge.");
    EXPECT_EQ(explanation(EngineNote::secondFinger), "A second finger arrived: handed back to the desktop.");
    EXPECT_EQ(title(HapticLevel::strong), "Strong");
    EXPECT_EQ(title(Presets::BuiltIn::night), "Evening");
    EXPECT_EQ(subtitle(Presets::BuiltIn::minimal), "Only volume and brightness. Everything else stays normal.");
}

// symbolName gives readable names to known preset symbols and returns any other identifier
// unchanged, as "star.fill" shows.
TEST_F(NamesTest, CustomPresetSymbolsHaveNamesOthersPassThrough) {
    EXPECT_EQ(symbolName("airplane"), "Travel");
    EXPECT_EQ(symbolName("cup.and.saucer.fill"), "Coffee");
    EXPECT_EQ(symbolName("star.fill"), "star.fill");
    // Every symbol offered for custom presets must have a name that differs from its identifier,
    // so adding one without a name fails here.
    for (std::string_view custom : Presets::customSymbols()) {
        // The string_view is converted with its explicit size, because it need not end in a null
        // character.
        EXPECT_NE(symbolName(QString::fromUtf8(custom.data(), static_cast<qsizetype>(custom.size()))),
                  QString::fromUtf8(custom.data(), static_cast<qsizetype>(custom.size())));
    }
}

// Fixture for titles that read desktop entry files. The temporary directory, and the files in it,
// are removed when the fixture is destroyed.
class ConfigTitleTest : public ViewTest {
protected:
    void SetUp() override {
        // QTemporaryDir creates the directory when constructed; if creation failed, the assert
        // stops the test before any file is written.
        ASSERT_TRUE(dir.isValid());
        // One entry has Name=Notebook and the other has no Name key, so both the read name and the
        // fallback are exercised.
        writeFile("org.example.Notes.desktop", "[Desktop Entry]\nType=Application\nName=Notebook\nExec=notes\n");
        writeFile("org.example.Nameless.desktop", "[Desktop Entry]\nType=Application\nExec=x\n");
    }
    // ASSERT inside a void helper only returns from the helper; the failure is recorded but SetUp
    // carries on.
    void writeFile(const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    std::string urlOf(const QString& name) const {
        return QUrl::fromLocalFile(dir.filePath(name)).toString().toStdString();
    }
    QTemporaryDir dir;
};

// The fallbacks are tried in this order: the entry's Name, then the desktop-file id, then the
// URL's host, then the kind's generic title.
TEST_F(ConfigTitleTest, OpenAppReadsTheApplicationTheHostOrTheKind) {
    auto openApp = [](std::string target) { return ActionConfig::openApp(target); };
    EXPECT_EQ(title(openApp(urlOf("org.example.Notes.desktop"))), "Notebook");
    // Without Name= the desktop-file id, never the file name with its extension.
    EXPECT_EQ(title(openApp(urlOf("org.example.Nameless.desktop"))), "org.example.Nameless");
    // For a web URL only the host is shown; the path and file name are dropped.
    EXPECT_EQ(title(openApp("https://example.org/docs/page.html")), "example.org");
    EXPECT_EQ(title(openApp("not a url")), "Open app…");
    // A target that cannot be parsed and a config with no target at all both show the same prompt.
    EXPECT_EQ(title(ActionConfig(ActionKind::openApp)), "Open app…");
}

TEST_F(ConfigTitleTest, FavouritesJoinNamesInOrder) {
    ActionConfig favourites(ActionKind::appSwitcher);
    EXPECT_EQ(title(favourites), "Favourite apps…");
    favourites.targets = std::vector<std::string>{urlOf("org.example.Nameless.desktop"), "not a url",
                                                  urlOf("org.example.Notes.desktop")};
    // Targets that yield no name, such as "not a url", are left out rather than shown as the
    // prompt. The others keep their order and are joined with ", ".
    EXPECT_EQ(title(favourites), "org.example.Nameless, Notebook");
}

TEST_F(NamesTest, ParameterTitles) {
    // A shortcut with a name is shown as "Shortcut: " plus the name; without one, the prompt
    // ending in "…" is shown.
    EXPECT_EQ(title(ActionConfig::shortcut(std::string("Backup"))), "Shortcut: Backup");
    EXPECT_EQ(title(ActionConfig(ActionKind::shortcut)), "Run a Shortcut…");
    KeyCombo key{124, KeyCombo::optionMask | KeyCombo::commandMask, "Alt+Super+→"};
    // The recorded display text becomes the title as it is, because it already uses Linux names.
    EXPECT_EQ(title(ActionConfig::customKey(key)), "Alt+Super+→");
    EXPECT_EQ(title(ActionConfig(ActionKind::customKey)), "Keyboard shortcut…");
}

// Display text that begins with modifier glyphs is retitled from the mask with Linux names in the
// fixed order. Text that is already in that form, or that has no key after the glyphs, is kept.
TEST_F(NamesTest, KeysRecordedWithAnotherSystemsGlyphsShowLinuxNames) {
    struct Case {
        KeyCombo key;
        QString shown;
    };
    const Case cases[] = {
        // The predecessor's settings: the modifiers as glyphs, then the key.
        {{1, KeyCombo::commandMask | KeyCombo::shiftMask, "⌘⇧S"}, "Shift+Super+S"},
        {{123, KeyCombo::controlMask | KeyCombo::optionMask, "⌃⌥←"}, "Ctrl+Alt+←"},
        // Recorded here, or a text that is only a key: as recorded.
        {{1, KeyCombo::controlMask, "Ctrl+S"}, "Ctrl+S"},
        {{96, 0, "F5"}, "F5"},
        // Nothing but glyphs: no key text to name, the recorded text stays.
        {{56, KeyCombo::shiftMask, "⇧"}, "⇧"},
    };
    for (const Case& c : cases) {
        // Streams the recorded display on failure, since the cases carry no labels.
        EXPECT_EQ(title(ActionConfig::customKey(c.key)), c.shown) << c.key.display;
    }
}

// The mask bits are given in any order, but the text always reads Ctrl, Alt, Shift, Super, then
// the key. A zero mask gives the key alone.
TEST_F(NamesTest, KeyCombinationsUseLinuxNamesInFixedOrder) {
    const std::uint64_t all =
        KeyCombo::shiftMask | KeyCombo::controlMask | KeyCombo::optionMask | KeyCombo::commandMask;
    EXPECT_EQ(keyCombinationText(all, "K"), "Ctrl+Alt+Shift+Super+K");
    // command|option is passed with command first, yet Alt still comes before Super.
    EXPECT_EQ(keyCombinationText(KeyCombo::commandMask | KeyCombo::optionMask, "←"), "Alt+Super+←");
    EXPECT_EQ(keyCombinationText(0, "F5"), "F5");
    EXPECT_EQ(modifierName(ModifierKey::command), "Super");
    EXPECT_EQ(modifierName(ModifierKey::function), "Fn");
}

} // namespace
} // namespace ferlune
