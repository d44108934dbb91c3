#pragma once

#include "Platform/Audio/SoundServer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ferlune {

// How an application's playback streams are recognised.
struct AppMatch {
    std::string bundleID;
    // The processes of the running application.
    std::vector<std::int64_t> pids;
    // The program its desktop entry starts, without folder.
    std::optional<std::string> binary;
    friend bool operator==(const AppMatch&, const AppMatch&) = default;
};

// Which application a playback stream belongs to: the stream's process or one of its parents (a helper the
// application started), its application id, or its program. A process's parents are read once per stream, when
// the stream is first seen. The app-volume queue only.
class StreamOwners {
public:
    // The parent of a process; none when it cannot be read. Any thread.
    using ParentOf = std::function<std::optional<std::int64_t>(std::int64_t pid)>;

    // How many parents up from a stream's process are still its application.
    static constexpr int parentSteps = 4;

    // A stream's client as the panel names it.
    struct Owner {
        // Its process and its parents, nearest first.
        std::vector<std::int64_t> chain;
        std::string applicationID;
        std::string applicationName;
    };

    StreamOwners(ParentOf parentOf, std::int64_t ownPid) : parentOf_(std::move(parentOf)), ownPid_(ownPid) {}

    // The stream's process and its parents, nearest first.
    const std::vector<std::int64_t>& chainOf(const SoundServer::Stream& stream);
    // Whether the stream is this program's own.
    bool isOwn(const SoundServer::Stream& stream);
    // Whether the stream belongs to the application.
    bool belongs(const SoundServer::Stream& stream, const AppMatch& match);
    // The playing streams' clients, this program's own left out.
    std::vector<Owner> owners(const std::vector<SoundServer::Stream>& streams);
    // Forgets the streams that are gone.
    void keepOnly(const std::vector<SoundServer::Stream>& streams);

private:
    struct Known {
        std::optional<std::int64_t> pid;
        std::vector<std::int64_t> chain;
    };

    ParentOf parentOf_;
    std::int64_t ownPid_;
    // By stream index, with the process it was read for: a server that reuses an index gives it another process.
    std::map<std::uint32_t, Known> chains_;
};

} // namespace ferlune
