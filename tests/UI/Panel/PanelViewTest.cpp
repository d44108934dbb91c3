/*
 * Exercises the tray panel over PanelFixture's store, coordinator, permission, problem list and
 * main queue. Tests set published values on the coordinator and permission or change settings
 * through change. They then read back the panel's cards, labels, menu entries and editor, and
 * drive its controls with QTest clicks and keys to check the one settings field each control
 * writes. makePanel shows the panel at once because a hidden panel waits to be shown before
 * following changes, which the popup tests count through refreshCount. Rendering tests save PNGs
 * and check colours, contrast and focus in light and dark palettes.
 */
#include "UI/PanelTestSupport.h"

#include "Core/ProblemList.h"
#include "GestureCore/Presets.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/ModalDialog.h"
#include "UI/Controls/Names.h"
#include "UI/Controls/NativeMenuButton.h"
#include "UI/Controls/SegmentedControl.h"
#include "UI/Controls/Style.h"
#include "UI/Controls/ToggleSwitch.h"
#include "UI/FocusWalk.h"
#include "UI/Panel/AppVolumeCard.h"
#include "UI/Panel/Card.h"
#include "UI/Panel/PanelFixture.h"
#include "UI/Panel/PanelPopup.h"
#include "UI/Panel/PanelView.h"
#include "UI/Trackpad/KeyCapture.h"
#include "UI/Trackpad/SlotMenu.h"
#include "UI/Trackpad/TrackpadEditor.h"
#include "UI/Trackpad/TrackpadPreview.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <memory>

namespace ferlune {
namespace {

using TouchStatus = TouchInput::Status;

class PanelViewTest : public PanelFixture {
protected:
    // The panel's services over the fixture's store, coordinator and queue.
    PanelView::Services services(AppVolume* appVolume = nullptr) {
        // Unlike panelServices, this leaves out the problem list and defaults appVolume to null.
        // Tests pass a FakeAppVolume when the volume card needs players.
        return {.store = store,
                .coordinator = coordinator(),
                .permission = permission,
                .main = main,
                .appVolume = appVolume};
    }

    std::unique_ptr<PanelView> makePanel(bool marketing = false) {
        auto panel = std::make_unique<PanelView>(
            panelServices(), [this] { ++settingsOpened; }, [this] { ++quits; }, marketing);
        panel->askPresetName = [this]() -> std::optional<QString> {
            ++prompts;
            return typedName;
        };
        // Shown, as the user sees it: a hidden panel waits to be shown before it follows changes.
        panel->show();
        return panel;
    }

    static bool shown(QWidget* widget, QWidget* panel) { return widget != nullptr && widget->isVisibleTo(panel); }

    // Opens the chooser's menu, triggers the action with the given text, closes the menu and
    // drains events. An ASSERT in this void helper returns only from the helper, so a missing
    // action fails the test but lets the caller go on.
    static void choose(SlotMenu* chooser, const QString& text) {
        chooser->openMenu();
        QMenu* menu = chooser->currentMenu();
        ASSERT_NE(menu, nullptr);
        QAction* action = findAction(*menu, text);
        ASSERT_NE(action, nullptr) << text.toStdString();
        action->trigger();
        menu->close();
        drainEvents();
    }

