#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace ferlune {

// `T::fromJson` of `text`, which the test expects to be readable; T's defaults when it is not.
template <typename T> T readJson(const std::string& text) {
    auto value = T::fromJson(nlohmann::json::parse(text));
    EXPECT_TRUE(value) << text;
    return value.value_or(T{});
}

} // namespace ferlune
