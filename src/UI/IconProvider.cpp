#include "IconProvider.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <mutex>

// Resources of a static library must be registered by hand, outside any namespace.
static void registerSymbols() {
    Q_INIT_RESOURCE(symbols);
}

namespace ferlune {
namespace {

// Icon-theme names that stand for each symbol where the program has no drawing of its own.
QString themeName(const QString& symbol) {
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

void tint(QPixmap& pixmap, const QColor& color) {
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
}

} // namespace

bool IconProvider::hasOwnSymbol(const QString& name) {
    static std::once_flag registered;
    std::call_once(registered, registerSymbols);
    return !name.isEmpty() && QFile::exists(resourcePath(name));
}

QPixmap IconProvider::symbol(const QString& name, int size, const QColor& color) {
    if (hasOwnSymbol(name)) {
        QSvgRenderer renderer(resourcePath(name));
        if (renderer.isValid()) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            renderer.render(&painter);
            painter.end();
            tint(pixmap, color);
            return pixmap;
        }
    }
    QIcon themed = QIcon::fromTheme(themeName(name));
    if (!themed.isNull()) {
        QPixmap pixmap = themed.pixmap(size, size);
        if (!pixmap.isNull()) {
            return pixmap;
        }
    }
    return placeholder(size, color);
}

QPixmap IconProvider::appIcon(const QString& icon, int size) {
    QIcon found;
    if (QFileInfo(icon).isAbsolute() && QFile::exists(icon)) {
        found = QIcon(icon);
    } else if (!icon.isEmpty()) {
        found = QIcon::fromTheme(icon);
    }
    if (found.isNull()) {
        found = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    }
    QPixmap pixmap = found.isNull() ? QPixmap() : found.pixmap(size, size);
    return pixmap.isNull() ? placeholder(size, Qt::gray) : pixmap;
}

QPixmap IconProvider::placeholder(int size, const QColor& color) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color);
    pen.setWidthF(qMax(1.5, size / 16.0));
    painter.setPen(pen);
    qreal inset = size / 8.0;
    painter.drawRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), size / 6.0, size / 6.0);
    painter.drawEllipse(QPointF(size / 2.0, size / 2.0), size / 8.0, size / 8.0);
    return pixmap;
}

} // namespace ferlune