    int settingsOpened = 0;
    int quits = 0;
    int prompts = 0;
    std::optional<QString> typedName;
};

TEST_F(PanelViewTest, HapticsAreOfferedOnlyWhereSomethingCanTick) {
    for (bool actuators : {true, false}) {
        SCOPED_TRACE(actuators ? "actuator" : "no actuator");
        // Set before the panel is built, and each pass builds a new panel, so each panel sees only
        // this pass's value.
        harness.haptics.hasActuators = actuators;
        auto panel = makePanel();
        panel->show();
        EXPECT_EQ(panel->hapticsPicker()->isVisible(), actuators);
        EXPECT_EQ(shownLabel(panel.get(), "Haptics") != nullptr, actuators);
    }
}

TEST_F(PanelViewTest, CardsFollowPermissionTouchTapCallAndVolumeSetting) {
    const QString access = "Ferlune needs access to the trackpad";
    const QString cannotRead = "Ferlune cannot read the trackpad on this system. The trackpad works normally.";
    const QString starting = "Starting…";
    const QString waiting =
        "Ferlune is waiting for the X server to let it watch the pointer. Edges stay off until then.";
    struct Case {
        const char* what;
        bool marketing;
        bool trusted;
        TouchStatus touch;
        bool tap;
        bool callPreset;
        bool volumePanel;
        QStringList problems;
        // call, volume
        bool expected[2];
    };
    const Case cases[] = {
        {"all well", false, true, TouchStatus::running, true, false, false, {}, {false, false}},
        {"no permission: its card, never the waiting one",
         false,
         false,
         TouchStatus::running,
         false,
         false,
         false,
         {access},
         {false, false}},
        {"permission but no tap: waiting card",
         false,
         true,
         TouchStatus::running,
         false,
         false,
         false,
         {waiting},
         {false, false}},
        {"touch not running",
         false,
         true,
         TouchStatus::noTrackpad,
         true,
         false,
         false,
         {"No built-in trackpad found (lid closed?)."},
         {false, false}},
        {"touch not started", false, true, TouchStatus::notStarted, true, false, false, {starting}, {false, false}},
        {"touch unavailable and no permission, in the list's order",
         false,
         false,
         TouchStatus::invalidData,
         false,
         false,
         false,
         {access, cannotRead},
         {false, false}},
        {"call preset on", false, true, TouchStatus::running, true, true, false, {}, {true, false}},
        {"volume card on", false, true, TouchStatus::running, true, false, true, {}, {false, true}},
        {"screenshots hide every problem card",
         true,
         false,
         TouchStatus::unavailable,
         false,
         false,
         false,
         {},
         {false, false}},
        {"screenshots still show the call card",
         true,
         false,
         TouchStatus::unavailable,
         false,
         true,
         false,
         {},
         {true, false}},
    };
    // Every case sets all five inputs before building its own panel, so nothing carries over from
    // the case before.
    for (const Case& c : cases) {
        permission.trusted.set(c.trusted);
        coordinator().touchStatus.set(c.touch);
        coordinator().tapInstalled.set(c.tap);
        coordinator().callPresetActive.set(c.callPreset);
        change([&](Settings& s) { s.general.appVolumePanel = c.volumePanel; });
        auto panel = makePanel(c.marketing);
        EXPECT_EQ(panel->problemTexts(), c.problems) << c.what;
        // Each listed problem card must also be visible, not merely present.
        for (Card* card : panel->problemCards()) {
            EXPECT_TRUE(shown(card, panel.get())) << c.what;
        }
        EXPECT_EQ(shown(panel->callCard(), panel.get()), c.expected[0]) << c.what;
        EXPECT_EQ(shown(panel->volumeCard(), panel.get()), c.expected[1]) << c.what;
        EXPECT_TRUE(shown(panel->trackpadCard(), panel.get())) << c.what;
        EXPECT_TRUE(shown(panel->feelCard(), panel.get())) << c.what;
    }
}

TEST_F(PanelViewTest, CardsComeAndGoWithPublishedChanges) {
    coordinator().touchStatus.set(TouchStatus::running);
    coordinator().tapInstalled.set(true);
    auto panel = makePanel();
    EXPECT_TRUE(panel->problemTexts().isEmpty());
    // A shown panel follows published changes at once, without running any queue.
    permission.trusted.set(false);
    EXPECT_EQ(panel->problemTexts(), QStringList{"Ferlune needs access to the trackpad"});
    ASSERT_NE(panel->problemButton(0), nullptr);
    EXPECT_EQ(panel->problemButton(0)->text(), "Open Setup Help");
    permission.trusted.set(true);
    coordinator().touchStatus.set(TouchStatus::unavailable);
    EXPECT_EQ(panel->problemTexts(),
              QStringList{"Ferlune cannot read the trackpad on this system. The trackpad works normally."});
    // Only the permission problem carries a button; the trackpad problems have none.
    EXPECT_EQ(panel->problemButton(0), nullptr);
    coordinator().touchStatus.set(TouchStatus::noTrackpad);
    EXPECT_EQ(panel->problemTexts(), QStringList{"No built-in trackpad found (lid closed?)."});
    // Any source reports into the same list.
    problems.report(ProblemSource::settingsFile, Problem{.symbol = "exclamationmark.triangle.fill", .text = "Other"});
    EXPECT_EQ(panel->problemTexts(), (QStringList{"No built-in trackpad found (lid closed?).", "Other"}));
    coordinator().touchStatus.set(TouchStatus::running);
    problems.report(ProblemSource::settingsFile, std::nullopt);
    EXPECT_TRUE(panel->problemTexts().isEmpty());
    // The volume card exists only while the setting is on: turning it off leaves volumeCard null,
    // not just hidden.
    change([](Settings& s) { s.general.appVolumePanel = true; });
    ASSERT_NE(panel->volumeCard(), nullptr);
    change([](Settings& s) { s.general.appVolumePanel = false; });
    EXPECT_EQ(panel->volumeCard(), nullptr);
}

TEST_F(PanelViewTest, ASettingsFileThatCannotBeSavedIsAProblemWhileItLasts) {
    coordinator().touchStatus.set(TouchStatus::running);
    coordinator().tapInstalled.set(true);
    store.log = nullptr;
    auto panel = makePanel();
    // A folder at the settings path makes the save after saveDelay fail, and that failure shows as
    // the one problem.
    std::filesystem::create_directories(folder / "settings.json");
    change([](Settings& s) { s.general.paused = true; });
    main.advance(SettingsStore::saveDelay);
    ASSERT_EQ(panel->problemTexts().size(), 1);
    EXPECT_TRUE(panel->problemTexts().front().startsWith("Settings cannot be saved: "));
    EXPECT_TRUE(panel->problemTexts().front().endsWith("settings.json is a folder"))
        << panel->problemTexts().front().toStdString();

    // With the folder gone, the retry after saveRetrySeconds writes a regular file and the problem
    // leaves.
    std::filesystem::remove(folder / "settings.json");
    main.advance(SettingsStore::saveRetrySeconds);
    EXPECT_TRUE(panel->problemTexts().isEmpty());
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "settings.json"));
}

