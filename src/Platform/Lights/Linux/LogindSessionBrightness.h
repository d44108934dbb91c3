#pragma once

#include "Platform/Lights/SessionBrightness.h"

namespace ferlune {

// logind's Session.SetBrightness on the caller's own session, over the system bus. logind checks that the caller
// owns an active session and writes the sysfs file as root.
class LogindSessionBrightness final : public SessionBrightness {
public:
    // Long enough for a busy logind, short enough that a slide step never stalls the main thread noticeably.
    static constexpr int callTimeoutMS = 500;

    bool setBrightness(const std::string& subsystem, const std::string& name, std::uint32_t level) override;
};

} // namespace ferlune
