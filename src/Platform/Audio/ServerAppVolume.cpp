#include "ServerAppVolume.h"

#include "Platform/Defaults/RecordStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <numeric>
#include <sstream>

namespace ferlune {

namespace {

std::string property(const SoundServer::Properties& properties, const std::string& key) {
    const auto found = properties.find(key);
    return found != properties.end() ? found->second : std::string();
}

std::optional<std::int64_t> pidOf(const SoundServer::Properties& properties) {
    const std::string text = property(properties, "application.process.id");
    std::int64_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc() || end != text.data() + text.size() || pid < 1) {
        return std::nullopt;
    }
    return pid;
}

double mean(const std::vector<double>& volume) {
    if (volume.empty()) {
        return 1;
    }
    return std::accumulate(volume.begin(), volume.end(), 0.0) / static_cast<double>(volume.size());
}

// One raw step of the server's volume scale; closer than this counts as the same level.
constexpr double sameLevel = 1.0 / 65536;

// The key under which the server remembers the volume of a stream's successors.
constexpr const char* restoreKeyProperty = "module-stream-restore.id";

} // namespace

// The lowering itself, on the audio queue: which applications are lowered to which level, and the saved record
// of every stream lowered with the level it had before.
class ServerAppVolume::Lowering {
public:
    struct Entry {
        std::uint32_t index = 0;
        std::string key;
        double previous = 1;
        std::string app;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    // The processes that may own a playback stream: its own and its parents, nearest first.
    struct Owner {
        std::vector<std::int64_t> chain;
        std::string applicationID;
        std::string applicationName;
    };

    Lowering(SoundServer& server, RecordStore& defaults, ParentOf parentOf, std::int64_t ownPid)
        : server_(server), defaults_(defaults), parentOf_(std::move(parentOf)), ownPid_(ownPid) {
        load();
    }

    // Lowers every stream of the application to `level`; false when the server cannot be asked.
    bool apply(const AppMatch& match, double level) {
        const auto streams = server_.streams();
        if (!streams) {
            return false;
        }
        const bool first = !levels_.contains(match.bundleID);
        levels_[match.bundleID] = level;
        auto record = record_;
        for (const auto& stream : *streams) {
            if (!matches(stream, match)) {
                continue;
            }
            const auto known =
                std::find_if(record.begin(), record.end(), [&](const Entry& e) { return e.index == stream.index; });
            if (known == record.end()) {
                // A stream that appeared while the application was lowered started at a level the server chose
                // from its memory of our lowering, so full volume is what it goes back to.
                record.push_back({stream.index, property(stream.properties, restoreKeyProperty),
                                  first ? mean(stream.volume) : 1.0, match.bundleID});
            }
            const bool atLevel = std::all_of(stream.volume.begin(), stream.volume.end(),
                                             [&](double v) { return std::abs(v - level) < sameLevel; });
            if (!atLevel) {
                server_.setStreamVolume(stream.index, level);
            }
        }
        assign(std::move(record));
        return true;
    }

    // Puts the application's lowered streams back; false when the server cannot be asked.
    bool raise(const std::string& bundleID) {
        levels_.erase(bundleID);
        return restore([&](const Entry& entry) { return entry.app == bundleID; });
    }

    bool restoreAll() {
        levels_.clear();
        return restore([](const Entry&) { return true; });
    }

    std::optional<std::vector<Owner>> owners() {
        const auto streams = server_.streams();
        if (!streams) {
            return std::nullopt;
        }
        std::vector<Owner> result;
        for (const auto& stream : *streams) {
            if (stream.corked) {
                continue;
            }
            Owner owner{chainOf(stream), property(stream.properties, "application.id"),
                        property(stream.properties, "application.name")};
            if (!owner.chain.empty() && owner.chain.front() == ownPid_) {
                continue;
            }
            result.push_back(std::move(owner));
        }
        return result;
    }

    const std::vector<Entry>& record() const { return record_; }

private:
    std::vector<std::int64_t> chainOf(const SoundServer::Stream& stream) const {
        std::vector<std::int64_t> chain;
        auto pid = pidOf(stream.properties);
        for (int step = 0; pid && *pid > 1 && step <= parentSteps; ++step) {
            chain.push_back(*pid);
            pid = parentOf_ ? parentOf_(*pid) : std::nullopt;
        }
        return chain;
    }

