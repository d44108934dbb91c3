/*
 * Tests the trackpad editor against a real settings store driven by a manual clock. Each test
 * builds an editor for the global slots or for the Notes profile, picks a layer through the
 * segmented picker and chooses entries from slot menus. Results are read back from the store's
 * settings. Store changes made outside the editor must refresh the choosers without writing, and
 * the editor must keep what others changed.
 */
#include "UI/Trackpad/TrackpadEditor.h"

#include "Core/SettingsStore.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Support/TempFolder.h"
#include "UI/Controls/SegmentedControl.h"
#include "UI/StoreWriteCounter.h"
#include "UI/Trackpad/ShortcutsModel.h"
#include "UI/Trackpad/TrackpadPreview.h"
#include "UI/ViewTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace ferlune {
namespace {

class TrackpadEditorTest : public ViewTest {
protected:
    // The starting settings leave the bottom-right global corner empty and put an enabled Notes
    // profile first. `notes()` relies on the profile staying at the front of the list.
    TrackpadEditorTest() {
        Settings start;
        start.global.erase(Slot::cornerBottomRight);
        AppProfile notes;
        notes.bundleID = "org.example.Notes";
        notes.name = "Notes";
        notes.enabled = true;
        notes.overrides.set(Slot::edgeBottom, ActionConfig(ActionKind::tabs));
        profileID = notes.id;
        start.apps.insert(start.apps.begin(), notes);
        store.setSettings(start);
        clock.advance(5);
    }

    // The bundle ID is passed only when a profile is given. The only service provided is the
    // shortcuts model.
    std::unique_ptr<TrackpadEditor> editor(std::optional<Uuid> profile = std::nullopt, Layer layer = Layer::base) {
        SlotMenuServices services;
        services.shortcuts = &shortcuts;
        auto view = std::make_unique<TrackpadEditor>(
            store, live, profile, profile ? std::optional<std::string>("org.example.Notes") : std::nullopt, layer,
            services);
        view->resize(560, 330);
        view->show();
        return view;
    }

    void choose(SlotMenu* chooser, const QString& text) {
        chooser->openMenu();
        QMenu* menu = chooser->currentMenu();
        QAction* action = findAction(*menu, text);
        ASSERT_NE(action, nullptr) << text.toStdString();
        action->trigger();
        menu->close();
        drainEvents();
    }

    // The segment index is the layer's integer value: 0 reads "Normal", 1 the Super layer and 2
    // the Ctrl layer.
    void pick(TrackpadEditor& view, Layer layer) { view.layerPicker()->segment(static_cast<int>(layer))->click(); }

    const Settings& settings() const { return store.settings(); }
    const AppProfile& notes() const { return settings().apps.front(); }

