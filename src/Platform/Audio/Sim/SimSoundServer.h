#pragma once

#include "Platform/Audio/SoundServer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace ferlune {

// A sound server held in memory. `reachable` false makes every call fail as with no server; the refuse sets make
// single changes fail; `remembered` holds what writeRememberedVolume wrote.
class SimSoundServer final : public SoundServer {
public:
    std::optional<std::vector<Source>> sources() override { return answer(sourceList); }
    std::optional<std::vector<Sink>> sinks() override { return answer(sinkList); }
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
    std::optional<std::vector<Stream>> streams() override { return answer(streamList); }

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
    bool setSourceMute(const std::string& name, bool muted) override {
        auto* source = writableSource(name);
        if (source == nullptr) {
            return false;
        }
        source->muted = muted;
        return true;
    }
    bool setSourceVolume(const std::string& name, double level) override {
        auto* source = writableSource(name);
        if (source == nullptr) {
            return false;
        }
        std::fill(source->volume.begin(), source->volume.end(), level);
        return true;
    }
    bool setStreamVolume(std::uint32_t index, double level) override {
        const auto found =
            std::find_if(streamList.begin(), streamList.end(), [&](const auto& s) { return s.index == index; });
        if (!reachable || found == streamList.end()) {
            return false;
        }
        std::fill(found->volume.begin(), found->volume.end(), level);
        return true;
    }
    bool writeRememberedVolume(const std::string& key, double level) override {
        if (!reachable) {
            return false;
        }
        remembered[key] = level;
        return true;
    }

    Source* source(const std::string& name) {
        const auto found =
            std::find_if(sourceList.begin(), sourceList.end(), [&](const auto& s) { return s.name == name; });
        return found != sourceList.end() ? &*found : nullptr;
    }

    bool reachable = true;
    std::vector<Source> sourceList;
    std::vector<Sink> sinkList;
    std::string defaultName;
    std::vector<Recorder> recorderList;
    std::vector<Stream> streamList;
    std::set<std::string> refusedSources;
    std::set<std::string> refusedSinks;
    std::map<std::string, double> remembered;
    int recorderReads = 0;

private:
    template <typename T> std::optional<T> answer(const T& value) const {
        return reachable ? std::optional<T>(value) : std::nullopt;
    }
    Source* writableSource(const std::string& name) {
        return reachable && !refusedSources.contains(name) ? source(name) : nullptr;
    }

    std::shared_ptr<std::map<int, std::function<void()>>> watchers_ =
        std::make_shared<std::map<int, std::function<void()>>>();
    int lastWatcher_ = 0;
};

} // namespace ferlune
