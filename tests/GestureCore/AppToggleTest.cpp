#include "GestureCore/AppToggle.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

using AppToggle::Decision;

TEST(AppToggleTest, DecidesFromFrontAndPreviousApplication) {
    struct Case {
        std::optional<std::string_view> frontmost;
        std::optional<std::string_view> previous;
        Decision expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, Decision::bringForward()},
        {"mail", "vlc", Decision::bringForward()},
        {"vlc", std::nullopt, Decision::hide()},
        {"vlc", "vlc", Decision::hide()},
        {"vlc", "mail", Decision::goBack("mail")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppToggle::decide("vlc", c.frontmost, c.previous), c.expected)
            << c.frontmost.value_or("-") << " / " << c.previous.value_or("-");
    }
}

} // namespace
} // namespace ferlune
