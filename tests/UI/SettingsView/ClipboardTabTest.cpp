/*
 * Tests for the clipboard page, which has a history switch, clear and delete-all buttons, and a
 * ClipFavourites list of pinned clips above rows of recent ones. The page reads and writes through
 * a ClipboardHistory whose recent and pinned values are observable, and starring a row toggles its
 * pin. Pinned clips are saved to pinned-clips.json in the world folder, and file work finishes
 * only when world.main's pending tasks run. The tests check label trimming, reuse of row widgets,
 * confirmation dialogs, order on disk, and that a hidden page builds no rows.
 */
#include "UI/SettingsView/ClipboardTab.h"

#include "SettingsWorld.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/ToggleSwitch.h"

#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace ferlune {
namespace {

class ClipboardTabTest : public ViewTest {
protected:
    // The favourites file is read.
    ClipboardTabTest() { world.main.runPending(); }

    std::unique_ptr<ClipboardTab> page() {
        auto tab = std::make_unique<ClipboardTab>(world.store, world.history);
        tab->show();
        return tab;
    }
    // Each call makes a clip with a fresh random id, so equal texts still give distinct clips.
    static Clip text(const std::string& s) { return Clip{Uuid::random(), ClipItem::text(s), std::nullopt, 0}; }
    // Answers the confirmation with the button titled `title`.
    void answer(const QString& title) {
        // Replaces the dialog handler: it clicks every button whose text matches the title and
        // returns Accepted either way, so the clicked button decides the outcome.
        world.answerDialog = [title](QDialog& dialog) {
            for (QAbstractButton* button : static_cast<QMessageBox&>(dialog).buttons()) {
                if (button->text() == title) {
                    button->click();
                }
            }
            return int(QDialog::Accepted);
        };
    }

