/*
 * Drives a slot's chooser menu through fake services and a scripted shortcuts catalogue, reading
 * the menu back as text lines. `services()` routes the dialogs to fields the tests set beforehand
 * and counts each call. `menuFor` builds a menu whose `onChange` results collect in `changes`, so
 * each test opens the menu, triggers an entry, then inspects `changes`. In the lines, "✓" marks
 * the current choice, "----" a separator and a trailing "(off)" a disabled entry.
 */
#include "UI/Trackpad/SlotMenu.h"

#include "Platform/Desktop/Sim/SimApplications.h"
#include "Support/TempFolder.h"
#include "UI/Controls/ModalDialog.h"
#include "UI/Controls/Names.h"
#include "UI/Trackpad/FavouritesEditor.h"
#include "UI/Trackpad/KeyCapture.h"
#include "UI/Trackpad/ShortcutsModel.h"

#include <QUrl>

#include "UI/ViewTestSupport.h"
#include <set>

namespace ferlune {
namespace {

// A catalogue whose listings finish when the test says so.
struct ScriptedCatalog {
    // Each listing the model starts waits here until the test calls its completion, so tests
    // control both the order of answers and their timing.
    std::vector<ShortcutsModel::Completion> pending;
    ShortcutsModel::Lister lister() {
        return [this](ShortcutsModel::Completion c) { pending.push_back(std::move(c)); };
    }
};

class SlotMenuTest : public ViewTest {
protected:
    // Each dialog service bumps `dialogs` and returns whatever the test stored beforehand. Leaving
    // `chosenApp` or `recordedKey` empty acts as a cancelled dialog.
    SlotMenuServices services() {
        SlotMenuServices s;
        s.shortcuts = &model;
        s.facilities = [this] { return facilities; };
        s.kindAvailable = [this](ActionKind kind) { return !desktopLacks.contains(kind); };
        s.chooseApp = [this] {
            ++dialogs;
            return chosenApp;
        };
        s.recordKey = [this] {
            ++dialogs;
            return recordedKey;
        };
        s.editFavourites = [this](const std::vector<std::string>& current) {
            ++dialogs;
            favouritesGiven = current;
            return favouritesResult;
        };
        return s;
    }

    // `setInProfile` comes before `setConfig`, so the config is shown with the profile's choices,
    // such as "As usual", already in place.
    std::unique_ptr<SlotMenu> menuFor(Slot slot, const ActionConfig& config, bool inProfile = false) {
        auto menu = std::make_unique<SlotMenu>(slot, services());
        menu->setInProfile(inProfile);
        menu->setConfig(config);
        menu->setOnChange([this](const ActionConfig& c) { changes.push_back(c); });
        return menu;
    }

    QMenu& open(SlotMenu& menu) {
        menu.openMenu();
        return *menu.currentMenu();
    }

    // Closing the menu and draining events lets the triggered action's effects, including any
    // `onChange` call, land before the test checks them.
    void choose(QMenu& menu, const QString& text) {
        QAction* action = findAction(menu, text);
        ASSERT_NE(action, nullptr) << text.toStdString();
        action->trigger();
        menu.close();
        drainEvents();
    }

