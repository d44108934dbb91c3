#include "ServerAppVolume.h"

#include "Platform/Defaults/RecordStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <mutex>
#include <numeric>
#include <set>
#include <sstream>
#include <utility>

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

// `volume` for a stream of `channels` channels: as it is when the counts agree, else its mean on every channel.
std::vector<double> fitted(const std::vector<double>& volume, std::size_t channels) {
    if (volume.size() == channels || channels == 0) {
        return volume;
    }
    return std::vector<double>(channels, mean(volume));
}

// One raw step of the server's volume scale; closer than this counts as the same level.
constexpr double sameLevel = 1.0 / 65536;

// The key under which the server remembers the level of a stream's successors. Both servers show it on the
// stream; without it, it is made as the server makes it: by role, then application id, application name, media
// name.
std::string restoreKeyOf(const SoundServer::Properties& properties) {
    if (auto key = property(properties, "module-stream-restore.id"); !key.empty()) {
        return key;
    }
    for (const auto& [property_, prefix] : {std::pair{"media.role", "sink-input-by-media-role:"},
                                            std::pair{"application.id", "sink-input-by-application-id:"},
                                            std::pair{"application.name", "sink-input-by-application-name:"},
                                            std::pair{"media.name", "sink-input-by-media-name:"}}) {
        if (auto value = property(properties, property_); !value.empty()) {
            return prefix + value;
        }
    }
    return {};
}

std::optional<std::vector<double>> levelsFrom(const nlohmann::json& value) {
    if (value.is_number()) {
        return std::vector<double>{std::clamp(value.get<double>(), 0.0, 1.0)};
    }
    if (!value.is_array() || value.empty() ||
        !std::all_of(value.begin(), value.end(), [](const auto& v) { return v.is_number(); })) {
        return std::nullopt;
    }
    std::vector<double> levels;
    for (const auto& v : value) {
        levels.push_back(std::clamp(v.get<double>(), 0.0, 1.0));
    }
    return levels;
}

nlohmann::json jsonOf(const SoundServer::Remembered& entry) {
    return {
        {"device", entry.device}, {"muted", entry.muted}, {"volume", entry.volume}, {"channelMap", entry.channelMap}};
}

std::optional<SoundServer::Remembered> rememberedFrom(const std::string& key, const nlohmann::json& value) {
    if (!value.is_object() || !value.contains("device") || !value["device"].is_string() || !value.contains("muted") ||
        !value["muted"].is_boolean() || !value.contains("volume") || !value.contains("channelMap") ||
        !value["channelMap"].is_string()) {
        return std::nullopt;
    }
    auto volume = levelsFrom(value["volume"]);
    if (!volume && !(value["volume"].is_array() && value["volume"].empty())) {
        return std::nullopt;
    }
    return SoundServer::Remembered{key, value["device"].get<std::string>(), value["muted"].get<bool>(),
                                   volume.value_or(std::vector<double>{}), value["channelMap"].get<std::string>()};
}

} // namespace

// A change the main thread asks of the app-volume queue.
struct ServerAppVolumeChange {
    enum class Kind : std::uint8_t { set, reset, refresh };
    Kind kind = Kind::refresh;
    std::string bundleID;
    double level = 1;
    ServerAppVolume::AppMatch match;
    std::uint64_t request = 0;
};

namespace {

ServerAppVolumeChange resetChange() {
    ServerAppVolumeChange change;
    change.kind = ServerAppVolumeChange::Kind::reset;
    return change;
}

} // namespace

// What one run on the app-volume queue tells the main thread, in the order the changes were asked.
struct ServerAppVolume::Outcome {
    struct Answer {
        ServerAppVolumeChange::Kind kind = ServerAppVolumeChange::Kind::set;
        std::string bundleID;
        double level = 1;
        std::uint64_t request = 0;
        bool done = false;
    };
    bool listed = false;
    std::vector<Answer> answers;
    // Record entries that wait for their key's next stream.
    bool leftovers = false;
};

// The lowering itself, on the app-volume queue: which applications are lowered to which level, and the saved
// record of every restore key lowered, with its level and server entry from before. Only the mailbox is shared
// with the main thread.
class ServerAppVolume::Lowering {
public:
    using Change = ServerAppVolumeChange;
    struct Entry {
        std::string key;
        std::string app;
        // The streams' level per channel before the first lowering.
        std::vector<double> previous;
        // Whether the server's entry was read when the key was first lowered; `saved` is that entry, none when
        // the server had none.
        bool savedKnown = false;
        std::optional<SoundServer::Remembered> saved;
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

