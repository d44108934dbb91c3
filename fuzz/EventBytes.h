#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

// A harness's input as the live reader sees the kernel's stream: events of 8 bytes each, type (2 bytes), code (2)
// and value (4), in the machine's byte order.
struct RawEvent {
    std::uint16_t type = 0;
    std::uint16_t code = 0;
    std::int32_t value = 0;
};

// Takes the next event off the front of the input; none once fewer than 8 bytes are left.
inline std::optional<RawEvent> takeEvent(const std::uint8_t*& data, std::size_t& size) {
    if (size < 8) {
        return std::nullopt;
    }
    RawEvent event;
    std::memcpy(&event.type, data, 2);
    std::memcpy(&event.code, data + 2, 2);
    std::memcpy(&event.value, data + 4, 4);
    data += 8;
    size -= 8;
    return event;
}
