#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace ferlune {

// The one place symbols and application icons come from: the program's own symbols first, then the desktop's
// icon theme, then a drawn placeholder, so that a display never shows an empty space.
class IconProvider {
public:
    // A symbol by the names actions use ("speaker.wave.2.fill"), square, `size` device-independent pixels, in
    // `color`. The pixmap holds size × devicePixelRatio pixels, so it stays sharp on high-density screens. The
    // white details of a drawing (the check on a filled disc) come out transparent. Drawn once for each name,
    // colour, size and ratio, and kept.
    static QPixmap symbol(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1.0);
    // A two-colour symbol: the drawing's white details in `first`, its body in `second` (a white check on an
    // accent disc for "checkmark.circle.fill").
    static QPixmap twoColourSymbol(const QString& name, int size, const QColor& first, const QColor& second,
                                   qreal devicePixelRatio = 1.0);
    // The symbol as an icon for buttons and menus, with pixmaps for normal and double density.
    static QIcon symbolIcon(const QString& name, const QColor& color, int size = 16);
    // An application icon from a desktop entry's Icon= (a theme name or an absolute path).
    static QPixmap appIcon(const QString& icon, int size);
    // The program's own icon (the one installed in the icon theme), drawn at the sizes windows, trays and the
    // panel ask for.
    static QIcon programIcon();
    // Whether the program carries its own drawing of the symbol.
    static bool hasOwnSymbol(const QString& name);

private:
    static QPixmap drawSymbol(const QString& name, int size, const QColor& color, qreal devicePixelRatio);
    static QPixmap placeholder(int size, const QColor& color, qreal devicePixelRatio = 1.0);
    static QImage renderOwn(const QString& name, int pixels);
};

} // namespace ferlune
