/*
 * Tests the presets page against the shared settings store. Built-in cards apply a fixed set of
 * slots, the save row captures the current settings as a named custom preset, and each custom
 * card's menu updates, renames, changes the icon of, or deletes that preset. The page marks cards
 * by comparing them with the store, so checks read either settings() or the cards' selection.
 * world.writes records each store write, and clearing it before an action shows whether that
 * action wrote anything. Menus are run through their MenuEntry lists without opening them.
 */
#include "UI/SettingsView/PresetsTab.h"

#include "GestureCore/Presets.h"
#include "SettingsWorld.h"
#include "UI/Controls/MenuEntry.h"
#include "UI/Controls/NativeMenuButton.h"
#include "UI/SettingsView/PresetCard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <set>

namespace ferlune {
namespace {

class PresetsTabTest : public ViewTest {
protected:
    // Sized to 640 by 800 and shown, so the cards are laid out before any click.
    std::unique_ptr<PresetsTab> page() {
        auto tab = std::make_unique<PresetsTab>(world.store);
        tab->resize(640, 800);
        tab->show();
        return tab;
    }
    // Takes the entries by value, so the list returned by customMenu(id) can be passed directly. A
    // title with no actionable entry fails the test.
    static void run(std::vector<MenuEntry> entries, const QString& title) {
        for (const MenuEntry& entry : entries) {
            if (entry.title == title && entry.action) {
                entry.action();
                drainEvents();
                return;
            }
        }
        FAIL() << "no entry " << title.toStdString();
    }
    // One flag per card in the cards' order, so a whole selection pattern can be compared in one
    // EXPECT_EQ.
    static std::vector<bool> selected(const std::vector<PresetCard*>& cards) {
        std::vector<bool> marks;
        for (PresetCard* card : cards) {
            marks.push_back(card->isSelected());
        }
        return marks;
    }
    // Reads from the store on every call, so it sees the latest write.
    const NamedPreset& saved(std::size_t i) const { return world.store.settings().customPresets.at(i); }

