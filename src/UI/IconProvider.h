#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace ferlune {

// The one place symbols and application icons come from: the program's own symbols first, then the desktop's
// icon theme, then a drawn placeholder, so that a display never shows an empty space.
class IconProvider {
public:
    // A symbol by the names actions use ("speaker.wave.2.fill"), square, `size` pixels, in `color`.
    static QPixmap symbol(const QString& name, int size, const QColor& color);
    // An application icon from a desktop entry's Icon= (a theme name or an absolute path).
    static QPixmap appIcon(const QString& icon, int size);
    // Whether the program carries its own drawing of the symbol.
    static bool hasOwnSymbol(const QString& name);

private:
    static QPixmap placeholder(int size, const QColor& color);
};

} // namespace ferlune
