#include "Clip.h"

#include <QString>

#include <algorithm>

namespace ferlune {

namespace {

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

QString composed(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).normalized(QString::NormalizationForm_C);
}

} // namespace

ClipItem::ClipItem(Kind kind, std::string bytes)
    : kind_(kind), bytes_(std::make_shared<const std::string>(std::move(bytes))) {}

ClipItem ClipItem::text(std::string utf8) {
    return {Kind::text, std::move(utf8)};
}

ClipItem ClipItem::image(std::string bytes) {
    return {Kind::image, std::move(bytes)};
}

bool operator==(const ClipItem& a, const ClipItem& b) {
    if (a.kind_ != b.kind_) {
        return false;
    }
    if (a.bytes_ == b.bytes_ || *a.bytes_ == *b.bytes_) {
        return true;
    }
    if (a.kind_ == ClipItem::Kind::image || (isAscii(*a.bytes_) && isAscii(*b.bytes_))) {
        // Two ASCII texts have one spelling each: different bytes are different texts.
        return false;
    }
    return composed(*a.bytes_) == composed(*b.bytes_);
}

} // namespace ferlune
