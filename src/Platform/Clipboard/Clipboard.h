#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// The contents of one change of the clipboard, read on the clipboard's own queue. Every read may wait on the
// program that owns the contents, within one deadline for the whole change; once the owner has missed it, nothing
// is asked of it again and every later read fails at once.
class ClipboardOffer {
public:
    enum class Outcome : std::uint8_t {
        read,     // the bytes are the contents
        absent,   // not offered in that form
        tooLarge, // offered, but `limit` bytes or more: not read past the limit
        failed,   // the owner did not answer in time or went away
    };
    struct Read {
        Outcome outcome = Outcome::absent;
        std::string bytes;
    };

    virtual ~ClipboardOffer() = default;

    // The types the contents are offered as (MIME types, or the owner's own target names); none when the owner
    // did not answer.
    virtual std::optional<std::vector<std::string>> types() = 0;
    // The contents as UTF-8 text.
    virtual Read text(std::size_t limit) = 0;
    // The contents as an image: PNG or TIFF bytes as offered, another image format converted to PNG.
    virtual Read image(std::size_t limit) = 0;
};

// The desktop's clipboard (on X11 the CLIPBOARD selection). Main thread, except where said.
class Clipboard {
public:
    // The type images are written as.
    static constexpr const char* pngType = "image/png";

    virtual ~Clipboard() = default;

    // Raised by one on every change of the contents. A write of ours raises it before write returns, so the
    // count read right after a write identifies that write.
    virtual std::int64_t changeCount() = 0;
    // Runs `work` on the clipboard's own queue with the contents as they are then; never waits on the calling
    // thread. `work` hands its result back to the main thread itself.
    virtual void read(std::function<void(ClipboardOffer&)> work) = 0;
    // Replaces the contents with `text`, offered as plain text only. Never waits on another program.
    virtual void writeText(const std::string& text) = 0;
    // Replaces the contents with image bytes, offered as `pngType` only.
    virtual void writePng(const std::string& bytes) = 0;
    // Offers `text` as the primary selection too (what terminals paste with Shift+Insert); the clipboard's own
    // contents and count stay as they are. Does nothing where there is no such selection.
    virtual void writePrimaryText(const std::string& text) { (void)text; }
    // From now on calls `changed` on the main thread each time the count moves (writes of ours included), in
    // place of any earlier function; an empty one stops it. False when this clipboard cannot tell of changes: the
    // caller then has to look at the count from time to time.
    virtual bool watchChanges(std::function<void()> changed) {
        (void)changed;
        return false;
    }
};

} // namespace ferlune