TEST_F(PanelViewTest, StatusLineSaysWhatTheEdgesDo) {
    // Uses whatever profile comes first in the stored settings, so the expected texts follow its
    // identifier and name.
    const std::string appID = store.settings().apps.front().bundleID;
    const std::string appName = store.settings().apps.front().name;
    struct Case {
        const char* what;
        bool paused;
        bool appPaused;
        bool profileEnabled;
        std::optional<std::string> frontName;
        QString expected;
    };
    // The cases trace the precedence. A global pause wins over an app pause. An app pause names
    // the front app, or its identifier when there is no name. Next comes an enabled profile, then
    // global edges.
    const Case cases[] = {
        {"paused while the front app is paused too", true, true, true, "Player",
         "Paused: the trackpad behaves normally"},
        {"paused app with its name", false, true, true, "Player", "Paused in Player"},
        {"paused app without a name: its identifier", false, true, true, std::nullopt,
         QString::fromStdString("Paused in " + appID)},
        {"enabled profile", false, false, true, "Player", QString::fromStdString("Using the edges for " + appName)},
        {"disabled profile", false, false, false, "Player", "Global edges"},
    };
    auto panel = makePanel();
    for (const Case& c : cases) {
        change([&](Settings& s) {
            s.general.paused = c.paused;
            s.general.pausedApps = c.appPaused ? std::vector<std::string>{appID} : std::vector<std::string>{};
            s.apps.front().enabled = c.profileEnabled;
        });
        coordinator().frontmostName.set(c.frontName);
        // The front identifier stays appID in every case; only the name and the settings vary.
        coordinator().frontmostBundleID.set(appID);
        EXPECT_EQ(panel->statusLine(), c.expected) << c.what;
        EXPECT_EQ(panel->statusLabel()->text(), c.expected) << c.what;
        // The profile-edges label follows profileEnabled alone, also in the paused cases.
        EXPECT_EQ(panel->profileEdgesLabel()->isVisibleTo(panel.get()), c.profileEnabled) << c.what;
    }
}

TEST_F(PanelViewTest, ASwitchRefreshesAShownPanelOnceAndAHiddenOneOnlyWhenItOpens) {
    AppProfile notes;
    notes.bundleID = "org.example.Notes";
    notes.name = "Notes";
    notes.enabled = true;
    change([&](Settings& s) { s.apps = {notes}; });
    // The unique_ptr is released so that only the popup refers to the view; the test never deletes
    // it itself.
    auto* view = makePanel().release();
    PanelPopup popup(view);
    const RunningApp notesApp{
        .pid = 10, .bundleIdentifier = "org.example.Notes", .localizedName = "Notes", .bundlePath = {}};
    const RunningApp otherApp{
        .pid = 11, .bundleIdentifier = "org.example.Other", .localizedName = "Other", .bundlePath = {}};

    popup.openAt(std::nullopt);
    int before = view->refreshCount();
    // Switching to Notes changes the front identifier and name together, yet the open panel
    // refreshes once.
    harness.front.activate(notesApp);
    EXPECT_EQ(view->refreshCount(), before + 1) << "the identifier and the name change together: one refresh";
    EXPECT_EQ(view->editor()->profile(), notes.id);
    before = view->refreshCount();
    // A new pid with the same identifier and name causes no refresh.
    harness.front.activate(
        RunningApp{.pid = 12, .bundleIdentifier = "org.example.Notes", .localizedName = "Notes", .bundlePath = {}});
    EXPECT_EQ(view->refreshCount(), before) << "another window of the same application";

    popup.close();
    before = view->refreshCount();
    // Three switches and a settings change while closed leave refreshCount and the editor as they
    // were.
    harness.front.activate(otherApp);
    harness.front.activate(notesApp);
    harness.front.activate(otherApp);
    change([](Settings& s) { s.feel.levelStepMM = 5; });
    EXPECT_EQ(view->refreshCount(), before) << "closed, the panel follows nothing";
    EXPECT_EQ(view->editor()->profile(), notes.id) << "still as last shown";

    // On opening, one refresh brings in the latest state: Other in front with no profile, global
    // edges and the 5 mm step.
    popup.openAt(std::nullopt);
    EXPECT_EQ(view->refreshCount(), before + 1) << "it catches up once when it opens";
    EXPECT_EQ(view->editor()->bundleID(), "org.example.Other");
    EXPECT_EQ(view->editor()->profile(), std::nullopt);
    EXPECT_EQ(view->statusLine(), "Global edges");
    // The slider holds (sliderSum − step) × sliderScale, rounded, so a 5 mm step is read back
    // through that formula.
    EXPECT_EQ(view->speedSlider()->value(),
              static_cast<int>(std::lround((PanelView::sliderSum - 5) * PanelView::sliderScale)));
    popup.openAt(std::nullopt);
    EXPECT_EQ(view->refreshCount(), before + 1) << "nothing changed since: no refresh";
}

TEST_F(PanelViewTest, PresetMenuListsBuiltInsThenOwnPresets) {
    auto panel = makePanel();
    // With the classic preset stored, the first built-in entry is checked and gives the title.
    change([](Settings& s) { s.global = Presets::classic(); });
    std::vector<MenuEntry> entries = panel->presetEntries();
    // The own-presets header appears only once an own preset exists, so here the separator sits at
    // index 11.
    ASSERT_EQ(entries.size(), 11u + 3u) << "built-ins, separator, save, all presets; no header";
    EXPECT_EQ(entries[11].kind, MenuEntry::Kind::separator);
    EXPECT_EQ(entries[12].title, "Save current as preset…");
    EXPECT_EQ(entries[13].title, "All presets…");
    EXPECT_TRUE(entries[0].checked);
    EXPECT_EQ(panel->presetTitle(), entries[0].title);

    store.saveCurrentPreset("Mine", std::string(NamedPreset::defaultSymbol));
    entries = panel->presetEntries();
    ASSERT_EQ(entries.size(), 11u + 2u + 1u + 3u);
    EXPECT_EQ(entries[12].kind, MenuEntry::Kind::header);
    EXPECT_EQ(entries[12].title, "My presets");
    EXPECT_EQ(entries[13].title, "Mine");
    // Mine holds the same slots as the classic built-in, so both entries are checked, and the
    // title keeps the built-in's name.
    EXPECT_TRUE(entries[13].checked) << "the own preset equal to the built-in one is checked too";
    EXPECT_TRUE(entries[0].checked);
    EXPECT_EQ(panel->presetTitle(), entries[0].title) << "the built-in name wins";

    // Slots of the own preset alone: its name and symbol.
    change([](Settings& s) { s.global.set(Slot::cornerTopLeft, ActionConfig(ActionKind::lockScreen)); });
    store.saveCurrentPreset("Locking", "star.fill");
    EXPECT_EQ(panel->presetTitle(), "Locking");
    EXPECT_EQ(panel->presetSymbol(), "star.fill");
    EXPECT_EQ(panel->presetButton()->title(), "Locking");

    // A further edit matches no preset at all, so the title becomes Custom with the slider symbol.
    change([](Settings& s) { s.global.set(Slot::cornerTopLeft, ActionConfig(ActionKind::showDesktop)); });
    EXPECT_EQ(panel->presetTitle(), "Custom");
    EXPECT_EQ(panel->presetSymbol(), "slider.horizontal.3");
}

