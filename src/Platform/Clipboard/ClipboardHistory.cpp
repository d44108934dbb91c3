#include "ClipboardHistory.h"

#include "Clipboard.h"
#include "PinnedClipsFile.h"
#include "Platform/Desktop/FrontApplication.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <utility>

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

// A copy of a favourite, byte for byte, takes the favourite's content: the two are one in memory, and telling them
// equal on every wheel step costs nothing.
ClipItem sharedWithFavourite(ClipItem item, const std::vector<Clip>& favourites) {
    for (const Clip& favourite : favourites) {
        if (favourite.item == item) {
            return favourite.item.bytes() == item.bytes() ? favourite.item : item;
        }
    }
    return item;
}

void removeEqual(std::vector<Clip>& clips, const ClipItem& item) {
    std::erase_if(clips, [&](const Clip& clip) { return clip.item == item; });
}

} // namespace

ClipboardHistory::ClipboardHistory(Backends backends) : backends_(std::move(backends)) {
    if (!backends_.wallClock) {
        backends_.wallClock = [] {
            return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        };
    }
    lastChange_ = backends_.clipboard.changeCount();
    // Thirty large favourites take seconds to decode: the program is ready long before.
    const auto seconds = static_cast<std::time_t>(backends_.wallClock());
    Executor& main = backends_.main;
    // A favourite's picture is read back when first shown or pasted, on whichever thread asks.
    ClipItem::Lost lost = [this, lifetime = lifetime_.token(), &main](const std::string& why) {
        main.post(lifetime, [this, why] { pictureLost(why); });
    };
    files().async([this, lifetime = lifetime_.token(), &main, file = backends_.pinnedFile, seconds, stop = stopLoading_,
                   lost = std::move(lost)] {
        auto loaded = PinnedClipsFile::load(
            file, [seconds] { return seconds; }, stop.get(), lost);
        if (loaded.status == PinnedClipsFile::Status::stopped) {
            return;
        }
        std::optional<PinnedProblem> problem;
        if (loaded.status == PinnedClipsFile::Status::damaged) {
            problem = PinnedProblem{loaded.copiedTo ? PinnedProblem::Kind::setAside : PinnedProblem::Kind::unreadable,
                                    file, loaded.problem, loaded.copiedTo};
        }
        main.post(lifetime,
                  [this, clips = std::move(loaded.clips), problem, mayOverwrite = loaded.mayOverwrite()]() mutable {
                      finishLoad(std::move(clips), std::move(problem), mayOverwrite);
                  });
    });
}

void ClipboardHistory::finishLoad(std::vector<Clip> clips, std::optional<PinnedProblem> problem, bool mayOverwrite) {
    mayOverwritePinned_ = mayOverwrite;
    if (problem) {
        std::fprintf(stderr, "ferlune: the favourite clips in %s could not be read (%s)%s%s\n",
                     problem->file.string().c_str(), problem->reason.c_str(),
                     problem->copiedTo ? "; the file was copied to " : "; favourites will not be saved over it",
                     problem->copiedTo ? problem->copiedTo->string().c_str() : "");
    }
    pinnedProblem.set(std::move(problem));
    pinnedLoaded_ = true;
    pinned.set(std::move(clips));
    for (auto& edit : std::exchange(editsBeforeLoad_, {})) {
        edit();
    }
}

void ClipboardHistory::pictureLost(const std::string& reason) {
    // Saving now would write the picture as lost: the file keeps what it holds until the user deletes every
    // favourite.
    mayOverwritePinned_ = false;
    PinnedProblem problem{PinnedProblem::Kind::unreadable, backends_.pinnedFile,
                          "a favourite picture could not be read back: " + reason, std::nullopt};
    std::fprintf(stderr,
                 "ferlune: the favourite clips in %s could not be read (%s); favourites will not be saved "
                 "over it\n",
                 problem.file.string().c_str(), problem.reason.c_str());
    pinnedProblem.set(std::move(problem));
}

void ClipboardHistory::whenLoaded(std::function<void()> edit) {
    if (pinnedLoaded_) {
        edit();
    } else {
        editsBeforeLoad_.push_back(std::move(edit));
    }
}

ClipboardHistory::~ClipboardHistory() {
    stopLoading_->store(true);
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
        const bool told = backends_.clipboard.watchChanges(lifetime_.guard([this] { lookSoon(); }));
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
    timer_ = backends_.main.postAfter(pollInterval, lifetime_, [this] {
        if (enabled_) {
            poll();
        }
    });
}

void ClipboardHistory::schedulePoll() {
    timer_ = backends_.main.postAfter(pollInterval, lifetime_, [this] {
        if (enabled_) {
            poll();
            schedulePoll();
        }
    });
}

