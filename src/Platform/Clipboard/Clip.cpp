#include "Clip.h"

#include <QHashFunctions>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace ferlune {

namespace {

std::atomic<std::uint64_t> comparisons{0};

// Any fixed value: keys are compared within one run only.
constexpr std::size_t hashSeed = 0x5f3759df;

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

ClipItem ClipItem::text(std::string bytes) {
    auto content = std::make_shared<Content>();
    content->bytes = std::move(bytes);
    const std::string& text = content->bytes;
    if (!isAscii(text)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
        if (decoder.hasError()) {
            // Bytes that are no text in any form: they are their own key.
            content->validUtf8 = false;
        } else {
            const QString composed = decoded.normalized(QString::NormalizationForm_C);
            if (composed != decoded) {
                content->canonical = composed.toStdString();
            }
        }
    }
    const std::string& key = content->compared();
    content->keySize = key.size();
    content->keyHash = qHashBits(key.data(), key.size(), hashSeed);
    return {Kind::text, std::move(content)};
}

ClipItem ClipItem::image(std::string bytes) {
    auto content = std::make_shared<Content>();
    content->bytes = std::move(bytes);
    content->keySize = content->bytes.size();
    content->keyHash = qHashBits(content->bytes.data(), content->bytes.size(), hashSeed);
    return {Kind::image, std::move(content)};
}

ClipItem ClipItem::storedImage(const std::string& bytes, Reread reread, Lost lost) {
    auto content = std::make_shared<Content>();
    content->keySize = bytes.size();
    content->keyHash = qHashBits(bytes.data(), bytes.size(), hashSeed);
    content->reread = std::move(reread);
    content->lost = std::move(lost);
    content->loaded.store(false, std::memory_order_release);
    return {Kind::image, std::move(content)};
}

const std::string& ClipItem::Content::get() const {
    if (loaded.load(std::memory_order_acquire)) {
        return bytes;
    }
    std::call_once(once, [this] {
        std::string problem;
        std::optional<std::string> read = reread(problem);
        if (read && (read->size() != keySize || qHashBits(read->data(), read->size(), hashSeed) != keyHash)) {
            problem = "the picture stored there is no longer the one saved";
            read.reset();
        }
        if (read) {
            bytes = std::move(*read);
        } else {
            lostBytes = true;
            if (lost) {
                lost(problem);
            }
        }
        // The file is not needed any more, nor kept open for this picture.
        reread = nullptr;
        loaded.store(true, std::memory_order_release);
    });
    return bytes;
}

std::uint64_t ClipItem::contentComparisons() {
    return comparisons.load(std::memory_order_relaxed);
}

bool operator==(const ClipItem& a, const ClipItem& b) {
    if (a.kind_ != b.kind_) {
        return false;
    }
    if (a.content_ == b.content_) {
        return true;
    }
    const ClipItem::Content& x = *a.content_;
    const ClipItem::Content& y = *b.content_;
    if (x.keySize != y.keySize || x.keyHash != y.keyHash || x.validUtf8 != y.validUtf8) {
        return false;
    }
    // Equal keys: almost surely equal contents, which only the contents can tell for certain. A stored image
    // whose bytes are lost is told apart by its key alone.
    comparisons.fetch_add(1, std::memory_order_relaxed);
    const std::string& first = x.compared();
    const std::string& second = y.compared();
    if (first.size() != x.keySize || second.size() != y.keySize) {
        return true;
    }
    return std::memcmp(first.data(), second.data(), x.keySize) == 0;
}

} // namespace ferlune
