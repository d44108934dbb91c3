#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace ferlune {

class Applications;

// The installed applications as a searchable grid of icons with names, the ones already chosen marked with a
// check: the favourite-apps editor (several choices, at most a limit) and the application chooser (one choice)
// are both made of it. Cells are identified by their URL (the file URL of the desktop entry), never by row.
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

    // Marks the chosen applications; when `full`, the others are disabled.
    void setChosen(const std::vector<QString>& chosen, bool full);
    QLineEdit* searchField() const { return search_; }
    QListWidget* cells() const { return cells_; }
    const std::vector<App>& all() const { return all_; }
    // The cell of an application, if it is shown.
    QListWidgetItem* cell(const QString& url) const;

Q_SIGNALS:
    void pressed(const QString& url);
    void activated(const QString& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void refreshMarks();

    std::vector<App> all_;
    std::vector<QString> chosen_;
    bool full_ = false;
    QLineEdit* search_;
    QListWidget* cells_;
};

} // namespace ferlune
