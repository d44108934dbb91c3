#include "SimEventTap.h"

namespace ferlune {

bool SimEventTap::install(EventTapClient& client) {
    if (failInstall) {
        ++refusals;
        return false;
    }
    if (client_ == nullptr) {
        ++installCount;
    }
    client_ = &client;
    return true;
}

bool SimEventTap::deliver(const PointerEvent& event) {
    return client_ == nullptr || client_->handle(event);
}

} // namespace ferlune