TEST_F(PanelViewTest, PresetMenuActions) {
    auto panel = makePanel();
    change([](Settings& s) { s.global = Presets::classic(); });
    std::vector<MenuEntry> entries = panel->presetEntries();
    // Triggering the second built-in entry stores the media preset.
    entries[1].action();
    EXPECT_EQ(Presets::matchingBuiltIn(store.settings().global), Presets::BuiltIn::media);

    const std::size_t before = store.settings().customPresets.size();
    typedName.reset();
    // Index 12 is the save entry, right after the 11 built-ins and the separator, because no own
    // preset exists yet.
    panel->presetEntries()[12].action();
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(store.settings().customPresets.size(), before) << "a cancelled prompt saves nothing";
    typedName = QStringLiteral("Evening");
    panel->presetEntries()[12].action();
    ASSERT_EQ(store.settings().customPresets.size(), before + 1);
    EXPECT_EQ(store.settings().customPresets.back().name, "Evening");
    EXPECT_EQ(store.settings().customPresets.back().symbol, NamedPreset::defaultSymbol);

    entries = panel->presetEntries();
    // The last entry opens settings through the panel's callback.
    entries.back().action();
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(PanelViewTest, NamePromptClosesThePopupFirstAndTheNameIsStillStored) {
    auto* view = new PanelView(
        services(), [] {}, [] {}, false);
    PanelPopup popup(view);
    popup.openAt(std::nullopt);
    ASSERT_TRUE(popup.isVisible());
    bool popupShownDuringPrompt = true;
    // The runner stands in for the modal loop. It records whether the popup was still visible,
    // types a name with a leading tab and a trailing space, and accepts. The stored name comes
    // back trimmed.
    ModalDialog::setRunnerForTesting([&](QDialog& dialog) {
        popupShownDuringPrompt = popup.isVisible();
        static_cast<PresetNamePrompt&>(dialog).field()->setText(QStringLiteral("\tLate night "));
        return static_cast<int>(QDialog::Accepted);
    });
    const std::vector<MenuEntry> entries = view->presetEntries();
    // The second-last entry is the save entry, whatever number of presets comes before it.
    entries[entries.size() - 2].action();
    // An empty runner is set again so this override does not reach later tests.
    ModalDialog::setRunnerForTesting({});
    EXPECT_FALSE(popupShownDuringPrompt);
    ASSERT_FALSE(store.settings().customPresets.empty());
    EXPECT_EQ(store.settings().customPresets.back().name, "Late night");
}

TEST_F(PanelViewTest, NotNowEndsTheCallPresetForThisCall) {
    change([](Settings& s) {
        s.call.autoPreset = true;
        s.call.presetID = "calls";
    });
    // The stored call settings go to the coordinator before the call and its preset are marked
    // active.
    coordinator().apply(store.settings());
    coordinator().inCall.set(true);
    coordinator().callPresetActive.set(true);
    auto panel = makePanel();
    ASSERT_TRUE(shown(panel->callCard(), panel.get()));
    QTest::mouseClick(panel->notNowButton(), Qt::LeftButton);
    EXPECT_FALSE(coordinator().callPresetActive.value());
    EXPECT_FALSE(shown(panel->callCard(), panel.get()));
    // Not now writes no setting: changes counts only the change made at the top of the test.
    EXPECT_EQ(changes, 1) << "only the test's own change";
}

TEST_F(PanelViewTest, CallCardNamesThePreset) {
    coordinator().callPresetActive.set(true);
    auto panel = makePanel();
    change([](Settings& s) { s.call.presetID = "calls"; });
    // A built-in id shows that built-in's title, an own preset's id shows its name, and an unknown
    // id is shown as it stands.
    EXPECT_EQ(panel->callPresetName(), title(Presets::BuiltIn::calls));
    store.saveCurrentPreset("Meeting", std::string(NamedPreset::defaultSymbol));
    const std::string id = store.settings().customPresets.back().id.string();
    change([&](Settings& s) { s.call.presetID = id; });
    EXPECT_EQ(panel->callPresetName(), "Meeting");
    EXPECT_EQ(panel->callTitleLabel()->text(), "In a call: preset Meeting is on");
    change([](Settings& s) { s.call.presetID = "gone-preset"; });
    EXPECT_EQ(panel->callPresetName(), "gone-preset");
}

TEST_F(PanelViewTest, ControlsWriteTheirOneField) {
    auto panel = makePanel();
    panel->show();
    const Settings before = store.settings();

    QTest::mouseClick(panel->pauseSwitch(), Qt::LeftButton);
    // Each step copies the expected settings and alters the one field the control should write, so
    // any other field it touched fails the comparison.
    Settings expected = before;
    expected.general.paused = true;
    EXPECT_EQ(store.settings(), expected);
    EXPECT_FALSE(panel->pauseSwitch()->isChecked());

    panel->pauseSwitch()->setFocus();
    QTest::keyClick(panel->pauseSwitch(), Qt::Key_Space);
    expected.general.paused = false;
    EXPECT_EQ(store.settings(), expected);

    panel->hapticsPicker()->segment(static_cast<int>(indexOf(HapticLevel::strong)))->click();
    expected.feel.haptics = HapticLevel::strong;
    EXPECT_EQ(store.settings(), expected);

    // Right end: a 2 mm step; left end: 10 mm; keys move by a tenth.
    QSlider* slider = panel->speedSlider();
    // The ends map to 2 mm at the maximum and 10 mm at the minimum, and one Right key from 10
    // gives 9.9.
    slider->triggerAction(QAbstractSlider::SliderToMaximum);
    expected.feel.levelStepMM = 2;
    EXPECT_EQ(store.settings(), expected);
    slider->triggerAction(QAbstractSlider::SliderToMinimum);
    expected.feel.levelStepMM = 10;
    EXPECT_EQ(store.settings(), expected);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    expected.feel.levelStepMM = 9.9;
    EXPECT_EQ(store.settings(), expected);
    // Six writes: pause on, pause off, haptics, maximum, minimum and the key step.
    EXPECT_EQ(changes, 6);
}

TEST_F(PanelViewTest, SliderDragIsOneUndoStep) {
    auto panel = makePanel();
    panel->show();
    const Settings before = store.settings();
    main.advance(5);
    QSlider* slider = panel->speedSlider();
    slider->setSliderDown(true);
    // Twenty moves 50 ms apart while held. One undo afterwards must restore the settings from
    // before the drag.
    for (int position = slider->value() + 1; position <= slider->value() + 20; ++position) {
        slider->setSliderPosition(position);
        main.advance(0.05);
    }
    slider->setSliderDown(false);
    EXPECT_NE(store.settings().feel.levelStepMM, before.feel.levelStepMM);
    const double step = store.settings().feel.levelStepMM;
    // The written step must be a multiple of 0.1: rounding step × 10 and dividing back leaves it
    // unchanged.
    EXPECT_DOUBLE_EQ(step, std::round(step * 10) / 10) << "written rounded to a tenth";
    store.undo();
    EXPECT_EQ(store.settings(), before);
}

TEST_F(PanelViewTest, FooterButtonsAndFineStepHint) {
    auto panel = makePanel();
    QTest::mouseClick(panel->settingsButton(), Qt::LeftButton);
    QTest::mouseClick(panel->quitButton(), Qt::LeftButton);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(panel->fineStepsHint()->isVisibleTo(panel.get()));
    EXPECT_EQ(panel->fineStepsHint()->text(), "Hold Alt for fine steps");
    // Setting layerKey2 to option hides the Alt hint.
    change([](Settings& s) { s.general.layerKey2 = ModifierKey::option; });
    EXPECT_FALSE(panel->fineStepsHint()->isVisibleTo(panel.get()));
}

TEST_F(PanelViewTest, RendersWithTheVolumeCardOverPlayers) {
    FakeAppVolume players;
    players.playing = {{"org.example.Player", "Music Player"}, {"org.example.Browser", "Web Browser"}};
    players.lower("org.example.Browser", 0.4);
    change([](Settings& s) { s.general.appVolumePanel = true; });
    coordinator().touchStatus.set(TouchStatus::running);
    coordinator().tapInstalled.set(true);
    coordinator().callPresetActive.set(true);
    // The fake is passed in directly, so the card lists its two players.
    PanelView panel(
        services(&players), [] {}, [] {}, false);
    panel.show();
    drainEvents();
    panel.resize(panel.sizeHint());
    drainEvents();
    ASSERT_NE(panel.volumeCard(), nullptr);
    EXPECT_EQ(panel.volumeCard()->players().size(), 2u);
    const QImage image = renderToPng(panel, QStringLiteral("panel-volume-card"));
    // Twice PanelView::width, so renderToPng draws at scale two.
    EXPECT_EQ(image.width(), PanelView::width * 2);
    // More than 5 % ink guards against a blank render.
    EXPECT_GT(inkShare(image), 0.05);

    // The second render turns off the call and volume cards and shows the permission and trackpad
    // problems.
    permission.trusted.set(false);
    coordinator().touchStatus.set(TouchStatus::noTrackpad);
    coordinator().callPresetActive.set(false);
    change([](Settings& s) { s.general.appVolumePanel = false; });
    drainEvents();
    panel.resize(panel.sizeHint());
    drainEvents();
    renderToPng(panel, QStringLiteral("panel-problems"));
}

TEST_F(PanelViewTest, OpeningAndRepublishingWritesNothing) {
    change([](Settings& s) {
        s.general.appVolumePanel = true;
        AppProfile notes;
        notes.bundleID = "org.example.Notes";
        notes.name = "Notes";
        notes.enabled = true;
        s.apps.push_back(notes);
    });
    coordinator().callPresetActive.set(true);
    // The editor then shows the front application's profile.
    coordinator().frontmostBundleID.set("org.example.Notes");
    // Reset after the setup changes, so only writes made by the panel are counted. Showing it,
    // letting time pass and republishing must leave the count at zero.
    changes = 0;
    auto panel = makePanel();
    panel->show();
    main.advance(5);
    republishEverything();
    main.advance(5);
    EXPECT_EQ(changes, 0);
}

TEST_F(PanelViewTest, EditorEditsTheFrontApplicationsProfileElseTheGlobalActions) {
    AppProfile notes;
    notes.bundleID = "org.example.Notes";
    notes.name = "Notes";
    notes.enabled = true;
    notes.overrides.set(Slot::edgeBottom, ActionConfig(ActionKind::tabs));
    notes.overrides.set(Slot::cornerTopLeft, ActionConfig::none());
    AppProfile idle;
    idle.bundleID = "org.example.Idle";
    idle.name = "Idle";
    idle.enabled = false;
    change([&](Settings& s) {
        s.global.set(Slot::cornerTopLeft, ActionConfig(ActionKind::lockScreen));
        s.apps = {notes, idle};
    });
    auto panel = makePanel();
    panel->show();
    TrackpadEditor* editor = panel->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisibleTo(panel.get()));

    struct Case {
        const char* what;
        std::optional<std::string> front;
        std::optional<Uuid> profile;
    };
    // A disabled profile and a missing one both fall back to the global actions.
    const Case cases[] = {
        {"no front application", std::nullopt, std::nullopt},
        {"an enabled profile", "org.example.Notes", notes.id},
        {"a disabled profile counts as none", "org.example.Idle", std::nullopt},
        {"an application without a profile", "org.example.Other", std::nullopt},
    };
    for (const Case& c : cases) {
        coordinator().frontmostBundleID.set(c.front);
        EXPECT_EQ(editor->profile(), c.profile) << c.what;
        EXPECT_EQ(editor->bundleID(), c.front) << c.what << ": its active slots are lit";
        // Notes overrides cornerTopLeft with none, so only with Notes in front is that corner not
        // lit.
        EXPECT_EQ(editor->preview()->activeSlots().contains(Slot::cornerTopLeft), c.profile != notes.id) << c.what;
        // edgeBottom shows the Notes override of tabs when the profile applies, otherwise the
        // global action, or none when the global is unset.
        EXPECT_EQ(editor->chooser(Slot::edgeBottom)->config(),
                  c.profile ? ActionConfig(ActionKind::tabs)
                            : store.settings().global.get(Slot::edgeBottom).value_or(ActionConfig::none()))
            << c.what;
    }

    // A choice goes to the profile of the application in front, else to the global actions.
    const Settings before = store.settings();
    coordinator().frontmostBundleID.set("org.example.Notes");
    // With Notes in front the choice lands in its overrides and the global actions stay unchanged.
    choose(editor->chooser(Slot::edgeRight), "Zoom");
    EXPECT_EQ(store.settings().apps.front().overrides.find(Slot::edgeRight)->kind, ActionKind::zoom);
    EXPECT_EQ(store.settings().global, before.global);
    coordinator().frontmostBundleID.set("org.example.Other");
    choose(editor->chooser(Slot::edgeRight), "Zoom");
    EXPECT_EQ(store.settings().global.find(Slot::edgeRight)->kind, ActionKind::zoom);

    // Disabling the profile in front hands the editor the global actions at once.
    coordinator().frontmostBundleID.set("org.example.Notes");
    change([](Settings& s) { s.apps.front().enabled = false; });
    // The editor drops the profile as soon as the setting changes, and the profile-edges label
    // hides with it.
    EXPECT_EQ(editor->profile(), std::nullopt);
    EXPECT_FALSE(shown(panel->profileEdgesLabel(), panel.get()));
}

