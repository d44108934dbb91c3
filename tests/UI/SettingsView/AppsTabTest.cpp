/*
 * Tests for the settings page that lists per-app profiles. The fixture starts each test from
 * settings with no app profiles and an empty write log. `page` builds a shown tab over the world's
 * services. `running` reads the add menu's second entry, which is a submenu of running apps. `run`
 * triggers a menu entry by its title and lets queued events land, so each check sees the store and
 * the tab after the edit.
 */
#include "UI/SettingsView/AppsTab.h"

#include "SettingsWorld.h"
#include "UI/Controls/MenuEntry.h"
#include "UI/Controls/ToggleSwitch.h"
#include "UI/SettingsView/RunningApps.h"
#include "UI/Trackpad/SlotMenu.h"

#include <QLabel>
#include <QListWidget>
#include <QToolButton>

namespace ferlune {
namespace {

class AppsTabTest : public ViewTest {
protected:
    // Clearing `writes` after the store has settled keeps the setup's own write out of every
    // test's count.
    AppsTabTest() {
        Settings none;
        none.apps.clear();
        world.store.setSettings(none);
        world.settle(2);
        world.writes.clear();
    }
    std::unique_ptr<AppsTab> page() {
        auto tab = std::make_unique<AppsTab>(world.services());
        tab->show();
        return tab;
    }
    static QStringList titles(const std::vector<MenuEntry>& entries) {
        QStringList all;
        for (const MenuEntry& entry : entries) {
            all << entry.title;
        }
        return all;
    }
    // Only the first entry with this title and an action is triggered, so headers without an
    // action are skipped. If nothing matches, the test fails instead of passing silently.
    static void run(const std::vector<MenuEntry>& entries, const QString& title) {
        for (const MenuEntry& entry : entries) {
            if (entry.title == title && entry.action) {
                entry.action();
                drainEvents();
                return;
            }
        }
        FAIL() << "no entry " << title.toStdString();
    }
    // `at(1)` throws if the add menu has fewer than two entries, so a missing running-apps submenu
    // fails loudly.
    std::vector<MenuEntry> running(AppsTab& tab) { return tab.addMenu().at(1).entries; }

