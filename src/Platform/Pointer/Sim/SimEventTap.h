#pragma once

#include "Platform/Pointer/EventTap.h"

#include <optional>

namespace ferlune {

// A tap the test drives: deliver() stands for an event from the window system and answers whether it went on
// to its window.
class SimEventTap final : public EventTap {
public:
    bool install(EventTapClient& client) override;
    void uninstall() override { client_ = nullptr; }
    bool isInstalled() const override { return client_ != nullptr; }
    void setClickControl(bool on) override { clickControl = on; }
    void post(const PointerEvent& event) override { posted.push_back(event); }
    void discard() override { ++discards; }
    std::vector<std::string> limits() const override { return {}; }

    // Without an installed tap every event passes untouched.
    bool deliver(const PointerEvent& event);

    // Failure switch: install() fails.
    bool failInstall = false;
    int installCount = 0;
    // Installs refused by the failure switch.
    int refusals = 0;
    bool clickControl = false;
    std::vector<PointerEvent> posted;
    int discards = 0;

private:
    EventTapClient* client_ = nullptr;
};

} // namespace ferlune
