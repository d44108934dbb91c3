#include "StreamLowering.h"

#include "Platform/Audio/SoundProperties.h"
#include "Platform/Defaults/RecordStore.h"

#include <algorithm>
#include <map>
#include <utility>

namespace ferlune {

using sound::atLevel;
using sound::fitted;
using sound::restoreKeyOf;

namespace {

// The level a stream goes back to. PipeWire lists a stream it is still setting up (not yet linked to an output, or
// corked before its first sound) at 0 %: such a stream goes back to full, the level a new stream starts at, never
// to silence.
std::vector<double> levelBefore(const SoundServer::Stream& stream) {
    const bool silent = std::all_of(stream.volume.begin(), stream.volume.end(), [](double v) { return v == 0; });
    if (stream.volume.empty() || (silent && (!stream.linked || stream.corked))) {
        return std::vector<double>(std::max<std::size_t>(stream.volume.size(), 1), 1.0);
    }
    return stream.volume;
}

} // namespace

StreamLowering::StreamLowering(SoundServer& server, RecordStore& defaults, StreamOwners owners)
    : server_(server), defaults_(defaults), owners_(std::move(owners)) {
    if (const auto stored = defaults_.data(LoweringRecord::defaultsKey)) {
        record_ = LoweringRecord::decode(*stored);
    }
}

std::vector<std::string> StreamLowering::recordedApps() const {
    std::vector<std::string> apps;
    for (const auto& entry : record_) {
        if (std::find(apps.begin(), apps.end(), entry.app) == apps.end()) {
            apps.push_back(entry.app);
        }
    }
    return apps;
}

bool StreamLowering::post(std::vector<Change> changes) {
    std::lock_guard guard(mailLock_);
    for (auto& change : changes) {
        if (change.kind == Change::Kind::refresh) {
            // A newer look at an application's processes replaces one still waiting.
            std::erase_if(mail_, [&](const Change& c) {
                return c.kind == Change::Kind::refresh && c.bundleID == change.bundleID;
            });
        }
        mail_.push_back(std::move(change));
    }
    return !std::exchange(scheduled_, true);
}

void StreamLowering::apply(const std::vector<Change>& changes) {
    for (const auto& change : changes) {
        switch (change.kind) {
        case Change::Kind::set:
            known_[change.bundleID] = change.match;
            if (change.level >= fullLevel) {
                levels_.erase(change.bundleID);
                matches_.erase(change.bundleID);
            } else {
                levels_[change.bundleID] = change.level;
                matches_[change.bundleID] = change.match;
            }
            break;
        case Change::Kind::reset:
            levels_.clear();
            matches_.clear();
            break;
        case Change::Kind::refresh:
            known_[change.bundleID] = change.match;
            if (levels_.contains(change.bundleID)) {
                matches_[change.bundleID] = change.match;
            }
            break;
        }
    }
}

StreamLowering::Outcome StreamLowering::run() {
    std::vector<Change> changes;
    {
        std::lock_guard guard(mailLock_);
        changes.swap(mail_);
        scheduled_ = false;
    }
    Outcome outcome;
    // The first run always asks the server, so that a missing one is known before the first change.
    const bool onlyLooks =
        std::all_of(changes.begin(), changes.end(), [](const Change& c) { return c.kind == Change::Kind::refresh; });
    if (onlyLooks && levels_.empty() && record_.empty() && std::exchange(asked_, true)) {
        apply(changes);
        outcome.listed = true;
        return outcome;
    }
    const auto levelsBefore = levels_;
    const auto matchesBefore = matches_;
    apply(changes);
    const auto streams = server_.streams();
    std::set<std::string> failed;
    if (streams) {
        const auto seen = look(*streams);
        recordNew(seen);
        failed = restore(seen);
        lower(seen, failed);
        owners_.keepOnly(*streams);
    } else {
        // Nothing was changed: what was asked is refused and the levels stay as they were.
        levels_ = levelsBefore;
        matches_ = matchesBefore;
        memory_.reset();
    }
    outcome.listed = streams.has_value();
    for (const auto& change : changes) {
        if (change.kind == Change::Kind::refresh) {
            continue;
        }
        const bool done =
            streams && (change.kind == Change::Kind::reset ? failed.empty() : !failed.contains(change.bundleID));
        outcome.answers.push_back({change.kind, change.bundleID, change.level, change.request, done});
    }
    outcome.leftovers = !failed.empty() || std::any_of(record_.begin(), record_.end(), [&](const Entry& entry) {
        return !levels_.contains(entry.app);
    });
    return outcome;
}

std::optional<std::vector<StreamOwners::Owner>> StreamLowering::owners() {
    const auto streams = server_.streams();
    if (!streams) {
        return std::nullopt;
    }
    return owners_.owners(*streams);
}

AppMatch StreamLowering::matchOf(const std::string& app) const {
    if (const auto found = known_.find(app); found != known_.end()) {
        return found->second;
    }
    // An application of an earlier run's record that was not looked up: by its application id.
    return {app, {}, std::nullopt};
}

std::vector<StreamLowering::Seen> StreamLowering::look(const std::vector<SoundServer::Stream>& streams) {
    std::vector<Seen> seen;
    seen.reserve(streams.size());
    for (const auto& stream : streams) {
        Seen s{&stream, restoreKeyOf(stream.properties), std::nullopt};
        for (const auto& [bundleID, match] : matches_) {
            if (owners_.belongs(stream, match)) {
                s.lowered = bundleID;
                break;
            }
        }
        seen.push_back(std::move(s));
    }
    return seen;
}

bool StreamLowering::atLoweredLevel(const Seen& seen, const std::vector<Entry>& record) const {
    return std::any_of(record.begin(), record.end(), [&](const Entry& entry) {
        const auto level = levels_.find(entry.app);
        return entry.key == seen.key && level != levels_.end() && atLevel(seen.stream->volume, level->second);
    });
}

void StreamLowering::recordNew(const std::vector<Seen>& seen) {
    auto record = record_;
    // The mute the key's streams have now, which a write of the key's memory keeps.
    for (const auto& s : seen) {
        for (auto& entry : record) {
            if (entry.key == s.key) {
                entry.keyMuted = s.stream->muted;
            }
        }
    }
    const auto hasKey = [&](const std::string& key) {
        return std::any_of(record.begin(), record.end(), [&](const Entry& e) { return e.key == key; });
    };
    // The server's own entries, read once when a key is lowered for the first time.
    std::optional<std::vector<SoundServer::Remembered>> entries;
    bool read = false;
    for (const auto& s : seen) {
        if (!s.lowered || s.key.empty() || std::any_of(record.begin(), record.end(), [&](const Entry& e) {
                return e.key == s.key && e.app == *s.lowered;
            })) {
            continue;
        }
        const auto& stream = *s.stream;
        const auto sibling = std::find_if(record.begin(), record.end(), [&](const Entry& e) { return e.key == s.key; });
        if (sibling != record.end()) {
            Entry entry = *sibling;
            entry.app = *s.lowered;
            // A stream that the server started at another application's lowered level: that level is this
            // program's, the user's is the key's.
            entry.previous =
                atLoweredLevel(s, record) ? fitted(sibling->keyLevel, stream.volume.size()) : levelBefore(stream);
            record.push_back(std::move(entry));
            continue;
        }
        Entry entry{s.key, *s.lowered, levelBefore(stream), levelBefore(stream), stream.muted, false, std::nullopt};
        if (!hasKey(s.key) && memory() == SoundServer::StreamMemory::readable) {
            if (!std::exchange(read, true)) {
                entries = server_.remembered();
            }
            if (entries) {
                entry.savedKnown = true;
                const auto saved =
                    std::find_if(entries->begin(), entries->end(), [&](const auto& r) { return r.key == s.key; });
                if (saved != entries->end()) {
                    entry.saved = *saved;
                    if (!saved->volume.empty()) {
                        entry.keyLevel = fitted(saved->volume, stream.volume.size());
                    }
                }
            }
        }
        record.push_back(std::move(entry));
    }
    // Saved before anything is lowered: a crash in between leaves nothing lowered unrecorded.
    assign(std::move(record));
}

std::set<std::string> StreamLowering::restore(const std::vector<Seen>& seen) {
    std::set<std::string> failed;
    const auto lowered = [&](const Entry& entry) { return levels_.contains(entry.app); };
    if (record_.empty()) {
        return failed;
    }
    // Streams first: those of applications no longer lowered go back to their own level, and a stream of no
    // recorded application that sits at a lowered level (the server gave a newcomer of the key the level this
    // program set) goes to the key's.
    for (const auto& s : seen) {
        if (s.lowered || s.key.empty()) {
            continue;
        }
        const auto& stream = *s.stream;
        const auto owner = std::find_if(record_.begin(), record_.end(), [&](const Entry& entry) {
            return entry.key == s.key && owners_.belongs(stream, matchOf(entry.app));
        });
        std::vector<double> level;
        if (owner != record_.end()) {
            if (lowered(*owner)) {
                continue;
            }
            level = fitted(owner->previous, stream.volume.size());
        } else if (atLoweredLevel(s, record_)) {
            const auto sibling =
                std::find_if(record_.begin(), record_.end(), [&](const Entry& e) { return e.key == s.key; });
            level = fitted(sibling->keyLevel, stream.volume.size());
        } else {
            continue;
        }
        if (level == stream.volume) {
            continue;
        }
        if (!server_.setStreamVolume(stream.index, level) && owner != record_.end()) {
            failed.insert(owner->app);
        }
    }
    // Then the memory of every key no application is lowered on any more, once per key. An entry whose streams
    // are back goes; one whose key is still lowered for another application leaves the memory to the key's last.
    const auto keyHas = [&](const std::string& key, const auto& test) {
        return std::any_of(record_.begin(), record_.end(), [&](const Entry& e) { return e.key == key && test(e); });
    };
    const auto refused = [&](const Entry& e) { return failed.contains(e.app); };
    std::vector<Entry> kept;
    std::map<std::string, bool> memoryBack;
    std::optional<std::optional<std::vector<SoundServer::Remembered>>> current;
    for (const auto& entry : record_) {
        if (lowered(entry) || refused(entry)) {
            kept.push_back(entry);
            continue;
        }
        if (keyHas(entry.key, lowered) || keyHas(entry.key, refused)) {
            continue;
        }
        auto [back, first] = memoryBack.try_emplace(entry.key, false);
        if (first) {
            back->second = writeMemory(entry, current);
        }
        if (!back->second) {
            kept.push_back(entry);
            failed.insert(entry.app);
        }
    }
    assign(std::move(kept));
    return failed;
}

bool StreamLowering::writeMemory(const Entry& entry,
                                 std::optional<std::optional<std::vector<SoundServer::Remembered>>>& current) {
    switch (memory()) {
    case SoundServer::StreamMemory::none:
        return true;
    case SoundServer::StreamMemory::readable: {
        if (!current) {
            current = server_.remembered();
        }
        if (!*current) {
            return false;
        }
        const auto& entries = **current;
        const auto found =
            std::find_if(entries.begin(), entries.end(), [&](const auto& r) { return r.key == entry.key; });
        const bool present = found != entries.end();
        // Only the volume goes back: a device or mute the user chose meanwhile stays.
        if (entry.savedKnown && entry.saved) {
            auto put = present ? *found : *entry.saved;
            put.volume = entry.saved->volume;
            put.channelMap = entry.saved->channelMap;
            return server_.writeRemembered(put);
        }
        if (!present) {
            return true;
        }
        auto put = *found;
        if (entry.savedKnown) {
            // The server had no entry: the one the lowering left goes, unless the user chose something in it.
            if (put.device.empty() && !put.muted) {
                return server_.forgetRemembered(entry.key);
            }
            put.volume.clear();
            put.channelMap.clear();
        } else {
            // Recorded without the server's entry (an older record): its volume goes back to the key's level.
            put.volume = fitted(entry.keyLevel, put.volume.size());
        }
        return server_.writeRemembered(put);
    }
    case SoundServer::StreamMemory::sessionManager:
        // The manager shows nothing but takes a write; without a device it keeps the output it chose, while the
        // mute is replaced, so the streams' own goes with it.
        return server_.writeRemembered({entry.key, "", entry.keyMuted, entry.keyLevel, ""});
    }
    return false;
}

void StreamLowering::lower(const std::vector<Seen>& seen, std::set<std::string>& failed) {
    // In one exchange, so that a crowd of streams costs one round trip and not one each.
    std::vector<SoundServer::StreamVolume> writes;
    std::vector<const std::string*> owners;
    for (const auto& s : seen) {
        if (!s.lowered) {
            continue;
        }
        const double level = levels_.at(*s.lowered);
        const auto& stream = *s.stream;
        if (!atLevel(stream.volume, level)) {
            writes.push_back(
                {stream.index, std::vector<double>(std::max<std::size_t>(stream.volume.size(), 1), level)});
            owners.push_back(&*s.lowered);
        }
    }
    if (writes.empty()) {
        return;
    }
    const auto confirmed = server_.setStreamVolumes(writes);
    for (std::size_t i = 0; i < owners.size(); ++i) {
        if (i >= confirmed.size() || !confirmed[i]) {
            failed.insert(*owners[i]);
        }
    }
}

SoundServer::StreamMemory StreamLowering::memory() {
    if (!memory_) {
        memory_ = server_.streamMemory();
    }
    return *memory_;
}

void StreamLowering::assign(std::vector<Entry> record) {
    if (record == record_) {
        return;
    }
    record_ = std::move(record);
    if (record_.empty()) {
        defaults_.remove(LoweringRecord::defaultsKey);
        return;
    }
    defaults_.setData(LoweringRecord::defaultsKey, LoweringRecord::encode(record_));
}

} // namespace ferlune
