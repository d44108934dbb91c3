/*
 * Turns how the connection's last exchange ended into a SoundServerState. pulseServerState asks
 * for the sink list first, treats an empty list as no output, and uses the connection's reach only
 * when the list can't be read. pulseOutputFailure uses the reach alone and treats a server that
 * answered as having no output.
 */
#include "PulseServerState.h"

#include "Platform/Pulse/PulseConnection.h"

namespace ferlune {

namespace {

SoundServerState stateOf(PulseConnection::Reach reach) {
    switch (reach) {
    case PulseConnection::Reach::answered:
        // It answered, only not with the list: nothing is known against it.
        return SoundServerState::ready;
    case PulseConnection::Reach::noServer:
        return SoundServerState::noServer;
    case PulseConnection::Reach::noAnswer:
        return SoundServerState::notAnswering;
    }
    // Reached only with a reach value outside the three cases above.
    return SoundServerState::noServer;
}

} // namespace

SoundServerState pulseServerState(PulseConnection& connection) {
    if (const auto sinks = connection.sinks()) {
        return sinks->empty() ? SoundServerState::noOutput : SoundServerState::ready;
    }
    return stateOf(connection.reach());
}

SoundServerState pulseOutputFailure(const PulseConnection& connection) {
    const SoundServerState state = stateOf(connection.reach());
    return state == SoundServerState::ready ? SoundServerState::noOutput : state;
}

} // namespace ferlune
