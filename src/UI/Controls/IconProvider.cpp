/*
 * Gives every view its symbol pixmaps and application icons. A symbol is first sought as an SVG
 * drawing in the program's compiled-in resources, rendered at the screen's pixel size and
 * recoloured. Without one, the desktop theme is asked under a mapped name, and failing that an
 * outlined rounded square with a circle is drawn. symbol and twoColourSymbol check a process-wide,
 * mutex-guarded cache before drawing and store what they draw in it. The resources are registered
 * once, by hasOwnSymbol and programIcon, before any path in them is read.
 */
#include "IconProvider.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <mutex>
#include <optional>

// Resources of a static library must be registered by hand, outside any namespace.
static void registerSymbols() {
    // call_once runs the registration a single time even when several threads ask for icons at
    // once.
    static std::once_flag registered;
    std::call_once(registered, [] { Q_INIT_RESOURCE(symbols); });
}

namespace ferlune {
namespace {

// Icon-theme names that stand for each symbol where the program has no drawing of its own.
QString themeName(const QString& symbol) {
    // Built on the first call; a name missing from the table is returned unchanged and tried as a
    // theme name itself.
    static const QHash<QString, QString> names{
        {"speaker.wave.2.fill", "audio-volume-high"},
        {"speaker.wave.2", "audio-volume-high"},
        {"speaker.slash.fill", "audio-volume-muted"},
        {"speaker.slash", "audio-volume-muted"},
        {"speaker.badge.exclamationmark", "dialog-warning"},
        {"forward.fill", "media-skip-forward"},
        {"backward.fill", "media-skip-backward"},
        {"goforward", "media-seek-forward"},
        {"gobackward", "media-seek-backward"},
        {"arrow.right.square", "go-next"},
        {"arrow.left.square", "go-previous"},
        {"plus.magnifyingglass", "zoom-in"},
        {"minus.magnifyingglass", "zoom-out"},
        {"light.max", "keyboard-brightness"},
        {"light.min", "keyboard-brightness"},
        {"sun.max.fill", "display-brightness"},
        {"mic.fill", "audio-input-microphone"},
        {"mic.slash.fill", "microphone-sensitivity-muted"},
        {"mic.badge.xmark", "microphone-disabled"},
        {"macwindow", "window"},
        {"macwindow.badge.plus", "window-new"},
        {"play.fill", "media-playback-start"},
        {"pause.fill", "media-playback-pause"},
        {"playpause.fill", "media-playback-start"},
        {"doc.on.clipboard", "edit-paste"},
        {"star.fill", "starred"},
        {"headphones", "audio-headphones"},
        {"airpods", "audio-headphones"},
        {"airplayaudio", "network-wireless"},
        {"laptopcomputer", "computer-laptop"},
        {"tv", "video-display"},
        {"hifispeaker", "audio-speakers"},
    };
    return names.value(symbol, symbol);
}

QString resourcePath(const QString& name) {
    return QStringLiteral(":/symbols/%1.svg").arg(name);
}

// Black in the drawing becomes `body`, white becomes `detail`, with the drawing's own coverage as alpha.
QImage recolour(const QImage& drawing, const QColor& detail, const QColor& body) {
    // Reads 32-bit premultiplied pixels, as renderOwn makes them, and writes straight ARGB, so
    // each input pixel is unpremultiplied before its grey is taken.
    QImage out(drawing.size(), QImage::Format_ARGB32);
    for (int y = 0; y < drawing.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(drawing.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < drawing.width(); ++x) {
            const int alpha = qAlpha(in[x]);
            if (alpha == 0) {
                dst[x] = qRgba(0, 0, 0, 0);
                continue;
            }
            // light runs from 0 for black to 1 for white and blends each channel from body to
            // detail: body red 200, detail red 0 and light 0.25 give 200 − 200 × 0.25 = 150.
            const double light = qGray(qUnpremultiply(in[x])) / 255.0;
            auto mix = [light](int b, int d) { return static_cast<int>(b + (d - b) * light + 0.5); };
            // Alpha blends the two alphas the same way and is scaled by the drawing's coverage.
            // With drawSymbol's clear detail, white (light 1) gives 0 and mid-grey (light 0.5)
            // gives half the body's alpha.
            const double a = alpha / 255.0 * (body.alphaF() + (detail.alphaF() - body.alphaF()) * light);
            dst[x] = qRgba(mix(body.red(), detail.red()), mix(body.green(), detail.green()),
                           mix(body.blue(), detail.blue()), static_cast<int>(a * 255 + 0.5));
        }
    }
    return out;
}

int pixelsFor(int size, qreal devicePixelRatio) {
    // Size 16 at ratio 1.5 gives 24 pixels; a zero size or ratio still gives 1.
    return qMax(1, qRound(size * devicePixelRatio));
}

// Symbols drawn before, by everything that makes them look as they do: a view that refreshes draws the same few
// symbols again and again, and rendering a drawing costs far more than a look-up.
class SymbolCache {
public:
    // Beyond this many the cache starts again: views use a few dozen, so only a leak of keys gets there.
    static constexpr qsizetype capacity = 512;