    bool matches(const SoundServer::Stream& stream, const AppMatch& match) const {
        const auto chain = chainOf(stream);
        if (!chain.empty() && chain.front() == ownPid_) {
            return false;
        }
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

    template <typename Which> bool restore(Which which) {
        const auto streams = server_.streams();
        if (!streams) {
            return false;
        }
        std::vector<Entry> kept;
        for (const auto& entry : record_) {
            if (!which(entry)) {
                kept.push_back(entry);
                continue;
            }
            const auto live = std::find_if(streams->begin(), streams->end(), [&](const auto& s) {
                return s.index == entry.index && property(s.properties, restoreKeyProperty) == entry.key;
            });
            if (live != streams->end()) {
                server_.setStreamVolume(live->index, entry.previous);
            }
            // A server without stream memory refuses this; there is then nothing to rewrite.
            if (!entry.key.empty()) {
                server_.writeRememberedVolume(entry.key, 1.0);
            }
        }
        assign(std::move(kept));
        return true;
    }

    void load() {
        const auto stored = defaults_.data(recordKey);
        if (!stored) {
            return;
        }
        const auto json = nlohmann::json::parse(*stored, nullptr, false);
        if (!json.is_array()) {
            return;
        }
        for (const auto& item : json) {
            if (!item.is_object() || !item.contains("index") || !item["index"].is_number_unsigned() ||
                !item.contains("key") || !item["key"].is_string() || !item.contains("previous") ||
                !item["previous"].is_number() || !item.contains("app") || !item["app"].is_string()) {
                continue;
            }
            record_.push_back({item["index"].get<std::uint32_t>(), item["key"].get<std::string>(),
                               std::clamp(item["previous"].get<double>(), 0.0, 1.0), item["app"].get<std::string>()});
        }
    }

    void assign(std::vector<Entry> record) {
        if (record == record_) {
            return;
        }
        record_ = std::move(record);
        if (record_.empty()) {
            defaults_.remove(recordKey);
            return;
        }
        auto list = nlohmann::json::array();
        for (const auto& entry : record_) {
            list.push_back(
                {{"index", entry.index}, {"key", entry.key}, {"previous", entry.previous}, {"app", entry.app}});
        }
        defaults_.setData(recordKey, list.dump());
    }

    SoundServer& server_;
    RecordStore& defaults_;
    ParentOf parentOf_;
    std::int64_t ownPid_;
    std::map<std::string, double> levels_;
    std::vector<Entry> record_;
};

ServerAppVolume::ServerAppVolume(SoundServer& server, RecordStore& defaults, Executor& audioQueue, Executor& main,
                                 Desktop desktop, std::int64_t ownPid, ParentOf parentOf)
    : audio_(audioQueue), main_(main), desktop_(std::move(desktop)), ownPid_(ownPid), parentOf_(parentOf),
      self_(std::make_shared<ServerAppVolume*>(this)) {
    // Made on the audio queue, where it reads the saved record, and undone there at once: a level left from an
    // earlier run that ended while an application was lowered.
    std::weak_ptr<ServerAppVolume*> weak = self_;
    audio_.sync([&] { lowering_ = std::make_shared<Lowering>(server, defaults, std::move(parentOf), ownPid); });
    audio_.async([lowering = lowering_, weak, &main] {
        const bool reachable = lowering->restoreAll();
        main.async([weak, reachable] {
            if (auto self = weak.lock()) {
                (*self)->answerServer(reachable);
            }
        });
    });
}

ServerAppVolume::~ServerAppVolume() {
    watchTask_.cancel();
    self_.reset();
}

void ServerAppVolume::answerServer(bool reachable) {
    serverMissing_ = !reachable;
}

std::optional<AppVolume::Result> ServerAppVolume::step(const std::optional<RunningApp>& app, bool up, bool fine) {
    if (!app || !app->bundleIdentifier) {
        return std::nullopt;
    }
    const auto& bundleID = *app->bundleIdentifier;
    const auto current = volumes.value().find(bundleID);
    const double change = (fine ? fineStepSize : stepSize) * (up ? 1 : -1);
    const double level = std::clamp((current != volumes.value().end() ? current->second : 1.0) + change, 0.0, 1.0);
    if (!set(level, bundleID)) {
        return std::nullopt;
    }
    return Result{app->localizedName.value_or(bundleID), level};
}

bool ServerAppVolume::set(double level, const std::string& bundleID) {
    level = std::clamp(level, 0.0, 1.0);
    auto levels = volumes.value();
    std::weak_ptr<ServerAppVolume*> weak = self_;
    auto answer = [weak, &main = main_](bool reachable) {
        main.async([weak, reachable] {
            if (auto self = weak.lock()) {
                (*self)->answerServer(reachable);
            }
        });
    };
    if (level >= fullLevel) {
        levels.erase(bundleID);
        audio_.async([lowering = lowering_, bundleID, answer] { answer(lowering->raise(bundleID)); });
    } else {
        levels[bundleID] = level;
        AppMatch match = desktop_.match ? desktop_.match(bundleID) : AppMatch{bundleID, {}, std::nullopt};
        match.bundleID = bundleID;
        audio_.async([lowering = lowering_, match, level, answer] { answer(lowering->apply(match, level)); });
        startWatch();
    }
    if (levels != volumes.value()) {
        volumes.set(std::move(levels));
    }
    // The answer of this very change comes later; a server found missing before refuses it now.
    return !serverMissing_;
}

void ServerAppVolume::resetAll() {
    watchTask_.cancel();
    audio_.async([lowering = lowering_] { lowering->restoreAll(); });
    if (!volumes.value().empty()) {
        volumes.set({});
    }
}

void ServerAppVolume::restoreNow() {
    watchTask_.cancel();
    audio_.sync([lowering = lowering_] { lowering->restoreAll(); });
    if (!volumes.value().empty()) {
        volumes.set({});
    }
}

void ServerAppVolume::startWatch() {
    if (!watchTask_.isCancelled()) {
        return;
    }
    std::weak_ptr<ServerAppVolume*> weak = self_;
    watchTask_ = main_.after(watchInterval, [weak] {
        if (auto self = weak.lock()) {
            (*self)->watch();
        }
    });
}

void ServerAppVolume::watch() {
    watchTask_ = DelayedTask();
    if (volumes.value().empty()) {
        return;
    }
    for (const auto& [bundleID, level] : volumes.value()) {
        AppMatch match = desktop_.match ? desktop_.match(bundleID) : AppMatch{bundleID, {}, std::nullopt};
        match.bundleID = bundleID;
        audio_.async([lowering = lowering_, match, level = level] { lowering->apply(match, level); });
    }
    startWatch();
}

void ServerAppVolume::players(std::function<void(std::vector<Player>)> answer) {
    std::weak_ptr<ServerAppVolume*> weak = self_;
    audio_.async([lowering = lowering_, weak, answer = std::move(answer), &main = main_]() mutable {
        auto owners = lowering->owners().value_or(std::vector<Lowering::Owner>{});
        main.async([weak, owners = std::move(owners), answer = std::move(answer)] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            std::vector<Player> result;
            auto add = [&](Player player) {
                if (std::none_of(result.begin(), result.end(),
                                 [&](const Player& p) { return p.bundleID == player.bundleID; })) {
                    result.push_back(std::move(player));
                }
            };
            for (const auto& owner : owners) {
                std::optional<Player> found;
                for (const auto pid : owner.chain) {
                    const auto app = (*self)->desktop_.appOf ? (*self)->desktop_.appOf(pid) : std::nullopt;
                    if (app && app->bundleIdentifier && app->pid != (*self)->ownPid_) {
                        found = Player{*app->bundleIdentifier, app->localizedName.value_or(*app->bundleIdentifier)};
                        break;
                    }
                }
                if (!found && !owner.applicationID.empty()) {
                    found = Player{owner.applicationID,
                                   owner.applicationName.empty() ? owner.applicationID : owner.applicationName};
                }
                if (found) {
                    add(std::move(*found));
                }
            }
            answer(std::move(result));
        });
    });
}

std::optional<std::int64_t> ServerAppVolume::procParent(std::int64_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(file, stat)) {
        return std::nullopt;
    }
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, so read after the last ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    std::int64_t parent = 0;
    if (!(rest >> state >> parent) || parent < 1) {
        return std::nullopt;
    }
    return parent;
}

} // namespace ferlune
