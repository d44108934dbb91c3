#pragma once

#include <QModelIndex>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QLineEdit;
class QListView;
class QSortFilterProxyModel;

namespace ferlune {

class Applications;

// The installed applications as a searchable grid of icons with names, the ones already chosen marked with a
// check: the favourite-apps editor (several choices, at most a limit) and the application chooser (one choice)
// are both made of it. Cells are identified by their URL (the file URL of the desktop entry), never by row. The
// rows are a model behind a filter: a search hides rows without making any, and an icon is drawn only when its
// cell is shown.
class AppGrid : public QWidget {
    Q_OBJECT
public:
    struct App {
        QString url;  // file URL of the desktop entry
        QString id;   // desktop-file id
        QString name; // as shown
        QString icon; // Icon= of the entry
        QString path; // the entry's file, symlinks resolved
    };

    // The installed applications in display order, each application once (the default file manager is taken
    // first, so its entry wins over another of the same application): running applications before the others,
    // each group by name (case ignored, in the user's language), ties in installed order.
    static std::vector<App> displayOrder(Applications& applications,
                                         const std::optional<std::string>& fileManager = std::nullopt);
    // Two URLs name the same application when their desktop-file ids or their resolved paths agree.
    static bool sameApplication(const QString& a, const QString& b);
    // The apps whose name holds `search` (trimmed of spaces and tabs; case ignored), in the given order.
    static std::vector<App> filtered(const std::vector<App>& all, const QString& search);

    AppGrid(std::vector<App> all, QWidget* parent = nullptr);
    ~AppGrid() override;

    // Marks the chosen applications; when `full`, the others are disabled.
    void setChosen(const std::vector<QString>& chosen, bool full);
    QLineEdit* searchField() const { return search_; }
    QListView* cells() const { return cells_; }
    const std::vector<App>& all() const { return all_; }
    // The cells shown now (those the search leaves).
    int shownCount() const;
    // The cell of an application as shown now; invalid when the search hides it.
    QModelIndex cell(const QString& url) const;
    // How many icons have been drawn so far, for tests and benchmarks.
    int iconsMade() const;

Q_SIGNALS:
    void pressed(const QString& url);
    void activated(const QString& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Model;

    std::vector<App> all_;
    Model* model_;
    QSortFilterProxyModel* filter_;
    QLineEdit* search_;
    QListView* cells_;
};

} // namespace ferlune
