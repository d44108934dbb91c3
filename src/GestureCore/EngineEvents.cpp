#include "EngineEvents.h"

#include <ostream>

namespace ferlune {

std::ostream& operator<<(std::ostream& out, const EngineEvents& events) {
    out << '[';
    for (std::size_t i = 0; i < events.size(); ++i) {
        out << (i == 0 ? "" : ", ") << events[i];
    }
    return out << ']';
}

} // namespace ferlune
