/*
 * Tests for the general page, built from world.services() with its clock fixed. The page writes
 * its switches to the general settings and keeps a paused-apps list fed from a menu of running
 * apps. It restores defaults and imports settings after keeping the old ones as settings.previous-
 * copies, and exports to a chosen file. It also manages an autostart entry kept outside the
 * settings and shows access and trackpad status. File choices come from world.importFrom and
 * world.exportTo, and shown alerts are recorded in world.dialogs.
 */
#include "UI/SettingsView/GeneralTab.h"

#include "GestureCore/SettingsIO.h"
#include "SettingsWorld.h"
#include "Support/ToolRun.h"
#include "UI/Controls/MenuEntry.h"
#include "UI/Controls/NativeMenuButton.h"
#include "UI/Controls/ToggleSwitch.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace ferlune {
namespace {

class GeneralTabTest : public ViewTest {
protected:
    std::unique_ptr<GeneralTab> page() {
        auto tab = std::make_unique<GeneralTab>(world.services());
        // A fixed time makes anything the page stamps with the current time repeatable.
        tab->now = [] { return std::time_t{1700000000}; };
        tab->show();
        return tab;
    }
    // Finds the copies the page leaves beside settings.json by their settings.previous- prefix.
    std::vector<std::filesystem::path> copies() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(world.folder / "Ferlune")) {
            if (entry.path().filename().string().starts_with("settings.previous-")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }
    // Opens the add menu, triggers the entry with that name, closes the menu and drains events so
    // the rows update. The ASSERT returns only from this helper on failure.
    void addPaused(GeneralTab& tab, const QString& name) {
        tab.addPausedButton()->openMenu();
        QMenu* menu = tab.addPausedButton()->currentMenu();
        QAction* action = findAction(*menu, name);
        ASSERT_NE(action, nullptr);
        action->trigger();
        menu->close();
        drainEvents();
    }

    SettingsWorld world;
};

TEST_F(GeneralTabTest, SwitchesWriteTheirFields) {
    auto tab = page();
    struct Case {
        ToggleSwitch* control;
        // The General flag this switch should flip.
        bool General::*field;
    };
    const Case cases[] = {
        {tab->pauseSwitch(), &General::paused},
        {tab->externalSwitch(), &General::externalTrackpads},
        {tab->appVolumeSwitch(), &General::appVolumePanel},
        {tab->typingGuardSwitch(), &General::typingGuard},
        {tab->clickHeldSwitch(), &General::ignoreWhileClickHeld},
    };
    for (const Case& c : cases) {
        // Each click must flip both the stored field and the switch's checked state.
        const bool before = world.store.settings().general.*c.field;
        c.control->click();
        EXPECT_EQ(world.store.settings().general.*c.field, !before) << c.control->accessibleName().toStdString();
        EXPECT_EQ(c.control->isChecked(), !before);
    }
    // The tutorial button is counted through world.tutorialsOpened.
    tab->tutorialButton()->click();
    EXPECT_EQ(world.tutorialsOpened, 1);
    EXPECT_FALSE(tab->updatesSwitch()->isEnabled());
    EXPECT_FALSE(tab->checkNowButton()->isEnabled());
    EXPECT_TRUE(tab->versionLabel()->text().startsWith("Ferlune "));
}

TEST_F(GeneralTabTest, AppVolumeSwitchIsOffLimitsWithoutASoundServer) {
    // Availability is set before each page is built, and each page shows the value it was built
    // with.
    world.appVolumeAvailable = false;
    auto tab = page();
    EXPECT_FALSE(tab->appVolumeSwitch()->isEnabled());
    world.appVolumeAvailable = true;
    auto again = page();
    EXPECT_TRUE(again->appVolumeSwitch()->isEnabled());
}

TEST_F(GeneralTabTest, PausedAppsAreAddedOnceAndRemovedByIdentifier) {
    // Editor is running and installed with a desktop entry; Gone is running but has no installed
    // entry.
    world.running = {RunningApp{1, "org.example.Editor", "Editor", std::nullopt},
                     RunningApp{2, "org.example.Gone", "Gone", std::nullopt}};
    world.installed["org.example.Editor"] = DesktopEntry{"Text Editor", "accessories-text-editor"};
    auto tab = page();
    addPaused(*tab, "Editor");
    addPaused(*tab, "Gone");
    EXPECT_EQ(world.store.settings().general.pausedApps,
              (std::vector<std::string>{"org.example.Editor", "org.example.Gone"}));
    // Adding an app that is already paused must cause no write at all.
    const std::size_t writes = world.writes.size();
    addPaused(*tab, "Editor");
    EXPECT_EQ(world.writes.size(), writes) << "an app already paused is not added again";

    // Gone has no installed entry, so its row is expected to fall back to the identifier.
    EXPECT_NE(tab->pausedRow("org.example.Editor")->findChildren<QLabel*>().size(), 0);
    QStringList names;
    for (QLabel* label : tab->pausedRow("org.example.Gone")->findChildren<QLabel*>()) {
        names << label->text();
    }
    EXPECT_TRUE(names.contains("org.example.Gone")) << "an app no longer installed shows its identifier";
    // The row's tool button removes that identifier from both the settings and the shown rows.
    tab->pausedRow("org.example.Editor")->findChild<QToolButton*>()->click();
    drainEvents();
    EXPECT_EQ(world.store.settings().general.pausedApps, std::vector<std::string>{"org.example.Gone"});
    EXPECT_EQ(tab->pausedRows(), std::vector<std::string>{"org.example.Gone"});
}

TEST_F(GeneralTabTest, RestoreDefaultsKeepsACopyAndUndoBringsTheSettingsBack) {
    Settings mine;
    mine.feel.edgeWidthMM = 12;
    mine.general.tutorialDone = true;
    world.store.setSettings(mine);
    auto tab = page();
    // Two seconds pass so the earlier setSettings settles before the restore.
    world.main.advance(2);
    tab->restoreButton()->click();
    // Restore writes defaults and leaves one copy that decodes to the old settings.
    EXPECT_EQ(world.store.settings(), Settings());
    ASSERT_EQ(copies().size(), 1U);
    EXPECT_EQ(SettingsIO::decode(TempFolder::read(copies()[0])), mine);
    // Undo is enabled right after the restore and disabled once used.
    EXPECT_TRUE(tab->undoButton()->isEnabled());
    tab->undoButton()->click();
    EXPECT_EQ(world.store.settings(), mine);
    EXPECT_FALSE(tab->undoButton()->isEnabled());
}

TEST_F(GeneralTabTest, ExportThenImportRoundTripsThroughTheDialogs) {
    Settings mine;
    mine.feel.doubleTapMS = 420;
    mine.customPresets.push_back(NamedPreset::capture("Mine", "leaf.fill", mine));
    world.store.setSettings(mine);
    world.settle(2);
    auto tab = page();

    // The export target's folder is made first, so the write succeeds without an alert.
    world.exportTo = world.folder / "out" / "Ferlune.ferlune";
    std::filesystem::create_directories(world.exportTo->parent_path());
    tab->exportButton()->click();
    EXPECT_TRUE(world.dialogs.empty());
    std::filesystem::create_directories(world.folder / "tool");
    // The exported file goes through the settings normalize tool in its own folder, and the output
    // must decode to the same settings.
    const auto normalized = runTool({"settings", "normalize", world.exportTo->string()}, world.folder / "tool");
    EXPECT_EQ(normalized.status, 0) << normalized.errors;
    EXPECT_EQ(SettingsIO::decode(normalized.out), mine);

    // The store goes back to defaults and settles before the exported file is imported.
    world.store.setSettings(Settings());
    world.main.advance(2);
    world.importFrom = world.exportTo;
    tab->importButton()->click();
    EXPECT_TRUE(world.dialogs.empty());
    EXPECT_EQ(world.store.settings(), mine);
    ASSERT_EQ(copies().size(), 1U);
    EXPECT_EQ(SettingsIO::decode(TempFolder::read(copies()[0])), Settings()) << "the replaced settings are kept";
    world.store.undo();
    EXPECT_EQ(world.store.settings(), Settings()) << "the import is one undo step";
}

TEST_F(GeneralTabTest, FailedImportsAndExportsSayItAndChangeNothing) {
    Settings mine;
    mine.feel.levelStepMM = 5;
    world.store.setSettings(mine);
    world.settle(2);
    // The stored file is read first, to prove that failed imports leave it byte for byte.
    const std::string fileBefore = TempFolder::read(world.folder / "Ferlune" / "settings.json");
    TempFolder::write(world.folder / "not-json.ferlune", "this is not JSON");
    TempFolder::write(world.folder / "array.json", "[1, 2]");
    std::filesystem::create_directories(world.folder / "a-folder.json");
    struct Case {
        const char* name;
        std::optional<std::filesystem::path> file;
        bool alert;
    };
    // Text that is not JSON, a JSON array, a directory with a .json name and a missing file each
    // alert once; a cancelled dialog alerts nothing.
    const Case cases[] = {
        {"not JSON", world.folder / "not-json.ferlune", true},
        {"an array", world.folder / "array.json", true},
        {"a folder", world.folder / "a-folder.json", true},
        {"a missing path", world.folder / "missing.json", true},
        {"cancel", std::nullopt, false},
    };
    auto tab = page();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.dialogs.clear();
        world.importFrom = c.file;
        tab->importButton()->click();
        world.settle();
        EXPECT_EQ(world.dialogs.size(), c.alert ? 1U : 0U);
        if (c.alert) {
            EXPECT_EQ(world.dialogs[0], "That file could not be read. Your settings were not changed.");
        }
        EXPECT_EQ(world.store.settings(), mine);
        EXPECT_EQ(TempFolder::read(world.folder / "Ferlune" / "settings.json"), fileBefore);
        EXPECT_TRUE(copies().empty()) << "no copy is left after a failed import";
    }

