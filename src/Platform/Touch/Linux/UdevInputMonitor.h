#pragma once

#include "Platform/Touch/InputDeviceMonitor.h"

#include <memory>
#include <mutex>

namespace ferlune {

// Input devices added and removed, as udev announces them once its rules have run (the node exists and has its
// permissions). Only event nodes count: the other nodes of the same device (mouse, js) would announce it again.
class UdevInputMonitor final : public InputDeviceMonitor {
public:
    UdevInputMonitor();
    ~UdevInputMonitor() override;

    UdevInputMonitor(const UdevInputMonitor&) = delete;
    UdevInputMonitor& operator=(const UdevInputMonitor&) = delete;

    bool start(Handler changed) override;
    void stop() override;

    // The udev monitor's socket while started, else -1.
    int descriptor() const;

private:
    struct Watch;

    mutable std::mutex mutex_;
    std::unique_ptr<Watch> watch_;
};

} // namespace ferlune