    SettingsWorld world;
};

TEST_F(ClipboardTabTest, LabelsAreOneLineOfAtMostNinetyCharacters) {
    const std::string ninety(90, 'a');
    struct Case {
        std::string text;
        QString label;
    };
    // Exactly 90 characters stay whole, and one more is cut to 90 plus an ellipsis. Every
    // line-break form becomes " ⏎ " and outer whitespace is trimmed. 89 x's, é and an emoji make
    // 91 characters, so the label keeps the first 90, ending with é, and adds the ellipsis.
    const Case cases[] = {
        {ninety, QString::fromStdString(ninety)},
        {ninety + "b", QString::fromStdString(ninety) + "…"},
        {"a\nb", "a ⏎ b"},
        {"a\r\nb\r\n", "a ⏎ b ⏎"},
        {"a\rb", "a ⏎ b"},
        {" \t padded \t", "padded"},
        {std::string(89, 'x') + "é🙂", QString::fromStdString(std::string(89, 'x')) + "é…"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClipFavourites::label(text(c.text)), c.label) << c.text;
    }
    // A non-text clip is labelled Image.
    EXPECT_EQ(ClipFavourites::label(Clip{Uuid::random(), ClipItem::image("png"), std::nullopt, 0}), "Image");
    // From one to five rows the list grows by 34 a row (44 + 4 × 34 = 180), but the sixth row adds
    // only 10; with no rows it has no height.
    EXPECT_EQ(ClipFavourites::listHeight(0), 0);
    EXPECT_EQ(ClipFavourites::listHeight(1), 44);
    EXPECT_EQ(ClipFavourites::listHeight(5), 180);
    EXPECT_EQ(ClipFavourites::listHeight(6), 190);
}

TEST_F(ClipboardTabTest, ButtonsFollowTheSwitchAndTheFavourites) {
    auto tab = page();
    // With history off and nothing pinned, the buttons are hidden, the empty hint shows and the
    // list has no height.
    EXPECT_TRUE(tab->buttonRow()->isHidden());
    EXPECT_FALSE(tab->favourites()->emptyHint()->isHidden());
    EXPECT_EQ(tab->favourites()->favouritesList()->height(), 0);
    EXPECT_TRUE(tab->favourites()->recentHeading()->isHidden());

    // Turning history on shows Clear, while Delete all stays hidden until something is pinned.
    tab->historySwitch()->click();
    EXPECT_TRUE(world.store.settings().general.clipboardHistory);
    EXPECT_FALSE(tab->clearButton()->isHidden());
    EXPECT_TRUE(tab->deleteAllButton()->isHidden());

    world.history.recent.set({text("newest"), text("older")});
    ASSERT_EQ(tab->favourites()->recentRows().size(), 2U);
    // Starring the second recent row pins "older"; draining events lets the queued update reach
    // the page.
    ClipFavourites::star(tab->favourites()->recentRows()[1])->click();
    drainEvents();
    ASSERT_EQ(world.history.pinned.value().size(), 1U);
    EXPECT_EQ(world.history.pinned.value()[0].item, ClipItem::text("older"));
    EXPECT_FALSE(tab->deleteAllButton()->isHidden());
    EXPECT_EQ(ClipFavourites::star(tab->favourites()->recentRows()[1])->toolTip(), "Remove from favourites");

    // Clear empties the recent history but keeps the pins, and the recent heading hides again.
    tab->clearButton()->click();
    drainEvents();
    EXPECT_TRUE(world.history.recent.value().empty());
    EXPECT_EQ(world.history.pinned.value().size(), 1U);
    EXPECT_TRUE(tab->favourites()->recentHeading()->isHidden());
}

TEST_F(ClipboardTabTest, AStarChangesOnlyTheRowsItConcerns) {
    // Two clips are pinned before the page exists, so their rows are built when it first shows.
    world.history.togglePin(text("a"));
    world.history.togglePin(text("b"));
    auto tab = page();
    ClipFavourites& favourites = *tab->favourites();
    world.history.recent.set({text("x"), text("y"), text("z")});
    // Row pointers are saved so later checks can prove by identity that rows are reused, not
    // rebuilt.
    const std::vector<QWidget*> recentRows = favourites.recentRows();
    QWidget* rowA = favourites.favouriteRow(0);
    QWidget* rowB = favourites.favouriteRow(1);

    // Pinning "y" appends one favourite row and leaves every existing widget in place.
    ClipFavourites::star(recentRows[1])->click();
    drainEvents();
    EXPECT_EQ(favourites.recentRows(), recentRows);
    EXPECT_EQ(ClipFavourites::star(recentRows[1])->toolTip(), "Remove from favourites");
    EXPECT_EQ(ClipFavourites::star(recentRows[0])->toolTip(), "Add to favourites");
    ASSERT_EQ(favourites.favouritesList()->count(), 3);
    EXPECT_EQ(favourites.favouriteRow(0), rowA);
    EXPECT_EQ(favourites.favouriteRow(1), rowB);
    QWidget* rowY = favourites.favouriteRow(2);
    EXPECT_EQ(ClipFavourites::rowLabel(rowY)->text(), "y");

    // Unpinning "a" through its favourite row removes only that row, and b and y move up
    // unchanged.
    ClipFavourites::star(rowA)->click();
    drainEvents();
    ASSERT_EQ(favourites.favouritesList()->count(), 2);
    EXPECT_EQ(favourites.favouriteRow(0), rowB);
    EXPECT_EQ(favourites.favouriteRow(1), rowY);
    EXPECT_EQ(favourites.recentRows(), recentRows);

    // A new copy adds its row and keeps the others.
    world.history.recent.set({text("new"), world.history.recent.value()[0], world.history.recent.value()[1],
                              world.history.recent.value()[2]});
    ASSERT_EQ(favourites.recentRows().size(), 4U);
    EXPECT_EQ(ClipFavourites::rowLabel(favourites.recentRows()[0])->text(), "new");
    EXPECT_EQ(std::vector<QWidget*>(favourites.recentRows().begin() + 1, favourites.recentRows().end()), recentRows);
}

TEST_F(ClipboardTabTest, DeletingAllFavouritesAsksFirst) {
    world.history.togglePin(text("one"));
    world.history.togglePin(text("two"));
    world.main.runPending();
    // The pins are already on disk before the page opens, since runPending ran the save.
    const auto file = world.folder / "Ferlune" / "pinned-clips.json";
    ASSERT_TRUE(std::filesystem::exists(file));
    auto tab = page();
    // Cancel leaves both pins, yet the dialog's title is still recorded.
    answer("Cancel");
    tab->deleteAllButton()->click();
    EXPECT_EQ(world.dialogs.back(), "Delete all favourites?");
    EXPECT_EQ(world.history.pinned.value().size(), 2U);

    // Confirming removes the pins and, once pending work runs, the file itself.
    answer("Delete all favourites");
    tab->deleteAllButton()->click();
    world.main.runPending();
    EXPECT_TRUE(world.history.pinned.value().empty());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(tab->favourites()->emptyHint()->isHidden());
}

TEST_F(ClipboardTabTest, MovedFavouritesKeepTheirNewOrderInTheFile) {
    for (const char* s : {"a", "b", "c", "d"}) {
        world.history.togglePin(text(s));
    }
    auto tab = page();
    // As a drag in the list moves them: "c" and "d" to the top.
    QAbstractItemModel* model = tab->favourites()->favouritesList()->model();
    // Moving the two rows starting at 2 to position 0 stands in for a drag; runPending then lets
    // the save happen.
    ASSERT_TRUE(model->moveRows(QModelIndex(), 2, 2, QModelIndex(), 0));
    world.main.runPending();
    QStringList order;
    for (const Clip& clip : world.history.pinned.value()) {
        order << QString::fromStdString(clip.item.bytes());
    }
    EXPECT_EQ(order, (QStringList{"c", "d", "a", "b"}));
    const std::string saved = TempFolder::read(world.folder / "Ferlune" / "pinned-clips.json");
    // In the saved JSON "c" must come before "a".
    EXPECT_LT(saved.find("\"c\""), saved.find("\"a\""));
    EXPECT_EQ(ClipFavourites::rowLabel(tab->favourites()->favouriteRow(0))->text(), "c");
}

TEST_F(ClipboardTabTest, AHugeTextCostsTheClosedPageNothingAndTheOpenPageOnlyItsStart) {
    // Fifty million characters, of which the label may carry only its first labelCharacters.
    const std::string huge = "start of it " + std::string(50'000'000, 'x');
    auto tab = page();
    world.history.recent.set({text(huge)});
    ASSERT_EQ(tab->favourites()->recentRows().size(), 1U);
    ElidedLabel* label = ClipFavourites::rowLabel(tab->favourites()->recentRows()[0]);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().startsWith("start of it xxx"));
    // The extra character is the ellipsis after the cut.
    EXPECT_EQ(label->text().size(), ClipFavourites::labelCharacters + 1);

