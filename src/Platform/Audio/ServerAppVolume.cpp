#include "ServerAppVolume.h"

#include <algorithm>
#include <utility>

namespace ferlune {

static_assert(StreamLowering::fullLevel == AppVolume::fullLevel);

namespace {

using Change = StreamLowering::Change;

Change resetChange() {
    Change change;
    change.kind = Change::Kind::reset;
    return change;
}

} // namespace

ServerAppVolume::ServerAppVolume(SoundServer& server, RecordStore& defaults, Executor& appVolumeQueue, Executor& main,
                                 Desktop desktop, std::int64_t ownPid, ParentOf parentOf)
    : server_(server), queue_(appVolumeQueue), main_(main), desktop_(std::move(desktop)), ownPid_(ownPid),
      lowering_(std::make_shared<StreamLowering>(server, defaults, StreamOwners(std::move(parentOf), ownPid))) {
    // Whatever an earlier run left lowered is put back at once, its applications' streams recognised as the
    // desktop knows them now.
    std::vector<Change> looks;
    for (const auto& bundleID : lowering_->recordedApps()) {
        looks.push_back({Change::Kind::refresh, bundleID, 1, matchOf(bundleID)});
    }
    post(std::move(looks));
}

ServerAppVolume::~ServerAppVolume() {
    streamReports_.reset();
    watchTask_.cancel();
    lifetime_.end();
}

ServerAppVolume::AppMatch ServerAppVolume::matchOf(const std::string& bundleID) const {
    AppMatch match = desktop_.match ? desktop_.match(bundleID) : AppMatch{bundleID, {}, std::nullopt};
    match.bundleID = bundleID;
    return match;
}

void ServerAppVolume::post(std::vector<Change> changes) {
    if (!lowering_->post(std::move(changes))) {
        return;
    }
    // The run goes ahead even if this object goes meanwhile: what it changes is recorded, and put back at quit
    // or at the next start.
    queue_.async([this, lowering = lowering_, lifetime = lifetime_.token(), &main = main_, &server = server_] {
        auto outcome = lowering->run();
        // Why the streams could not be listed, asked while it is still so.
        const SoundServerState state = outcome.listed ? SoundServerState::ready : server.state();
        if (lowering->holdsNothing()) {
            server.rest();
        }
        main.post(lifetime, [this, outcome = std::move(outcome), state] {
            serverState_ = state;
            answered(outcome);
        });
    });
}

void ServerAppVolume::answered(const StreamLowering::Outcome& outcome) {
    if (outcome.listed) {
        retries_.reset();
    } else {
        retries_.failed();
    }
    leftovers_ = outcome.leftovers;
    auto levels = volumes.value();
    std::vector<std::pair<std::function<void(bool)>, bool>> callbacks;
    for (const auto& answer : outcome.answers) {
        if (answer.kind == Change::Kind::reset) {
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
    updateFollowing();
    if (watchNeeded()) {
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
    const bool missing = needsSoundServer();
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
    post({{Change::Kind::set, bundleID, level, matchOf(bundleID), request}});
    updateFollowing();
    if (level < fullLevel && !streamReports_) {
        startWatch();
    }
}

void ServerAppVolume::resetAll() {
    // Nothing lowered, asked for or left to put back (an earlier run's record is put back at start): the server
    // has nothing to hear, and no queue or watch wakes for it.
    if (!busy()) {
        return;
    }
    resetWanted_ = true;
    if (!resetInFlight_) {
        resetInFlight_ = true;
        post({resetChange()});
    }
    updateFollowing();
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
    const double delay = retries_.delay();
    // A run due later than now wanted (the server answered again) is brought forward.
    if (!watchTask_.isCancelled() && watchTaskDelay_ <= delay) {
        return;
    }
    watchTask_.cancel();
    watchTaskDelay_ = delay;
    watchTask_ = main_.postAfter(delay, lifetime_, [this] { watch(); });
}

void ServerAppVolume::watch() {
    watchTask_ = DelayedTask();
    if (volumes.value().empty() && pending_.empty() && !resetWanted_ && !leftovers_) {
        return;
    }
    // The run's answer arms the next one, as long after as that answer says.
    lookAgain();
}

void ServerAppVolume::lookAgain() {
    std::vector<Change> changes;
    if (resetWanted_ && !resetInFlight_) {
        resetInFlight_ = true;
        changes.push_back(resetChange());
    }
    // The application's processes may have changed since it was lowered.
    for (const auto& [bundleID, level] : volumes.value()) {
        changes.push_back({Change::Kind::refresh, bundleID, level, matchOf(bundleID)});
    }
    post(std::move(changes));
}

bool ServerAppVolume::watchNeeded() const {
    return resetWanted_ || leftovers_ || (!streamReports_ && (!volumes.value().empty() || !pending_.empty()));
}

void ServerAppVolume::followStreams() {
    followWanted_ = true;
    updateFollowing();
}

bool ServerAppVolume::busy() const {
    return !volumes.value().empty() || !pending_.empty() || resetWanted_ || leftovers_;
}

void ServerAppVolume::updateFollowing() {
    const bool wanted = followWanted_ && busy();
    if (!wanted) {
        streamReports_.reset();
        return;
    }
    if (streamReports_) {
        return;
    }
    // Reports come on the server's thread; the subscription ends before this object does.
    streamReports_ = server_.watchStreams(
        [this, lifetime = lifetime_.token(), &main = main_] { main.post(lifetime, [this] { streamsAppeared(); }); });
    if (streamReports_ && !watchNeeded()) {
        watchTask_.cancel();
    }
}

void ServerAppVolume::streamsAppeared() {
    // A new stream may come from a process the application started since it was lowered; after the server came
    // back, what it could not be asked before is asked now.
    if (volumes.value().empty() && pending_.empty() && !leftovers_ && !resetWanted_) {
        return;
    }
    lookAgain();
}

void ServerAppVolume::players(std::function<void(std::vector<Player>)> answer) {
    queue_.async([this, lowering = lowering_, lifetime = lifetime_.token(), answer = std::move(answer),
                  &main = main_]() mutable {
        auto owners = lowering->owners().value_or(std::vector<StreamOwners::Owner>{});
        main.post(lifetime, [this, owners = std::move(owners), answer = std::move(answer)] {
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
                    const auto app = desktop_.appOf ? desktop_.appOf(pid) : std::nullopt;
                    if (app && app->bundleIdentifier && app->pid != ownPid_) {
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

} // namespace ferlune
