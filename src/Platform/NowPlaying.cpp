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
    Core(NowPlayingSource& s, Executor& q, Executor& m) : source(s), queue(q), main(m) {}

    NowPlayingSource& source;
    Executor& queue;
    Executor& main;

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

NowPlaying::NowPlaying(NowPlayingSource& source, Executor& queue, Executor& main)
    : core_(std::make_shared<Core>(source, queue, main)) {}

void NowPlaying::fetch(Completion completion) {
    auto request = std::make_shared<FetchRequest>();
    request->completion = std::move(completion);
    auto core = core_;
    if (!core->source.hasService()) {
        core->finish(request, std::nullopt);
        return;
    }
    core->source.request([core, request](std::optional<MprisItem> item) {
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
    if (path.empty() || path.front() != '/') {
        return std::nullopt;
    }
    // O_NONBLOCK: a FIFO or device named by a player must not stall the queue; it is refused below anyway.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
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