TEST_F(PanelViewTest, AChoosersDialogClosesThePopupFirstAndTheChoiceKeepsItsLayer) {
    const std::vector<std::string> favourites{"file:///usr/share/applications/org.example.Notes.desktop"};
    SlotMenuServices menus;
    // The favourites editor runs a ModalDialog, which the test runner below answers. It returns
    // the fixed list only on accept.
    menus.editFavourites = [&](const std::vector<std::string>&) -> std::optional<std::vector<std::string>> {
        QDialog dialog;
        if (ModalDialog::run(dialog) != QDialog::Accepted) {
            return std::nullopt;
        }
        return favourites;
    };
    auto* view = new PanelView(
        PanelView::Services{
            .store = store, .coordinator = coordinator(), .permission = permission, .main = main, .slotMenus = menus},
        [] {}, [] {}, false);
    PanelPopup popup(view);
    popup.openAt(std::nullopt);
    // The control layer is picked before the dialog opens, so the test can check that the choice
    // still lands there after the popup closes.
    view->editor()->layerPicker()->segment(static_cast<int>(Layer::control))->click();
    const Settings before = store.settings();
    bool popupShownDuringDialog = true;
    ModalDialog::setRunnerForTesting([&](QDialog&) {
        popupShownDuringDialog = popup.isVisible();
        return static_cast<int>(QDialog::Accepted);
    });
    choose(view->editor()->chooser(Slot::edgeLeft), "Favourite apps…");
    ModalDialog::setRunnerForTesting({});
    EXPECT_FALSE(popupShownDuringDialog);
    EXPECT_EQ(view->editor()->layer(), Layer::base) << "closed, so it opens again on Normal";
    // The popup closed under the open menu; the choice still goes to the layer it was made on.
    const ActionConfig* stored = store.settings().controlLayer.find(Slot::edgeLeft);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->kind, ActionKind::appSwitcher);
    EXPECT_EQ(stored->targets, favourites);
    EXPECT_EQ(store.settings().global, before.global);
    EXPECT_EQ(store.settings().commandLayer, before.commandLayer);
}

