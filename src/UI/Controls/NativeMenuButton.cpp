/*
 * A QToolButton that pops up a menu rebuilt from the entries callback at each click, plus a proxy
 * style that draws a tick after the title of checked menu items. Setters change one field and call
 * refreshLook (font, icon, tool button style) or refreshText (elided text and geometry);
 * refreshLook always ends in refreshText. openMenu clears the action list, bumps the generation
 * counter and builds a fresh menu. Each item's trigger carries its index and that generation, and
 * pick runs the stored action only while both still match. The size hints measure the full text,
 * or an ellipsis with the drop mark.
 */
#include "NativeMenuButton.h"

#include "IconProvider.h"
#include "KeyboardFocus.h"
#include "Style.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace ferlune {
namespace {

// Appended to every shown text; refreshText chops exactly its length off before eliding, so the
// mark always survives.
const QString dropMark = QStringLiteral(" ▾");
constexpr int iconPixels = 14;

// Menus mark the current choice with a check mark after its title. Styles show a checked item that has an icon
// only by a faint frame around the icon, which is easy to miss.
class MenuCheckStyle : public QProxyStyle {
public:
    // Room for the tick at a menu item's right edge; every menu item is widened by it, and a
    // submenu item's tick sits one more markWidth to the left to clear the arrow.
    static constexpr int markWidth = 22;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // Only checkable menu items are redrawn here; every other element or option goes to the
        // base style unchanged.
        if (element != CE_MenuItem || item == nullptr || item->checkType == QStyleOptionMenuItem::NotCheckable) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The base style draws the item as not checkable, so its faint frame never appears; the
        // tick is then painted on top, and only for checked items.
        QStyleOptionMenuItem plain = *item;
        plain.checkType = QStyleOptionMenuItem::NotCheckable;
        plain.checked = false;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        if (!item->checked) {
            return;
        }
        // A selected, enabled row uses the highlighted text colour, so the tick stays readable on
        // the selection bar.
        const bool selected = (item->state & State_Selected) != 0 && (item->state & State_Enabled) != 0;
        const QColor ink = item->palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const int arrowRoom = item->menuItemType == QStyleOptionMenuItem::SubMenu ? markWidth : 0;
        // A 10×10 box, centred vertically, starting markWidth − 4 pixels in from the right edge.
        // For example, with the rect's right edge at 200 and no submenu, left = 200 − 0 − 22 + 4 =
        // 182, so the box spans 182 to 192.
        const QRectF box(item->rect.right() - arrowRoom - markWidth + 4, item->rect.center().y() - 5, 10, 10);
        QPainterPath tick;
        tick.moveTo(box.left(), box.top() + box.height() * 0.55);
        tick.lineTo(box.left() + box.width() * 0.38, box.bottom());
        tick.lineTo(box.right(), box.top());
        // The save and restore keep the antialiasing and the round pen from reaching later drawing
        // done by the same menu painter.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPath(tick);
        painter->restore();
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuItem) {
            result.rwidth() += markWidth;
        }
        return result;
    }
};