    // Any thread. True when no run is queued yet: the caller queues one.
    bool post(std::vector<Change> changes) {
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

    // One run: everything asked since the last one, on one listing of the streams.
    Outcome run() {
        std::vector<Change> changes;
        {
            std::lock_guard guard(mailLock_);
            changes.swap(mail_);
            scheduled_ = false;
        }
        Outcome outcome;
        // The first run always asks the server, so that a missing one is known before the first change.
        if (changes.empty() && levels_.empty() && record_.empty() && std::exchange(asked_, true)) {
            outcome.listed = true;
            return outcome;
        }
        const auto levelsBefore = levels_;
        const auto matchesBefore = matches_;
        for (const auto& change : changes) {
            switch (change.kind) {
            case Change::Kind::set:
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
                if (levels_.contains(change.bundleID)) {
                    matches_[change.bundleID] = change.match;
                }
                break;
            }
        }
        const auto streams = server_.streams();
        std::set<std::string> failed;
        if (streams) {
            failed = restore(*streams);
            lower(*streams, failed);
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
        outcome.leftovers = std::any_of(record_.begin(), record_.end(),
                                        [&](const Entry& entry) { return !levels_.contains(entry.app); });
        return outcome;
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

    bool matches(const SoundServer::Stream& stream, const std::vector<std::int64_t>& chain,
                 const AppMatch& match) const {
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

    // The lowered application a stream belongs to, none when it belongs to none (or to this program).
    std::optional<std::string> lowered(const SoundServer::Stream& stream) const {
        const auto chain = chainOf(stream);
        if (!chain.empty() && chain.front() == ownPid_) {
            return std::nullopt;
        }
        for (const auto& [bundleID, match] : matches_) {
            if (matches(stream, chain, match)) {
                return bundleID;
            }
        }
        return std::nullopt;
    }

    SoundServer::StreamMemory memory() {
        if (!memory_) {
            memory_ = server_.streamMemory();
        }
        return *memory_;
    }

    // The level a stream goes back to. PipeWire lists a stream it is still setting up (not yet linked to an output,
    // or corked before its first sound) at 0 %: such a stream goes back to full, the level a new stream starts at,
    // never to silence.
    static std::vector<double> levelBefore(const SoundServer::Stream& stream) {
        const bool silent = std::all_of(stream.volume.begin(), stream.volume.end(), [](double v) { return v == 0; });
        if (stream.volume.empty() || (silent && (!stream.linked || stream.corked))) {
            return {1.0};
        }
        return stream.volume;
    }

    // Records the restore keys seen for the first time, then lowers the streams of lowered applications.
    void lower(const std::vector<SoundServer::Stream>& streams, std::set<std::string>& failed) {
        std::vector<std::pair<const SoundServer::Stream*, std::string>> targets;
        std::vector<Entry> added;
        for (const auto& stream : streams) {
            auto app = lowered(stream);
            if (!app) {
                continue;
            }
            const std::string key = restoreKeyOf(stream.properties);
            const auto known = [&](const Entry& e) { return e.key == key; };
            if (!key.empty() && std::none_of(record_.begin(), record_.end(), known) &&
                std::none_of(added.begin(), added.end(), known)) {
                added.push_back({key, *app, levelBefore(stream), false, std::nullopt});
            }
            targets.emplace_back(&stream, std::move(*app));
        }
        if (!added.empty()) {
            if (memory() == SoundServer::StreamMemory::readable) {
                if (const auto entries = server_.remembered()) {
                    for (auto& entry : added) {
                        entry.savedKnown = true;
                        const auto saved = std::find_if(entries->begin(), entries->end(),
                                                        [&](const auto& r) { return r.key == entry.key; });
                        if (saved != entries->end()) {
                            entry.saved = *saved;
                        }
                    }
                }
            }
            // Recorded before anything is lowered: a crash in between leaves nothing lowered unrecorded.
            auto record = record_;
            record.insert(record.end(), added.begin(), added.end());
            assign(std::move(record));
        }
        for (const auto& [stream, app] : targets) {
            const double level = levels_.at(app);
            const bool atLevel = std::all_of(stream->volume.begin(), stream->volume.end(),
                                             [&](double v) { return std::abs(v - level) < sameLevel; });
            if (!atLevel &&
                !server_.setStreamVolume(stream->index,
                                         std::vector<double>(std::max<std::size_t>(stream->volume.size(), 1), level))) {
                failed.insert(app);
            }
        }
    }

    // Puts back every recorded key whose application is no longer lowered; the applications whose streams or
    // server entries refused are answered.
    std::set<std::string> restore(const std::vector<SoundServer::Stream>& streams) {
        std::set<std::string> failed;
        std::vector<Entry> kept;
        std::optional<std::optional<std::vector<SoundServer::Remembered>>> current;
        for (const auto& entry : record_) {
            if (levels_.contains(entry.app)) {
                kept.push_back(entry);
                continue;
            }
            int live = 0;
            bool written = true;
            for (const auto& stream : streams) {
                if (restoreKeyOf(stream.properties) == entry.key) {
                    ++live;
                    written =
                        server_.setStreamVolume(stream.index, fitted(entry.previous, stream.volume.size())) && written;
                }
            }
            bool done = written;
            switch (memory()) {
            case SoundServer::StreamMemory::none:
                break;
            case SoundServer::StreamMemory::readable:
                if (entry.savedKnown) {
                    done =
                        (entry.saved ? server_.writeRemembered(*entry.saved) : server_.forgetRemembered(entry.key)) &&
                        done;
                } else {
                    // Recorded without the server's entry (an older record): its device and mute stay, its volume
                    // goes back to the streams' level.
                    if (!current) {
                        current = server_.remembered();
                    }
                    const auto& entries = *current;
                    const auto found = entries ? std::find_if(entries->begin(), entries->end(),
                                                              [&](const auto& r) { return r.key == entry.key; })
                                               : std::vector<SoundServer::Remembered>::const_iterator{};
                    if (entries && found != entries->end()) {
                        auto put = *found;
                        put.volume = fitted(entry.previous, put.volume.size());
                        done = server_.writeRemembered(put) && done;
                    }
                }
                break;
            case SoundServer::StreamMemory::sessionManager:
                // The manager keeps the level a stream had last: nothing is back until a live stream is.
                if (live == 0) {
                    kept.push_back(entry);
                    continue;
                }
                break;
            }
            if (!done) {
                kept.push_back(entry);
                failed.insert(entry.app);
            }
        }
        assign(std::move(kept));
        return failed;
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
            if (!item.is_object() || !item.contains("key") || !item["key"].is_string() || !item.contains("app") ||
                !item["app"].is_string() || !item.contains("previous")) {
                continue;
            }
            auto previous = levelsFrom(item["previous"]);
            const auto key = item["key"].get<std::string>();
            if (!previous || key.empty() ||
                std::any_of(record_.begin(), record_.end(), [&](const Entry& e) { return e.key == key; })) {
                continue;
            }
            Entry entry{key, item["app"].get<std::string>(), std::move(*previous), false, std::nullopt};
            if (item.contains("savedKnown") && item["savedKnown"].is_boolean() && item["savedKnown"].get<bool>()) {
                entry.savedKnown = true;
                if (item.contains("saved") && !item["saved"].is_null()) {
                    entry.saved = rememberedFrom(key, item["saved"]);
                    entry.savedKnown = entry.saved.has_value();
                }
            }
            record_.push_back(std::move(entry));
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
            nlohmann::json item = {
                {"key", entry.key}, {"app", entry.app}, {"previous", entry.previous}, {"savedKnown", entry.savedKnown}};
            item["saved"] = entry.saved ? jsonOf(*entry.saved) : nlohmann::json();
            list.push_back(std::move(item));
        }
        defaults_.setData(recordKey, list.dump());
    }

    SoundServer& server_;
    RecordStore& defaults_;
    ParentOf parentOf_;
    std::int64_t ownPid_;
    std::map<std::string, double> levels_;
    std::map<std::string, AppMatch> matches_;
    std::vector<Entry> record_;
    // Looked up once, again after the server could not be listed.
    std::optional<SoundServer::StreamMemory> memory_;
    bool asked_ = false;

    std::mutex mailLock_;
    std::vector<Change> mail_;
    bool scheduled_ = false;
};

ServerAppVolume::ServerAppVolume(SoundServer& server, RecordStore& defaults, Executor& appVolumeQueue, Executor& main,
                                 Desktop desktop, std::int64_t ownPid, ParentOf parentOf)
    : queue_(appVolumeQueue), main_(main), desktop_(std::move(desktop)), ownPid_(ownPid),
      lowering_(std::make_shared<Lowering>(server, defaults, std::move(parentOf), ownPid)),
      self_(std::make_shared<ServerAppVolume*>(this)) {
    // Whatever an earlier run left lowered is put back at once.
    post({});
}

ServerAppVolume::~ServerAppVolume() {
    watchTask_.cancel();
    self_.reset();
}

ServerAppVolume::AppMatch ServerAppVolume::matchOf(const std::string& bundleID) const {
    AppMatch match = desktop_.match ? desktop_.match(bundleID) : AppMatch{bundleID, {}, std::nullopt};
    match.bundleID = bundleID;
    return match;
}

void ServerAppVolume::post(std::vector<ServerAppVolumeChange> changes) {
    if (!lowering_->post(std::move(changes))) {
        return;
    }
    std::weak_ptr<ServerAppVolume*> weak = self_;
    queue_.async([lowering = lowering_, weak, &main = main_] {
        auto outcome = lowering->run();
        main.async([weak, outcome = std::move(outcome)] {
            if (auto self = weak.lock()) {
                (*self)->answered(outcome);
            }
        });
    });
}

void ServerAppVolume::answered(const Outcome& outcome) {
    serverMissing_ = !outcome.listed;
    leftovers_ = outcome.leftovers;
    auto levels = volumes.value();
    std::vector<std::pair<std::function<void(bool)>, bool>> callbacks;
    for (const auto& answer : outcome.answers) {
        if (answer.kind == ServerAppVolumeChange::Kind::reset) {
            resetInFlight_ = false;
            if (answer.done) {
                resetWanted_ = false;
                levels.clear();
            }
            continue;
        }
        const auto pending = pending_.find(answer.bundleID);
        const bool latest = pending != pending_.end() && pending->second.request == answer.request;
        if (latest) {
            pending_.erase(pending);
        }
        if (answer.done && latest) {
            if (answer.level >= fullLevel) {
                levels.erase(answer.bundleID);
            } else {
                levels[answer.bundleID] = answer.level;
            }
        }
        if (auto callback = answers_.extract(answer.request); callback && callback.mapped()) {
            callbacks.emplace_back(std::move(callback.mapped()), answer.done);
        }
    }
    if (levels != volumes.value()) {
        volumes.set(std::move(levels));
    }
    for (auto& [callback, done] : callbacks) {
        callback(done);
    }
    if (resetWanted_ || leftovers_ || !volumes.value().empty()) {
        startWatch();
    }
}

std::optional<AppVolume::Result> ServerAppVolume::step(const std::optional<RunningApp>& app, bool up, bool fine) {
    if (!app || !app->bundleIdentifier) {
        return std::nullopt;
    }
    const auto& bundleID = *app->bundleIdentifier;
    // Steps made faster than the server answers build on each other.
    double current = 1.0;
    if (const auto pending = pending_.find(bundleID); pending != pending_.end()) {
        current = pending->second.level;
    } else if (const auto stored = volumes.value().find(bundleID); stored != volumes.value().end()) {
        current = stored->second;
    }
    const double change = (fine ? fineStepSize : stepSize) * (up ? 1 : -1);
    const double level = std::clamp(current + change, 0.0, 1.0);
    const bool missing = serverMissing_;
    set(level, bundleID, nullptr);
    // The answer of this very change comes later; a server found missing before refuses it now.
    if (missing) {
        return std::nullopt;
    }
    return Result{app->localizedName.value_or(bundleID), level};
}

void ServerAppVolume::set(double level, const std::string& bundleID, std::function<void(bool)> answer) {
    level = std::clamp(level, 0.0, 1.0);
    const std::uint64_t request = ++lastRequest_;
    pending_[bundleID] = {level, request};
    answers_[request] = std::move(answer);
    post({{ServerAppVolumeChange::Kind::set, bundleID, level,
           level < fullLevel ? matchOf(bundleID) : AppMatch{bundleID, {}, std::nullopt}, request}});
    if (level < fullLevel) {
        startWatch();
    }
}

void ServerAppVolume::resetAll() {
    resetWanted_ = true;
    if (!resetInFlight_) {
        resetInFlight_ = true;
        post({resetChange()});
    }
    startWatch();
}

void ServerAppVolume::restoreNow() {
    watchTask_.cancel();
    lowering_->post({resetChange()});
    queue_.sync([lowering = lowering_] { lowering->run(); });
    resetWanted_ = false;
    pending_.clear();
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
    if (volumes.value().empty() && pending_.empty() && !resetWanted_ && !leftovers_) {
        return;
    }
    std::vector<ServerAppVolumeChange> changes;
    if (resetWanted_ && !resetInFlight_) {
        resetInFlight_ = true;
        changes.push_back(resetChange());
    }
    // The application's processes may have changed since it was lowered.
    for (const auto& [bundleID, level] : volumes.value()) {
        changes.push_back({ServerAppVolumeChange::Kind::refresh, bundleID, level, matchOf(bundleID)});
    }
    post(std::move(changes));
    startWatch();
}

void ServerAppVolume::players(std::function<void(std::vector<Player>)> answer) {
    std::weak_ptr<ServerAppVolume*> weak = self_;
    queue_.async([lowering = lowering_, weak, answer = std::move(answer), &main = main_]() mutable {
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
