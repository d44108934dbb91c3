#include "AppToggle.h"

namespace ferlune::AppToggle {

Decision decide(std::string_view target, std::optional<std::string_view> frontmost,
                std::optional<std::string_view> previous) {
    if (!frontmost || *frontmost != target) {
        return Decision::bringForward();
    }
    if (!previous || *previous == target) {
        return Decision::hide();
    }
    return Decision::goBack(std::string(*previous));
}

} // namespace ferlune::AppToggle
