#include "NowPlaying.h"

#include "GestureCore/FileDescriptor.h"

#include <QString>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace ferlune {

namespace {

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        if (part.empty()) {
            continue;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += part;
    }
    return text;
}

} // namespace

// One fetch: exactly one of the media service's reply and the time-out gets to finish it.
struct FetchRequest {
    std::mutex lock;
    bool done = false;
    NowPlaying::Completion completion;
};

struct NowPlaying::Core : std::enable_shared_from_this<NowPlaying::Core> {
    Core(NowPlayingSource& s, Executor& q, Executor& m, const Clock& c) : source(s), queue(q), main(m), clock(c) {}

    NowPlayingSource& source;
    Executor& queue;
    Executor& main;
    const Clock& clock;

    void deliver(const std::shared_ptr<FetchRequest>& request, std::optional<Info> result) {
        main.async([request, result = std::move(result)] { request->completion(result); });
    }

    // Runs on the queue.
    std::optional<Info> fromPlayers() {
        std::vector<Info> answers;
        for (const auto& player : fallbackPlayers) {
            const std::string busName(player.busName);
            if (!source.isRunning(busName)) {
                continue;
            }
            auto item = source.ask(busName);
            // A stopped player has no current item, whatever metadata it still holds.
            if (item && item->playbackStatus == "Stopped") {
                continue;
            }
            if (auto info = infoFrom(item, player.artwork)) {
                answers.push_back(std::move(*info));
            }
        }
        for (auto& answer : answers) {
            if (answer.playing) {
                return std::move(answer);
            }
        }
        if (answers.empty()) {
            return std::nullopt;
        }
        return std::move(answers.front());
    }

    void finish(const std::shared_ptr<FetchRequest>& request, std::optional<Info> result) {
        if (result) {
            deliver(request, std::move(result));
            return;
        }
        queue.async([self = shared_from_this(), request] { self->deliver(request, self->fromPlayers()); });
    }

    // Runs on the queue, for the reply and for the time-out alike; the first one wins.
    void decide(const std::shared_ptr<FetchRequest>& request, std::optional<Info> result) {
        {
            std::lock_guard guard(request->lock);
            if (request->done) {
                return;
            }
            request->done = true;
        }
        finish(request, std::move(result));
    }
};

NowPlaying::NowPlaying(NowPlayingSource& source, Executor& queue, Executor& main, const Clock& clock)
    : core_(std::make_shared<Core>(source, queue, main, clock)) {}

void NowPlaying::fetch(Completion completion) {
    auto request = std::make_shared<FetchRequest>();
    request->completion = std::move(completion);
    auto core = core_;
    if (!core->source.hasService()) {
        core->finish(request, std::nullopt);
        return;
    }
    const double asked = core->clock.now();
    core->source.request([core, request, asked](std::optional<MprisItem> item) {
        // A late answer is judged by when it came, not by when the queue gets to it: while the queue is busy
        // (an earlier fetch asking the players), the due time-out only joins the queue behind this answer.
        if (core->clock.now() - asked > serviceTimeout) {
            return;
        }
        core->queue.async([core, request, item = std::move(item)] { core->decide(request, infoFrom(item, true)); });
    });
    core->queue.after(serviceTimeout, [core, request] { core->decide(request, std::nullopt); });
}

std::optional<NowPlaying::Info> NowPlaying::infoFrom(const std::optional<MprisItem>& item, bool withArtwork) {
    if (!item || !item->title || item->title->empty()) {
        return std::nullopt;
    }
    Info info;
    info.title = *item->title;
    info.artist = joined(item->artists);
    // Like a player that gives no rate, a player that gives no status counts as playing.
    info.playing = !item->playbackStatus || *item->playbackStatus == "Playing";
    if (withArtwork && item->artUrl) {
        info.artwork = readArtwork(*item->artUrl);
    }
    return info;
}

std::optional<std::vector<std::uint8_t>> NowPlaying::readArtwork(const std::string& url) {
    // Tolerant: some players leave spaces and other characters in their file URLs unencoded.
    const QUrl parsed(QString::fromStdString(url), QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("file") ||
        !(parsed.host().isEmpty() || parsed.host() == QLatin1String("localhost"))) {
        return std::nullopt;
    }
    const std::string path = parsed.path(QUrl::FullyDecoded).toStdString();
    // An encoded NUL ("%00") would cut the path short at the system call and name another file.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    // A device named by a player is never opened: opening some devices has effects of its own.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    // O_NONBLOCK: should the name be swapped for a FIFO after the check, opening it must not stall the queue;
    // the second check refuses it.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0 ||
        static_cast<std::uint64_t>(status.st_size) > maxArtworkBytes) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break; // a file that shrank while being read gives what it had
        }
        filled += static_cast<std::size_t>(got);
    }
    if (filled == 0) {
        return std::nullopt;
    }
    bytes.resize(filled);
    return bytes;
}

} // namespace ferlune
