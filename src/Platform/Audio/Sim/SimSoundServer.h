#pragma once

#include "Platform/Audio/SoundProperties.h"
#include "Platform/Audio/SoundServer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace ferlune {

// A sound server held in memory. `reachable` false makes every call fail as with no server; the refuse sets make
// single changes fail; `exchanges` counts the requests, as a real server would see them.
//
// `entries` is the server's stream memory, keyed as both real servers key it (by role before application, so that
// players of one role share an entry). With any `memory`, a stream's volume set by anyone is remembered under its
// key and a stream started with startStream() begins at what its key remembers, as PulseAudio's stream-restore
// and WirePlumber do; with `readable` the entries can be read and are replaced whole by a write (PulseAudio),
// with `sessionManager` nothing can be read and a write without a device keeps the entry's (WirePlumber).
class SimSoundServer final : public SoundServer {
public:
    std::optional<std::vector<Source>> sources() override { return answer(sourceList); }
    std::optional<std::vector<Sink>> sinks() override { return answer(sinkList); }
    SoundServerState state() override {
        if (!reachable) {
            return unreachableAs;
        }
        return sinkList.empty() ? SoundServerState::noOutput : SoundServerState::ready;
    }
    std::optional<std::string> defaultSink() override {
        if (!reachable ||
            !std::any_of(sinkList.begin(), sinkList.end(), [&](const auto& s) { return s.name == defaultName; })) {
            return std::nullopt;
        }
        return defaultName;
    }
    std::optional<std::vector<Recorder>> recorders() override {
        ++recorderReads;
        return answer(recorderList);
    }
    std::optional<std::vector<Stream>> streams() override {
        ++streamReads;
        return answer(streamList);
    }

    // Whether the server reports changes of its inputs; notifyInputsChanged() reports one.
    bool reportsChanges = false;
    std::optional<Subscription> watchInputs(std::function<void()> changed) override {
        if (!reportsChanges) {
            return std::nullopt;
        }
        const int key = ++lastWatcher_;
        watchers_->emplace(key, std::move(changed));
        return Subscription([weak = std::weak_ptr(watchers_), key] {
            if (auto watchers = weak.lock()) {
                watchers->erase(key);
            }
        });
    }
    // Whether the server reports new playback streams; startStream() reports each.
    bool reportsStreams = false;
    // Times the client said it would ask nothing for a while.
    int rests = 0;
    void rest() override { ++rests; }
    std::optional<Subscription> watchStreams(std::function<void()> appeared) override {
        if (!reportsStreams) {
            return std::nullopt;
        }
        const int key = ++lastWatcher_;
        streamWatchers_->emplace(key, std::move(appeared));
        return Subscription([weak = std::weak_ptr(streamWatchers_), key] {
            if (auto watchers = weak.lock()) {
                watchers->erase(key);
            }
        });
    }
    void notifyInputsChanged() {
        const auto watchers = *watchers_;
        for (const auto& entry : watchers) {
            entry.second();
        }
    }

    bool setDefaultSink(const std::string& name) override {
        if (!reachable || refusedSinks.contains(name) ||
            std::none_of(sinkList.begin(), sinkList.end(), [&](const auto& s) { return s.name == name; })) {
            return false;
        }
        defaultName = name;
        return true;
    }
    bool setSourceMute(SourceKey /*key*/, const std::string& name, bool muted) override {
        auto* source = writableSource(name);
        if (source == nullptr) {
            return false;
        }
        source->muted = muted;
        return true;
    }
    bool setSourceVolume(SourceKey /*key*/, const std::string& name, const std::vector<double>& volume) override {
        auto* source = writableSource(name);
        if (source == nullptr || !fits(source->volume, volume)) {
            return false;
        }
        assignVolume(source->volume, volume);
        return true;
    }
    bool setStreamVolume(std::uint32_t index, const std::vector<double>& volume) override {
        ++streamWrites;
        if (beforeStreamWrite) {
            beforeStreamWrite(index);
        }
        const auto found =
            std::find_if(streamList.begin(), streamList.end(), [&](const auto& s) { return s.index == index; });
        if (!reachable || found == streamList.end() || refusedStreams.contains(index) || !fits(found->volume, volume)) {
            return false;
        }
        assignVolume(found->volume, volume);
        remember(*found);
        return true;
    }
    StreamMemory streamMemory() override { return reachable ? memory : StreamMemory::none; }
    std::optional<std::vector<Remembered>> remembered() override {
        if (!reachable || memory == StreamMemory::none) {
            return std::nullopt;
        }
        std::vector<Remembered> list;
        if (memory == StreamMemory::sessionManager) {
            // The manager answers, and lists nothing.
            return list;
        }
        for (const auto& entry : entries) {
            list.push_back(entry.second);
        }
        return list;
    }
    bool writeRemembered(const Remembered& entry) override {
        if (!reachable || memory == StreamMemory::none || refusedKeys.contains(entry.key)) {
            return false;
        }
        auto& kept = entries[entry.key];
        const std::string device = kept.device;
        kept = entry;
        if (memory == StreamMemory::sessionManager && entry.device.empty()) {
            kept.device = device;
        }
        return true;
    }
    bool forgetRemembered(const std::string& key) override {
        if (!reachable || memory == StreamMemory::none || refusedKeys.contains(key)) {
            return false;
        }
        entries.erase(key);
        return true;
    }

