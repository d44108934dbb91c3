#include "X11Clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace ferlune {

X11Clipboard::X11Clipboard() : clipboard_(QGuiApplication::clipboard()), receiver_(std::make_unique<QObject>()) {
    QObject::connect(clipboard_, &QClipboard::changed, receiver_.get(), [this](QClipboard::Mode mode) {
        // Qt tells of our own writes as they happen; a late notice while we still own the selection can only be
        // of a write of ours that was counted already.
        if (mode == QClipboard::Clipboard && (writing_ || !clipboard_->ownsClipboard())) {
            ++count_;
            if (changed_) {
                changed_();
            }
        }
    });
}

bool X11Clipboard::watchChanges(std::function<void()> changed) {
    changed_ = std::move(changed);
    return true;
}

X11Clipboard::~X11Clipboard() = default;

std::vector<std::string> X11Clipboard::types() {
    std::vector<std::string> names;
    if (const QMimeData* mime = clipboard_->mimeData(QClipboard::Clipboard)) {
        for (const QString& format : mime->formats()) {
            names.push_back(format.toStdString());
        }
    }
    return names;
}

std::optional<std::string> X11Clipboard::text() {
    const QMimeData* mime = clipboard_->mimeData(QClipboard::Clipboard);
    if (mime == nullptr || !mime->hasText()) {
        return std::nullopt;
    }
    return mime->text().toStdString();
}

std::optional<std::string> X11Clipboard::data(const std::string& type) {
    const QMimeData* mime = clipboard_->mimeData(QClipboard::Clipboard);
    if (mime == nullptr) {
        return std::nullopt;
    }
    const QString format = QString::fromStdString(type);
    if (mime->hasFormat(format)) {
        if (QByteArray bytes = mime->data(format); !bytes.isEmpty()) {
            return bytes.toStdString();
        }
    }
    if (type != pngType || !mime->hasImage()) {
        return std::nullopt;
    }
    // An image offered in another format only (BMP, JPEG, TIFF ...) is taken as PNG.
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return png.toStdString();
}

void X11Clipboard::writeText(const std::string& text) {
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdString(text));
    replace(mime);
}

void X11Clipboard::writePng(const std::string& bytes) {
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(pngType), QByteArray::fromStdString(bytes));
    replace(mime);
}

void X11Clipboard::replace(QMimeData* mime) {
    const std::int64_t before = count_;
    writing_ = true;
    clipboard_->setMimeData(mime, QClipboard::Clipboard);
    writing_ = false;
    // Qt normally tells of the change before setMimeData returns; the count must move either way.
    if (count_ == before) {
        ++count_;
        if (changed_) {
            changed_();
        }
    }
}

} // namespace ferlune
