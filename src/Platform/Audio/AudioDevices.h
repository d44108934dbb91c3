#pragma once

#include "Platform/Audio/MicChange.h"
#include "Platform/Audio/SoundServer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferlune {

class RecordStore;

// The microphones and outputs of the sound server as the commands and the call mode use them. The system has no
// single microphone switch, so a mute silences every usable input, records exactly what it changed and undoes
// only that; the record is kept in the user defaults and outlives the process. Outputs cycle the server's
// default output; call detection asks whether another application records from a microphone.
//
// Audio queue only: every member, the flags included, is used there and nowhere else.
class AudioDevices {
public:
    // A usable output.
    struct Device {
        // The sink's name, its stable identifier.
        std::string id;
        // What people read: the sink's description, "?" when it has none.
        std::string name;
        std::string symbol;
        friend bool operator==(const Device&, const Device&) = default;
    };
    // `noOutput`: no usable output at all, so nothing to switch between.
    enum class SwitchOutcome : std::uint8_t { switched, onlyOne, failed, noOutput };
    struct SwitchResult {
        SwitchOutcome outcome = SwitchOutcome::failed;
        // The output now in use, with `switched`.
        std::optional<Device> device;
        friend bool operator==(const SwitchResult&, const SwitchResult&) = default;
    };
    // The desktop-file id of the application a process belongs to (through its windows), none when the desktop
    // knows none. Called on the audio queue.
    using AppOfProcess = std::function<std::optional<std::string>(std::int64_t pid)>;

    static constexpr const char* transactionKey = "micMuteTransaction";
    // Present while a push-to-talk hold holds open a microphone the program had muted.
    static constexpr const char* talkHoldKey = "micTalkHold";
    // Recorders that never make a call: the level meters of the mixers and sound settings. Desktop-file ids,
    // compared ignoring case.
    static constexpr std::array<std::string_view, 8> notCalls{
        "pavucontrol",       "org.pulseaudio.pavucontrol", "pavucontrol-qt", "org.gnome.Settings",
        "gnome-sound-panel", "org.kde.plasmashell",        "kcm_pulseaudio", "org.kde.plasma.volume"};

    // Everything given must outlive this object. `ownPid` is this program's process, whose recording is never a
    // call.
    AudioDevices(SoundServer& server, RecordStore& defaults, AppOfProcess appOfProcess, std::int64_t ownPid);

    // --- Microphones ---

    // The server's reports of changed inputs and recorders (see SoundServer::watchInputs). Any thread, unlike the
    // rest.
    std::optional<Subscription> watchInputs(std::function<void()> changed) {
        return server_.watchInputs(std::move(changed));
    }

    // The sources usable as microphones, in the server's order: monitors and virtual sources are left out.
    std::vector<SoundServer::Source> inputDevices();
    // Whether a mute made by the program is still in effect. A record whose present devices are all open again
    // (the user unmuted them) is reduced to the devices that are gone.
    bool isMicMuted();
    // Mutes every microphone when isMicMuted() is false, else undoes the recorded mute. True: now muted; false:
    // now open; none: nothing could be muted.
    std::optional<bool> toggleMic();
    // Push-to-talk begins: true when this hold opened the microphone.
    bool beginTalk();
    // Push-to-talk ends (and at quit): true when the microphone the hold opened is muted again.
    bool endTalk();

    const std::vector<MicChange>& micTransaction();

    // Set by a push-to-talk hold that opened a microphone the program had muted.
    bool talkReopened = false;
    // Re-muting after push-to-talk failed and must be tried again.
    bool muteRetryPending = false;
    // The program muted the microphone when the current call started.
    bool callMuteActive = false;

    // --- Outputs ---

    // The usable outputs in the server's index order: only hardware (see deviceKind), and none whose active port
    // has nothing plugged in.
    std::vector<Device> outputDevices();
    // The current default output's id; none when it cannot be read.
    std::optional<std::string> defaultOutput();
    // Makes the output after the current default the new default, cyclically, passing over outputs that refuse.
    SwitchResult switchToNextOutput();
    // The symbol that shows an output: "airpods", "airplayaudio", "headphones", "laptopcomputer", "tv" or
    // "hifispeaker".
    static std::string symbol(const SoundServer::Sink& sink);

    // --- Calls ---

    // The applications recording from a microphone now, by desktop-file id, else the stream's application id,
    // else "pid:N"; this program's own recordings are left out. None when the server cannot be asked.
    std::optional<std::vector<std::string>> recordingApps();
    // Whether some application other than this one and the mixers records from a microphone.
    bool micInUse();

    // Whether a source is a microphone: a hardware input, not a monitor.
    static bool isMicrophone(const SoundServer::Source& source);

    // The sound server's state now: asked after a command found nothing to change, why (see SoundServer::state).
    SoundServerState serverState() { return server_.state(); }

private:
    void assignTransaction(std::vector<MicChange> changes);
    // Reads the record on first use, and mutes again after a hold the program did not live to end.
    void loadTransaction();
    void holdOpened(bool opened);
    // Opens the recorded devices that returned after the user opened the microphone without them.
    void openReturned();
    // Undoes one recorded change; true when the server confirmed it.
    bool write(const MicChange& change);
    // The state of one recorded change against the sources now present.
    enum class ChangeState : std::uint8_t { gone, muted, open };
    static ChangeState stateOf(const MicChange& change, const std::vector<SoundServer::Source>& sources);
    std::optional<bool> mute(const std::vector<SoundServer::Source>& sources);
    // Undoes the record; true when a recorded change on a present device is still in effect afterwards.
    bool restore();

    SoundServer& server_;
    RecordStore& defaults_;
    AppOfProcess appOfProcess_;
    std::int64_t ownPid_;
    bool loaded_ = false;
    bool muteAfterHold_ = false;
    std::vector<MicChange> transaction_;
};

} // namespace ferlune
