/*
 * Drives the gestures settings page through its own controls and checks what reaches the shared
 * settings store. Each test writes settings into the fixture's world before building the page, so
 * the page reads its starting state when it is constructed. Changes go through the pickers, the
 * slot menus or setFlick, and the results are read back from world.store. The helpers act for the
 * user: choose selects a row and emits activated, and chooseInMenu runs a menu entry's action and
 * then drains queued events.
 */
#include "UI/SettingsView/GesturesTab.h"

#include "SettingsWorld.h"
#include "UI/Controls/ToggleSwitch.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QStandardItemModel>

namespace ferlune {
namespace {

class GesturesTabTest : public ViewTest {
protected:
    // The page is a local of each test, so it is destroyed before the fixture's world that it was
    // built from.
    std::unique_ptr<GesturesTab> page() {
        auto tab = std::make_unique<GesturesTab>(world.store, *world.harness.coordinator, world.services().slotMenus);
        tab->show();
        return tab;
    }
    // Reads enabled state from the QStandardItemModel items, since QComboBox keeps no per-row
    // enabled flag. Disabled rows still count in picker->count() and are skipped here.
    static QStringList enabledKeys(QComboBox* picker) {
        QStringList on;
        auto* model = qobject_cast<QStandardItemModel*>(picker->model());
        for (int i = 0; i < picker->count(); ++i) {
            if (model->item(i)->isEnabled()) {
                on << picker->itemText(i);
            }
        }
        return on;
    }
    // setCurrentIndex alone does not emit activated, which is the signal a user's pick sends, so
    // it is emitted by hand. A missing text fails the assertion and returns from this helper only,
    // not from the test.
    static void choose(QComboBox* picker, const QString& text) {
        const int index = picker->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);
    }
    // Runs the first entry with the given title that has an action and skips titled entries
    // without one. drainEvents lets queued updates finish before the test reads the store.
    static void chooseInMenu(SlotMenu* menu, const QString& title) {
        for (const MenuEntry& entry : menu->entries()) {
            if (entry.title == title && entry.action) {
                entry.action();
                drainEvents();
                return;
            }
        }
        FAIL() << "no entry " << title.toStdString();
    }

    SettingsWorld world;
};

TEST_F(GesturesTabTest, KeyPickersNeverOfferTheOtherKeyNorFn) {
    Settings s;
    s.general.modifierLayers = true;
    world.store.setSettings(s);
    auto tab = page();
    EXPECT_FALSE(tab->keyRow()->isHidden());
    // Each picker disables only the key held by the other. The first picker lacks Ctrl, so
    // layerKey2 starts as Ctrl, and the second lacks Super, so layerKey1 starts as Super.
    EXPECT_EQ(enabledKeys(tab->firstKeyPicker()), (QStringList{"Super", "Alt", "Shift"}));
    EXPECT_EQ(enabledKeys(tab->secondKeyPicker()), (QStringList{"Ctrl", "Alt", "Shift"}));
    const auto* list = qobject_cast<QListView*>(tab->firstKeyPicker()->view());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isRowHidden(static_cast<int>(indexOf(ModifierKey::function)))) << "Fn never reaches X11";

    choose(tab->firstKeyPicker(), "Shift");
    EXPECT_EQ(world.store.settings().general.layerKey1, ModifierKey::shift);
    // With Shift now in the first picker, the second picker enables Super again and disables Shift
    // instead.
    EXPECT_EQ(enabledKeys(tab->secondKeyPicker()), (QStringList{"Super", "Ctrl", "Alt"}));
    EXPECT_TRUE(tab->optionNote()->isHidden());

    choose(tab->secondKeyPicker(), "Alt");
    EXPECT_EQ(world.store.settings().general.layerKey2, ModifierKey::option);
    EXPECT_FALSE(tab->optionNote()->isHidden()) << "Alt as a layer key ends fine steps";
    // The note's text colour is checked in the page's own palette, then again after darkPalette. A
    // red channel more than 60 above blue is the test's measure of orange.
    for (bool dark : {false, true}) {
        if (dark) {
            tab->setPalette(darkPalette());
        }
        const QColor orange = tab->optionNote()->palette().color(QPalette::WindowText);
        EXPECT_GT(orange.red(), orange.blue() + 60) << "the warning reads orange, not grey, dark " << dark;
    }

    // Turning layers off through the switch writes modifierLayers false and hides both the key row
    // and the note.
    tab->layersSwitch()->click();
    EXPECT_FALSE(world.store.settings().general.modifierLayers);
    EXPECT_TRUE(tab->keyRow()->isHidden());
    EXPECT_TRUE(tab->optionNote()->isHidden());
}

// Settings written directly can hold the same key twice. The page shows Shift as current yet
// disables it in both pickers. Clearing writes before the page is built means that any write made
// during construction would show up.
TEST_F(GesturesTabTest, EqualKeysFromCodeAreShownAndLeftAlone) {
    Settings s;
    s.general.modifierLayers = true;
    s.general.layerKey1 = ModifierKey::shift;
    s.general.layerKey2 = ModifierKey::shift;
    world.store.setSettings(s);
    world.writes.clear();
    auto tab = page();
    EXPECT_FALSE(enabledKeys(tab->firstKeyPicker()).contains("Shift"));
    EXPECT_FALSE(enabledKeys(tab->secondKeyPicker()).contains("Shift"));
    EXPECT_EQ(tab->firstKeyPicker()->currentText(), "Shift");
    EXPECT_TRUE(world.writes.empty());
}

// Choosing an action sets one edge and leaves the others as they are. Each case in removing must
// erase the top edge from the stored flicks rather than store an empty action, while the left edge
// stays.
TEST_F(GesturesTabTest, FlickChoicesStoreActiveFlicksOnly) {
    auto tab = page();
    EXPECT_EQ(tab->flickMenu(Edge::top)->config(), ActionConfig::none());

    chooseInMenu(tab->flickMenu(Edge::top), "Lock screen");
    FlickMap expected;
    expected.set(Edge::top, ActionConfig(ActionKind::lockScreen));
    EXPECT_EQ(world.store.settings().flicks, expected);

    chooseInMenu(tab->flickMenu(Edge::left), "Mute");
    EXPECT_TRUE(world.store.settings().flicks.contains(Edge::left));
    EXPECT_EQ(world.store.settings().flicks.get(Edge::top), ActionConfig(ActionKind::lockScreen));

    struct Case {
        const char* name;
        ActionConfig config;
    };
    const Case removing[] = {
        {"off", ActionConfig::none()},
        {"a shortcut without a name", ActionConfig(ActionKind::shortcut)},
        {"a kind a flick cannot carry", ActionConfig(ActionKind::pushToTalk)},
        {"an edge kind", ActionConfig(ActionKind::volume)},
    };
    for (const Case& c : removing) {
        SCOPED_TRACE(c.name);
        // Top is set to a real action first in each case, so each removal starts from a stored
        // flick and not from an edge that is already empty.
        tab->setFlick(Edge::top, ActionConfig(ActionKind::lockScreen));
        tab->setFlick(Edge::top, c.config);
        EXPECT_FALSE(world.store.settings().flicks.contains(Edge::top)) << "no stored empty action";
        EXPECT_TRUE(world.store.settings().flicks.contains(Edge::left));
    }
}

} // namespace
} // namespace ferlune
