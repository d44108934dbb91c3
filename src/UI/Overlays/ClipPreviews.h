#pragma once

#include "Platform/Clipboard/Clip.h"
#include "Platform/Concurrency/Lifetime.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ferlune {

class Executor;

// What the wheel draws of a clip, made once per clip and off the main thread: the start of a text (however long
// the text) with its number of characters, or an image decoded straight to the size it is drawn at, and the icon
// of the application it came from. A clip of many megabytes costs the wheel a few hundred kilobytes and no time on
// the main thread. Main thread.
class ClipPreviews {
public:
    struct Preview {
        bool ready = false;
        // The text without the blanks around it, cut after `shownBytes` bytes.
        QString text;
        // Of the whole untrimmed text, as the reader counts them.
        qsizetype characters = 0;
        // The image at most `thumbnailSize`; null for bytes that do not decode.
        QImage thumbnail;
        // The icon that the desktop entry of the application the clip came from names; empty when there is none.
        QString sourceIcon;
    };

    // How much of a text is shown: more than five lines of a card hold.
    static constexpr std::size_t shownBytes = 4096;

    // `work` makes the previews and hands them to `main`; without them previews are made at once on the calling
    // thread. `ready` is called on the main thread when a preview asked for has been made.
    ClipPreviews(QSize thumbnailSize, Executor* work, Executor* main, std::function<void()> ready);
    ~ClipPreviews();
    ClipPreviews(const ClipPreviews&) = delete;
    ClipPreviews& operator=(const ClipPreviews&) = delete;

    // The clip's preview, or one not ready yet while it is being made.
    const Preview& preview(const Clip& clip);
    // Forgets the previews of every clip not in `clips`.
    void keepOnly(const std::vector<Clip>& clips);
    std::size_t count() const { return previews_.size(); }

    static Preview make(const Clip& clip, QSize thumbnailSize);
    // The number of user-perceived characters of UTF-8 text, counted a slice at a time.
    static qsizetype countCharacters(std::string_view utf8);
    // The longest start of `utf8` of at most `bytes` bytes that ends between two characters.
    static std::string_view prefix(std::string_view utf8, std::size_t bytes);

private:
    QSize thumbnailSize_;
    Executor* work_;
    Executor* main_;
    std::function<void()> ready_;
    std::map<std::string, Preview> previews_;
    // Previews made after the cache went are dropped.
    Lifetime lifetime_;
};

} // namespace ferlune
