/*
 * Tests NativeMenuButton, which builds a fresh QMenu from MenuEntry values each time openMenu is
 * called, asking the callback given to setEntries for the list. Triggering an item only queues its
 * closure, which runs after the menu has closed once the event loop turns. A menu from an earlier
 * opening runs nothing. The later tests cover the button's own text: the title with an optional
 * trailing symbol and the " ▾" mark, elided in the middle when the button is narrow.
 */
#include "UI/Controls/NativeMenuButton.h"

#include "UI/Controls/Style.h"
#include "UI/ViewTestSupport.h"

namespace ferlune {
namespace {

using NativeMenuButtonTest = ViewTest;

// With no entries callback set, openMenu still creates a menu, and that menu has no actions.
TEST_F(NativeMenuButtonTest, EmptyEntriesOpenAnEmptyMenu) {
    NativeMenuButton button;
    button.openMenu();
    ASSERT_NE(button.currentMenu(), nullptr);
    EXPECT_TRUE(button.currentMenu()->actions().isEmpty());
    // Closes the menu so that it does not stay open into later tests.
    button.currentMenu()->close();
}

TEST_F(NativeMenuButtonTest, NestedItemRunsItsOwnActionAfterTheMenuCloses) {
    NativeMenuButton button;
    QStringList ran;
    // The callback and the item closures capture ran by reference; the button lives no longer than
    // ran, within this test.
    button.setEntries([&ran] {
        return std::vector<MenuEntry>{
            MenuEntry::item("First", {}, false, true, [&ran] { ran << "first"; }),
            MenuEntry::submenu("More", {}, false,
                               {MenuEntry::item("Second", {}, true, true, [&ran] { ran << "second"; })}),
            MenuEntry::header("Section"),
            MenuEntry::item("Disabled", {}, false, false, [&ran] { ran << "disabled"; }),
            MenuEntry::separator(),
        };
    });
    button.openMenu();
    QMenu* menu = button.currentMenu();
    // menuLines writes each action with markers: " >" for a submenu, " (off)" for a disabled line,
    // " ✓" for a checked one and "----" for a separator. A header shows as a disabled line.
    EXPECT_EQ(menuLines(*menu), (QStringList{"First", "More >", "Section (off)", "Disabled (off)", "----"}));
    QMenu* sub = findAction(*menu, "More")->menu();
    EXPECT_EQ(menuLines(*sub), QStringList{"Second ✓"});
    // Items are numbered in order across nesting, so First is 0 and Second, inside the submenu, is
    // 1, even though it is the first action of its own menu.
    EXPECT_EQ(findAction(*menu, "First")->data().toInt(), 0);
    EXPECT_EQ(findAction(*sub, "Second")->data().toInt(), 1);

    findAction(*sub, "Second")->trigger();
    // trigger() only queues the closure; drainEvents lets it run, which is why ran is still empty
    // here.
    EXPECT_TRUE(ran.isEmpty()) << "the action runs after the menu has closed, not inside it";
    drainEvents();
    EXPECT_EQ(ran, QStringList{"second"});
    menu->close();
}

TEST_F(NativeMenuButtonTest, TheCurrentChoiceCarriesACheckMarkBesideItsIcon) {
    NativeMenuButton button;
    button.setEntries([] {
        return std::vector<MenuEntry>{
            MenuEntry::item("Chosen", "star", true, true, [] {}),
            MenuEntry::item("Other", "star", false, true, [] {}),
        };
    });
    button.openMenu();
    QMenu* menu = button.currentMenu();
    // Grabs the menu once, so every row is measured on the same image.
    const QImage shot = menu->grab().toImage();
    // The far end of each row, where the mark goes: ink on the chosen row only.
    const auto markArea = [&](const QString& text) {
        const QRect row = menu->actionGeometry(findAction(*menu, text));
        // Takes a 20 px wide strip ending 4 px before the row's right edge, inset 2 px at the top
        // and bottom.
        return shot.copy(QRect(row.right() - 24, row.top() + 2, 20, row.height() - 4));
    };
    // Some ink must be in the chosen row's strip, above 5%, and none at all in the other's, even
    // though both rows show the same icon.
    EXPECT_GT(inkShare(markArea("Chosen")), 0.05);
    EXPECT_EQ(inkShare(markArea("Other")), 0);
    menu->close();
}

TEST_F(NativeMenuButtonTest, AStaleMenuRunsNothing) {
    NativeMenuButton button;
    int runs = 0;
    button.setEntries(
        [&runs] { return std::vector<MenuEntry>{MenuEntry::item("A", {}, false, true, [&runs] { ++runs; })}; });
    button.openMenu();
    // QPointer, because closing the first menu may delete it.
    QPointer<QMenu> first = button.currentMenu();
    QAction* stale = findAction(*first, "A");
    first->close();
    // Opening again builds a new menu, which makes the earlier one stale.
    button.openMenu();
    stale->trigger();
    drainEvents();
    // The stale action's closure must not have run, even after the event loop turned.
    EXPECT_EQ(runs, 0);
    button.currentMenu()->close();
}

TEST_F(NativeMenuButtonTest, TitleCarriesTrailingSymbolAndDropMark) {
    NativeMenuButton button;
    button.setTitle("Volume");
    // fullText is the title, then the trailing symbol if one is set, then " ▾", all separated by
    // single spaces.
    EXPECT_EQ(button.fullText(), "Volume ▾");
    button.setTrailingSymbol(QStringLiteral("⇅"));
    EXPECT_EQ(button.fullText(), "Volume ⇅ ▾");
}

// A narrow place (the editor's side places in the panel are about 126 px) shortens the title in the middle and
// keeps " ▾"; the button never asks for more room than its text needs and can shrink below it.
TEST_F(NativeMenuButtonTest, NarrowButtonElidesInTheMiddleKeepingTheDropMark) {
    QWidget host;
    // Parented to host, so host deletes it and the button can be laid out and shown inside a
    // window.
    NativeMenuButton* button = new NativeMenuButton(&host);
    button->setCompact(true);
    button->setSymbol("circle.slash");
    button->setTitle("Same as without key");
    host.resize(400, 60);
    host.show();
    // At its size hint the whole title shows, so the hint covers the full text.
    button->resize(button->sizeHint());
    EXPECT_EQ(button->text(), "Same as without key ▾");
    // The minimum size hint is well below the text width, so layouts can squeeze the button.
    EXPECT_LT(button->minimumSizeHint().width(), 80);

    button->resize(126, button->sizeHint().height());
    const QString shown = button->text();
    EXPECT_TRUE(shown.endsWith(" ▾")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("…")) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("Sa")) << shown.toStdString();
    // The elided text plus a 14 px allowance fits within 126 px.
    EXPECT_LE(button->fontMetrics().horizontalAdvance(shown) + 14, 126);
    // Only the shown text is elided; title() keeps the whole title.
    EXPECT_EQ(button->title(), "Same as without key");

    // Widening the button again brings back the full text, so eliding does not lose the title.
    button->resize(button->sizeHint());
    EXPECT_EQ(button->text(), "Same as without key ▾");
}

} // namespace
} // namespace ferlune
