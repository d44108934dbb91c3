#include "StreamOwners.h"

#include "Platform/Audio/SoundProperties.h"

#include <algorithm>
#include <set>

namespace ferlune {

using sound::pidOf;
using sound::property;

const std::vector<std::int64_t>& StreamOwners::chainOf(const SoundServer::Stream& stream) {
    auto pid = pidOf(stream.properties);
    auto& known = chains_[stream.index];
    if (known.pid == pid && (!known.chain.empty() || !pid)) {
        return known.chain;
    }
    known = {pid, {}};
    for (int step = 0; pid && *pid > 1 && step <= parentSteps; ++step) {
        known.chain.push_back(*pid);
        pid = parentOf_ ? parentOf_(*pid) : std::nullopt;
    }
    return known.chain;
}

bool StreamOwners::isOwn(const SoundServer::Stream& stream) {
    const auto& chain = chainOf(stream);
    return !chain.empty() && chain.front() == ownPid_;
}

bool StreamOwners::belongs(const SoundServer::Stream& stream, const AppMatch& match) {
    if (isOwn(stream)) {
        return false;
    }
    const auto& chain = chainOf(stream);
    if (std::any_of(chain.begin(), chain.end(), [&](std::int64_t pid) {
            return std::find(match.pids.begin(), match.pids.end(), pid) != match.pids.end();
        })) {
        return true;
    }
    if (property(stream.properties, "application.id") == match.bundleID) {
        return true;
    }
    return match.binary && !match.binary->empty() &&
           property(stream.properties, "application.process.binary") == *match.binary;
}

std::vector<StreamOwners::Owner> StreamOwners::owners(const std::vector<SoundServer::Stream>& streams) {
    std::vector<Owner> result;
    for (const auto& stream : streams) {
        if (stream.corked || isOwn(stream)) {
            continue;
        }
        result.push_back({chainOf(stream), property(stream.properties, "application.id"),
                          property(stream.properties, "application.name")});
    }
    keepOnly(streams);
    return result;
}

void StreamOwners::keepOnly(const std::vector<SoundServer::Stream>& streams) {
    std::set<std::uint32_t> live;
    for (const auto& stream : streams) {
        live.insert(stream.index);
    }
    std::erase_if(chains_, [&](const auto& entry) { return !live.contains(entry.first); });
}

} // namespace ferlune
