#include "ClipPreviews.h"

#include "Platform/Concurrency/Executor.h"
#include "Platform/Desktop/DesktopEntry.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace ferlune {

namespace {

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool isAscii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

} // namespace

ClipPreviews::ClipPreviews(QSize thumbnailSize, Executor* work, Executor* main, std::function<void()> ready)
    : thumbnailSize_(thumbnailSize), work_(main != nullptr ? work : nullptr), main_(main), ready_(std::move(ready)) {}

ClipPreviews::~ClipPreviews() = default;

std::string_view ClipPreviews::prefix(std::string_view utf8, std::size_t bytes) {
    if (utf8.size() <= bytes) {
        return utf8;
    }
    std::size_t end = bytes;
    while (end > 0 && isContinuation(utf8[end])) {
        --end;
    }
    return utf8.substr(0, end);
}

qsizetype ClipPreviews::countCharacters(std::string_view utf8) {
    // Slices end between two ASCII characters other than a line break (CR LF is one character): always a
    // boundary between characters, so the slices' counts add up.
    static constexpr std::size_t slice = 1 << 20;
    qsizetype count = 0;
    while (!utf8.empty()) {
        std::size_t end = std::min(slice, utf8.size());
        while (end < utf8.size() &&
               !(isAscii(utf8[end - 1]) && isAscii(utf8[end]) && utf8[end - 1] != '\r' && utf8[end] != '\n')) {
            ++end;
        }
        const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(end));
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        while (finder.toNextBoundary() != -1) {
            ++count;
        }
        utf8.remove_prefix(end);
    }
    return count;
}

ClipPreviews::Preview ClipPreviews::make(const Clip& clip, QSize thumbnailSize) {
    Preview preview;
    preview.ready = true;
    if (clip.source) {
        if (const auto entry = DesktopEntry::read(*clip.source)) {
            preview.sourceIcon = QString::fromStdString(entry->icon);
        }
    }
    const ClipItem& item = clip.item;
    const std::string& bytes = item.bytes();
    if (item.isText()) {
        const std::string_view shown = prefix(bytes, shownBytes);
        preview.text = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
        // Blanks at the end of a text cut short are not its end.
        preview.text = shown.size() == bytes.size() ? preview.text.trimmed()
                                                    : preview.text.remove(QRegularExpression(QStringLiteral("^\\s+")));
        preview.characters = countCharacters(bytes);
        return preview;
    }
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) {
        const QSize fitted = size.scaled(thumbnailSize, Qt::KeepAspectRatio).boundedTo(size);
        reader.setScaledSize(fitted.expandedTo(QSize(1, 1)));
    }
    preview.thumbnail = reader.read();
    return preview;
}

const ClipPreviews::Preview& ClipPreviews::preview(const Clip& clip) {
    const std::string key = clip.id.string();
    auto found = previews_.find(key);
    if (found != previews_.end()) {
        return found->second;
    }
    if (work_ == nullptr) {
        return previews_.emplace(key, make(clip, thumbnailSize_)).first->second;
    }
    found = previews_.emplace(key, Preview{}).first;
    Executor* main = main_;
    work_->async([this, lifetime = lifetime_.token(), main, key, clip, size = thumbnailSize_] {
        main->post(lifetime, [this, key, made = make(clip, size)]() mutable {
            // A clip forgotten meanwhile stays forgotten.
            auto slot = previews_.find(key);
            if (slot == previews_.end()) {
                return;
            }
            slot->second = std::move(made);
            if (ready_) {
                ready_();
            }
        });
    });
    return found->second;
}

void ClipPreviews::keepOnly(const std::vector<Clip>& clips) {
    std::erase_if(previews_, [&](const auto& entry) {
        return std::none_of(clips.begin(), clips.end(),
                            [&](const Clip& clip) { return clip.id.string() == entry.first; });
    });
}

} // namespace ferlune
