#pragma once

#include "Platform/Lights/SessionBrightness.h"

#include <vector>

namespace ferlune {

// Records the brightness writes asked of the session; `refuse` makes them fail as a missing logind would.
class SimSessionBrightness final : public SessionBrightness {
public:
    struct Write {
        std::string subsystem;
        std::string name;
        std::uint32_t level;
        friend bool operator==(const Write&, const Write&) = default;
    };

    bool setBrightness(const std::string& subsystem, const std::string& name, std::uint32_t level) override {
        if (refuse) {
            return false;
        }
        writes.push_back({subsystem, name, level});
        return true;
    }

    bool refuse = false;
    std::vector<Write> writes;
};

} // namespace ferlune
