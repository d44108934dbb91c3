#include "ActiveArea.h"

#include "JsonRead.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace ferlune {

ActiveArea ActiveArea::normalized() const {
    auto unit = [](double v) { return v <= 0 ? 0.0 : (v > 1 ? 1.0 : v); };
    ActiveArea result{unit(start), unit(end)};
    if (result.start > result.end) {
        std::swap(result.start, result.end);
    }
    return result;
}

std::optional<ActiveArea> ActiveArea::fromJson(const nlohmann::json& value) {
    auto s = json::number(value, "start");
    auto e = json::number(value, "end");
    if (!s || !e) {
        return std::nullopt;
    }
    return ActiveArea{*s, *e};
}

nlohmann::json ActiveArea::toJson() const {
    return nlohmann::json{{"start", start}, {"end", end}};
}

} // namespace ferlune
