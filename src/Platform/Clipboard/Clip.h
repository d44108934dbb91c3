#pragma once

#include "GestureCore/Uuid.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ferlune {

// The content of one clip: text exactly as copied (not trimmed), or the bytes of an image. The bytes are shared
// between copies of an item, so lists of clips copy cheaply whatever they hold.
class ClipItem {
public:
    enum class Kind : std::uint8_t { text, image };

    static ClipItem text(std::string utf8);
    static ClipItem image(std::string bytes);

    Kind kind() const { return kind_; }
    bool isText() const { return kind_ == Kind::text; }
    // The UTF-8 text of a text item, the encoded image of an image item.
    const std::string& bytes() const { return *bytes_; }

    // Texts are equal when they are canonically equivalent Unicode ("é" composed or as "e" and an accent);
    // images when their bytes are identical. A text never equals an image.
    friend bool operator==(const ClipItem& a, const ClipItem& b);

private:
    ClipItem(Kind kind, std::string bytes);

    Kind kind_;
    std::shared_ptr<const std::string> bytes_;
};

// One captured clip.
struct Clip {
    Uuid id;
    ClipItem item = ClipItem::text({});
    // Path of the desktop entry of the application that was in front when the copy was noticed.
    std::optional<std::string> source;
    // When the copy was noticed, in seconds since 1970.
    double date = 0;

    friend bool operator==(const Clip&, const Clip&) = default;
};

} // namespace ferlune
