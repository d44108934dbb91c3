// A device recording in the layout of `libinput record`, read and then replayed through the frame assembler as
// `ferlune-tool replay --evdev` does.
#include "Platform/Touch/Linux/EvdevFrameAssembler.h"
#include "Platform/Touch/Linux/EvdevRecording.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string yaml(reinterpret_cast<const char*>(data), size);
    auto read = ferlune::EvdevRecording::parseFirstDevice(yaml);
    auto* recording = std::get_if<ferlune::EvdevRecording>(&read);
    if (recording == nullptr) {
        return 0;
    }
    (void)recording->description.candidate(recording->node);
    ferlune::EvdevFrameAssembler assembler(recording->description);
    for (const auto& event : recording->events) {
        if (assembler.feed(event.type, event.code, event.value)) {
            (void)assembler.frame();
        }
    }
    return 0;
}