    SettingsWorld world;
};

// The tab sits in a resizable scroll area as it does in the window. At each width the horizontal
// scroll bar must have no range, no card may end past the viewport, and no card may be narrower
// than PresetCard::minimumWidth. Distinct x positions count the columns: more than two are needed
// at 700 and above, and more than one below that.
TEST_F(PresetsTabTest, ANarrowerWindowTakesFewerColumnsInsteadOfScrollingSideways) {
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    auto* tab = new PresetsTab(world.store);
    scroll.setWidget(tab);
    const auto cards = tab->findChildren<PresetCard*>();
    ASSERT_FALSE(cards.empty());
    // Wide first, then narrower and narrower, as a user shrinks the window; then wide again.
    for (int width : {900, 700, 560, 420, 900}) {
        SCOPED_TRACE(width);
        scroll.resize(width, 600);
        scroll.show();
        drainEvents();
        EXPECT_EQ(scroll.horizontalScrollBar()->maximum(), 0);
        std::set<int> columns;
        int rightmost = 0;
        for (PresetCard* card : cards) {
            const QRect place(card->mapTo(tab, QPoint()), card->size());
            columns.insert(place.x());
            rightmost = std::max(rightmost, place.right());
            EXPECT_GE(card->width(), PresetCard::minimumWidth);
        }
        EXPECT_LE(rightmost, scroll.viewport()->width());
        // The columns share the page's width: no empty column is left over from a wider layout.
        EXPECT_GT(rightmost, tab->width() - 20);
        EXPECT_GT(columns.size(), width >= 700 ? 2U : 1U);
    }
}

TEST_F(PresetsTabTest, BuiltInCardsApplyAndMarkTheCurrentSlots) {
    auto tab = page();
    // Eleven built-in cards: card 0 is Classic, and card 1 is media, as matchingBuiltIn confirms
    // after the click.
    ASSERT_EQ(tab->builtInCards().size(), 11U);
    EXPECT_TRUE(tab->builtInCards()[0]->isSelected()) << "the defaults are Classic";

    tab->builtInCards()[1]->click();
    EXPECT_TRUE(Presets::matchingBuiltIn(world.store.settings().global) == Presets::BuiltIn::media);
    EXPECT_EQ(selected(tab->builtInCards()),
              (std::vector<bool>{false, true, false, false, false, false, false, false, false, false, false}));

    // Clicking the card that is already applied must write nothing, because the slots it would set
    // equal the stored ones.
    world.writes.clear();
    tab->builtInCards()[1]->click();
    EXPECT_TRUE(world.writes.empty()) << "an equal value is not a change";
    EXPECT_TRUE(tab->builtInCards()[1]->isSelected()) << "the card stays selected";
}

TEST_F(PresetsTabTest, SavingTrimsTheNameKeepsTheIconAndMarksBothCards) {
    auto tab = page();
    EXPECT_FALSE(tab->hint()->isHidden());
    // A name made only of whitespace disables the save button, and calling save directly still
    // stores nothing.
    tab->nameField()->setText(" \t ");
    EXPECT_FALSE(tab->saveButton()->isEnabled());
    tab->save();
    EXPECT_TRUE(world.store.settings().customPresets.empty());

    // The icon is picked through the symbol picker's menu. Triggering Heart sets newSymbol before
    // the save.
    tab->symbolPicker()->openMenu();
    QAction* heart = findAction(*tab->symbolPicker()->currentMenu(), "Heart");
    ASSERT_NE(heart, nullptr);
    heart->trigger();
    tab->symbolPicker()->currentMenu()->close();
    drainEvents();
    // Leading and trailing whitespace is trimmed while the double space inside is kept, which
    // gives "My  setup".
    tab->nameField()->setText("  My  setup\t");
    EXPECT_TRUE(tab->saveButton()->isEnabled());
    tab->saveButton()->click();
    ASSERT_EQ(world.store.settings().customPresets.size(), 1U);
    EXPECT_EQ(saved(0).name, "My  setup");
    EXPECT_EQ(saved(0).symbol, "heart.fill");
    EXPECT_TRUE(tab->nameField()->text().isEmpty());
    EXPECT_EQ(tab->newSymbol(), "heart.fill") << "the icon stays for the next save";
    EXPECT_TRUE(tab->hint()->isHidden());
    ASSERT_EQ(tab->customCards().size(), 1U);
    EXPECT_TRUE(tab->customCards()[0]->isSelected());
    EXPECT_TRUE(tab->builtInCards()[0]->isSelected()) << "Classic is still the current slots";
}

TEST_F(PresetsTabTest, PresetMenuUpdatesRenamesChangesIconAndDeletes) {
    Settings s;
    s.customPresets.push_back(NamedPreset::capture("Old", "star.circle.fill", s));
    s.call.presetID = s.customPresets[0].id.string();
    world.store.setSettings(s);
    const Uuid id = s.customPresets[0].id;
    auto tab = page();
    ASSERT_NE(tab->menuButton(id), nullptr);

    QStringList titles;
    for (const MenuEntry& entry : tab->customMenu(id)) {
        titles << (entry.kind == MenuEntry::Kind::separator ? QStringLiteral("----") : entry.title);
    }
    EXPECT_EQ(titles, (QStringList{"Apply", "Update with current edges", "Rename…", "Icon", "----", "Delete preset"}));

    // Applying media and then adding a top flick makes the store differ from the Old preset, so
    // its card loses its mark. Updating captures both slots and flicks and marks the card again.
    tab->builtInCards()[1]->click();
    Settings layered = world.store.settings();
    layered.flicks.set(Edge::top, ActionConfig(ActionKind::mute));
    world.store.setSettings(layered);
    EXPECT_FALSE(tab->customCards()[0]->isSelected());
    run(tab->customMenu(id), "Update with current edges");
    EXPECT_EQ(saved(0).slots, world.store.settings().global);
    EXPECT_EQ(saved(0).flicks, world.store.settings().flicks);
    EXPECT_EQ(saved(0).name, "Old");
    EXPECT_TRUE(tab->customCards()[0]->isSelected());

    struct Rename {
        const char* typed;
        int answer;
        const char* name;
    };
    // Three renames in order: a padded name is trimmed and stored, a blank name is ignored, and a
    // rejected dialog keeps the name. world.answerDialog answers the modal dialog in place of a
    // user.
    const Rename renames[] = {
        {"  New name\t", QDialog::Accepted, "New name"},
        {"   ", QDialog::Accepted, "New name"},
        {"Ignored", QDialog::Rejected, "New name"},
    };
    for (const Rename& r : renames) {
        SCOPED_TRACE(r.typed);
        world.answerDialog = [&](QDialog& dialog) {
            dialog.findChild<QLineEdit*>()->setText(r.typed);
            return r.answer;
        };
        run(tab->customMenu(id), "Rename…");
        EXPECT_EQ(saved(0).name, r.name);
    }
    EXPECT_EQ(tab->customCards()[0]->title(), "New name");

    // Icon is a submenu whose child entries carry the actions. Games changes the stored symbol,
    // while the page's newSymbol stays at NamedPreset::defaultSymbol.
    for (const MenuEntry& entry : tab->customMenu(id)) {
        if (entry.title == "Icon") {
            run(entry.entries, "Games");
        }
    }
    EXPECT_EQ(saved(0).symbol, "gamecontroller.fill");
    EXPECT_EQ(tab->newSymbol(), QString::fromUtf8(NamedPreset::defaultSymbol.data()));

    // Deleting removes the preset, and once events drain its card is gone and the hint returns.
    // call.presetID still names the removed id.
    run(tab->customMenu(id), "Delete preset");
    EXPECT_TRUE(world.store.settings().customPresets.empty());
    EXPECT_EQ(world.store.settings().call.presetID, id.string()) << "the call preset's id is left as it was";
    drainEvents();
    EXPECT_TRUE(tab->customCards().empty());
    EXPECT_FALSE(tab->hint()->isHidden());

    // customMenu is still asked for the removed id. Its Apply entry must find no preset and write
    // nothing.
    world.writes.clear();
    run(tab->customMenu(id), "Apply");
    EXPECT_TRUE(world.writes.empty()) << "a preset gone meanwhile changes nothing";
}

} // namespace
} // namespace ferlune
