#pragma once

#include "GestureCore/ActionConfig.h"
#include "Platform/Desktop/RunningApp.h"

#include <optional>
#include <string>

namespace ferlune {

// The one-shot actions of corners and flicks, push-to-talk, and the end of a slide through the favourite
// applications or the clip wheel. Main thread, except endTalk.
class CommandActions {
public:
    virtual ~CommandActions() = default;

    virtual void fire(const ActionConfig& config, const std::optional<RunningApp>& app) = 0;
    // Push-to-talk: true opens the microphone, false closes it again.
    virtual void talk(bool down) = 0;
    // A slide ended by lifting the finger: the chosen application or clip is taken.
    virtual void edgeFinished() = 0;
    // A slide was given up or cancelled: whatever it showed goes away and nothing is taken.
    virtual void edgeCancelled() = 0;
    // At quit: a microphone that push-to-talk left open is muted again. Any thread.
    virtual void endTalk() = 0;
};

} // namespace ferlune