// One style is shared by every menu, created on first use and parented to the application, which
// deletes it. The QPointer makes a call after that deletion create a new style.
QStyle* menuStyle() {
    static QPointer<MenuCheckStyle> style;
    if (style.isNull()) {
        style = new MenuCheckStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

NativeMenuButton::NativeMenuButton(QWidget* parent)
    : QToolButton(parent), entries_([] { return std::vector<MenuEntry>{}; }) {
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setIconSize(QSize(iconPixels, iconPixels));
    // No QMenu is attached to the tool button; each click goes through openMenu, which builds the
    // menu from the current entries.
    connect(this, &QToolButton::clicked, this, &NativeMenuButton::openMenu);
    refreshLook();
}

void NativeMenuButton::setTitle(const QString& title) {
    if (title_ != title) {
        title_ = title;
        refreshText();
    }
}

void NativeMenuButton::setSymbol(const QString& symbol) {
    if (symbol_ != symbol) {
        symbol_ = symbol;
        refreshLook();
    }
}

void NativeMenuButton::setTinted(bool tinted) {
    if (tinted_ != tinted) {
        tinted_ = tinted;
        refreshLook();
    }
}

void NativeMenuButton::setCompact(bool compact) {
    if (compact_ != compact) {
        compact_ = compact;
        refreshLook();
    }
}

void NativeMenuButton::setIconAbove(bool iconAbove) {
    iconAbove_ = iconAbove;
    setToolButtonStyle(iconAbove ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    refreshText();
}

void NativeMenuButton::setTrailingSymbol(std::optional<QString> symbol) {
    if (trailing_ != symbol) {
        trailing_ = std::move(symbol);
        refreshText();
    }
}

void NativeMenuButton::setAccessibilityLabel(const QString& label) {
    setAccessibleName(label);
}

void NativeMenuButton::setHelp(std::optional<QString> help) {
    setToolTip(help.value_or(QString()));
}

void NativeMenuButton::setOpacity(double opacity) {
    if (opacity_ != opacity) {
        opacity_ = opacity;
        update();
    }
}

void NativeMenuButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    // The fade applies to the button only; the opacity is reset to 1.0 before the ring so the
    // focus mark is never faded.
    painter.setOpacity(opacity_);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style's own focus mark is a faint tint of the accent; the ring is the one every control shows.
    option.state.setFlag(QStyle::State_HasFocus, false);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    if (KeyboardFocus::shown(this)) {
        painter.setOpacity(1.0);
        KeyboardFocus::drawRing(painter, this, QRectF(rect()), focusRadius);
    }
}

void NativeMenuButton::setEntries(std::function<std::vector<MenuEntry>()> entries) {
    entries_ = std::move(entries);
}

// For example, the title "Files" with trailing "A" gives "Files A ▾"; with no trailing symbol it
// gives "Files ▾".
QString NativeMenuButton::fullText() const {
    QString text = title_;
    if (trailing_) {
        text += QLatin1Char(' ') + *trailing_;
    }
    return text + dropMark;
}

void NativeMenuButton::refreshLook() {
    // The system font size, one pixel larger for the compact choosers.
    setFont(Style::font(compact_ ? Style::bodyPixels : Style::calloutPixels));
    // Tinted icons use the accent raised to a 3:1 contrast against the window; untinted icons use
    // the text colour at secondary opacity.
    const QColor tint = tinted_ ? Style::graphicAccent(palette()) : Style::primary(palette(), Style::secondaryOpacity);
    setIcon(symbol_.isEmpty() ? QIcon() : IconProvider::symbolIcon(symbol_, tint, iconPixels));
    setToolButtonStyle(iconAbove_ ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    refreshText();
}

// Builds the content size as the tool button lays out icon and text, with a 4-pixel gap, then lets
// the style add its margins. It reads the current icon and iconAbove_, so refreshLook sets the
// icon before calling refreshText.
QSize NativeMenuButton::sizeForText(const QString& text) const {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text = text;
    const QFontMetrics fm = fontMetrics();
    const QSize textSize(fm.horizontalAdvance(text), fm.height());
    QSize content;
    if (icon().isNull()) {
        content = textSize;
    } else if (iconAbove_) {
        content = QSize(qMax(iconSize().width(), textSize.width()), iconSize().height() + 4 + textSize.height());
    } else {
        content = QSize(iconSize().width() + 4 + textSize.width(), qMax(iconSize().height(), textSize.height()));
    }
    return style()->sizeFromContents(QStyle::CT_ToolButton, &option, content, this);
}

QSize NativeMenuButton::sizeHint() const {
    return sizeForText(fullText());
}

QSize NativeMenuButton::minimumSizeHint() const {
    // The narrowest text refreshText can produce, so the layout never squeezes the button below
    // it.
    return sizeForText(QStringLiteral("…") + dropMark);
}

void NativeMenuButton::refreshText() {
    const QString full = fullText();
    // The number of pixels by which the full text overflows the current width.
    const int spare = sizeForText(full).width() - width();
    QString shown = full;
    // Elides only once the button has a real size (shown or resized); before that, width() is a
    // default and would cut the text for no reason.
    if (spare > 0 && (isVisible() || testAttribute(Qt::WA_Resized))) {
        const QFontMetrics fm = fontMetrics();
        const QString body = full.chopped(dropMark.size());
        // Shrinks the body by the overflow. For example, a 120-pixel body with 30 spare gives room
        // 90. If the elision leaves nothing but the mark, an ellipsis is shown instead.
        const int room = qMax(0, fm.horizontalAdvance(body) - spare);
        shown = fm.elidedText(body, Qt::ElideMiddle, room) + dropMark;
        if (shown == dropMark) {
            shown = QStringLiteral("…") + dropMark;
        }
    }
    if (text() != shown) {
        setText(shown);
    }
    // Asks for a new layout size only when the full text changes, not when a resize merely
    // re-elides it.
    if (full != laidOutText_) {
        laidOutText_ = full;
        updateGeometry();
    }
}

void NativeMenuButton::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    refreshText();
}

void NativeMenuButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    // The icon is rendered in a fixed colour and the font is chosen once, so palette and style
    // changes must recompute both.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        refreshLook();
    }
}

