// A grabbed trackpad's stream and the gestures' verdicts, interleaved: events of 8 bytes each (type, code, value),
// as the live reader feeds them, where type 0xffff stands for a verdict or a call of the owner's instead, chosen by
// the code. Whatever comes, the copy is sent whole frames, and a copy that does not stand in for the device nothing.
#include "EventBytes.h"
#include "Platform/Touch/TouchCopyFilter.h"

#include <linux/input.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int slotCount = 5;

// A slot the device names beyond its own passes as it came: the kernel drops it for the copy as for the device.
void check(const ferlune::TouchCopyFilter::Events& out, std::size_t from) {
    if (out.size() > from && !(out.back().type == EV_SYN && out.back().code == SYN_REPORT)) {
        std::abort(); // a frame left open
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ferlune::TouchCopyFilter filter(slotCount);
    ferlune::TouchCopyFilter::Events out;
    while (const auto event = takeEvent(data, size)) {
        const auto [type, code, value] = *event;
        const std::size_t from = out.size();
        const bool grabbed = filter.isGrabbed();
        if (type != 0xffff) {
            // A frame half fed leaves its events for later: only whole frames are checked.
            filter.feed({type, code, value}, out);
            if (type != EV_SYN) {
                continue;
            }
        } else {
            const double time = static_cast<double>(value % 100000) / 1000;
            switch (code % 12) {
            case 0:
                filter.hold(out);
                break;
            case 1:
                filter.release(out);
                break;
            case 2:
                filter.holdBack(time);
                break;
            case 3:
                filter.dropHeldBack(out);
                break;
            case 4:
                filter.replayHeldBack(out);
                break;
            case 5:
                filter.expire(time, out);
                break;
            case 6:
                filter.releaseEverything(out);
                break;
            case 7:
                filter.update(out);
                break;
            case 8:
                if (filter.canGrab()) {
                    filter.grabbed();
                }
                break;
            case 9:
                filter.ungrab(out);
                break;
            case 10: {
                const auto kind = static_cast<ferlune::EngineEvent::Kind>((value & 0xff) % 10);
                ferlune::EngineEvent event;
                event.kind = kind;
                filter.follow({&event, 1}, (value & 0x100) != 0 ? std::optional<double>(time) : std::nullopt, out);
                break;
            }
            default: {
                std::vector<ferlune::TouchCopyFilter::Contact> slots(static_cast<std::size_t>((value & 0xff) % 8));
                for (std::size_t i = 0; i < slots.size(); ++i) {
                    slots[i].set(ABS_MT_TRACKING_ID, (value >> 8) % 3 == 0 ? -1 : static_cast<std::int32_t>(i));
                    slots[i].set(ABS_MT_POSITION_X, value);
                }
                filter.resync(slots, value % 8, {{BTN_TOUCH, value & 1}}, out);
                break;
            }
            }
        }
        if (!grabbed && !filter.isGrabbed() && out.size() != from) {
            std::abort(); // nothing reaches a copy that does not stand in for the device
        }
        check(out, from);
        if (out.size() > 4096) {
            out.clear();
        }
    }
    return 0;
}
