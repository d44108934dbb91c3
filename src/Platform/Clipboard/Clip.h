#pragma once

#include "GestureCore/Uuid.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ferlune {

// The content of one clip: text exactly as copied (not trimmed, and byte for byte, also where it is not valid
// UTF-8), or the bytes of an image. The content is shared between copies of an item, so lists of clips copy
// cheaply whatever they hold.
//
// Making an item works out its comparison key once: a long text takes a while (it is normalised), so items are
// made where the clipboard or the favourites file is read, never on the main thread. Comparing two items then
// costs a few instructions, unless they are equal.
class ClipItem {
public:
    enum class Kind : std::uint8_t { text, image };

    // Reads a stored image's bytes again; none, with `problem` saying why, when they cannot be read. Any thread.
    using Reread = std::function<std::optional<std::string>(std::string& problem)>;
    // Told, once, that a stored image's bytes are lost: they could not be read again or are no longer the image's.
    using Lost = std::function<void(const std::string& problem)>;

    static ClipItem text(std::string bytes);
    static ClipItem image(std::string bytes);
    // An image kept elsewhere (a favourite in its file): its key is worked out from `bytes` now and the bytes are
    // let go; `reread` brings them back the first time they are asked for. If it cannot, `lost` is told and the
    // item's bytes are empty from then on; the item still compares as the image it was.
    static ClipItem storedImage(const std::string& bytes, Reread reread, Lost lost);

    Kind kind() const { return kind_; }
    bool isText() const { return kind_ == Kind::text; }
    // The text as the owner gave it (UTF-8 unless `isValidUtf8` says otherwise), the encoded image of an image item.
    // A stored image's bytes are read here the first time: where waiting for a file must not happen, ask
    // `isLoaded` first.
    const std::string& bytes() const { return content_->get(); }
    // False for a stored image whose bytes have not been read back yet.
    bool isLoaded() const { return content_->loaded.load(std::memory_order_acquire); }
    // A stored image whose bytes could not be read back: `bytes` is empty, and saving it would lose the picture.
    bool isLost() const { return isLoaded() && content_->lostBytes; }
    // False for a text whose bytes are not UTF-8: it is kept, pasted and saved as those bytes all the same.
    bool isValidUtf8() const { return content_->validUtf8; }

    // Texts are equal when they are canonically equivalent Unicode ("é" composed or as "e" and an accent);
    // images when their bytes are identical. A text never equals an image. Texts that are not UTF-8 are equal
    // when their bytes are.
    friend bool operator==(const ClipItem& a, const ClipItem& b);

    // How many times two items' whole contents have been compared since the program started, on any thread:
    // only items whose keys match are.
    static std::uint64_t contentComparisons();

private:
    struct Content {
        // A stored image's bytes are filled in once, by the first reader (under `once`).
        mutable std::string bytes;
        // The canonical form compared, when it differs from `bytes` (a text not in composed form).
        std::optional<std::string> canonical;
        // Of the canonical form: its size and a hash of it.
        std::size_t keySize = 0;
        std::uint64_t keyHash = 0;
        bool validUtf8 = true;
        // Set for a stored image until its bytes are back.
        mutable Reread reread;
        Lost lost;
        mutable std::once_flag once;
        mutable std::atomic<bool> loaded{true};
        mutable bool lostBytes = false;

        const std::string& get() const;
        const std::string& compared() const { return canonical ? *canonical : get(); }
    };

    ClipItem(Kind kind, std::shared_ptr<const Content> content) : kind_(kind), content_(std::move(content)) {}

    Kind kind_;
    std::shared_ptr<const Content> content_;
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