void NativeMenuButton::openMenu() {
    // Clearing the actions and bumping the generation makes pick ignore triggers from the previous
    // menu, which lives on until deleteLater runs.
    actions_.clear();
    ++generation_;
    if (menu_) {
        menu_->deleteLater();
    }
    menu_ = buildMenu(entries_(), this);
    // Opens 4 pixels below the button's bottom-left corner.
    menu_->popup(mapToGlobal(QPoint(0, height() + 4)));
}

QMenu* NativeMenuButton::buildMenu(const std::vector<MenuEntry>& entries, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setStyle(menuStyle());
    // Nested submenus are built by the recursive call without bumping the counter, so every item
    // in one click's menu tree shares this generation.
    const quint64 generation = generation_;
    const QColor iconColor = palette().color(QPalette::WindowText);
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::item: {
            // The tag indexes actions_, which the recursive calls share, so tags stay unique
            // across submenus.
            const int tag = static_cast<int>(actions_.size());
            actions_.push_back(entry.action);
            QAction* action = menu->addAction(entry.title);
            action->setData(tag);
            action->setEnabled(entry.enabled);
            if (!entry.reason.isEmpty()) {
                action->setToolTip(entry.reason);
                menu->setToolTipsVisible(true);
            }
            // Only checked items are made checkable, so MenuCheckStyle draws a tick on exactly
            // those.
            action->setCheckable(entry.checked);
            action->setChecked(entry.checked);
            if (!entry.symbol.isEmpty()) {
                action->setIcon(IconProvider::symbolIcon(entry.symbol, iconColor));
            }
            // Connected with the button as context, so the connection ends when the button is
            // destroyed.
            connect(action, &QAction::triggered, this, [this, tag, generation] { pick(tag, generation); });
            break;
        }
        case MenuEntry::Kind::submenu: {
            // Parented to this menu, so deleting the top menu deletes its submenus.
            QMenu* sub = buildMenu(entry.entries, menu);
            sub->setTitle(entry.title);
            QAction* action = menu->addMenu(sub);
            action->setCheckable(entry.checked);
            action->setChecked(entry.checked);
            if (!entry.symbol.isEmpty()) {
                action->setIcon(IconProvider::symbolIcon(entry.symbol, iconColor));
            }
            break;
        }
        case MenuEntry::Kind::header: {
            // A greyed, unselectable line; Qt's own sections show no text in several styles.
            QAction* action = menu->addAction(entry.title);
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
            action->setEnabled(false);
            break;
        }
        case MenuEntry::Kind::separator:
            menu->addSeparator();
            break;
        }
    }
    return menu;
}

void NativeMenuButton::pick(int tag, quint64 generation) {
    // Rejects triggers from an older menu and any tag outside the current action list.
    if (generation != generation_ || tag < 0 || static_cast<std::size_t>(tag) >= actions_.size()) {
        return;
    }
    // Copied out, because the next openMenu clears actions_ before a queued call could run.
    std::function<void()> action = actions_[static_cast<std::size_t>(tag)];
    if (action) {
        QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
    }
}

} // namespace ferlune
