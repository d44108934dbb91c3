#pragma once

#include "MenuEntry.h"

#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <functional>
#include <optional>
#include <vector>

class QMenu;

namespace ferlune {

// A small borderless button that pops up a menu built from MenuEntry values at each click, so the menu always
// shows the state at the moment of the click. A chosen item's action runs after the menu has closed (queued on
// the event loop with the button as context: a button destroyed meanwhile runs nothing).
//
// Unlike a plain QToolButton, it shrinks below its natural width: the title is shortened in the middle with
// "…", keeping the trailing " ▾" visible.
class NativeMenuButton : public QToolButton {
    Q_OBJECT
public:
    // The corners of the focus ring, in device-independent pixels.
    static constexpr double focusRadius = 5;

    explicit NativeMenuButton(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSymbol(const QString& symbol);
    void setTinted(bool tinted);
    void setCompact(bool compact);
    void setIconAbove(bool iconAbove);
    void setTrailingSymbol(std::optional<QString> symbol);
    void setAccessibilityLabel(const QString& label);
    void setHelp(std::optional<QString> help);
    // Draws the button faded (a layer that is switched off); it stays usable.
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }
    void setEntries(std::function<std::vector<MenuEntry>()> entries);

    QString title() const { return title_; }
    QString symbolName() const { return symbol_; }
    bool isTinted() const { return tinted_; }
    // The full text: the title, the trailing symbol and " ▾".
    QString fullText() const;

    // Builds the menu from the entries and pops it up below the button (what a click does).
    void openMenu();
    // The menu of the latest click, for inspection; null before the first.
    QMenu* currentMenu() const { return menu_; }
    // A menu of QAction items for `entries`, whose items register their actions with this button.
    QMenu* buildMenu(const std::vector<MenuEntry>& entries, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QSize sizeForText(const QString& text) const;
    void refreshLook();
    void refreshText();
    void pick(int tag, quint64 generation);

    QString title_;
    QString symbol_;
    bool tinted_ = false;
    bool compact_ = false;
    bool iconAbove_ = false;
    double opacity_ = 1.0;
    std::optional<QString> trailing_;
    std::function<std::vector<MenuEntry>()> entries_;
    std::vector<std::function<void()>> actions_;
    quint64 generation_ = 0;
    QPointer<QMenu> menu_;
    QString laidOutText_;
};

} // namespace ferlune