TEST_F(PanelViewTest, EditorKeepsItsLayerWhileOpenAndStartsOnNormalWhenOpenedAgain) {
    auto panel = makePanel();
    panel->show();
    TrackpadEditor* editor = panel->editor();
    // Command is picked, then a front switch and a settings change both refresh the shown panel
    // without touching the layer.
    editor->layerPicker()->segment(static_cast<int>(Layer::command))->click();
    coordinator().frontmostBundleID.set("org.example.Other");
    change([](Settings& s) { s.feel.levelStepMM = 5; });
    EXPECT_EQ(editor->layer(), Layer::command) << "refreshes keep the layer";
    panel->hide();
    panel->show();
    EXPECT_EQ(editor->layer(), Layer::base);
    EXPECT_EQ(editor->layerPicker()->currentId(), static_cast<int>(Layer::base));
}

// The symbols of a card: its labels that show a picture at the size of the text (applications' icons are larger).
std::vector<QImage> symbolsIn(QWidget* card) {
    // Keeps only pixmaps no wider than Style::bodyPixels in device-independent units, so
    // application icons drop out. Labels without a pixmap give a null one and are skipped.
    std::vector<QImage> symbols;
    for (QLabel* label : card->findChildren<QLabel*>()) {
        const QPixmap pixmap = label->pixmap();
        if (!pixmap.isNull() && pixmap.deviceIndependentSize().width() <= Style::bodyPixels) {
            symbols.push_back(label->pixmap().toImage());
        }
    }
    return symbols;
}