    // Hiding drops the rows, a change while hidden builds none, and showing again builds both.
    tab->hide();
    drainEvents();
    EXPECT_TRUE(tab->favourites()->recentRows().empty()) << "a closed page keeps no rows";
    world.history.recent.set({text(huge), text("more")});
    EXPECT_TRUE(tab->favourites()->recentRows().empty()) << "nor builds them";
    tab->show();
    EXPECT_EQ(tab->favourites()->recentRows().size(), 2U);
}

TEST_F(ClipboardTabTest, AFavouritesFileThatCannotBeReadIsShownAndDeletingAllFavouritesGivesItUp) {
    const auto file = world.folder / "Ferlune" / "pinned-clips.json";
    // A directory at the file's path cannot be read as a file, which forces the read error.
    std::filesystem::create_directories(file);
    // A separate history points at that path, since the world's own history has already read its
    // file.
    ClipboardHistory history{ClipboardHistory::Backends{
        .clipboard = world.clipboard, .front = world.front, .main = world.main, .pinnedFile = file}};
    // The failed read completes before the page is built.
    world.main.runPending();
    ClipboardTab tab(world.store, history);
    tab.show();
    EXPECT_FALSE(tab.problemLabel()->isHidden());
    EXPECT_TRUE(tab.problemLabel()->text().contains(QString::fromStdString(file.string())));
    // Delete all is offered even with no pins loaded, as the way to give up the unreadable file.
    EXPECT_FALSE(tab.deleteAllButton()->isHidden());

    answer("Delete all favourites");
    tab.deleteAllButton()->click();
    world.main.runPending();
    // Removing the directory clears the problem, and with no pins left the button hides.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(tab.problemLabel()->isHidden());
    EXPECT_TRUE(tab.deleteAllButton()->isHidden());
}

} // namespace
} // namespace ferlune
