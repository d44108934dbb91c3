// The kernel's side of a trackpad: the first bytes describe the device's axes (any values a driver could
// report), the rest is a stream of events of 8 bytes each (type, code, value), as the live reader feeds them.
#include "EventBytes.h"
#include "Platform/Touch/Linux/EvdevFrameAssembler.h"

#include <linux/input.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

std::int32_t take32(const std::uint8_t*& data, std::size_t& size) {
    std::int32_t value = 0;
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
    return value;
}

ferlune::EvdevAxis takeAxis(const std::uint8_t*& data, std::size_t& size) {
    ferlune::EvdevAxis axis;
    axis.minimum = take32(data, size);
    axis.maximum = take32(data, size);
    axis.resolution = take32(data, size);
    return axis;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ferlune::EvdevDeviceDescription description;
    description.axes[ABS_MT_SLOT] = takeAxis(data, size);
    description.axes[ABS_MT_POSITION_X] = takeAxis(data, size);
    description.axes[ABS_MT_POSITION_Y] = takeAxis(data, size);
    description.axes[ABS_MT_TOUCH_MAJOR] = takeAxis(data, size);
    (void)description.candidate("/dev/input/event0");
    (void)description.widthMM();
    (void)description.heightMM();

    ferlune::EvdevFrameAssembler assembler(description);
    while (const auto event = takeEvent(data, size)) {
        if (assembler.feed(event->type, event->code, event->value)) {
            (void)assembler.frame();
            (void)assembler.hasContacts();
        }
    }
    return 0;
}