    // Colours are written as 16 zero-padded hex digits of their 64-bit RGBA, so distinct colours
    // never share text, and ratios 1 and 2 give separate entries.
    static QString key(const QString& name, int size, const QColor& first, const QColor& second, qreal ratio) {
        return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(name)
            .arg(size)
            .arg(static_cast<qulonglong>(quint64(first.rgba64())), 16, 16, QLatin1Char('0'))
            .arg(static_cast<qulonglong>(quint64(second.rgba64())), 16, 16, QLatin1Char('0'))
            .arg(ratio);
    }

    // The lock covers only the look-up, not drawing, so two callers missing one key both draw it
    // and the later insert wins.
    std::optional<QPixmap> find(const QString& key) {
        const std::lock_guard lock(mutex_);
        if (const auto found = pixmaps_.constFind(key); found != pixmaps_.constEnd()) {
            return *found;
        }
        return std::nullopt;
    }

    QPixmap keep(const QString& key, QPixmap pixmap) {
        const std::lock_guard lock(mutex_);
        // At capacity the whole table is dropped before the insert, so it never holds more than
        // 512 entries.
        if (pixmaps_.size() >= capacity) {
            pixmaps_.clear();
        }
        pixmaps_.insert(key, pixmap);
        return pixmap;
    }

private:
    std::mutex mutex_;
    QHash<QString, QPixmap> pixmaps_;
};

SymbolCache& symbolCache() {
    static SymbolCache cache;
    return cache;
}

} // namespace

bool IconProvider::hasOwnSymbol(const QString& name) {
    registerSymbols();
    return !name.isEmpty() && QFile::exists(resourcePath(name));
}

QIcon IconProvider::programIcon() {
    registerSymbols();
    QSvgRenderer renderer(QStringLiteral(":/icons/org.ferlune.Ferlune.svg"));
    QIcon icon;
    if (!renderer.isValid()) {
        return icon;
    }
    // Each size is rendered from the drawing itself, not scaled from another size; an invalid
    // drawing leaves the icon empty.
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // Ended before the copy into a pixmap, so the copy holds the finished drawing.
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QImage IconProvider::renderOwn(const QString& name, int pixels) {
    if (!hasOwnSymbol(name)) {
        return {};
    }
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid()) {
        return {};
    }
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

QPixmap IconProvider::symbol(const QString& name, int size, const QColor& color, qreal devicePixelRatio) {
    // The second colour is an invalid QColor here, keeping one-colour entries apart from
    // two-colour ones.
    const QString key = SymbolCache::key(name, size, color, QColor(), devicePixelRatio);
    if (auto kept = symbolCache().find(key)) {
        return *kept;
    }
    // Whatever comes back is kept, theme icons and placeholders included, so a name is resolved
    // only once until the cache is cleared.
    return symbolCache().keep(key, drawSymbol(name, size, color, devicePixelRatio));
}

QPixmap IconProvider::drawSymbol(const QString& name, int size, const QColor& color, qreal devicePixelRatio) {
    const int pixels = pixelsFor(size, devicePixelRatio);
    if (const QImage drawing = renderOwn(name, pixels); !drawing.isNull()) {
        // The detail colour is this colour at zero alpha, so white parts of the drawing become
        // holes.
        QColor clear = color;
        clear.setAlpha(0);
        QPixmap pixmap = QPixmap::fromImage(recolour(drawing, clear, color));
        pixmap.setDevicePixelRatio(devicePixelRatio);
        return pixmap;
    }
    QIcon themed = QIcon::fromTheme(themeName(name));
    // A theme icon can still give a null pixmap at this size, which falls through to the
    // placeholder.
    if (!themed.isNull()) {
        QPixmap pixmap = themed.pixmap(QSize(size, size), devicePixelRatio);
        if (!pixmap.isNull()) {
            return pixmap;
        }
    }
    return placeholder(size, color, devicePixelRatio);
}

QPixmap IconProvider::twoColourSymbol(const QString& name, int size, const QColor& first, const QColor& second,
                                      qreal devicePixelRatio) {
    const QString key = SymbolCache::key(name, size, first, second, devicePixelRatio);
    if (auto kept = symbolCache().find(key)) {
        return *kept;
    }
    const int pixels = pixelsFor(size, devicePixelRatio);
    if (const QImage drawing = renderOwn(name, pixels); !drawing.isNull()) {
        QPixmap pixmap = QPixmap::fromImage(recolour(drawing, first, second));
        pixmap.setDevicePixelRatio(devicePixelRatio);
        return symbolCache().keep(key, pixmap);
    }
    // Without an own drawing, only `second` is used, through symbol, which keeps the result under
    // its one-colour key rather than this one.
    return symbol(name, size, second, devicePixelRatio);
}

QIcon IconProvider::symbolIcon(const QString& name, const QColor& color, int size) {
    QIcon icon;
    icon.addPixmap(symbol(name, size, color, 1.0));
    icon.addPixmap(symbol(name, size, color, 2.0));
    return icon;
}

QPixmap IconProvider::appIcon(const QString& icon, int size) {
    QIcon found;
    // An existing absolute path is loaded as a file; any other non-empty text, a relative path
    // included, is taken as a theme name.
    if (QFileInfo(icon).isAbsolute() && QFile::exists(icon)) {
        found = QIcon(icon);
    } else if (!icon.isEmpty()) {
        found = QIcon::fromTheme(icon);
    }
    if (found.isNull()) {
        found = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    }
    QPixmap pixmap = found.isNull() ? QPixmap() : found.pixmap(size, size);
    // Without any icon, a plain application tile: never a box that could pass for a checkbox.
    return pixmap.isNull() ? twoColourSymbol(QStringLiteral("app.generic"), size, Qt::white, QColor(0x8a, 0x8a, 0x91))
                           : pixmap;
}

QPixmap IconProvider::placeholder(int size, const QColor& color, qreal devicePixelRatio) {
    QPixmap pixmap(pixelsFor(size, devicePixelRatio), pixelsFor(size, devicePixelRatio));
    // The ratio is set before painting, so the sizes below are device-independent: at size 32 the
    // square sits 4 in from each edge with corners of 5.33, around a circle of radius 4.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color);
    // 1.5 wide up to size 24, size/16 beyond.
    pen.setWidthF(qMax(1.5, size / 16.0));
    painter.setPen(pen);
    qreal inset = size / 8.0;
    painter.drawRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), size / 6.0, size / 6.0);
    painter.drawEllipse(QPointF(size / 2.0, size / 2.0), size / 8.0, size / 8.0);
    return pixmap;
}

} // namespace ferlune
