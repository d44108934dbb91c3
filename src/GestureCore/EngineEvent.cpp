#include "EngineEvent.h"

#include <ostream>

namespace ferlune {

std::ostream& operator<<(std::ostream& out, const EngineEvent& event) {
    out << rawValue(event.kind) << '(';
    if (event.isCornerEvent()) {
        out << rawValue(event.corner);
    } else {
        out << rawValue(event.edge);
        if (event.kind == EngineEvent::Kind::edgeStep) {
            out << ", " << (event.delta < 0 ? "-1" : "+1");
        }
    }
    return out << ')';
}

} // namespace ferlune
