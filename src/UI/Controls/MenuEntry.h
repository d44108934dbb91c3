#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace ferlune {

// One entry of a pop-up menu, described afresh each time the menu opens.
struct MenuEntry {
    enum class Kind { item, submenu, header, separator };

    Kind kind = Kind::separator;
    QString title;
    QString symbol; // a symbol name; empty: no image
    bool checked = false;
    bool enabled = true;
    QString reason;                 // item: why it is greyed out, shown when the pointer rests on it; empty for none
    std::function<void()> action;   // item: run after the menu has closed
    std::vector<MenuEntry> entries; // submenu: its entries

    static MenuEntry item(QString title, QString symbol, bool checked, bool enabled, std::function<void()> action) {
        MenuEntry e;
        e.kind = Kind::item;
        e.title = std::move(title);
        e.symbol = std::move(symbol);
        e.checked = checked;
        e.enabled = enabled;
        e.action = std::move(action);
        return e;
    }
    static MenuEntry submenu(QString title, QString symbol, bool checked, std::vector<MenuEntry> entries) {
        MenuEntry e;
        e.kind = Kind::submenu;
        e.title = std::move(title);
        e.symbol = std::move(symbol);
        e.checked = checked;
        e.entries = std::move(entries);
        return e;
    }
    static MenuEntry header(QString title) {
        MenuEntry e;
        e.kind = Kind::header;
        e.title = std::move(title);
        e.enabled = false;
        return e;
    }
    static MenuEntry separator() { return MenuEntry{}; }
};

} // namespace ferlune
