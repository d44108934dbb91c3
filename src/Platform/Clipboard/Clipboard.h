#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// The desktop's clipboard (on X11 the CLIPBOARD selection). Main thread.
class Clipboard {
public:
    // The type under which text is read and written, and the one images are captured and written as.
    static constexpr const char* pngType = "image/png";

    virtual ~Clipboard() = default;

    // Raised by one on every change of the contents. A write of ours raises it before write returns, so the
    // count read right after a write identifies that write.
    virtual std::int64_t changeCount() = 0;
    // The types the current contents are offered as (MIME types, or the owner's own target names).
    virtual std::vector<std::string> types() = 0;
    // The contents as plain text (UTF-8), if they are offered as text.
    virtual std::optional<std::string> text() = 0;
    // The contents as `type`. For `pngType` an image offered only in another format comes converted to PNG.
    virtual std::optional<std::string> data(const std::string& type) = 0;
    // Replaces the contents with `text`, offered as plain text only.
    virtual void writeText(const std::string& text) = 0;
    // Replaces the contents with image bytes, offered as `pngType` only.
    virtual void writePng(const std::string& bytes) = 0;
    // From now on calls `changed` on the main thread each time the count moves (writes of ours included), in
    // place of any earlier function; an empty one stops it. False when this clipboard cannot tell of changes: the
    // caller then has to look at the count from time to time.
    virtual bool watchChanges(std::function<void()> changed) {
        (void)changed;
        return false;
    }
};

} // namespace ferlune
