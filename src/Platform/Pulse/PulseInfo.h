#pragma once

// What the sound server's answers become on our side: the conversions the connection and its change watch share.
#include "PulseConnection.h"

#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/volume.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ferlune::pulse {

// An absent text (libpulse gives null for a missing name) is empty.
std::string textOf(const char* text);
// The channels' levels; none when the server's volume is not valid.
std::vector<std::uint32_t> channelsOf(const pa_cvolume& volume);
PulseConnection::Properties propertiesOf(const pa_proplist* list);
PulseConnection::Sink sinkOf(const pa_sink_info& info);

} // namespace ferlune::pulse
