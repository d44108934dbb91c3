#include "UI/SettingsView/SettingsView.h"

#include "SettingsWorld.h"
#include "UI/SettingsView/AppsTab.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>

namespace ferlune {
namespace {

class SettingsViewTest : public ViewTest {
protected:
    std::unique_ptr<SettingsView> view() { return std::make_unique<SettingsView>(world.services()); }

    // The user picks the sidebar row titled `title`, as a click would.
    static void pick(SettingsView& view, const QString& title) {
        const auto rows = view.sidebar()->findItems(title, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << title.toStdString();
        view.sidebar()->setCurrentItem(rows.front());
    }

    static QString highlighted(SettingsView& view) {
        return view.sidebar()->currentItem() != nullptr ? view.sidebar()->currentItem()->text() : QString();
    }

    SettingsWorld world;
};

TEST_F(SettingsViewTest, OpensOnGesturesWhenNothingOrAnUnknownPageIsStored) {
    for (const std::optional<QString>& stored : {std::optional<QString>(), std::optional<QString>("xyz")}) {
        if (stored) {
            world.defaults.setValue(SettingsView::tabKey, *stored);
        }
        auto settings = view();
        EXPECT_EQ(settings->page().id, "gestures");
        EXPECT_EQ(highlighted(*settings), "Gestures");
        EXPECT_EQ(settings->titleLabel()->text(), "Gestures");
        EXPECT_EQ(settings->subtitleLabel()->text(), "What each edge and corner does. Click a name to change it.");
        EXPECT_EQ(world.defaults.stringValue(SettingsView::tabKey), stored) << "only the user's pick writes the tab";
    }
}

TEST_F(SettingsViewTest, PickingAPageStoresItsId) {
    auto settings = view();
    pick(*settings, "Test");
    EXPECT_EQ(world.defaults.stringValue(SettingsView::tabKey), "calibrate");
    EXPECT_EQ(settings->titleLabel()->text(), "Test");
    pick(*settings, "Gestures");
    EXPECT_EQ(world.defaults.stringValue(SettingsView::tabKey), "gestures");
    EXPECT_EQ(world.writes.size(), 0U) << "turning pages changes no setting";
}

TEST_F(SettingsViewTest, SidebarHasThreeGroupsOfEightPages) {
    QStringList headings;
    QStringList ids;
    for (const auto& group : SettingsView::groups()) {
        headings << group.title;
        for (const auto& page : group.pages) {
            ids << page.id;
        }
    }
    EXPECT_EQ(headings, (QStringList{"Trackpad", "Features", "Ferlune"}));
    EXPECT_EQ(ids, (QStringList{"gestures", "presets", "apps", "feel", "calls", "clipboard", "general", "calibrate"}));
    EXPECT_EQ(SettingsView::pageIDs(), ids);
    auto settings = view();
    EXPECT_EQ(settings->sidebar()->count(), 11);
}

TEST_F(SettingsViewTest, WindowKeepsItsSizeAndATallPageScrolls) {
    world.defaults.setValue(SettingsView::tabKey, "feel");
    auto settings = view();
    settings->show();
    drainEvents();
    EXPECT_EQ(settings->size(), QSize(900, 640));
    auto* scroll = settings->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the Feel page is taller than the window";
    EXPECT_TRUE(settings->subtitleLabel()->wordWrap());
}

TEST_F(SettingsViewTest, EveryPageIsBuiltAnewWhenShownAgain) {
    Settings two;
    two.apps.resize(2);
    two.apps[0].bundleID = "org.example.first";
    two.apps[1].bundleID = "org.example.second";
    world.store.setSettings(two);
    world.defaults.setValue(SettingsView::tabKey, "apps");
    auto settings = view();
    auto* apps = settings->findChild<AppsTab*>();
    ASSERT_NE(apps, nullptr);
    EXPECT_EQ(apps->selection(), two.apps[0].id) << "the first profile is chosen when the page opens";
    apps->profileList()->setCurrentRow(1);
    EXPECT_EQ(apps->selection(), two.apps[1].id);

    pick(*settings, "Feel");
    pick(*settings, "Apps");
    drainEvents();
    apps = settings->findChild<AppsTab*>();
    ASSERT_NE(apps, nullptr);
    EXPECT_EQ(apps->selection(), two.apps[0].id);
}

TEST_F(SettingsViewTest, SidebarHeadingsAndCaptionsFollowASwitchToDark) {
    auto settings = view();
    QListWidgetItem* heading = settings->sidebar()->item(0);
    ASSERT_EQ(heading->text(), SettingsView::groups().front().title);
    const auto subtitle = [&] { return settings->subtitleLabel()->palette().color(QPalette::WindowText); };
    EXPECT_LT(heading->foreground().color().lightness(), 128);
    EXPECT_LT(subtitle().lightness(), 128);
    settings->setPalette(darkPalette());
    for (const QColor& dimmed : {heading->foreground().color(), subtitle()}) {
        EXPECT_GT(dimmed.lightness(), 200);
        EXPECT_LT(dimmed.alphaF(), 0.6) << "still dimmed";
    }
}

} // namespace
} // namespace ferlune