    world.dialogs.clear();
    // Exporting into a folder that does not exist must alert and leave no file.
    world.exportTo = world.folder / "missing-folder" / "Ferlune.ferlune";
    tab->exportButton()->click();
    ASSERT_EQ(world.dialogs.size(), 1U);
    EXPECT_EQ(world.dialogs[0], "The settings could not be written to that file.");
    EXPECT_FALSE(std::filesystem::exists(*world.exportTo));
}

TEST_F(GeneralTabTest, OpenAtLoginWritesAndRemovesTheAutostartEntry) {
    // The autostart entry lives under the world folder, apart from the settings file.
    const auto entry = world.folder / "autostart" / "org.ferlune.Ferlune.desktop";
    auto tab = page();
    EXPECT_FALSE(tab->loginSwitch()->isChecked());
    tab->loginSwitch()->click();
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_TRUE(tab->loginSwitch()->isChecked());
    tab->loginSwitch()->click();
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(tab->loginSwitch()->isChecked());
    EXPECT_TRUE(world.writes.empty()) << "the login item is no setting";

    // Made meanwhile by hand: the page reads it when shown.
    TempFolder::write(entry, "[Desktop Entry]\nType=Application\nName=Ferlune\nExec=/usr/bin/ferlune\n");
    // A new page reads whether the entry exists when it is built, so its switch shows on.
    auto again = page();
    EXPECT_TRUE(again->loginSwitch()->isChecked());
}

TEST_F(GeneralTabTest, PermissionRowFollowsTheMonitor) {
    auto tab = page();
    EXPECT_EQ(tab->permissionLabel()->text(), "Trackpad and input access: allowed");
    // Without access the label says not allowed, and the button offers setup help.
    world.permission.trusted.set(false);
    EXPECT_EQ(tab->permissionLabel()->text(), "Trackpad and input access: not allowed");
    EXPECT_EQ(tab->permissionButton()->text(), "Open Setup Help");
    world.permission.trusted.set(true);
    // With access back but no trackpad, the touch status takes over the label; running restores
    // allowed.
    world.harness.coordinator->touchStatus.set(TouchInput::Status::noTrackpad);
    EXPECT_EQ(tab->permissionLabel()->text(), "Trackpad and input access: no trackpad found");
    world.harness.coordinator->touchStatus.set(TouchInput::Status::running);
    EXPECT_EQ(tab->permissionLabel()->text(), "Trackpad and input access: allowed");
}

} // namespace
} // namespace ferlune
