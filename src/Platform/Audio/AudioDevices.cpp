/*
 * Keeps the program's microphone mute as a record of exactly the changes it made, stored under
 * transactionKey, and checks that record against the sources the sound server lists each time it
 * is asked. loadTransaction reads the record on first use. toggleMic first asks isMicMuted, which
 * reduces the record, then either restores the recorded changes or mutes every microphone anew.
 * beginTalk and endTalk drive the same toggle and mark the hold under talkHoldKey, so a hold cut
 * short is muted again at the next start. Output switching walks outputDevices cyclically, and
 * call detection lists uncorked recorders on non-monitor sources.
 */
#include "AudioDevices.h"

#include "Platform/Audio/DeviceKind.h"
#include "Platform/Audio/SoundProperties.h"
#include "Platform/Defaults/RecordStore.h"

#include <algorithm>
#include <cctype>

namespace ferlune {

using sound::mean;
using sound::pidOf;
using sound::property;

namespace {

// Each char goes to tolower as unsigned char, since a negative char value is outside the range
// tolower accepts; used for the case-insensitive matching below.
std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Matches by source name, which a recorded change keeps as its uid; the pointer points into
// `sources` and is valid only while that vector lives.
const SoundServer::Source* findSource(const std::vector<SoundServer::Source>& sources, const std::string& name) {
    const auto found = std::find_if(sources.begin(), sources.end(), [&](const auto& s) { return s.name == name; });
    return found != sources.end() ? &*found : nullptr;
}

} // namespace

AudioDevices::AudioDevices(SoundServer& server, RecordStore& defaults, AppOfProcess appOfProcess, std::int64_t ownPid)
    : server_(server), defaults_(defaults), appOfProcess_(std::move(appOfProcess)), ownPid_(ownPid) {}

bool AudioDevices::isMicrophone(const SoundServer::Source& source) {
    return !source.monitor && deviceKind(source.properties) == DeviceKind::hardware;
}

// --- Microphones ---

std::vector<SoundServer::Source> AudioDevices::inputDevices() {
    // An unreadable server yields an empty list, so callers see it as having no microphones.
    auto sources = server_.sources().value_or(std::vector<SoundServer::Source>{});
    std::erase_if(sources, [](const auto& source) { return !isMicrophone(source); });
    return sources;
}

void AudioDevices::loadTransaction() {
    // muteAfterHold_ is read only on the first load; the mute below is then tried on each call
    // until the server answers once.
    if (!loaded_) {
        loaded_ = true;
        if (const auto stored = defaults_.data(transactionKey)) {
            transaction_ = MicChange::decode(*stored).value_or(std::vector<MicChange>{});
        }
        muteAfterHold_ = defaults_.data(talkHoldKey).has_value();
    }
    // A push-to-talk hold had opened the microphone when the program ended (killed, or its display lost): the
    // microphone is muted again, once the server can be asked.
    if (muteAfterHold_ && !talkReopened) {
        const auto sources = server_.sources();
        // With the server unreadable the flag stays set, and the next call tries again.
        if (!sources) {
            return;
        }
        // Cleared before mute(), because mute() reaches loadTransaction again through
        // assignTransaction and would otherwise mute a second time.
        muteAfterHold_ = false;
        mute(*sources);
        // Also cleared here for the case where mute() changed nothing and so left the mark in
        // place.
        holdOpened(false);
    }
}

void AudioDevices::holdOpened(bool opened) {
    // The key's presence is the whole mark; removal is skipped when it is already absent, saving a
    // store write.
    if (opened) {
        defaults_.setData(talkHoldKey, "1");
    } else if (defaults_.data(talkHoldKey)) {
        defaults_.remove(talkHoldKey);
    }
}

void AudioDevices::openReturned() {
    // Sources are read only once a change marked openOnReturn is met. A returned device whose
    // write succeeds drops out of the record; every other change, a failed write included, stays
    // for a later try.
    std::optional<std::vector<SoundServer::Source>> sources;
    std::vector<MicChange> kept;
    bool opened = false;
    for (const auto& change : transaction_) {
        if (change.openOnReturn) {
            if (!sources) {
                sources = server_.sources().value_or(std::vector<SoundServer::Source>{});
            }
            if (findSource(*sources, change.uid) != nullptr && write(change)) {
                opened = true;
                continue;
            }
        }
        kept.push_back(change);
    }
    // The record is rewritten only when some device was opened.
    if (opened) {
        assignTransaction(std::move(kept));
    }
}

bool AudioDevices::write(const MicChange& change) {
    if (change.usesMute) {
        return server_.setSourceMute({}, change.uid, false);
    }
    // Puts back each channel's stored volume, or the single previousVolume when none were stored:
    // channelVolumes {0.4, 0.6} writes both, while an empty list with previousVolume 0.5 writes
    // {0.5}.
    std::vector<double> volume(change.channelVolumes.begin(), change.channelVolumes.end());
    if (volume.empty()) {
        volume.push_back(change.previousVolume);
    }
    return server_.setSourceVolume({}, change.uid, volume);
}

const std::vector<MicChange>& AudioDevices::micTransaction() {
    loadTransaction();
    return transaction_;
}

void AudioDevices::assignTransaction(std::vector<MicChange> changes) {
    loadTransaction();
    // An unchanged record skips the store write.
    if (changes == transaction_) {
        return;
    }
    transaction_ = std::move(changes);
    // An empty record removes the key, so nothing stays stored once every change is undone.
    if (transaction_.empty()) {
        defaults_.remove(transactionKey);
    } else {
        defaults_.setData(transactionKey, MicChange::encode(transaction_));
    }
}

AudioDevices::ChangeState AudioDevices::stateOf(const MicChange& change,
                                                const std::vector<SoundServer::Source>& sources) {
    const auto* source = findSource(sources, change.uid);
    if (source == nullptr) {
        return ChangeState::gone;
    }
    if (change.usesMute) {
        return source->muted ? ChangeState::muted : ChangeState::open;
    }
    // A volume change counts as muted only while the mean volume is exactly zero; a source with no
    // volumes reads as open.
    return !source->volume.empty() && mean(source->volume) == 0 ? ChangeState::muted : ChangeState::open;
}

bool AudioDevices::isMicMuted() {
    loadTransaction();
    // Returned devices are opened first, so the states below see them as they are now.
    if (std::any_of(transaction_.begin(), transaction_.end(), [](const auto& c) { return c.openOnReturn; })) {
        openReturned();
    }
    if (transaction_.empty()) {
        return false;
    }
    // An unreadable server shows no device, so every change counts as gone and is kept.
    const auto sources = server_.sources().value_or(std::vector<SoundServer::Source>{});
    std::vector<MicChange> gone;
    for (const auto& change : transaction_) {
        switch (stateOf(change, sources)) {
        case ChangeState::muted:
            // One present change still muted means the mute holds; the record is left as it is.
            return true;
        case ChangeState::gone:
            // The user opened the others meanwhile: this one is opened when it returns.
            gone.push_back(change);
            gone.back().openOnReturn = true;
            break;
        case ChangeState::open:
            break;
        }
    }
    // Reached only with no present change muted: the open ones drop out, leaving the gone devices
    // marked to open on return, or an empty record.
    assignTransaction(std::move(gone));
    return false;
}

bool AudioDevices::restore() {
    // Each present device is written back; a failed write keeps its change and sets presentKept,
    // so toggleMic reports the microphone as still muted. Absent devices stay in the record,
    // marked to open once they return.
    const auto sources = server_.sources().value_or(std::vector<SoundServer::Source>{});
    std::vector<MicChange> kept;
    bool presentKept = false;
    for (const auto& change : transaction_) {
        if (findSource(sources, change.uid) == nullptr) {
            kept.push_back(change);
            kept.back().openOnReturn = true;
            continue;
        }
        if (!write(change)) {
            kept.push_back(change);
            presentKept = true;
        }
    }
    assignTransaction(std::move(kept));
    return presentKept;
}

std::optional<bool> AudioDevices::mute(const std::vector<SoundServer::Source>& sources) {
    // Records only the changes the server confirmed. When nothing was changed, none is returned
    // and the record stays as it was.
    std::vector<MicChange> made;
    for (const auto& source : sources) {
        if (!isMicrophone(source)) {
            continue;
        }
        if (!source.muted) {
            if (server_.setSourceMute({}, source.name, true)) {
                made.push_back({source.name, 0, true, 0, {}});
            }
            continue;
        }
        // Muted already, by someone else: silence its volume too, so that unmuting it elsewhere stays quiet.
        const double previous = mean(source.volume);
        // A source already muted at zero volume is left out of the record, as there is nothing to
        // undo.
        if (previous > 0 && server_.setSourceVolume({}, source.name, {0.0})) {
            made.push_back({source.name, 0, false, static_cast<float>(previous),
                            std::vector<float>(source.volume.begin(), source.volume.end())});
        }
    }
    if (made.empty()) {
        return std::nullopt;
    }
    // The record now holds only changes of devices that are gone (isMicMuted reduced it); they stay, so that such
    // a microphone is opened by the next restore after it returns.
    std::vector<MicChange> changes = transaction_;
    for (auto& change : changes) {
        // Muted again: a device that returns now stays as the server gives it back.
        change.openOnReturn = false;
    }
    changes.insert(changes.end(), made.begin(), made.end());
    assignTransaction(std::move(changes));
    // A fresh mute ends any hold mark: the microphone is no longer one that a hold opened.
    holdOpened(false);
    return true;
}

std::optional<bool> AudioDevices::toggleMic() {
    // With a mute in effect, restore's result is returned as is (true still muted, false open);
    // otherwise an unreadable server gives none.
    if (isMicMuted()) {
        return restore();
    }
    const auto sources = server_.sources();
    if (!sources) {
        return std::nullopt;
    }
    return mute(*sources);
}

bool AudioDevices::beginTalk() {
    // An earlier endTalk failed to mute, so the microphone is still open from that hold; this hold
    // takes it over without asking the server.
    if (muteRetryPending) {
        muteRetryPending = false;
        talkReopened = true;
        return true;
    }
    // Nothing to open when a hold has already opened it or the program holds no mute.
    if (talkReopened || !isMicMuted()) {
        return false;
    }
    // Recorded before the microphone opens, so that a program killed during the hold mutes it at its next start.
    holdOpened(true);
    // Only a restore that left no present change muted counts as opened; a partial restore clears
    // the hold mark again.
    const bool reopened = toggleMic() == false;
    if (!reopened) {
        holdOpened(false);
    }
    talkReopened = reopened;
    return reopened;
}

bool AudioDevices::endTalk() {
    if (!talkReopened) {
        return false;
    }
    talkReopened = false;
    // A mute made meanwhile by other means already ends the hold; otherwise toggleMic mutes, and
    // only a confirmed mute (true) clears the mark.
    if (isMicMuted() || toggleMic() == true) {
        holdOpened(false);
        return true;
    }
    // On failure the next beginTalk takes over the open microphone, and the talkHoldKey mark
    // stays, so a restart mutes it.
    muteRetryPending = true;
    return false;
}

// --- Outputs ---

std::string AudioDevices::symbol(const SoundServer::Sink& sink) {
    const auto& p = sink.properties;
    const std::string name = lowered(sink.description + " " + sink.name);
    // The checks run in order and the first match wins: AirPods are caught before the Bluetooth
    // check, so a pair on Bluetooth gets "airpods", not "headphones"; an internal device wins over
    // an HDMI port name.
    if (name.find("airpods") != std::string::npos) {
        return "airpods";
    }
    if (lowered(sink.name).starts_with("raop") || property(p, "device.api") == "raop" ||
        lowered(property(p, "device.bus")) == "raop") {
        return "airplayaudio";
    }
    if (property(p, "device.bus") == "bluetooth" || property(p, "device.api") == "bluez5" ||
        sink.name.starts_with("bluez_")) {
        return "headphones";
    }
    if (property(p, "device.form_factor") == "internal") {
        return "laptopcomputer";
    }
    const std::string port = lowered(sink.port + " " + sink.name);
    if (port.find("hdmi") != std::string::npos || port.find("displayport") != std::string::npos) {
        return "tv";
    }
    return "hifispeaker";
}

std::vector<AudioDevices::Device> AudioDevices::outputDevices() {
    std::vector<Device> devices;
    for (const auto& sink : server_.sinks().value_or(std::vector<SoundServer::Sink>{})) {
        // Virtual and monitor sinks, and those whose port is unplugged, are skipped.
        if (deviceKind(sink.properties) != DeviceKind::hardware || sink.portUnavailable) {
            continue;
        }
        devices.push_back({sink.name, sink.description.empty() ? "?" : sink.description, symbol(sink)});
    }
    return devices;
}

std::optional<std::string> AudioDevices::defaultOutput() {
    return server_.defaultSink();
}

AudioDevices::SwitchResult AudioDevices::switchToNextOutput() {
    const auto devices = outputDevices();
    const auto current = defaultOutput();
    const auto n = static_cast<std::ptrdiff_t>(devices.size());
    if (n == 0) {
        return {SwitchOutcome::noOutput, std::nullopt};
    }
    // A single output that is not the current default is still tried below.
    if (n == 1 && current == devices.front().id) {
        return {SwitchOutcome::onlyOne, std::nullopt};
    }
    const auto at = std::find_if(devices.begin(), devices.end(), [&](const auto& d) { return d.id == current; });
    // An unknown or unreadable default gives start −1, so the walk begins at the first device.
    const std::ptrdiff_t start = at != devices.end() ? at - devices.begin() : -1;
    // Tries at most n positions after start, adding n to keep the dividend non-negative. With A,
    // B, C and B current, start is 1: j=1 gives 5%3=2 (C), j=2 gives 0 (A), j=3 gives B, which is
    // skipped. A device that refuses is passed over.
    for (std::ptrdiff_t j = 1; j <= n; ++j) {
        const auto& candidate = devices[static_cast<std::size_t>((start + j + n) % n)];
        if (candidate.id == current) {
            continue;
        }
        if (server_.setDefaultSink(candidate.id)) {
            return {SwitchOutcome::switched, candidate};
        }
    }
    return {SwitchOutcome::failed, std::nullopt};
}

// --- Calls ---

std::optional<std::vector<std::string>> AudioDevices::recordingApps() {
    const auto recorders = server_.recorders();
    const auto sources = server_.sources();
    // Both lists are needed to place each recorder on its source; either one unreadable gives
    // none.
    if (!recorders || !sources) {
        return std::nullopt;
    }
    std::vector<std::string> apps;
    for (const auto& recorder : *recorders) {
        // Corked (paused) streams do not count as recording.
        if (recorder.corked) {
            continue;
        }
        const auto source =
            std::find_if(sources->begin(), sources->end(), [&](const auto& s) { return s.index == recorder.source; });
        // A recorder on an unknown source, or on a monitor whether flagged or classed as one, is
        // left out.
        if (source == sources->end() || source->monitor || deviceKind(source->properties) == DeviceKind::monitor) {
            continue;
        }
        const auto pid = pidOf(recorder.properties);
        // A missing pid compares unequal, so such a recorder is kept.
        if (pid == ownPid_) {
            continue;
        }
        std::optional<std::string> app;
        if (pid && appOfProcess_) {
            app = appOfProcess_(*pid);
        }
        if (!app) {
            if (auto id = property(recorder.properties, "application.id"); !id.empty()) {
                app = std::move(id);
            }
        }
        if (!app) {
            // The last resort: pid 4321 gives "pid:4321".
            app = pid ? "pid:" + std::to_string(*pid) : "pid:?";
        }
        apps.push_back(std::move(*app));
    }
    return apps;
}

bool AudioDevices::micInUse() {
    const auto apps = recordingApps();
    // An unreadable server reports no call.
    if (!apps) {
        return false;
    }
    // An app counts when its lowered id equals none of the lowered notCalls: "PavuControl" is
    // ignored, while "pid:4321" counts as a call.
    return std::any_of(apps->begin(), apps->end(), [](const std::string& app) {
        const std::string id = lowered(app);
        return std::none_of(notCalls.begin(), notCalls.end(),
                            [&](std::string_view notCall) { return lowered(notCall) == id; });
    });
}

} // namespace ferlune
