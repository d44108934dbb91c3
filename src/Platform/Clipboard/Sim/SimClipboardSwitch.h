#pragma once

#include "Platform/Clipboard/ClipboardSwitch.h"

#include <vector>

namespace ferlune {

// Records every switch of the clipboard history.
class SimClipboardSwitch final : public ClipboardSwitch {
public:
    void setEnabled(bool enabled) override { calls.push_back(enabled); }
    std::vector<bool> calls;
};

} // namespace ferlune