    // `catalog` must be declared before `model`, because `model`'s lister captures `catalog`'s
    // address during construction.
    ScriptedCatalog catalog;
    ShortcutsModel model{catalog.lister()};
    EnumSet<DesktopFacility> facilities = EnumSet<DesktopFacility>::all();
    std::set<ActionKind> desktopLacks;
    int dialogs = 0;
    std::optional<std::string> chosenApp;
    std::optional<KeyCombo> recordedKey;
    std::vector<std::string> favouritesGiven;
    std::optional<std::vector<std::string>> favouritesResult;
    std::vector<ActionConfig> changes;
    TempFolder folder;
};

// An edge lists the edge kinds, then further choices, and ends with "Invert direction". A chosen
// action makes the button tinted.
TEST_F(SlotMenuTest, GlobalEdgeMenuListsEdgeKindsAndInvert) {
    auto menu = menuFor(Slot::edgeLeft, ActionConfig(ActionKind::volume));
    EXPECT_EQ(menuLines(open(*menu)), (QStringList{
                                          "Volume ✓",
                                          "Brightness",
                                          "Keyboard light",
                                          "Tracks",
                                          "Switch tabs",
                                          "Arrows ← → (video, slides)",
                                          "Zoom",
                                          "----",
                                          "Switch desktop",
                                          "----",
                                          "Volume of the app in front (experimental)",
                                          "Favourite apps…",
                                          "Clipboard history",
                                          "Off",
                                          "----",
                                          "Invert direction",
                                      }));
    EXPECT_EQ(menu->toolTip(), "Left edge · Slide along the edge: Volume");
    EXPECT_EQ(menu->accessibleName(), "Left edge: Volume");
    EXPECT_TRUE(menu->isTinted());
}

// In a profile a corner starts with "As usual" and has no invert entry. "As usual" leaves the
// button untinted.
TEST_F(SlotMenuTest, ProfileCornerOffersAsUsualFirst) {
    auto menu = menuFor(Slot::cornerTopLeft, ActionConfig::asUsual(), true);
    const QStringList lines = menuLines(open(*menu));
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"As usual ✓", "----", "Mute"}));
    EXPECT_EQ(lines.mid(lines.size() - 5),
              (QStringList{"Window fills screen", "Run a Shortcut… >", "Open app…", "Keyboard shortcut…", "Off"}));
    EXPECT_FALSE(lines.contains("Invert direction"));
    EXPECT_FALSE(menu->isTinted());
}

TEST_F(SlotMenuTest, OffCornerIsUntintedAndEndsWithCheckedOff) {
    auto menu = menuFor(Slot::cornerBottomRight, ActionConfig::none());
    EXPECT_EQ(menu->title(), "Off");
    EXPECT_EQ(menu->symbolName(), "circle.slash");
    EXPECT_FALSE(menu->isTinted());
    EXPECT_EQ(menu->fullText(), "Off ▾");
    EXPECT_EQ(menuLines(open(*menu)).last(), "Off ✓");
}

// "⇅" in the button text marks an inverted direction. Triggering the checked invert entry flips
// only that flag and keeps the kind.
TEST_F(SlotMenuTest, InvertTogglesOnlyTheDirection) {
    auto menu = menuFor(Slot::edgeRight, ActionConfig(ActionKind::volume, true));
    EXPECT_EQ(menu->fullText(), "Volume ⇅ ▾");
    QMenu& m = open(*menu);
    EXPECT_EQ(menuLines(m).last(), "Invert direction ✓");
    choose(m, "Invert direction");
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(changes[0], ActionConfig(ActionKind::volume, false));
}

TEST_F(SlotMenuTest, ChoosingAKindKeepsTheDirection) {
    auto menu = menuFor(Slot::edgeTop, ActionConfig(ActionKind::volume, true));
    choose(open(*menu), "Zoom");
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(changes[0], ActionConfig(ActionKind::zoom, true));
}

// Showing a chooser with the flick kinds starts one listing. An edge chooser with its own kinds
// starts none, so `pending` stays at 1.
TEST_F(SlotMenuTest, FlickChooserHasNoAsUsualNoInvertAndLoadsShortcuts) {
    auto menu = menuFor(Slot::edgeBottom, ActionConfig(ActionKind::mute));
    menu->setKinds(flickKinds());
    menu->show();
    EXPECT_EQ(catalog.pending.size(), 1U) << "a flick chooser offers Shortcuts, so it loads them";
    const QStringList lines = menuLines(open(*menu));
    EXPECT_FALSE(lines.contains("As usual"));
    EXPECT_FALSE(lines.contains("Invert direction"));
    EXPECT_FALSE(lines.contains("Hold to talk"));

    auto edge = menuFor(Slot::edgeLeft, ActionConfig(ActionKind::volume));
    edge->show();
    EXPECT_EQ(catalog.pending.size(), 1U) << "an edge's own list has no Shortcuts";
}

