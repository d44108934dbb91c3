#pragma once

#include <bitset>
#include <linux/input-event-codes.h>

namespace ferlune {

// The keys held now on every keyboard the kernel knows, read from their event nodes (EVIOCGKEY), which the `input`
// group that reads the trackpad may read too: what a Wayland compositor will not tell another program. Ferlune's
// own devices are left out.
class EvdevKeyboardState {
public:
    using Keys = std::bitset<KEY_CNT>;

    // Keys held on any keyboard; none held when no keyboard can be read.
    static Keys held();
};

} // namespace ferlune
