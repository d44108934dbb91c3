#pragma once

#include "Platform/Concurrency/Published.h"

namespace ferlune {

// Holder of an update controller. Ferlune is installed and updated by the system's package manager, so there is
// no controller: nothing is checked or downloaded, and the settings window shows its update controls disabled.
class Updater {
public:
    static Updater& shared();

    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Whether an update controller exists; never here.
    bool hasController() const { return false; }
    // False without a controller.
    Published<bool> automaticallyChecks{false};
    // A check at the user's request; does nothing without a controller.
    void checkForUpdates() {}

private:
    Updater() = default;
};

} // namespace ferlune
