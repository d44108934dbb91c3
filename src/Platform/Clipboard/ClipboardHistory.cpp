#include "ClipboardHistory.h"

#include "Clipboard.h"
#include "PinnedClipsFile.h"
#include "Platform/Desktop/FrontApplication.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>

namespace ferlune {

namespace {

bool isBlank(const std::string& text) {
    // Whitespace and line breaks: ASCII ones and the Unicode spaces text editors put in.
    static constexpr std::string_view spaces[] = {" ",      "\t",     "\n",     "\r",     "\v",     "\f",     "\u0085",
                                                  "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
                                                  "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028",
                                                  "\u2029", "\u202F", "\u205F", "\u3000"};
    std::string_view rest = text;
    while (!rest.empty()) {
        auto match = std::find_if(std::begin(spaces), std::end(spaces),
                                  [&](std::string_view space) { return rest.starts_with(space); });
        if (match == std::end(spaces)) {
            return false;
        }
        rest.remove_prefix(match->size());
    }
    return true;
}

void removeEqual(std::vector<Clip>& clips, const ClipItem& item) {
    std::erase_if(clips, [&](const Clip& clip) { return clip.item == item; });
}

} // namespace

ClipboardHistory::ClipboardHistory(Backends backends)
    : backends_(std::move(backends)), self_(std::make_shared<ClipboardHistory*>(this)) {
    if (!backends_.wallClock) {
        backends_.wallClock = [] {
            return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        };
    }
    lastChange_ = backends_.clipboard.changeCount();
    auto loaded =
        PinnedClipsFile::load(backends_.pinnedFile, [this] { return static_cast<std::time_t>(backends_.wallClock()); });
    if (loaded.status == PinnedClipsFile::Status::damaged) {
        mayOverwritePinned_ = loaded.mayOverwrite();
        const std::string file = backends_.pinnedFile.string();
        if (loaded.copiedTo) {
            std::fprintf(stderr,
                         "ferlune: the favourite clips in %s could not be read (%s); the file was copied to %s\n",
                         file.c_str(), loaded.problem.c_str(), loaded.copiedTo->string().c_str());
        } else {
            std::fprintf(stderr,
                         "ferlune: the favourite clips in %s could not be read (%s) nor copied aside; favourites will "
                         "not be saved over that file\n",
                         file.c_str(), loaded.problem.c_str());
        }
    }
    pinned.set(std::move(loaded.clips));
}

ClipboardHistory::~ClipboardHistory() {
    if (enabled_) {
        backends_.clipboard.watchChanges(nullptr);
    }
    timer_.cancel();
}

void ClipboardHistory::setEnabled(bool enabled) {
    if (enabled) {
        if (enabled_) {
            return;
        }
        enabled_ = true;
        lastChange_ = backends_.clipboard.changeCount();
        std::weak_ptr<ClipboardHistory*> weak = self_;
        const bool told = backends_.clipboard.watchChanges([weak] {
            if (auto self = weak.lock()) {
                (*self)->lookSoon();
            }
        });
        if (!told) {
            schedulePoll();
        }
        return;
    }
    if (enabled_) {
        backends_.clipboard.watchChanges(nullptr);
    }
    enabled_ = false;
    timer_.cancel();
    recent.set({});
}

// One look a period after the first change of a burst: copies in quick succession give one capture, of the last,
// as a poll every period would.
void ClipboardHistory::lookSoon() {
    if (!enabled_ || !timer_.isCancelled()) {
        return;
    }
    std::weak_ptr<ClipboardHistory*> weak = self_;
    timer_ = backends_.main.after(pollInterval, [weak] {
        if (auto self = weak.lock(); self && (*self)->enabled_) {
            (*self)->poll();
        }
    });
}

void ClipboardHistory::schedulePoll() {
    std::weak_ptr<ClipboardHistory*> weak = self_;
    timer_ = backends_.main.after(pollInterval, [weak] {
        if (auto self = weak.lock(); self && (*self)->enabled_) {
            (*self)->poll();
            (*self)->schedulePoll();
        }
    });
}

void ClipboardHistory::poll() {
    Clipboard& clipboard = backends_.clipboard;
    if (clipboard.changeCount() == lastChange_) {
        return;
    }
    lastChange_ = clipboard.changeCount();
    if (lastChange_ == ownChange_) {
        return;
    }
    for (const std::string& type : clipboard.types()) {
        if (std::find(skip.begin(), skip.end(), type) != skip.end()) {
            return;
        }
    }
    std::optional<ClipItem> item;
    if (auto text = clipboard.text(); text && !isBlank(*text)) {
        item = ClipItem::text(std::move(*text));
    } else if (auto png = clipboard.data(Clipboard::pngType); png && png->size() < maxImageBytes) {
        item = ClipItem::image(std::move(*png));
    }
    if (!item) {
        return;
    }
    std::optional<std::string> source;
    if (auto app = backends_.front.current()) {
        source = app->bundlePath;
    }
    std::vector<Clip> list = recent.value();
    removeEqual(list, *item);
    list.insert(list.begin(), Clip{Uuid::random(), std::move(*item), std::move(source), backends_.wallClock()});
    if (list.size() > maxRecent) {
        list.resize(maxRecent);
    }
    recent.set(std::move(list));
}

std::vector<Clip> ClipboardHistory::wheel() const {
    std::vector<Clip> clips = pinned.value();
    for (const Clip& clip : recent.value()) {
        if (!isPinned(clip)) {
            clips.push_back(clip);
        }
    }
    return clips;
}

void ClipboardHistory::put(const Clip& clip) {
    Clipboard& clipboard = backends_.clipboard;
    if (clip.item.isText()) {
        clipboard.writeText(clip.item.bytes());
    } else {
        clipboard.writePng(clip.item.bytes());
    }
    ownChange_ = clipboard.changeCount();
    lastChange_ = ownChange_;
    if (isPinned(clip)) {
        return;
    }
    bringToFront(clip);
}

void ClipboardHistory::bringToFront(Clip clip) {
    std::vector<Clip> list = recent.value();
    removeEqual(list, clip.item);
    list.insert(list.begin(), std::move(clip));
    recent.set(std::move(list));
}

bool ClipboardHistory::isPinned(const Clip& clip) const {
    const auto& favourites = pinned.value();
    return std::any_of(favourites.begin(), favourites.end(),
                       [&](const Clip& favourite) { return favourite.item == clip.item; });
}

void ClipboardHistory::togglePin(const Clip& clip) {
    std::vector<Clip> list = pinned.value();
    auto found =
        std::find_if(list.begin(), list.end(), [&](const Clip& favourite) { return favourite.item == clip.item; });
    if (found != list.end()) {
        list.erase(found);
        pinned.set(std::move(list));
    } else if (list.size() < maxPinned) {
        Clip favourite = clip;
        favourite.id = Uuid::random();
        list.push_back(std::move(favourite));
        pinned.set(std::move(list));
    }
    savePinned();
}

void ClipboardHistory::savePinned() {
    if (!mayOverwritePinned_) {
        return;
    }
    PinnedClipsFile::save(pinned.value(), backends_.pinnedFile);
}

void ClipboardHistory::clearPinned() {
    pinned.set({});
    if (!mayOverwritePinned_) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove(backends_.pinnedFile, ignored);
}

} // namespace ferlune