// The submenu title carries the current shortcut's name. Until the listing answers it shows a
// disabled "Loading…" line, and after an empty answer a disabled "No shortcuts found".
TEST_F(SlotMenuTest, ShortcutSubmenuFollowsTheListing) {
    auto menu = menuFor(Slot::cornerTopRight, ActionConfig::shortcut(std::string("Backup")));
    menu->show();
    ASSERT_EQ(catalog.pending.size(), 1U);
    QMenu* sub = findAction(open(*menu), "Shortcut: Backup")->menu();
    EXPECT_EQ(menuLines(*sub), (QStringList{"Your programs in ~/.config/Ferlune/shortcuts/ (off)", "Loading… (off)",
                                            "----", "Refresh list"}));

    catalog.pending[0]({});
    sub = findAction(open(*menu), "Shortcut: Backup")->menu();
    EXPECT_EQ(menuLines(*sub), (QStringList{"Your programs in ~/.config/Ferlune/shortcuts/ (off)",
                                            "No shortcuts found (off)", "----", "Refresh list"}));

    // "Refresh list" starts a second listing. Its answer fills the submenu and checks the current
    // name.
    choose(*sub, "Refresh list");
    ASSERT_EQ(catalog.pending.size(), 2U);
    catalog.pending[1]({"Backup", "Lights"});
    QMenu& m = open(*menu);
    sub = findAction(m, "Shortcut: Backup")->menu();
    EXPECT_EQ(menuLines(*sub), (QStringList{"Your programs in ~/.config/Ferlune/shortcuts/ (off)", "Backup ✓", "Lights",
                                            "----", "Refresh list"}));
    choose(*sub, "Lights");
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(changes[0], ActionConfig::shortcut(std::string("Lights")));
}

// The answers arrive in reverse order, and the older "Old" answer must not replace the newer "New"
// one.
TEST_F(SlotMenuTest, OnlyTheLatestListingApplies) {
    model.reload();
    model.reload();
    ASSERT_EQ(catalog.pending.size(), 2U);
    catalog.pending[1]({"New"});
    catalog.pending[0]({"Old"});
    EXPECT_EQ(model.names.value(), std::vector<std::string>{"New"});
    EXPECT_TRUE(model.loaded.value());
    EXPECT_FALSE(model.loading());
}

// The test passes if calling a completion after its model has been destroyed neither crashes nor
// touches freed memory.
TEST_F(SlotMenuTest, ListingThatArrivesAfterTheModelIsGoneDoesNothing) {
    ShortcutsModel::Completion late;
    {
        ShortcutsModel shortLived([&late](ShortcutsModel::Completion c) { late = std::move(c); });
        shortLived.reload();
    }
    ASSERT_TRUE(late);
    late({"Anything"});
}

// A facility removed from `facilities` keeps its entry in the menu but disables it.
TEST_F(SlotMenuTest, UnavailableFacilitiesStayVisibleButDisabled) {
    facilities.erase(DesktopFacility::appVolume);
    facilities.erase(DesktopFacility::keyboardLight);
    auto menu = menuFor(Slot::edgeLeft, ActionConfig(ActionKind::volume));
    const QStringList lines = menuLines(open(*menu));
    EXPECT_TRUE(lines.contains("Volume of the app in front (experimental) (off)"));
    EXPECT_TRUE(lines.contains("Keyboard light (off)"));
}

// The current kind stays checked even when disabled, while "Overview", which is not in
// `desktopLacks`, stays enabled.
TEST_F(SlotMenuTest, KindsTheDesktopCannotDoStayVisibleButDisabled) {
    desktopLacks = {ActionKind::appWindows, ActionKind::showDesktop};
    auto menu = menuFor(Slot::cornerTopLeft, ActionConfig(ActionKind::appWindows));
    const QStringList lines = menuLines(open(*menu));
    EXPECT_TRUE(lines.contains("App windows ✓ (off)")) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.contains("Show Desktop (off)"));
    EXPECT_TRUE(lines.contains("Overview"));
}

