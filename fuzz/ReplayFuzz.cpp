// `ferlune-tool replay`'s input: the first line is a context object, every further line a frame or a reset, fed
// to one engine as the tool does.
#include "Replay.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t firstEnd = text.find('\n');
    const std::string_view first = text.substr(0, firstEnd);
    text = firstEnd == std::string_view::npos ? std::string_view() : text.substr(firstEnd + 1);

    std::string error;
    ferlune::EngineContext context = ferlune::tool::defaultReplayContext();
    const nlohmann::json value = nlohmann::json::parse(first, nullptr, false);
    if (!value.is_discarded()) {
        if (auto read = ferlune::tool::contextFromJson(value, error)) {
            context = *read;
        }
    }
    ferlune::tool::Replayer replayer(context);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (auto parsed = ferlune::tool::parseFramesLine(line, error)) {
            replayer.feed(*parsed);
        }
    }
    return 0;
}