std::optional<ClipItem> ClipboardHistory::capture(ClipboardOffer& offer) {
    using Outcome = ClipboardOffer::Outcome;
    const auto types = offer.types();
    if (!types) {
        return std::nullopt;
    }
    for (const std::string& type : *types) {
        if (std::find(skip.begin(), skip.end(), type) != skip.end()) {
            return std::nullopt;
        }
    }
    ClipboardOffer::Read text = offer.text(maxTextBytes);
    if (text.outcome == Outcome::read && !isBlank(text.bytes)) {
        return ClipItem::text(std::move(text.bytes));
    }
    // A text too large to keep, or an owner that stopped answering, ends the look at this change.
    if (text.outcome == Outcome::tooLarge || text.outcome == Outcome::failed) {
        return std::nullopt;
    }
    ClipboardOffer::Read image = offer.image(maxImageBytes);
    if (image.outcome != Outcome::read || image.bytes.empty()) {
        return std::nullopt;
    }
    return ClipItem::image(std::move(image.bytes));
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
    startRead();
}

void ClipboardHistory::startRead() {
    if (reading_) {
        readAgain_ = true;
        return;
    }
    reading_ = true;
    readChange_ = backends_.clipboard.changeCount();
    Executor& main = backends_.main;
    backends_.clipboard.read(
        [this, lifetime = lifetime_.token(), &main, favourites = pinned.value()](ClipboardOffer& offer) {
            std::optional<ClipItem> item = capture(offer);
            if (item) {
                item = sharedWithFavourite(std::move(*item), favourites);
            }
            main.post(lifetime, [this, item = std::move(item)]() mutable { finishRead(std::move(item)); });
        });
}

void ClipboardHistory::finishRead(std::optional<ClipItem> item) {
    reading_ = false;
    if (!enabled_) {
        readAgain_ = false;
        return;
    }
    // A write of ours since the read began may be what was read.
    if (item && ownChange_ <= readChange_) {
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
    if (std::exchange(readAgain_, false)) {
        startRead();
    }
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

void ClipboardHistory::put(const Clip& clip, std::function<void()> done) {
    if (!clip.item.isLoaded()) {
        // The picture is read back from the favourites file on its queue, never on the main thread.
        Executor& main = backends_.main;
        files().async([this, lifetime = lifetime_.token(), &main, clip, done = std::move(done)]() mutable {
            static_cast<void>(clip.item.bytes());
            main.post(lifetime, [this, clip, done = std::move(done)]() mutable { put(clip, std::move(done)); });
        });
        return;
    }
    Clipboard& clipboard = backends_.clipboard;
    if (clip.item.isText()) {
        clipboard.writeText(clip.item.bytes());
    } else {
        clipboard.writePng(clip.item.bytes());
    }
    ownChange_ = clipboard.changeCount();
    lastChange_ = ownChange_;
    if (!isPinned(clip)) {
        bringToFront(clip);
    }
    if (done) {
        done();
    }
}

void ClipboardHistory::offerAsPrimary(const Clip& clip) {
    if (clip.item.isText()) {
        backends_.clipboard.writePrimaryText(clip.item.bytes());
    }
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
    if (!pinnedLoaded_) {
        whenLoaded([this, clip] { togglePin(clip); });
        return;
    }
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
    if (!pinnedLoaded_) {
        whenLoaded([this] { savePinned(); });
        return;
    }
    if (!mayOverwritePinned_) {
        return;
    }
    // Encoding large images takes long: the list goes as it is now (its bytes are shared, not copied), and a save
    // that a newer one follows is skipped.
    Executor& main = backends_.main;
    const std::uint64_t generation = ++*fileGeneration_;
    files().async([this, lifetime = lifetime_.token(), &main, clips = pinned.value(), file = backends_.pinnedFile,
                   generation, latest = fileGeneration_] {
        if (latest->load() != generation) {
            return;
        }
        // Pictures still in the file are read back to be written again; one that cannot be would be lost by the
        // save, which is then not made (the loss is reported as it is found).
        if (std::any_of(clips.begin(), clips.end(), [](const Clip& clip) {
                static_cast<void>(clip.item.bytes());
                return clip.item.isLost();
            })) {
            return;
        }
        const bool saved = PinnedClipsFile::save(clips, file);
        const std::string reason = saved ? std::string() : std::generic_category().message(errno);
        main.post(lifetime, [this, saved, reason, file] {
            auto& problem = pinnedProblem;
            if (!saved) {
                problem.set(PinnedProblem{PinnedProblem::Kind::notSaved, file, reason, std::nullopt});
            } else if (problem.value() && problem.value()->kind == PinnedProblem::Kind::notSaved) {
                problem.set(std::nullopt);
            }
        });
    });
}

void ClipboardHistory::clearPinned() {
    if (!pinnedLoaded_) {
        whenLoaded([this] { clearPinned(); });
        return;
    }
    pinned.set({});
    // The user asked for every favourite to go: a file that could not be read goes too.
    Executor& main = backends_.main;
    ++*fileGeneration_;
    files().async([this, lifetime = lifetime_.token(), &main, file = backends_.pinnedFile] {
        std::error_code error;
        std::filesystem::remove(file, error);
        const bool gone = !error || error == std::errc::no_such_file_or_directory;
        main.post(lifetime, [this, gone, file, reason = error.message()] {
            if (gone) {
                mayOverwritePinned_ = true;
                pinnedProblem.set(std::nullopt);
            } else {
                pinnedProblem.set(PinnedProblem{PinnedProblem::Kind::notDeleted, file, reason, std::nullopt});
            }
        });
    });
}

} // namespace ferlune
