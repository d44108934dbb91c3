#pragma once

#include "AppGrid.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace ferlune {

class Applications;

// Composes the list of favourite applications a slide steps through: the chosen applications in order (removed
// with their button, reordered by dragging) above a searchable grid of the installed ones, at most six.
class FavouritesEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr int limit = 6;

    // `fileManager`: the desktop-file id of the default file manager, listed first.
    FavouritesEditor(const std::vector<std::string>& current, Applications& applications,
                     const std::optional<std::string>& fileManager = std::nullopt, QWidget* parent = nullptr);

    // Runs the editor modally: the new list of URL strings, or none when cancelled or closed.
    static std::optional<std::vector<std::string>> run(const std::vector<std::string>& current,
                                                       Applications& applications,
                                                       const std::optional<std::string>& fileManager = std::nullopt,
                                                       QWidget* parent = nullptr);

    const std::vector<QString>& chosen() const { return chosen_; }
    std::vector<std::string> result() const;

    // What the controls do: a grid cell pressed, a row's remove button, a row dragged from one place to another.
    void press(const QString& url);
    void remove(const QString& url);
    void move(int from, int to);

    QLabel* titleLabel() const { return title_; }
    QLabel* hintLabel() const { return hint_; }
    QListWidget* list() const { return list_; }
    AppGrid* grid() const { return grid_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void refresh();
    void readOrderFromList();

    std::vector<QString> chosen_;
    std::vector<AppGrid::App> all_;
    QLabel* title_;
    QLabel* hint_;
    QListWidget* list_;
    AppGrid* grid_;
    QPushButton* save_;
    QPushButton* cancel_;
};

// Chooses one installed application ("Open app…"): the same grid, one choice.
class AppChooser : public QDialog {
    Q_OBJECT
public:
    explicit AppChooser(Applications& applications, const std::optional<std::string>& fileManager = std::nullopt,
                        QWidget* parent = nullptr);
    // The chosen application's URL string, or none when cancelled.
    static std::optional<std::string> run(Applications& applications,
                                          const std::optional<std::string>& fileManager = std::nullopt,
                                          QWidget* parent = nullptr);

    void press(const QString& url);
    std::optional<QString> choice() const { return choice_; }
    AppGrid* grid() const { return grid_; }
    QPushButton* openButton() const { return open_; }

private:
    std::optional<QString> choice_;
    AppGrid* grid_;
    QPushButton* open_;
};

} // namespace ferlune
