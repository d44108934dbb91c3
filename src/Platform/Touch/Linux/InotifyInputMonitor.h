#pragma once

#include "Platform/Touch/InputDeviceMonitor.h"

#include <filesystem>
#include <memory>
#include <mutex>

namespace ferlune {

// Event nodes in the input folder (/dev/input) that appear, vanish, or get another owner, mode or access list:
// what decides whether this user may read the trackpads. A folder that does not exist yet is waited for in its
// parent. (The user's own groups cannot change under a running process, so nothing else can.)
class InotifyInputMonitor final : public InputDeviceMonitor {
public:
    static constexpr const char* inputFolder = "/dev/input";

    explicit InotifyInputMonitor(std::filesystem::path folder = inputFolder);
    ~InotifyInputMonitor() override;

    InotifyInputMonitor(const InotifyInputMonitor&) = delete;
    InotifyInputMonitor& operator=(const InotifyInputMonitor&) = delete;

    bool start(Handler changed) override;
    void stop() override;

private:
    struct Watch;

    std::filesystem::path folder_;
    std::mutex mutex_;
    std::unique_ptr<Watch> watch_;
};

} // namespace ferlune
