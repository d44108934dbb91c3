#include "App/StatusIcon.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

// Whether the picture has ink near the point (x, y) of the drawing, given with y upward as the drawing is.
bool inkAt(const QImage& image, double x, double y) {
    const double scale = image.devicePixelRatio();
    const int px = static_cast<int>(x * scale);
    const int py = static_cast<int>((StatusIcon::height - y) * scale);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p(px + dx, py + dy);
            if (image.rect().contains(p) && qAlpha(image.pixel(p)) > 128) {
                return true;
            }
        }
    }
    return false;
}

TEST(StatusIconTest, TheDrawingShowsEachStateWhereItBelongs) {
    struct Case {
        bool paused, problem, muted;
    };
    const Case cases[] = {
        {false, false, false}, {true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.paused << c.problem << c.muted);
        const QImage image = StatusIcon::make(c.paused, c.problem, c.muted, Qt::black);
        EXPECT_EQ(image.size(), QSize(StatusIcon::width * 4, StatusIcon::height * 4));
        // The bars: the vertical one inside the right edge, the horizontal one inside the bottom edge.
        EXPECT_EQ(inkAt(image, 15.1, 8), !c.paused);
        EXPECT_EQ(inkAt(image, 9, 5), !c.paused);
        // The dot over the top-right corner, beyond the outline.
        EXPECT_EQ(inkAt(image, 18.5, 15), c.problem);
        // The stroke across the middle, where nothing else is drawn.
        EXPECT_EQ(inkAt(image, 10, 8), c.muted);
    }
}

TEST(StatusIconTest, TheTooltipNamesAtMostOneStateThenTheMutes) {
    struct Case {
        StatusIcon::Inputs inputs;
        const char* expected;
    };
    StatusIcon::Inputs talking;
    talking.talking = true;
    const Case cases[] = {
        {{}, "Ferlune"},
        {{true, false, false, false, true}, "Ferlune — Paused — Muted"},
        {{false, true, false, false, false}, "Ferlune — Needs attention"},
        {{true, true, false, false, false}, "Ferlune — Paused"},
        {{false, false, false, true, false}, "Ferlune — Microphone off"},
        {talking, "Ferlune"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusIcon::tooltip(c.inputs), QString::fromUtf8(c.expected));
    }
}

} // namespace
} // namespace ferlune
