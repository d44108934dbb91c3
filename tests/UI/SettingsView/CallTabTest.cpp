/*
 * Tests for the call page, which edits the call section of the settings store and reflects the
 * coordinator's in-call flag. Tests build the tab through page(), drive pickers with choose() and
 * switches with click(), then read back the store and the status label. The wheel over an
 * unfocused picker is checked to scroll the surrounding page instead of changing the value. Under
 * dark palettes, the status text and the preset icons are checked to stay readable.
 */
#include "UI/SettingsView/CallTab.h"

#include "SettingsWorld.h"
#include "UI/Controls/Style.h"
#include "UI/Controls/ToggleSwitch.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>

namespace ferlune {
namespace {

class CallTabTest : public ViewTest {
protected:
    // Creates and shows a fresh tab bound to the world's store and coordinator; the caller owns
    // it.
    std::unique_ptr<CallTab> page() {
        auto tab = std::make_unique<CallTab>(world.store, *world.harness.coordinator);
        tab->show();
        return tab;
    }
    // In Qt, setCurrentIndex alone does not emit activated, the signal a user's choice sends, so
    // both are done to stand in for a real pick.
    static void choose(QComboBox* picker, int index) {
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);
    }

    SettingsWorld world;
};

TEST_F(CallTabTest, TheWheelOverAnUnfocusedPickerScrollsThePage) {
    // The tab sits in a short scroll area so there is room to scroll. The window is made active so
    // that wheel and focus handling behave as in a real window.
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    auto* tab = new CallTab(world.store, *world.harness.coordinator);
    scroll.setWidget(tab);
    scroll.resize(560, 200);
    scroll.show();
    QApplication::setActiveWindow(&scroll);
    drainEvents();
    // Badge and index are recorded to prove the first wheel changes neither.
    const MicBadgeMode before = world.store.settings().call.badge;
    const int index = tab->badgePicker()->currentIndex();

    wheelDownOver(tab->badgePicker());
    EXPECT_EQ(world.store.settings().call.badge, before);
    EXPECT_EQ(tab->badgePicker()->currentIndex(), index);
    EXPECT_GT(scroll.verticalScrollBar()->value(), 0);

    // Keyboard focus on the picker is what lets the wheel change its value.
    tab->badgePicker()->setFocus(Qt::TabFocusReason);
    wheelDownOver(tab->badgePicker());
    EXPECT_NE(world.store.settings().call.badge, before) << "a picker the user picked takes the wheel";
}

TEST_F(CallTabTest, StatusSaysWhetherCallModeIsOnAndACallIsUnderWay) {
    auto tab = page();
    // With default settings call mode is off and the preset picker is hidden.
    EXPECT_EQ(tab->statusText()->text(), "Call mode is off: turn on one of the options below.");
    EXPECT_FALSE(tab->presetPicker()->isVisible());

    // Index 1 is whenMuted, which leaves call mode off by the status text; index 2, inCalls, turns
    // it on.
    choose(tab->badgePicker(), 1);
    EXPECT_EQ(world.store.settings().call.badge, MicBadgeMode::whenMuted);
    EXPECT_EQ(tab->statusText()->text(), "Call mode is off: turn on one of the options below.");

    choose(tab->badgePicker(), 2);
    EXPECT_EQ(world.store.settings().call.badge, MicBadgeMode::inCalls);
    EXPECT_EQ(tab->statusText()->text(), "No call right now.");
    // The status follows the coordinator's inCall flag in both directions.
    world.harness.coordinator->inCall.set(true);
    EXPECT_EQ(tab->statusText()->text(), "An app is using the microphone: you are in a call.");
    world.harness.coordinator->inCall.set(false);
    EXPECT_EQ(tab->statusText()->text(), "No call right now.");

    tab->muteSwitch()->click();
    EXPECT_TRUE(world.store.settings().call.muteOnStart);
}

// The status line is dimmed text of the page around it: after a switch to a dark appearance it is light, not the
// dark grey it was drawn in, and a refresh of the status keeps it so.
TEST_F(CallTabTest, StatusLineFollowsASwitchToDark) {
    auto tab = page();
    const auto colour = [&] { return tab->statusText()->palette().color(QPalette::WindowText); };
    // With the default light palette the dimmed status is drawn in dark text.
    EXPECT_LT(colour().lightness(), 128);
    tab->setPalette(darkPalette());
    EXPECT_GT(colour().lightness(), 200);
    EXPECT_LT(colour().alphaF(), 0.6) << "still dimmed";
    // Toggling inCall forces a status refresh, which must keep the light colour.
    world.harness.coordinator->inCall.set(true);
    world.harness.coordinator->inCall.set(false);
    EXPECT_GT(colour().lightness(), 200);
    EXPECT_FALSE(world.store.hasUnsavedChanges()) << "a change of appearance writes nothing";
}

TEST_F(CallTabTest, PresetSymbolsStayVisibleOnADarkThemeWithADeepAccent) {
    // autoPreset is turned on so the preset picker is shown and filled.
    Settings s;
    s.call.autoPreset = true;
    world.store.setSettings(s);
    auto tab = page();
    // The application palette stays dark with a deep accent while this switch object lives.
    const ApplicationPaletteSwitch dark(deepAccentDarkPalette());
    QComboBox* picker = tab->presetPicker();
    const QPalette palette = picker->palette();
    // Three sample entries, the first, third and eleventh, must each reach a contrast of 3:1
    // against both the open list's background and the closed picker's face.
    for (const int entry : {0, 2, 10}) {
        const QColor ink = inkColour(picker->itemIcon(entry).pixmap(picker->iconSize()).toImage());
        ASSERT_TRUE(ink.isValid()) << entry;
        EXPECT_GE(Style::contrastRatio(ink, palette.color(QPalette::Base)), 3.0) << "on the open list, " << entry;
        EXPECT_GE(Style::contrastRatio(ink, palette.color(QPalette::Button)), 3.0) << "on the picker, " << entry;
    }
}

TEST_F(CallTabTest, PresetPickerListsBuiltInsThenSavedAndKeepsAnUnknownId) {
    Settings s;
    s.call.autoPreset = true;
    // "gone" names no built-in or saved preset.
    s.call.presetID = "gone";
    s.customPresets.push_back(NamedPreset::capture("Meetings", "headphones", s));
    world.store.setSettings(s);
    // Writes are cleared after setup, so any write seen later comes from the tab alone.
    world.writes.clear();
    auto tab = page();
    QComboBox* picker = tab->presetPicker();
    EXPECT_TRUE(picker->isVisible());
    ASSERT_EQ(picker->count(), 13) << "eleven built-in, one saved, and the unknown id";
    EXPECT_EQ(picker->itemText(0), "Classic");
    EXPECT_EQ(picker->itemText(11), "Meetings");
    EXPECT_EQ(picker->itemText(12), "gone");
    // The unknown id stays selected but disabled, so it shows yet cannot be picked again.
    EXPECT_EQ(picker->currentIndex(), 12);
    auto* model = qobject_cast<QStandardItemModel*>(picker->model());
    EXPECT_FALSE(model->item(12)->isEnabled());
    EXPECT_TRUE(world.writes.empty()) << "the unknown id is not repaired";

    // Choosing the saved preset stores its generated id, not its name.
    choose(picker, 11);
    EXPECT_EQ(world.store.settings().call.presetID, s.customPresets[0].id.string());
    EXPECT_EQ(picker->count(), 12) << "the unknown entry goes once nothing names it";
    choose(picker, 2);
    EXPECT_EQ(world.store.settings().call.presetID, "calls");

    // Turning autoPreset off hides the picker but leaves the last presetID in the store.
    tab->autoPresetSwitch()->click();
    EXPECT_FALSE(world.store.settings().call.autoPreset);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(world.store.settings().call.presetID, "calls");
}

} // namespace
} // namespace ferlune
