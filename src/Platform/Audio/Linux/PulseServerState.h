#pragma once

#include "Platform/Audio/SoundServerState.h"

namespace ferlune {

class PulseConnection;

// The sound server's state now: its outputs are asked for, and when that fails, how the exchange failed tells a
// server that is gone from one that is silent. Waits at most the connection's list deadline. Audio queue (the
// connection's).
SoundServerState pulseServerState(PulseConnection& connection);

} // namespace ferlune