    // A client starts a playback stream of `channels` channels; its restore key is made as the server makes it,
    // and it begins at the volume and mute its key remembers.
    Stream& startStream(std::uint32_t index, Properties properties, std::size_t channels = 2) {
        if (properties.find("module-stream-restore.id") == properties.end()) {
            properties["module-stream-restore.id"] = sound::restoreKeyOf(properties);
        }
        Stream stream{index, std::move(properties), std::vector<double>(channels, 1.0), false};
        if (memory != StreamMemory::none) {
            if (const auto found = entries.find(sound::restoreKeyOf(stream.properties)); found != entries.end()) {
                if (!found->second.volume.empty()) {
                    stream.volume = sound::fitted(found->second.volume, channels);
                }
                stream.muted = found->second.muted;
            }
        }
        streamList.push_back(std::move(stream));
        reportStreams();
        return streamList.back();
    }
    // The server answers again and says so, as a real one's watch does once it has connected again.
    void comeBack() {
        reachable = true;
        reportStreams();
    }
    // The stream's client (or the user in a mixer) sets its volume: the server remembers it like any other change.
    void userSetsStream(std::uint32_t index, std::vector<double> volume) {
        for (auto& stream : streamList) {
            if (stream.index == index) {
                stream.volume = std::move(volume);
                remember(stream);
            }
        }
    }
    void endStream(std::uint32_t index) {
        std::erase_if(streamList, [&](const auto& s) { return s.index == index; });
    }

    Source* source(const std::string& name) {
        const auto found =
            std::find_if(sourceList.begin(), sourceList.end(), [&](const auto& s) { return s.name == name; });
        return found != sourceList.end() ? &*found : nullptr;
    }

    bool reachable = true;
    // What an unreachable server is: gone, or there but silent.
    SoundServerState unreachableAs = SoundServerState::noServer;
    std::vector<Source> sourceList;
    std::vector<Sink> sinkList;
    std::string defaultName;
    std::vector<Recorder> recorderList;
    std::vector<Stream> streamList;
    std::set<std::string> refusedSources;
    std::set<std::string> refusedSinks;
    std::set<std::uint32_t> refusedStreams;
    // Keys whose memory refuses a write.
    std::set<std::string> refusedKeys;
    StreamMemory memory = StreamMemory::none;
    std::map<std::string, Remembered> entries;
    int recorderReads = 0;
    int streamReads = 0;
    int streamWrites = 0;
    // Runs as a stream's volume is about to be written.
    std::function<void(std::uint32_t index)> beforeStreamWrite;

private:
    void reportStreams() {
        const auto watchers = *streamWatchers_;
        for (const auto& entry : watchers) {
            entry.second();
        }
    }
    template <typename T> std::optional<T> answer(const T& value) const {
        return reachable ? std::optional<T>(value) : std::nullopt;
    }
    // A real server refuses a volume whose channel count differs from the device's, unless one level is given.
    static bool fits(const std::vector<double>& now, const std::vector<double>& given) {
        return given.size() == 1 || given.size() == now.size();
    }
    static void assignVolume(std::vector<double>& now, const std::vector<double>& given) {
        if (given.size() == 1) {
            std::fill(now.begin(), now.end(), given.front());
        } else {
            now = given;
        }
    }
    void remember(const Stream& stream) {
        if (memory == StreamMemory::none) {
            return;
        }
        const auto key = sound::restoreKeyOf(stream.properties);
        auto& entry = entries[key];
        entry.key = key;
        entry.volume = stream.volume;
        entry.channelMap = stream.volume.size() == 2 ? "front-left,front-right" : "mono";
    }
    Source* writableSource(const std::string& name) {
        return reachable && !refusedSources.contains(name) ? source(name) : nullptr;
    }

    std::shared_ptr<std::map<int, std::function<void()>>> watchers_ =
        std::make_shared<std::map<int, std::function<void()>>>();
    std::shared_ptr<std::map<int, std::function<void()>>> streamWatchers_ =
        std::make_shared<std::map<int, std::function<void()>>>();
    int lastWatcher_ = 0;
};

} // namespace ferlune
