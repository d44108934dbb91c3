#include "UI/Trackpad/FavouritesEditor.h"

#include "Platform/Desktop/Sim/SimApplications.h"
#include "Support/TempFolder.h"
#include "UI/Controls/ModalDialog.h"
#include "UI/Controls/Style.h"
#include "UI/ViewTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

namespace ferlune {
namespace {

class FavouritesEditorTest : public ViewTest {
protected:
    FavouritesEditorTest() {
        for (const char* name : {"Zebra", "notes", "Browser", "Mail", "Music", "Photos", "Terminal", "Files"}) {
            add(name);
        }
    }
    Applications::Installed add(const std::string& name, const std::string& folder = "apps") {
        const std::string id = "org.example." + name;
        const auto path = folder_ / folder / (id + ".desktop");
        TempFolder::write(path, "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name + "\n");
        Applications::Installed app{id, path.string(), name, ""};
        apps.installedApps.push_back(app);
        return app;
    }
    QString url(const std::string& name) const {
        return QUrl::fromLocalFile(
                   QString::fromStdString((folder_ / "apps" / ("org.example." + name + ".desktop")).string()))
            .toString();
    }
    static QStringList names(const std::vector<AppGrid::App>& list) {
        QStringList out;
        for (const auto& app : list) {
            out << app.name;
        }
        return out;
    }
    static QStringList rowNumbers(const FavouritesEditor& editor) {
        QStringList out;
        for (int i = 0; i < editor.list()->count(); ++i) {
            if (QWidget* row = editor.list()->itemWidget(editor.list()->item(i))) {
                out << row->findChildren<QLabel*>().front()->text() + " " + row->findChildren<QLabel*>().back()->text();
            }
        }
        return out;
    }

    TempFolder folder_;
    SimApplications apps;
};

TEST_F(FavouritesEditorTest, EmptyStartInvitesAndCannotSave) {
    FavouritesEditor editor({}, apps);
    EXPECT_EQ(editor.windowTitle(), "Favourite apps");
    EXPECT_EQ(editor.size(), QSize(560, 620));
    EXPECT_EQ(editor.titleLabel()->text(), "Your apps (0 of 6)");
    ASSERT_EQ(editor.list()->count(), 1);
    EXPECT_EQ(editor.list()->item(0)->text(), "Click the apps below to add them.");
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    EXPECT_TRUE(editor.hintLabel()->wordWrap());

    ModalDialog::setRunnerForTesting([](QDialog& dialog) {
        dynamic_cast<FavouritesEditor&>(dialog).cancelButton()->click();
        return dialog.result();
    });
    EXPECT_FALSE(FavouritesEditor::run({}, apps));
    ModalDialog::setRunnerForTesting({});
}

TEST_F(FavouritesEditorTest, TheSixthDisablesEveryOtherCellUntilOneIsRemoved) {
    FavouritesEditor editor({}, apps);
    for (const char* name : {"Browser", "Mail", "Music", "Photos", "Terminal", "Zebra"}) {
        editor.press(url(name));
    }
    EXPECT_EQ(editor.titleLabel()->text(), "Your apps (6 of 6)");
    EXPECT_FALSE(editor.grid()->cell(url("notes")).flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(editor.grid()->cell(url("Mail")).flags() & Qt::ItemIsEnabled);
    editor.press(url("notes"));
    EXPECT_EQ(editor.chosen().size(), 6U) << "nothing is added beyond six";
    editor.press(url("Mail"));
    EXPECT_EQ(editor.chosen().size(), 5U);
    EXPECT_TRUE(editor.grid()->cell(url("notes")).flags() & Qt::ItemIsEnabled);
}

TEST_F(FavouritesEditorTest, SpaceOnTheFocusedCellPressesIt) {
    FavouritesEditor editor({}, apps);
    editor.show();
    QListView* cells = editor.grid()->cells();
    cells->setFocus(Qt::TabFocusReason);
    for (const char* name : {"Mail", "Mail"}) {
        cells->setCurrentIndex(editor.grid()->cell(url(name)));
        QTest::keyClick(cells, Qt::Key_Space);
    }
    cells->setCurrentIndex(editor.grid()->cell(url("Music")));
    QTest::keyClick(cells, Qt::Key_Space);
    EXPECT_EQ(editor.chosen(), std::vector<QString>{url("Music")}) << "added, removed again, then another";
}

TEST_F(FavouritesEditorTest, LongerStartingListIsShownWholeAndSavedUnchanged) {
    std::vector<std::string> eight;
    for (const char* name : {"Zebra", "notes", "Browser", "Mail", "Music", "Photos", "Terminal", "Files"}) {
        eight.push_back(url(name).toStdString());
    }
    eight.insert(eight.begin() + 2, "not a url");
    FavouritesEditor editor(eight, apps);
    eight.erase(eight.begin() + 2);
    EXPECT_EQ(editor.titleLabel()->text(), "Your apps (8 of 6)");
    EXPECT_EQ(editor.list()->count(), 8);
    editor.press(url("Nothing"));
    EXPECT_EQ(editor.result(), eight);
}

TEST_F(FavouritesEditorTest, RowNumbersFollowMovesAndRemovalGoesByUrl) {
    FavouritesEditor editor({url("Mail").toStdString(), url("Music").toStdString(), url("Photos").toStdString()}, apps);
    EXPECT_EQ(rowNumbers(editor), (QStringList{"1 Mail", "2 Music", "3 Photos"}));
    editor.move(2, 0);
    EXPECT_EQ(rowNumbers(editor), (QStringList{"1 Photos", "2 Mail", "3 Music"}));
    // The first row's button removes Photos, wherever it stands by then.
    QToolButton* removePhotos = editor.list()->itemWidget(editor.list()->item(0))->findChild<QToolButton*>();
    EXPECT_EQ(removePhotos->accessibleName(), "Remove app");
    removePhotos->click();
    EXPECT_EQ(rowNumbers(editor), (QStringList{"1 Mail", "2 Music"}));
    EXPECT_EQ(editor.result(), (std::vector<std::string>{url("Mail").toStdString(), url("Music").toStdString()}));
}

TEST_F(FavouritesEditorTest, DroppedRowsGiveTheNewOrder) {
    FavouritesEditor editor({url("Mail").toStdString(), url("Music").toStdString()}, apps);
    editor.list()->model()->moveRow(QModelIndex(), 1, QModelIndex(), 0);
    drainEvents();
    EXPECT_EQ(editor.result(), (std::vector<std::string>{url("Music").toStdString(), url("Mail").toStdString()}));
    EXPECT_EQ(rowNumbers(editor), (QStringList{"1 Music", "2 Mail"}));
}

TEST_F(FavouritesEditorTest, SaveReturnsTheUrlsAndClosingReturnsNothing) {
    ModalDialog::setRunnerForTesting([this](QDialog& dialog) {
        auto& editor = dynamic_cast<FavouritesEditor&>(dialog);
        editor.press(url("Terminal"));
        editor.press(url("Browser"));
        editor.saveButton()->click();
        return dialog.result();
    });
    EXPECT_EQ(FavouritesEditor::run({}, apps),
              (std::vector<std::string>{url("Terminal").toStdString(), url("Browser").toStdString()}));
    ModalDialog::setRunnerForTesting([this](QDialog& dialog) {
        dynamic_cast<FavouritesEditor&>(dialog).press(url("Terminal"));
        dialog.show();
        dialog.close();
        return dialog.result();
    });
    EXPECT_FALSE(FavouritesEditor::run({}, apps)) << "the window's close button ends it with nothing";
    ModalDialog::setRunnerForTesting({});
}

TEST_F(FavouritesEditorTest, SearchTrimsBlanksAndIgnoresCase) {
    const auto all = AppGrid::displayOrder(apps);
    EXPECT_EQ(AppGrid::filtered(all, " \t ").size(), all.size());
    EXPECT_EQ(names(AppGrid::filtered(all, "NOTES")), QStringList{"notes"});
    FavouritesEditor editor({}, apps);
    QTest::keyClicks(editor.grid()->searchField(), "MU");
    EXPECT_EQ(editor.grid()->shownCount(), 1);
    EXPECT_EQ(editor.grid()->cells()->model()->index(0, 0).data().toString(), "Music");
    EXPECT_FALSE(editor.grid()->cell(url("Mail")).isValid()) << "hidden by the search";
    EXPECT_EQ(editor.grid()->cells()->textElideMode(), Qt::ElideMiddle);
}

TEST_F(FavouritesEditorTest, ManyApplicationsDrawIconsOnlyForTheCellsShownAndASearchMakesNoCells) {
    SimApplications many;
    for (int i = 0; i < 2000; ++i) {
        const std::string id = "org.example.Many" + std::to_string(i);
        many.installedApps.push_back(Applications::Installed{id, (folder_ / "many" / (id + ".desktop")).string(),
                                                             "Many " + std::to_string(i), ""});
    }
    AppChooser chooser(many);
    chooser.resize(560, 520);
    chooser.show();
    chooser.grab();
    AppGrid* grid = chooser.grid();
    EXPECT_EQ(grid->shownCount(), 2000);
    const int drawn = grid->iconsMade();
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 200) << "a window's worth of cells, not two thousand";

    // "Many 199" matches 11 cells (199, 1990 to 1999); their icons are drawn as they show, the rest stay as they were.
    QTest::keyClicks(grid->searchField(), "many 199");
    chooser.grab();
    EXPECT_EQ(grid->shownCount(), 11);
    EXPECT_EQ(grid->cells()->model()->index(0, 0).data().toString(), "Many 199");
    EXPECT_LE(grid->iconsMade(), drawn + 11);
    // Cleared, everything is back, each cell still known by its URL.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(grid->searchField(), Qt::Key_Backspace);
    }
    EXPECT_EQ(grid->shownCount(), 2000);
    const QString last = many.installedApps.back().path.c_str();
    EXPECT_EQ(grid->cell(QUrl::fromLocalFile(last).toString()).data().toString(), "Many 1999");
}

TEST_F(FavouritesEditorTest, RunningFirstThenByNameWithTheFileManagerOnce) {
    apps.runningApps = {RunningApp{42, std::string("org.example.Terminal"), std::string("Terminal"), std::nullopt},
                        RunningApp{43, std::string("org.example.Mail"), std::string("Mail"), std::nullopt}};
    EXPECT_EQ(names(AppGrid::displayOrder(apps, "org.example.Files")),
              (QStringList{"Mail", "Terminal", "Browser", "Files", "Music", "notes", "Photos", "Zebra"}));
    apps.runningApps.clear();
    EXPECT_EQ(names(AppGrid::displayOrder(apps)).first(), "Browser");
}

TEST_F(FavouritesEditorTest, EachEntrysUrlIsTheFileUrlOfItsPath) {
    // Plain paths, and paths with what a URL writes otherwise: a blank, a hash, a percent sign, a question mark,
    // letters beyond ASCII, doubled or dotted slashes.
    const char* paths[] = {
        "/usr/share/applications/org.example.Plain-1_2~3+4@5.desktop",
        "/home/ann/.local/share/applications/my app.desktop",
        "/opt/apps/c#.desktop",
        "/opt/apps/100%.desktop",
        "/opt/apps/what?.desktop",
        "/opt/apps/café.desktop",
        "/opt//apps/double.desktop",
        "/opt/./apps/dotted.desktop",
        "/opt/apps/semi;colon,comma=equals.desktop",
    };
    SimApplications listed;
    int i = 0;
    for (const char* path : paths) {
        listed.installedApps.push_back(Applications::Installed{"id" + std::to_string(i++), path, path, ""});
    }
    for (const AppGrid::App& app : AppGrid::displayOrder(listed)) {
        EXPECT_EQ(app.url, QUrl::fromLocalFile(app.name).toString()) << app.name.toStdString();
    }
}

TEST_F(FavouritesEditorTest, LinkedApplicationIsListedOnceAndChosenThroughEitherPath) {
    const auto linked = folder_ / "more" / "org.example.Mail.desktop";
    std::filesystem::create_directories(linked.parent_path());
    std::filesystem::create_symlink(folder_ / "apps" / "org.example.Mail.desktop", linked);
    apps.installedApps.push_back(Applications::Installed{"org.example.Mail", linked.string(), "Mail", ""});
    EXPECT_EQ(names(AppGrid::displayOrder(apps)).count("Mail"), 1);

    const QString viaLink = QUrl::fromLocalFile(QString::fromStdString(linked.string())).toString();
    FavouritesEditor editor({viaLink.toStdString()}, apps);
    EXPECT_NE(editor.grid()->cell(url("Mail")).data(Qt::BackgroundRole).value<QBrush>().color().alpha(), 0);
    editor.press(url("Mail"));
    EXPECT_TRUE(editor.chosen().empty()) << "pressing the chosen cell removes it, whichever path named it";
}

// Under other ids, so that only the resolved path can tell they are one: a link to the entry, the entry seen through
// a linked folder, and a link to that link are the Mail entry; a copy of its file is an application of its own.
TEST_F(FavouritesEditorTest, AnEntryReachedThroughLinksUnderOtherIdsIsListedOnce) {
    namespace fs = std::filesystem;
    const fs::path real = folder_ / "apps" / "org.example.Mail.desktop";
    fs::create_directories(folder_ / "more");
    fs::create_symlink(real, folder_ / "more" / "linked-mail.desktop");
    fs::create_symlink(folder_ / "more" / "linked-mail.desktop", folder_ / "more" / "twice-linked-mail.desktop");
    fs::create_directory_symlink(folder_ / "apps", folder_ / "alias");
    fs::copy_file(real, folder_ / "more" / "copied-mail.desktop");
    for (const char* path : {"more/linked-mail.desktop", "more/twice-linked-mail.desktop",
                             "alias/org.example.Mail.desktop", "more/copied-mail.desktop"}) {
        const std::string id = fs::path(path).stem().string() + "-" + fs::path(path).parent_path().string();
        apps.installedApps.push_back(Applications::Installed{id, (folder_ / path).string(), "Mail", ""});
    }
    const auto all = AppGrid::displayOrder(apps);
    EXPECT_EQ(names(all).count("Mail"), 2);
    QStringList paths;
    for (const auto& app : all) {
        if (app.name == "Mail") {
            paths << app.path;
        }
    }
    EXPECT_EQ(paths,
              (QStringList{QString::fromStdString(fs::canonical(real).string()),
                           QString::fromStdString(fs::canonical(folder_ / "more" / "copied-mail.desktop").string())}));
}

// Many entries in an order far from the display order: each listed once, by name.
TEST_F(FavouritesEditorTest, ManyEntriesComeOutEachOnceInNameOrder) {
    SimApplications many;
    for (int i = 0; i < 500; ++i) {
        // 0, 7, 14, … around 500: a permutation with long cycles.
        const int n = (i * 7) % 500;
        const std::string id = "org.example.Order" + std::to_string(i);
        many.installedApps.push_back(Applications::Installed{id, (folder_ / "order" / (id + ".desktop")).string(),
                                                             QString::asprintf("Entry %03d", n).toStdString(), ""});
    }
    many.runningApps = {RunningApp{7, std::string("org.example.Order3"), std::string("Entry 021"), std::nullopt}};
    QStringList expected{"Entry 021"};
    for (int n = 0; n < 500; ++n) {
        if (n != 21) {
            expected << QString::asprintf("Entry %03d", n);
        }
    }
    EXPECT_EQ(names(AppGrid::displayOrder(many)), expected);
}

TEST_F(FavouritesEditorTest, AppChooserReturnsOneApplication) {
    ModalDialog::setRunnerForTesting([this](QDialog& dialog) {
        auto& chooser = dynamic_cast<AppChooser&>(dialog);
        EXPECT_FALSE(chooser.openButton()->isEnabled());
        chooser.press(url("Photos"));
        chooser.openButton()->click();
        return dialog.result();
    });
    EXPECT_EQ(AppChooser::run(apps), url("Photos").toStdString());
    ModalDialog::setRunnerForTesting([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    EXPECT_FALSE(AppChooser::run(apps));
    ModalDialog::setRunnerForTesting({});
}

TEST_F(FavouritesEditorTest, ChosenBadgeStaysVisibleOnADarkThemeWithADeepAccent) {
    FavouritesEditor editor({url("Mail").toStdString()}, apps);
    editor.show();
    const ApplicationPaletteSwitch dark(deepAccentDarkPalette());
    const QListView* cells = editor.grid()->cells();
    const QIcon icon = qvariant_cast<QIcon>(editor.grid()->cell(url("Mail")).data(Qt::DecorationRole));
    const QImage image = icon.pixmap(cells->iconSize()).toImage();
    // The badge is the icon's top-right quarter.
    const QColor badge =
        inkColour(image, QRect(image.width() * 3 / 5, 0, image.width() * 2 / 5, image.height() * 2 / 5));
    ASSERT_TRUE(badge.isValid());
    EXPECT_GE(Style::contrastRatio(badge, cells->palette().color(QPalette::Base)), 3.0) << badge.name().toStdString();
}

TEST_F(FavouritesEditorTest, RendersTheEditorAndTheChooser) {
    FavouritesEditor editor({url("Mail").toStdString(), url("Terminal").toStdString()}, apps);
    editor.show();
    const QImage image = renderToPng(editor, "favourites-editor");
    EXPECT_EQ(image.size(), QSize(1120, 1240));
    EXPECT_GT(inkShare(image), 0.02);
    EXPECT_GT(editor.hintLabel()->height(), editor.hintLabel()->fontMetrics().height() * 3 / 2)
        << "the hint wraps onto a second line";
    const QListView* cells = editor.grid()->cells();
    EXPECT_GE(cells->visualRect(cells->model()->index(0, 0)).top(), 4) << "the first row stands clear of the frame";
    AppChooser chooser(apps);
    chooser.press(url("Music"));
    chooser.show();
    EXPECT_GT(inkShare(renderToPng(chooser, "app-chooser")), 0.02);
}

} // namespace
} // namespace ferlune