// Without a window manager, the window commands are disabled and each gives the reason as a
// tooltip, which the menu is set to show. Unrelated entries such as "Mute" stay enabled.
TEST_F(SlotMenuTest, AWindowManagerThatMovesNoWindowsGreysTheWindowCommandsWithTheReason) {
    facilities.erase(DesktopFacility::windowManager);
    auto menu = menuFor(Slot::cornerTopLeft, ActionConfig(ActionKind::mute));
    QMenu& m = open(*menu);
    for (const char* title : {"Window to left half", "Show Desktop"}) {
        QAction* action = findAction(m, title);
        ASSERT_NE(action, nullptr) << title;
        EXPECT_FALSE(action->isEnabled()) << title;
        EXPECT_EQ(action->toolTip(), "Not available on this desktop") << title;
    }
    EXPECT_TRUE(m.toolTipsVisible());
    QAction* mute = findAction(m, "Mute");
    ASSERT_NE(mute, nullptr);
    EXPECT_TRUE(mute->isEnabled());
}

// The current app appears as an entry named after its target host, just before a plain "Open app…"
// without an icon. Both entries open the same chooser.
TEST_F(SlotMenuTest, OpenAppShowsTheApplicationAndBothEntriesOpenTheChooser) {
    auto menu = menuFor(Slot::cornerTopLeft, ActionConfig::openApp("https://example.org/"));
    QMenu& m = open(*menu);
    const QStringList lines = menuLines(m);
    const auto at = lines.indexOf("example.org ✓");
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines[at + 1], "Open app…");
    EXPECT_TRUE(findAction(m, "Open app…")->icon().isNull());

    // `chosenApp` is still empty here, so the chooser counts as cancelled.
    choose(m, "Open app…");
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(changes.empty()) << "a cancelled chooser changes nothing";

    chosenApp = "file:///usr/share/applications/org.example.Notes.desktop";
    choose(open(*menu), "example.org");
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(changes[0], ActionConfig::openApp(*chosenApp));
}

// The editor is given the current list only when the slot already holds the app switcher. An empty
// result is ignored, while a non-empty one keeps the inverted direction.
TEST_F(SlotMenuTest, FavouritesGetTheCurrentListAndKeepTheDirection) {
    ActionConfig current = ActionConfig::appSwitcher(std::vector<std::string>{"file:///a.desktop"}, true);
    auto menu = menuFor(Slot::edgeBottom, current);
    favouritesResult = std::vector<std::string>{};
    choose(open(*menu), "Favourite apps…");
    EXPECT_EQ(favouritesGiven, std::vector<std::string>{"file:///a.desktop"});
    EXPECT_TRUE(changes.empty()) << "an empty result changes nothing";

    favouritesResult = std::vector<std::string>{"file:///b.desktop", "file:///a.desktop"};
    choose(open(*menu), "Favourite apps…");
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(changes[0], ActionConfig::appSwitcher(*favouritesResult, true));

    auto other = menuFor(Slot::edgeTop, ActionConfig(ActionKind::volume));
    choose(open(*other), "Favourite apps…");
    EXPECT_TRUE(favouritesGiven.empty()) << "another kind starts from an empty list";
}

// A cancelled recording changes nothing. A recorded key becomes a custom-key action, and the
// compact title shows its display text.
TEST_F(SlotMenuTest, RecordedKeyBecomesTheActionAndCompactTitle) {
    auto menu = menuFor(Slot::cornerBottomLeft, ActionConfig::none());
    choose(open(*menu), "Keyboard shortcut…");
    EXPECT_TRUE(changes.empty());
    recordedKey = KeyCombo{0, KeyCombo::commandMask, "Super+A"};
    choose(open(*menu), "Keyboard shortcut…");
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(changes[0].kind, ActionKind::customKey);
    EXPECT_EQ(changes[0].key, recordedKey);

    menu->setCompactTitle(true);
    menu->setConfig(changes[0]);
    EXPECT_EQ(menu->title(), "Super+A");
    // The compact title of a built-in kind is a shorter word: "Microphone" instead of "Mute
    // microphone".
    menu->setConfig(ActionConfig(ActionKind::micMute));
    EXPECT_EQ(menu->title(), "Microphone");
    menu->setCompactTitle(false);
    EXPECT_EQ(menu->title(), "Mute microphone");
}

