#pragma once

#include "MprisItem.h"
#include "NowPlayingSource.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/Executor.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferlune {

// Finds the current media item for the on-screen display after a track step or play/pause: first from the media
// service within a short time-out, else by asking the fallback players directly. Never blocks its caller.
class NowPlaying {
public:
    struct Info {
        std::string title; // never empty
        std::string artist;
        bool playing = false;
        // The image file's bytes as the player's art file holds them.
        std::optional<std::vector<std::uint8_t>> artwork;
        bool operator==(const Info&) const = default;
    };
    using Completion = std::function<void(std::optional<Info>)>;

    struct FallbackPlayer {
        std::string_view busName;
        bool artwork;
    };
    // Asked in this order when the media service gives nothing in time; a stopped player gives no answer. The
    // first stands for a streaming client whose art is a web address, the second for a local music library whose
    // art files are local.
    static constexpr std::array<FallbackPlayer, 2> fallbackPlayers{{
        {"org.mpris.MediaPlayer2.spotify", false},
        {"org.mpris.MediaPlayer2.rhythmbox", true},
    }};
    // Seconds the media service has to answer.
    static constexpr double serviceTimeout = 0.3;
    // Art files larger than this are not read (bytes).
    static constexpr std::size_t maxArtworkBytes = 8 * 1024 * 1024;

    // `queue` is the fetcher's own serial queue; completions run on `main`; `clock` times the media service's
    // answer. All of them must outlive every fetch.
    NowPlaying(NowPlayingSource& source, Executor& queue, Executor& main, const Clock& clock = SystemClock::shared());

    // `completion` runs exactly once per fetch, always on the main queue. Any thread may call this.
    void fetch(Completion completion);

    // An item with a non-empty title becomes an Info; `playing` unless the status says otherwise; artists are
    // joined by ", "; artwork only when asked for and only from a local file:// URL.
    static std::optional<Info> infoFrom(const std::optional<MprisItem>& item, bool withArtwork);
    // The bytes of a local art file named by a file:// URL; none for any other URL, a file that is not a regular
    // file, cannot be read or is larger than maxArtworkBytes.
    static std::optional<std::vector<std::uint8_t>> readArtwork(const std::string& url);

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

} // namespace ferlune
