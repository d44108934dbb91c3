#pragma once

#include "GestureCore/Uuid.h"
#include "Platform/Clipboard/ClipboardHistory.h"
#include "Platform/Concurrency/Published.h"

#include <QIcon>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace ferlune {

class ElidedLabel;
class SettingsStore;
class ToggleSwitch;
struct Clip;

// The favourites and the recent clips, each with a star that keeps or forgets it. Favourites can be dragged into
// a new order. While hidden (the window closed, another page shown) it holds no rows and follows no change.
class ClipFavourites : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 34;
    static constexpr int listPadding = 10;
    static constexpr int listMaximum = 190;
    static constexpr std::size_t recentShown = 8;
    static constexpr int labelCharacters = 90;

    explicit ClipFavourites(ClipboardHistory& history, QWidget* parent = nullptr);

    // A clip's one-line label: line ends (LF, CR LF or CR) as " ⏎ ", spaces and tabs trimmed, at most 90 characters and
    // "…". Only the start of a long text is looked at.
    static QString label(const Clip& clip);
    // The favourites list's height for `count` favourites.
    static int listHeight(std::size_t count);

    QListWidget* favouritesList() const { return list_; }
    QLabel* emptyHint() const { return hint_; }
    QLabel* recentHeading() const { return recentHeading_; }
    // The rows of "Recently copied", newest first.
    const std::vector<QWidget*>& recentRows() const { return recentRows_; }
    // The star button of a row (a favourite's or a recent clip's).
    static QToolButton* star(QWidget* row);
    static ElidedLabel* rowLabel(QWidget* row);
    QWidget* favouriteRow(int index) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* row(const Clip& clip);
    void setStarred(QToolButton* button, bool pinned);
    void refreshFavourites();
    void release();
    void refreshRecent();
    void listReordered();

    ClipboardHistory& history_;
    QLabel* hint_;
    QListWidget* list_;
    std::vector<Uuid> listed_;
    QLabel* recentHeading_;
    QVBoxLayout* recentLayout_;
    std::vector<QWidget*> recentRows_;
    std::vector<Uuid> recentIds_;
    // Drawn once, for every row's star.
    QIcon starredIcon_;
    QIcon unstarredIcon_;
    Subscription pinnedWatch_;
    Subscription recentWatch_;
};

// The clipboard history switch, emptying it, deleting every favourite (after a question), and the favourites.
class ClipboardTab : public QWidget {
    Q_OBJECT
public:
    ClipboardTab(SettingsStore& store, ClipboardHistory& history, QWidget* parent = nullptr);

    ToggleSwitch* historySwitch() const { return switch_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* deleteAllButton() const { return deleteAll_; }
    QWidget* buttonRow() const { return buttons_; }
    ClipFavourites* favourites() const { return favourites_; }
    // Says what is wrong with the favourites file; hidden while nothing is.
    QLabel* problemLabel() const { return problem_; }

    // The words for a problem with the favourites file, for this page and the panel's list of problems.
    static QString problemText(const ClipboardHistory::PinnedProblem& problem);

private:
    void refresh();
    void confirmDeleteAll();

    SettingsStore& store_;
    ClipboardHistory& history_;
    ToggleSwitch* switch_;
    QWidget* buttons_;
    QPushButton* clear_;
    QPushButton* deleteAll_;
    ClipFavourites* favourites_;
    QLabel* problem_;
    Subscription settingsWatch_;
    Subscription pinnedWatch_;
    Subscription problemWatch_;
};

} // namespace ferlune