    SettingsWorld world;
};

// Builds a running app with only a pid, a bundle ID and a name; the fourth field stays empty.
RunningApp app(std::int64_t pid, std::optional<std::string> id, std::optional<std::string> name) {
    return RunningApp{pid, std::move(id), std::move(name), std::nullopt};
}

// Passing `std::nullopt` asks for the placeholder icon. Its ink must be below 100 in lightness on
// the light palette and above 150 while the dark palette switch is alive.
TEST_F(AppsTabTest, ThePlaceholderOfAnAppWithoutAnEntryFollowsASwitchToDark) {
    QWidget row;
    auto* icon = qobject_cast<QLabel*>(appIconView(std::nullopt, &row));
    ASSERT_NE(icon, nullptr);
    row.show();
    EXPECT_LT(inkLightness(icon->pixmap().toImage()), 100) << "dark on a light window";
    const ApplicationPaletteSwitch dark(deepAccentDarkPalette());
    EXPECT_GT(inkLightness(icon->pixmap().toImage()), 150) << "light on a dark window";
}

// Seven processes give four offers. The Ferlune process, the one without a bundle ID and the
// second Safari are dropped. The nameless app is titled by its bundle ID.
TEST_F(AppsTabTest, RunningAppsAreOfferedByNameWithoutFerlune) {
    world.running = {app(1, "org.example.Safari", "Safari"),   app(2, "org.example.iTerm", "iTerm"),
                     app(3, "org.ferlune.Ferlune", "Ferlune"), app(4, "org.example.Finder", "Finder"),
                     app(5, std::nullopt, "No entry"),         app(6, "org.example.Nameless", std::nullopt),
                     app(7, "org.example.Safari", "Safari")};
    auto tab = page();
    EXPECT_TRUE(tab->removeButton()->isEnabled() == false);
    EXPECT_FALSE(tab->emptyHint()->isHidden());
    EXPECT_EQ(titles(tab->addMenu()), (QStringList{"Add App…", "Add a Running App"}));
    EXPECT_EQ(titles(running(*tab)), (QStringList{"org.example.Nameless", "Finder", "Safari", "iTerm"}));

    run(running(*tab), "Safari");
    ASSERT_EQ(world.store.settings().apps.size(), 1U);
    const AppProfile& added = world.store.settings().apps[0];
    EXPECT_EQ(added.bundleID, "org.example.Safari");
    EXPECT_EQ(added.name, "Safari");
    EXPECT_TRUE(added.enabled);
    EXPECT_EQ(tab->selection(), added.id);
    EXPECT_TRUE(tab->emptyHint()->isHidden());
    EXPECT_TRUE(tab->rowShowsOn(added.id));
}

// With the default profiles, picking a desktop file named after the third profile's bundle ID
// re-enables that profile. No duplicate is added and its name is kept. A non-file URL yields no
// bundle ID.
TEST_F(AppsTabTest, AddingAnExistingProfileEnablesItInPlace) {
    world.store.setSettings(Settings());
    const auto defaults = world.store.settings().apps;
    auto tab = page();
    EXPECT_EQ(tab->selection(), defaults.front().id) << "the first profile is chosen";
    world.chosenApp = "file:///usr/share/applications/" + defaults[2].bundleID + ".desktop";
    run(tab->addMenu(), "Add App…");
    EXPECT_EQ(world.store.settings().apps.size(), defaults.size());
    EXPECT_TRUE(world.store.settings().apps[2].enabled);
    EXPECT_EQ(world.store.settings().apps[2].name, defaults[2].name);
    EXPECT_EQ(tab->selection(), defaults[2].id);
    EXPECT_EQ(AppsTab::bundleIDOf("https://example.org/a.desktop"), std::nullopt);
}

// Choosing "As usual" deletes the slot's override instead of storing it. Later, the settings are
// replaced by a profile with a different id at the same index. Edits through the form must then
// leave the write log empty and the settings unchanged.
TEST_F(AppsTabTest, OverridesAndSwitchEditTheProfileFoundById) {
    world.running = {app(1, "org.example.Editor", "Editor")};
    auto tab = page();
    run(running(*tab), "Editor");
    const Uuid id = *tab->selection();
    EXPECT_EQ(tab->overrideMenu(Slot::edgeLeft)->config(), ActionConfig::asUsual());

    run(tab->overrideMenu(Slot::edgeLeft)->entries(), "Brightness");
    EXPECT_EQ(world.store.settings().apps[0].overrides.get(Slot::edgeLeft), ActionConfig(ActionKind::brightness));
    run(tab->overrideMenu(Slot::edgeLeft)->entries(), "As usual");
    EXPECT_FALSE(world.store.settings().apps[0].overrides.contains(Slot::edgeLeft));

    tab->enabledSwitch()->click();
    EXPECT_FALSE(world.store.settings().apps[0].enabled);
    EXPECT_FALSE(tab->rowShowsOn(id));

    // Another profile now stands where this one stood: the form must not edit it.
    Settings other;
    other.apps.resize(1);
    other.apps[0].bundleID = "org.example.Other";
    world.store.setSettings(other);
    EXPECT_FALSE(tab->emptyHint()->isHidden());
    world.writes.clear();
    run(tab->overrideMenu(Slot::edgeTop)->entries(), "Zoom");
    tab->enabledSwitch()->click();
    EXPECT_TRUE(world.writes.empty());
    EXPECT_EQ(world.store.settings(), other);
}

// Undo takes the profile out of the store, yet the tab keeps its selection, so Remove stays
// enabled until clicked. Removing the selected profile empties both the list and the store.
TEST_F(AppsTabTest, UndoOrRemovalOfTheShownProfileShowsTheHint) {
    world.running = {app(1, "org.example.Editor", "Editor")};
    auto tab = page();
    world.main.advance(2);
    run(running(*tab), "Editor");
    ASSERT_FALSE(tab->emptyHint()->isVisible());
    world.store.undo();
    EXPECT_TRUE(world.store.settings().apps.empty());
    EXPECT_FALSE(tab->emptyHint()->isHidden());
    EXPECT_TRUE(tab->removeButton()->isEnabled());
    tab->removeButton()->click();
    EXPECT_FALSE(tab->selection().has_value());
    EXPECT_FALSE(tab->removeButton()->isEnabled());

    run(running(*tab), "Editor");
    tab->removeButton()->click();
    EXPECT_TRUE(world.store.settings().apps.empty());
    EXPECT_FALSE(tab->emptyHint()->isHidden());
    EXPECT_EQ(tab->profileList()->count(), 0);
}

} // namespace
} // namespace ferlune
