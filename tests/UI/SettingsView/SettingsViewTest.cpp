/*
 * Tests the settings window's frame: which page opens, what the sidebar stores and how it moves,
 * the window's size and scrolling, palette changes, and keyboard focus on every page. Each test
 * sets the stored tab in world.defaults before view() builds the window, because the page shown is
 * chosen at construction. Picking a sidebar row later builds the chosen page and stores its id.
 * world.writes records setting writes, so navigation checks can show that turning pages writes no
 * setting. Keyboard tests show the window and make it active first, so that focus and key clicks
 * reach it.
 */
#include "UI/SettingsView/SettingsView.h"

#include "SettingsWorld.h"
#include "UI/Controls/ToggleSwitch.h"
#include "UI/FocusWalk.h"
#include "UI/SettingsView/AppsTab.h"
#include "UI/SettingsView/GeneralTab.h"
#include "UI/SettingsView/PresetCard.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace ferlune {
namespace {

class SettingsViewTest : public ViewTest {
protected:
    // Builds the window without showing it; tests that measure it or send keys show it themselves.
    std::unique_ptr<SettingsView> view() { return std::make_unique<SettingsView>(world.services()); }

    // The user picks the sidebar row titled `title`, as a click would.
    static void pick(SettingsView& view, const QString& title) {
        // Exactly one row must carry the title, so a heading and a page sharing a title would fail
        // here.
        const auto rows = view.sidebar()->findItems(title, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << title.toStdString();
        view.sidebar()->setCurrentItem(rows.front());
    }

    // Returns an empty string when no row is current, so the comparison fails instead of
    // dereferencing null.
    static QString highlighted(SettingsView& view) {
        return view.sidebar()->currentItem() != nullptr ? view.sidebar()->currentItem()->text() : QString();
    }

    // Makes the window active, so that the focus and the keys reach it.
    static void activateWindowOf(QWidget& window) {
        // setActiveWindow sets Qt's active window directly, without waiting for the window system
        // to act on activateWindow.
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        drainEvents();
    }

    SettingsWorld world;
};

TEST_F(SettingsViewTest, OpensOnGesturesWhenNothingOrAnUnknownPageIsStored) {
    // Runs once with no stored tab and once with the unknown id xyz. Both open Gestures, and
    // afterwards the stored value must still be what was stored, absent or xyz.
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
    // The sidebar title Test stands for the page id calibrate.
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
    // Eight pages plus three group headings make the sidebar's eleven rows.
    EXPECT_EQ(settings->sidebar()->count(), 11);
}

TEST_F(SettingsViewTest, WindowKeepsItsSizeAndATallPageScrolls) {
    world.defaults.setValue(SettingsView::tabKey, "feel");
    auto settings = view();
    settings->show();
    drainEvents();
    // The window keeps 900 by 640 even for the Feel page, and the extra height goes into the
    // scroll area's vertical range.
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

    // Leaving Apps and coming back builds a new AppsTab, so the second profile picked earlier is
    // forgotten and the first is chosen again. apps is looked up again to reach the new page.
    pick(*settings, "Feel");
    pick(*settings, "Apps");
    drainEvents();
    apps = settings->findChild<AppsTab*>();
    ASSERT_NE(apps, nullptr);
    EXPECT_EQ(apps->selection(), two.apps[0].id);
}

TEST_F(SettingsViewTest, SidebarHeadingsAndCaptionsFollowASwitchToDark) {
    auto settings = view();
    // Row 0 is the first group's heading. The heading and the subtitle start dark and must turn
    // light, with lightness above 200, after darkPalette while keeping an alpha below 0.6.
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

TEST_F(SettingsViewTest, EveryTabStopOfEveryPageShowsTheFocusInLightAndDark) {
    // With an empty list of favourites and with one (an empty list is no tab stop).
    for (bool dark : {false, true}) {
        if (dark) {
            world.history.togglePin(Clip{Uuid::random(), ClipItem::text("kept"), std::nullopt, 0});
        }
        for (const QString& id : SettingsView::pageIDs()) {
            SCOPED_TRACE((id + (dark ? " dark" : " light")).toStdString());
            world.defaults.setValue(SettingsView::tabKey, id);
            auto settings = view();
            if (dark) {
                settings->setPalette(darkPalette());
            }
            settings->show();
            activateWindowOf(*settings);
            // The first stop must be the sidebar and the second the page's scroll area. The cast
            // of stops[1] to QScrollArea below relies on this order.
            const std::vector<FocusStop> stops = tabThrough(*settings);
            ASSERT_GE(stops.size(), 3u) << "the sidebar, the page's scroll area and the page's controls";
            EXPECT_EQ(stops[0].widget, settings->sidebar());
            const QStringList breaks = readingOrderBreaks(*settings, stops);
            EXPECT_TRUE(breaks.isEmpty()) << "Tab goes against reading order:\n" << breaks.join('\n').toStdString();
            for (const FocusStop& stop : stops) {
                EXPECT_TRUE(stop.showsFocus) << "no focus shown on " << stop.describe().toStdString();
            }
            // The chosen preset card and the page's scroll area, as a keyboard user sees them.
            for (const FocusStop& stop : stops) {
                // On the presets page the third stop is the chosen card, and on the gestures page
                // the scroll area itself is rendered with focus. Each is focused, scrolled into
                // view and saved as a picture for the current palette.
                const bool chosenCard =
                    qobject_cast<PresetCard*>(stop.widget) != nullptr && stop.widget == stops[2].widget;
                const bool scrollArea = qobject_cast<QScrollArea*>(stop.widget) != nullptr && id == "gestures";
                if (chosenCard || scrollArea) {
                    stop.widget->setFocus(Qt::TabFocusReason);
                    qobject_cast<QScrollArea*>(stops[1].widget)->ensureWidgetVisible(stop.widget);
                    renderToPng(*settings, QStringLiteral("settings-focus-%1-%2").arg(id, dark ? "dark" : "light"));
                }
            }
        }
    }
}

TEST_F(SettingsViewTest, SidebarArrowsStepOverHeadingsAndKeepAPageHighlighted) {
    auto settings = view();
    settings->show();
    activateWindowOf(*settings);
    QListWidget* sidebar = settings->sidebar();
    sidebar->setFocus(Qt::TabFocusReason);
    struct Step {
        Qt::Key key;
        const char* page;
    };
    // Starting on Gestures, Down walks the pages in order and steps over the Features and Ferlune
    // headings. Down on Test and Up on Gestures stay put. Home, End, PageUp and PageDown land on
    // the first or last page, never on a heading.
    const Step steps[] = {
        {Qt::Key_Down, "Presets"},  {Qt::Key_Down, "Apps"},      {Qt::Key_Down, "Feel"},
        {Qt::Key_Down, "Calls"},    {Qt::Key_Down, "Clipboard"}, {Qt::Key_Down, "General"},
        {Qt::Key_Down, "Test"},     {Qt::Key_Down, "Test"},      {Qt::Key_Up, "General"},
        {Qt::Key_Up, "Clipboard"},  {Qt::Key_Up, "Calls"},       {Qt::Key_Home, "Gestures"},
        {Qt::Key_Up, "Gestures"},   {Qt::Key_End, "Test"},       {Qt::Key_PageUp, "Gestures"},
        {Qt::Key_PageDown, "Test"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString() + " to " + step.page);
        QTest::keyClick(sidebar, step.key);
        ASSERT_NE(sidebar->currentItem(), nullptr);
        EXPECT_EQ(sidebar->currentItem()->text(), step.page);
        EXPECT_TRUE(sidebar->currentItem()->isSelected()) << "the highlight stays on a page";
        EXPECT_EQ(settings->titleLabel()->text(), step.page);
    }

    // A click on a heading leaves the page and its highlight.
    const QListWidgetItem* heading = sidebar->findItems("Features", Qt::MatchExactly).front();
    // The click lands at the centre of the Features heading's row, in viewport coordinates.
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(heading).center());
    EXPECT_EQ(sidebar->currentItem()->text(), "Test");
    EXPECT_TRUE(sidebar->currentItem()->isSelected());
}

TEST_F(SettingsViewTest, SpaceAndReturnActOnTheFocusedCardButtonOrSwitch) {
    int next = 1; // each key applies another preset: applying the one in place writes nothing
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        world.defaults.setValue(SettingsView::tabKey, QStringLiteral("presets"));
        auto presets = view();
        presets->show();
        activateWindowOf(*presets);
        const auto cards = presets->content()->findChildren<PresetCard*>();
        // next grows with each key, so Space, Return and Enter apply cards 1, 2 and 3. Each card
        // differs from the preset applied just before it, so each press writes exactly once.
        ASSERT_GT(cards.size(), next);
        const std::size_t writes = world.writes.size();
        cards[next]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(cards[next++], key);
        EXPECT_EQ(world.writes.size(), writes + 1) << "the preset on the focused card is applied";

        world.defaults.setValue(SettingsView::tabKey, QStringLiteral("general"));
        auto general = view();
        general->show();
        activateWindowOf(*general);
        auto* page = qobject_cast<GeneralTab*>(general->content());
        ASSERT_NE(page, nullptr);
        // The tutorial button is counted through world.tutorialsOpened, since opening a tutorial
        // writes no setting.
        const int opened = world.tutorialsOpened;
        page->tutorialButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(page->tutorialButton(), key);
        EXPECT_EQ(world.tutorialsOpened, opened + 1);

        // Takes the first toggle switch on the General page. The key must flip its checked state
        // whichever way it starts.
        auto* toggle = general->content()->findChildren<ToggleSwitch*>().front();
        const bool on = toggle->isChecked();
        toggle->setFocus(Qt::TabFocusReason);
        QTest::keyClick(toggle, key);
        EXPECT_NE(toggle->isChecked(), on);
    }
}

} // namespace
} // namespace ferlune