// Uses the standard services over simulated applications and replaces modal execution with a
// runner. The runner records each dialog's class, accepts the app chooser after pressing its first
// app, and rejects every other dialog. Only the chooser therefore yields a change: an app-opening
// action targeting the file URL of the temporary desktop entry, titled from its Name.
TEST_F(SlotMenuTest, StandardServicesRunTheProgramsDialogs) {
    SimApplications apps;
    const auto path = folder.path() / "org.example.Mail.desktop";
    TempFolder::write(path, "[Desktop Entry]\nType=Application\nName=Mail\n");
    apps.installedApps.push_back(Applications::Installed{"org.example.Mail", path.string(), "Mail", ""});
    QStringList opened;
    ModalDialog::setRunnerForTesting([&opened](QDialog& dialog) {
        opened << dialog.metaObject()->className();
        if (auto* chooser = qobject_cast<AppChooser*>(&dialog)) {
            chooser->press(chooser->grid()->all().front().url);
            return static_cast<int>(QDialog::Accepted);
        }
        return static_cast<int>(QDialog::Rejected);
    });
    SlotMenuServices services = SlotMenuServices::standard(model, apps, {});
    SlotMenu menu(Slot::cornerTopLeft, services);
    menu.setOnChange([this](const ActionConfig& c) { changes.push_back(c); });
    choose(open(menu), "Keyboard shortcut…");
    choose(open(menu), "Open app…");
    // The favourites entry is reached only after switching the config and kinds to the app
    // switcher.
    menu.setConfig(ActionConfig(ActionKind::appSwitcher));
    menu.setKinds(std::vector<ActionKind>{ActionKind::appSwitcher});
    choose(open(menu), "Favourite apps…");
    // Clears the runner so later tests run dialogs normally.
    ModalDialog::setRunnerForTesting({});
    EXPECT_EQ(opened, (QStringList{"ferlune::KeyCapture", "ferlune::AppChooser", "ferlune::FavouritesEditor"}));
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(changes[0].kind, ActionKind::openApp);
    EXPECT_EQ(changes[0].target, QUrl::fromLocalFile(QString::fromStdString(path.string())).toString().toStdString());
    EXPECT_EQ(title(changes[0]), "Mail");
}

// Renders the button, an edge menu, a profile corner menu and its Shortcuts submenu, requiring
// each image to have some ink.
TEST_F(SlotMenuTest, RendersTheMenusAndTheirButtons) {
    QWidget host;
    host.resize(240, 40);
    auto edge = menuFor(Slot::edgeLeft, ActionConfig(ActionKind::volume, true));
    edge->setParent(&host);
    host.show();
    edge->resize(edge->sizeHint());
    EXPECT_GT(inkShare(renderToPng(*edge, "slot-menu-button")), 0.01);
    QMenu& edgeMenu = open(*edge);
    edgeMenu.adjustSize();
    EXPECT_GT(inkShare(renderToPng(edgeMenu, "slot-menu-edge")), 0.02);
    edgeMenu.close();
    auto corner = menuFor(Slot::cornerTopRight, ActionConfig::asUsual(), true);
    QMenu& cornerMenu = open(*corner);
    cornerMenu.adjustSize();
    EXPECT_GT(inkShare(renderToPng(cornerMenu, "slot-menu-profile-corner")), 0.02);
    QMenu* sub = findAction(cornerMenu, "Run a Shortcut…")->menu();
    sub->adjustSize();
    EXPECT_GT(inkShare(renderToPng(*sub, "slot-menu-shortcuts")), 0.02);
    cornerMenu.close();
}

// A none title replaces "Off" in the button title, the tooltip and the checked menu line.
TEST_F(SlotMenuTest, NoneTitleReplacesOff) {
    auto menu = menuFor(Slot::edgeLeft, ActionConfig::none());
    menu->setNoneTitle(QStringLiteral("Same as without key"));
    EXPECT_EQ(menu->title(), "Same as without key");
    EXPECT_EQ(menu->toolTip(), "Left edge · Slide along the edge: Same as without key");
    EXPECT_EQ(menuLines(open(*menu)).last(), "Same as without key ✓");
}

} // namespace
} // namespace ferlune
