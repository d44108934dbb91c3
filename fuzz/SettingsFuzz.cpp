// The settings file as the program reads it at start: any bytes decode to settings or fail with DecodeError, and
// what decodes writes out and reads back the same.
#include "GestureCore/SettingsIO.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const ferlune::Settings settings = ferlune::SettingsIO::decode(bytes);
        const std::string written = ferlune::SettingsIO::encode(settings);
        if (ferlune::SettingsIO::encode(ferlune::SettingsIO::decode(written)) != written) {
            std::abort();
        }
    } catch (const ferlune::SettingsIO::DecodeError&) {
    }
    return 0;
}