TEST_F(PanelViewTest, ColoursFollowASwitchToDark) {
    FakeAppVolume players;
    players.playing = {{"org.example.Player", "Music Player"}};
    players.lower("org.example.Player", 0.6);
    change([](Settings& s) { s.general.appVolumePanel = true; });
    coordinator().touchStatus.set(TouchStatus::running);
    coordinator().tapInstalled.set(true);

    // The panel's own palette (the screenshot launch) and the application's (a desktop theme switched live).
    const QPalette light = QApplication::palette();
    // The false pass darkens only the panel, the true pass the whole application. Both must
    // repaint the symbols and faint texts.
    for (const bool application : {false, true}) {
        SCOPED_TRACE(application ? "application palette" : "panel palette");
        PanelView panel(
            services(&players), [] {}, [] {}, false);
        panel.show();
        panel.editor()->layerPicker()->segment(static_cast<int>(Layer::command))->click();
        drainEvents();
        panel.resize(panel.sizeHint());
        drainEvents();
        for (QWidget* card : {static_cast<QWidget*>(panel.feelCard()), static_cast<QWidget*>(panel.volumeCard())}) {
            for (const QImage& symbol : symbolsIn(card)) {
                // Every symbol's ink is below 100 lightness before the switch and above 180 after
                // it.
                EXPECT_LT(inkLightness(symbol), 100) << "dark symbols on a light panel";
            }
        }
        const QImage before = renderToPng(panel, QStringLiteral("panel-light"));

        if (application) {
            QApplication::setPalette(darkPalette());
        } else {
            panel.setPalette(darkPalette());
        }
        drainEvents();
        for (QWidget* card : {static_cast<QWidget*>(panel.feelCard()), static_cast<QWidget*>(panel.volumeCard())}) {
            const std::vector<QImage> symbols = symbolsIn(card);
            EXPECT_FALSE(symbols.empty());
            for (const QImage& symbol : symbols) {
                EXPECT_GT(inkLightness(symbol), 180) << "light symbols on a dark panel";
            }
        }
        // Faint texts: the status line, the editor's hint and corner notes, the volume card's caption.
        for (QWidget* faint :
             {static_cast<QWidget*>(panel.statusLabel()), static_cast<QWidget*>(panel.editor()->hintLabel()),
              static_cast<QWidget*>(panel.editor()->cornerNote(Slot::cornerTopLeft)),
              static_cast<QWidget*>(panel.volumeCard()->notice())}) {
            // Faint texts on dark must be light, over 200 lightness, yet stay translucent, under
            // 0.6 alpha.
            const QColor color = faint->palette().color(QPalette::WindowText);
            EXPECT_GT(color.lightness(), 200) << faint->metaObject()->className();
            EXPECT_LT(color.alphaF(), 0.6) << "still faint";
        }
        // The chosen haptics segment stands out in the accent colour, also where the theme's pressed button
        // hardly differs from a raised one.
        const QImage chosen =
            panel.hapticsPicker()->segment(static_cast<int>(indexOf(store.settings().feel.haptics)))->grab().toImage();
        // Sampled 4 px in and halfway down, inside the segment's fill. The accent wash must be
        // bluer than red by more than 20.
        const QColor wash = chosen.pixelColor(4, chosen.height() / 2);
        EXPECT_GT(wash.blue(), wash.red() + 20);
        const QImage after = renderToPng(panel, QStringLiteral("panel-dark"));
        // The cards' fill is the text colour at a low opacity: lighter than the dark window around them.
        const QPoint inCard = panel.feelCard()->mapTo(&panel, QPoint(Card::padding / 2, Card::cornerRadius * 2));
        // On dark the card is lighter than the window around it; on light it is darker.
        EXPECT_GT(after.pixelColor(inCard * 2).lightness(), darkPalette().color(QPalette::Window).lightness());
        EXPECT_LT(before.pixelColor(inCard * 2).lightness(), light.color(QPalette::Window).lightness());
        // Restored each pass so the next pass and later tests start from the light palette.
        QApplication::setPalette(light);
    }
}

