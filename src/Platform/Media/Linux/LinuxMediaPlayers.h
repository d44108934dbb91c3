#pragma once

#include "MprisBus.h"
#include "Platform/Media/MediaPlayers.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace ferlune {

// The MPRIS players on the session bus. A player passed over for not answering is asked again as soon as it sends
// a signal on its player object; those signals reach the thread that made this object, which needs an event loop
// (the main thread).
class LinuxMediaPlayers final : public MediaPlayers {
public:
    explicit LinuxMediaPlayers(MprisBus bus = MprisBus(), const Clock& clock = SystemClock::shared());
    ~LinuxMediaPlayers() override;

    class Signals;

protected:
    std::vector<std::string> playerNames() override;
    StatusReply status(const std::string& busName) override;
    std::vector<StatusReply> statuses(const std::vector<std::string>& busNames) override;
    Reply send(const std::string& busName, MediaCommand command) override;
    void passingOver(const std::string& busName) override;

private:
    void signalFrom(const std::string& sender);

    MprisBus bus_;
    std::mutex lock_;
    // The players passed over, by the unique name their signals come from; guarded by lock_.
    std::map<std::string, std::string> silentOwners_;
    std::unique_ptr<Signals> signals_;
};

} // namespace ferlune