    TempFolder folder;
    ManualScheduler clock{100};
    // `folder` and `clock` are declared before `store` because the store is built from both.
    SettingsStore store{folder / "settings.json", clock, clock};
    Published<LiveSnapshot> live;
    // Every listing answers at once with no shortcuts.
    ShortcutsModel shortcuts{[](ShortcutsModel::Completion done) { done({}); }};
    Uuid profileID;
};

// Picking layers and publishing a live touch snapshot must not write. The single counted write is
// the one made directly on the store.
TEST_F(TrackpadEditorTest, OpeningPickingLayersAndRefreshingWriteNothing) {
    StoreWriteCounter writes(store);
    auto global = editor();
    auto profiled = editor(profileID, Layer::control);
    for (Layer layer : {Layer::command, Layer::control, Layer::base}) {
        pick(*global, layer);
        pick(*profiled, layer);
    }
    LiveSnapshot snapshot;
    snapshot.touches = {TouchPoint{1, 5, 40, 3}};
    live.set(snapshot);
    Settings elsewhere = settings();
    elsewhere.feel.edgeWidthMM = 10;
    store.setSettings(elsewhere);
    EXPECT_EQ(writes.count(), 1) << "only the write made elsewhere";
}

// The segment labels follow the layer keys stored in the settings and update when those keys
// change.
TEST_F(TrackpadEditorTest, LayerSegmentsNameTheLayerKeys) {
    auto view = editor();
    EXPECT_EQ(view->layerPicker()->segmentText(0), "Normal");
    EXPECT_EQ(view->layerPicker()->segmentText(1), "Holding Super");
    EXPECT_EQ(view->layerPicker()->segmentText(2), "Holding Ctrl");
    Settings keys = settings();
    keys.general.layerKey1 = ModifierKey::option;
    keys.general.layerKey2 = ModifierKey::function;
    store.setSettings(keys);
    EXPECT_EQ(view->layerPicker()->segmentText(1), "Holding Alt");
    EXPECT_EQ(view->layerPicker()->segmentText(2), "Holding Fn");
}

// While modifier layers are off, a layer shows a hint row, hides the corner choosers behind a
// "Corners: no keys" note, and dims the edges. The edges still show that layer's entries.
TEST_F(TrackpadEditorTest, LayerWhileLayersAreOffDimsAndOffersToTurnThemOn) {
    auto view = editor();
    EXPECT_TRUE(view->hintRow()->isHidden());
    pick(*view, Layer::command);
    EXPECT_EQ(view->layer(), Layer::command);
    EXPECT_FALSE(view->hintRow()->isHidden());
    EXPECT_EQ(view->hintLabel()->text(), "Hold Super while you slide for different actions.");
    for (Slot corner : cornerSlots()) {
        EXPECT_FALSE(view->cornerNote(corner)->isHidden());
        EXPECT_EQ(view->cornerNote(corner)->text(), "Corners: no keys");
        EXPECT_TRUE(view->chooser(corner)->isHidden());
    }
    for (Slot edge : edgeSlots()) {
        EXPECT_DOUBLE_EQ(view->chooserOpacity(edge), TrackpadEditor::dimmedOpacity);
        EXPECT_EQ(view->chooser(edge)->config(), entryOrNone(settings().commandLayer, edge));
    }
    // The button writes `modifierLayers = true`, which hides the hint and restores full opacity.
    view->turnOnButton()->click();
    EXPECT_TRUE(settings().general.modifierLayers);
    EXPECT_TRUE(view->hintRow()->isHidden());
    EXPECT_DOUBLE_EQ(view->chooserOpacity(Slot::edgeLeft), 1.0);

    Settings off = settings();
    off.general.modifierLayers = false;
    store.setSettings(off);
    pick(*view, Layer::base);
    EXPECT_TRUE(view->hintRow()->isHidden()) << "no hint on Normal, whatever the switch";
}

// A missing layer entry reads "Same as without key". Choosing it stores an explicit none rather
// than leaving the entry missing.
TEST_F(TrackpadEditorTest, MissingLayerEntryReadsSameAsWithoutKeyAndChoosingItStoresNone) {
    Settings cleared = settings();
    cleared.controlLayer.erase(Slot::edgeTop);
    store.setSettings(cleared);
    auto view = editor();
    pick(*view, Layer::control);
    SlotMenu* top = view->chooser(Slot::edgeTop);
    EXPECT_EQ(top->title(), "Same as without key");
    choose(top, "Same as without key");
    ASSERT_TRUE(settings().controlLayer.contains(Slot::edgeTop));
    EXPECT_EQ(*settings().controlLayer.find(Slot::edgeTop), ActionConfig::none());
}

// The settings are restored at the end of each pass, so the profile pass starts from the same
// state.
TEST_F(TrackpadEditorTest, LayerChoiceChangesOnlyThatLayerAlsoWithAProfile) {
    for (bool withProfile : {false, true}) {
        SCOPED_TRACE(withProfile);
        const Settings before = settings();
        auto view = editor(withProfile ? std::optional<Uuid>(profileID) : std::nullopt);
        pick(*view, Layer::control);
        choose(view->chooser(Slot::edgeRight), "Zoom");
        const Settings after = settings();
        EXPECT_EQ(entryOrNone(after.controlLayer, Slot::edgeRight).kind, ActionKind::zoom);
        EXPECT_EQ(after.commandLayer, before.commandLayer);
        EXPECT_EQ(after.global, before.global);
        EXPECT_EQ(after.apps, before.apps);
        store.setSettings(before);
    }
}

// A missing global slot reads as none. The chooser shows what the store holds, including after an
// undo.
TEST_F(TrackpadEditorTest, GlobalSlotsShowNoneWhenMissingAndWriteThroughTheStore) {
    auto view = editor();
    SlotMenu* corner = view->chooser(Slot::cornerBottomRight);
    EXPECT_EQ(corner->config(), ActionConfig::none());
    const Settings before = settings();
    choose(corner, "Lock screen");
    EXPECT_EQ(entryOrNone(settings().global, Slot::cornerBottomRight).kind, ActionKind::lockScreen);
    EXPECT_EQ(corner->config().kind, ActionKind::lockScreen) << "the chooser shows the stored action";
    store.undo();
    EXPECT_EQ(settings(), before);
    EXPECT_EQ(corner->config(), ActionConfig::none());
}

// A missing profile override reads "As usual". Choosing "As usual" removes the override without
// touching the global slots.
TEST_F(TrackpadEditorTest, ProfileSlotsShowAsUsualAndAsUsualRemovesTheOverride) {
    auto view = editor(profileID);
    EXPECT_EQ(view->chooser(Slot::edgeLeft)->config(), ActionConfig::asUsual());
    EXPECT_EQ(view->chooser(Slot::edgeLeft)->title(), "As usual");
    SlotMenu* bottom = view->chooser(Slot::edgeBottom);
    EXPECT_EQ(bottom->config().kind, ActionKind::tabs);
    const SlotMap global = settings().global;
    choose(bottom, "As usual");
    EXPECT_FALSE(notes().overrides.contains(Slot::edgeBottom));
    EXPECT_EQ(settings().global, global) << "the global slots are untouched";
}

// A long-lived editor re-reads its profile on every change: a change made elsewhere to the same profile is kept
// when the editor writes next.
TEST_F(TrackpadEditorTest, ProfileChangedElsewhereIsNotOverwrittenByAStaleCopy) {
    auto view = editor(profileID);
    store.setOverride(profileID, Slot::cornerTopLeft, ActionConfig(ActionKind::mute));
    Settings renamed = settings();
    renamed.apps.front().name = "Notebook";
    store.setSettings(renamed);
    EXPECT_EQ(view->chooser(Slot::cornerTopLeft)->config().kind, ActionKind::mute);
    choose(view->chooser(Slot::edgeLeft), "Brightness");
    EXPECT_EQ(notes().name, "Notebook");
    EXPECT_EQ(entryOrNone(notes().overrides, Slot::cornerTopLeft).kind, ActionKind::mute);
    EXPECT_EQ(entryOrNone(notes().overrides, Slot::edgeLeft).kind, ActionKind::brightness);
}

// The top edge is empty globally but set on the command layer. While layers are off, the preview
// lights the same slots on the command layer as without a key. After turning them on, it matches
// the settings' own active slots for that layer.
TEST_F(TrackpadEditorTest, DrawingLightsTheSlotsActiveOnTheLayerShown) {
    Settings layered = settings();
    layered.global.set(Slot::edgeTop, ActionConfig::none());
    layered.commandLayer.set(Slot::edgeTop, ActionConfig(ActionKind::zoom));
    store.setSettings(layered);
    auto view = editor();
    const EnumSet<Slot> base = view->preview()->activeSlots();
    EXPECT_FALSE(base.contains(Slot::edgeTop));
    pick(*view, Layer::command);
    EXPECT_EQ(view->preview()->activeSlots(), base) << "layers off: the same slots as without a key";
    view->turnOnButton()->click();
    EXPECT_TRUE(view->preview()->activeSlots().contains(Slot::edgeTop));
    EXPECT_EQ(view->preview()->activeSlots(), settings().activeSlots(std::nullopt, Layer::command));
}

// A store change made while a menu is open must update the other chooser in place. It must not
// replace the focused chooser or close its menu, and `QPointer` would become null if the menu were
// deleted.
TEST_F(TrackpadEditorTest, RefreshKeepsTheWidgetsFocusAndOpenMenu) {
    auto view = editor();
    SlotMenu* left = view->chooser(Slot::edgeLeft);
    view->activateWindow();
    left->setFocus();
    left->openMenu();
    QPointer<QMenu> open = left->currentMenu();
    store.setGlobal(Slot::edgeRight, ActionConfig(ActionKind::tracks));
    drainEvents();
    EXPECT_EQ(view->chooser(Slot::edgeLeft), left);
    EXPECT_TRUE(open && open->isVisible());
    EXPECT_EQ(view->chooser(Slot::edgeRight)->config().kind, ActionKind::tracks);
    open->close();
}

// A 560 × 330 editor renders to 1120 × 660, twice its size. Each layer, and a profile editor with
// layers off, must draw visible ink.
TEST_F(TrackpadEditorTest, RendersEachLayer) {
    Settings on = settings();
    on.general.modifierLayers = true;
    store.setSettings(on);
    LiveSnapshot snapshot;
    snapshot.touches = {TouchPoint{1, 3, 40, 2}};
    snapshot.activeEdge = Edge::left;
    live.set(snapshot);
    auto view = editor();
    const char* names[] = {"trackpad-editor-normal", "trackpad-editor-command", "trackpad-editor-control"};
    for (Layer layer : {Layer::base, Layer::command, Layer::control}) {
        pick(*view, layer);
        const QImage image = renderToPng(*view, names[indexOf(layer)]);
        EXPECT_EQ(image.size(), QSize(1120, 660));
        EXPECT_GT(inkShare(image), 0.05);
    }
    Settings off = settings();
    off.general.modifierLayers = false;
    store.setSettings(off);
    auto profiled = editor(profileID, Layer::command);
    EXPECT_GT(inkShare(renderToPng(*profiled, "trackpad-editor-layers-off")), 0.05);
}

} // namespace
} // namespace ferlune
