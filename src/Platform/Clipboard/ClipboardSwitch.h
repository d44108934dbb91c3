#pragma once

namespace ferlune {

// Switches the clipboard history's watching on and off. Main thread.
class ClipboardSwitch {
public:
    virtual ~ClipboardSwitch() = default;
    virtual void setEnabled(bool enabled) = 0;
};

} // namespace ferlune
