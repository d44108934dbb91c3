#pragma once

#include <memory>

namespace ferlune {

struct Settings;

// During a call the call preset's slots are laid over the settings, unless the call settings leave that off, the
// preset is gone, or the user turned it off for this call. Also says whether any call setting needs calls to be
// watched at all.
//
// Threads: main thread only, and no lock: its owner stores each decision where the touch and audio queues read it.
class CallOverlay {
public:
    struct Decision {
        // The settings with the call preset laid over them while the overlay holds; null otherwise.
        std::shared_ptr<const Settings> settings;
        // A call setting needs call detection.
        bool watching = false;

        bool active() const { return settings != nullptr; }
    };

    // What `applied` call for now that a call is (or is not) under way.
    Decision decide(const Settings& applied, bool inCall) const;
    // The user turned the call preset off for the current call.
    void dismiss() { dismissed_ = true; }
    // A call started or ended: a dismissal lasts for one call.
    void callChanged() { dismissed_ = false; }

private:
    bool dismissed_ = false;
};

} // namespace ferlune
