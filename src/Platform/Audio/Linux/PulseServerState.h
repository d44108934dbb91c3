#pragma once

#include "Platform/Audio/SoundServerState.h"

namespace ferlune {

class PulseConnection;

// The sound server's state now: its outputs are asked for, and when that fails, how the exchange failed tells a
// server that is gone from one that is silent. Waits at most the connection's list deadline. Audio queue (the
// connection's).
SoundServerState pulseServerState(PulseConnection& connection);
// Why a read of the default output has just failed, from how that exchange ended, without asking again: a server
// that answered has no output to read. Any thread.
SoundServerState pulseOutputFailure(const PulseConnection& connection);

} // namespace ferlune
