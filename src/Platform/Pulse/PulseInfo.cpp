/*
 * Turns libpulse's answer structures into the connection's own value types. Every string is copied
 * into a std::string, so the results outlive the callback that received them. A null text becomes
 * empty, an invalid volume becomes no channels, and a missing property list becomes an empty map.
 */
#include "PulseInfo.h"

namespace ferlune::pulse {

std::string textOf(const char* text) {
    return text != nullptr ? text : "";
}

// With an invalid volume the range is empty, so the channel count is used only once
// pa_cvolume_valid accepts it.
std::vector<std::uint32_t> channelsOf(const pa_cvolume& volume) {
    return {volume.values, volume.values + (pa_cvolume_valid(&volume) ? volume.channels : 0)};
}

PulseConnection::Properties propertiesOf(const pa_proplist* list) {
    PulseConnection::Properties properties;
    if (list == nullptr) {
        return properties;
    }
    // libpulse's iteration cursor starts null; each call advances it, and the call after the last
    // key returns null, which ends the loop.
    void* state = nullptr;
    while (const char* key = pa_proplist_iterate(list, &state)) {
        // pa_proplist_gets gives null for a value that is not text, so such a key is left out of
        // the map.
        if (const char* value = pa_proplist_gets(list, key)) {
            properties.emplace(key, value);
        }
    }
    return properties;
}

PulseConnection::Sink sinkOf(const pa_sink_info& info) {
    PulseConnection::Sink sink;
    sink.index = info.index;
    sink.name = textOf(info.name);
    sink.description = textOf(info.description);
    sink.properties = propertiesOf(info.proplist);
    sink.volume = channelsOf(info.volume);
    sink.muted = info.mute != 0;
    sink.hasPorts = info.n_ports > 0;
    // Without an active port, both port fields keep their defaults: not unavailable, and an empty
    // name.
    if (info.active_port != nullptr) {
        sink.activePortUnavailable = info.active_port->available == PA_PORT_AVAILABLE_NO;
        sink.activePortName = textOf(info.active_port->name);
    }
    return sink;
}

} // namespace ferlune::pulse