TEST_F(PanelViewTest, PlaceholderIconAndBorderReadOnLightAndOnADarkThemeWithADeepAccent) {
    // The application icon is cleared so the panel draws its placeholder box; it is put back at
    // the end.
    const QIcon ownIcon = QApplication::windowIcon();
    QApplication::setWindowIcon(QIcon());
    PanelPopup popup(makePanel().release());
    popup.openAt(std::nullopt);
    drainEvents();
    const auto check = [&popup](const QString& name) {
        SCOPED_TRACE(name.toStdString());
        const QPalette palette = popup.palette();
        const QColor window = palette.color(QPalette::Window);
        const QColor placeholder = inkColour(popup.view()->appIcon()->pixmap().toImage());
        ASSERT_TRUE(placeholder.isValid());
        // Both the placeholder and the border need a contrast of at least 3.0 against the window.
        // The left-middle and bottom-middle pixels of the render must be exactly the border
        // colour.
        EXPECT_GE(Style::contrastRatio(placeholder, window), 3.0)
            << "the dashed box, " << placeholder.name().toStdString();
        EXPECT_GE(Style::contrastRatio(PanelPopup::borderColor(palette), window), 3.0) << "the border";
        const QImage image = renderToPng(popup, name);
        EXPECT_EQ(image.pixelColor(0, image.height() / 2).rgb(), PanelPopup::borderColor(palette).rgb());
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 1).rgb(),
                  PanelPopup::borderColor(palette).rgb());
    };
    check(QStringLiteral("panel-popup-light"));
    {
        // The dark check runs only inside the block that holds this palette switch.
        const ApplicationPaletteSwitch dark(deepAccentDarkPalette());
        check(QStringLiteral("panel-popup-dark"));
    }
    popup.close();
    QApplication::setWindowIcon(ownIcon);
}

TEST_F(PanelViewTest, EveryTabStopShowsTheFocusInLightAndDark) {
    // Every card that brings controls of its own: the access problem, the call card and the volume card.
    FakeAppVolume players;
    players.playing = {{"org.example.Player", "Music Player"}};
    players.lower("org.example.Player", 0.4);
    change([](Settings& s) { s.general.appVolumePanel = true; });
    permission.trusted.set(false);
    coordinator().callPresetActive.set(true);
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        PanelView panel(
            PanelView::Services{store, coordinator(), permission, main, &players, {}, {}, &problems}, [] {}, [] {},
            false);
        if (dark) {
            panel.setPalette(darkPalette());
        }
        panel.show();
        drainEvents();
        // Sized as its window sizes it, so that every card is in view.
        panel.resize(panel.sizeHint());
        activate(panel);
        // tabThrough walks the Tab chain. readingOrderBreaks lists each step that goes against
        // reading order, and every stop must show focus.
        const std::vector<FocusStop> stops = tabThrough(panel);
        const QStringList breaks = readingOrderBreaks(panel, stops);
        QStringList order;
        for (const FocusStop& stop : stops) {
            order << stop.describe();
        }
        EXPECT_TRUE(breaks.isEmpty()) << "Tab goes against reading order:\n"
                                      << breaks.join('\n').toStdString() << "\nin\n"
                                      << order.join('\n').toStdString();
        QStringList reached;
        for (const FocusStop& stop : stops) {
            reached << stop.describe();
            EXPECT_TRUE(stop.showsFocus) << "no focus shown on " << stop.describe().toStdString();
        }
        // At least one control from each card with controls of its own, plus the scroll area and
        // the two footer buttons, must be reached.
        for (const char* expected :
             {"QScrollArea", "\"Open Setup Help\"", "\"Not now\"", "\"All to 100%\"", "\"Settings…\"", "\"Quit\""}) {
            // The stops are joined with a newline before searching for each description.
            EXPECT_TRUE(reached.join(QLatin1Char(10)).contains(QString::fromUtf8(expected)))
                << expected << " is not a tab stop:\n"
                << reached.join('\n').toStdString();
        }
        // Focus is given with the Tab reason so the saved image shows focus as keyboard users see
        // it.
        panel.quitButton()->setFocus(Qt::TabFocusReason);
        renderToPng(panel, dark ? QStringLiteral("panel-focus-dark") : QStringLiteral("panel-focus-light"));
    }
}

TEST_F(PanelViewTest, SpaceAndReturnPressTheFocusedButton) {
    coordinator().callPresetActive.set(true);
    auto panel = makePanel();
    panel->show();
    activate(*panel);
    // Space, Return and Enter must each press the settings and quit buttons once and turn the
    // pause switch.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        const int opened = settingsOpened;
        const int quitted = quits;
        panel->settingsButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(panel->settingsButton(), key);
        panel->quitButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(panel->quitButton(), key);
        drainEvents();
        EXPECT_EQ(settingsOpened, opened + 1);
        EXPECT_EQ(quits, quitted + 1);

        const bool paused = store.settings().general.paused;
        panel->pauseSwitch()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(panel->pauseSwitch(), key);
        drainEvents();
        EXPECT_NE(store.settings().general.paused, paused) << "the switch turns";
    }
}

} // namespace
} // namespace ferlune
