#include "App/StatusIcon.h"

#include "Support/IconContrast.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>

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
    const QString words = QStringLiteral("Cannot read the trackpad on this system");
    const Case cases[] = {
        {{}, "Ferlune"},
        {{true, false, false, false, true}, "Ferlune — Paused — Muted"},
        {{false, true, false, false, false}, "Ferlune — Needs attention"},
        {{false, true, false, false, false, words}, "Ferlune — Cannot read the trackpad on this system"},
        {{false, true, false, true, true, words},
         "Ferlune — Cannot read the trackpad on this system — Muted — Microphone off"},
        {{true, true, false, false, false}, "Ferlune — Paused"},
        {{true, true, false, false, false, words}, "Ferlune — Paused"},
        {{false, false, false, true, false}, "Ferlune — Microphone off"},
        {talking, "Ferlune"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusIcon::tooltip(c.inputs), QString::fromUtf8(c.expected));
    }
}

TEST(StatusIconTest, AProblemIsSaidByItsFirstSentenceWithoutTheProgramsName) {
    const std::map<std::string, QString> cases = {
        {"Ferlune cannot read the trackpad on this system. The trackpad works normally.",
         "Cannot read the trackpad on this system"},
        {"Ferlune needs access to the trackpad", "Needs access to the trackpad"},
        {"No built-in trackpad found (lid closed?).", "No built-in trackpad found (lid closed?)"},
        {"Settings cannot be saved: /home/a.b/x.json is read-only.",
         "Settings cannot be saved: /home/a.b/x.json is read-only"},
        {"Starting…", "Starting…"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(StatusIcon::problemWords(text), expected) << text;
    }
}

// The panels the icon must stand out on: tint2's default (black), Xfce's default dark grey, a mid grey, a light
// grey, white.
const QColor panels[] = {QColor(0, 0, 0), QColor(53, 53, 53), QColor(128, 128, 128), QColor(220, 220, 220),
                         QColor(255, 255, 255)};

struct State {
    const char* name;
    StatusIcon::Inputs inputs;
};

std::vector<State> states() {
    StatusIcon::Inputs paused;
    paused.paused = true;
    StatusIcon::Inputs problem;
    problem.problem = true;
    StatusIcon::Inputs muted;
    muted.outputMuted = true;
    StatusIcon::Inputs talking;
    talking.talking = true;
    StatusIcon::Inputs micOff;
    micOff.micMuted = true;
    return {{"well", {}},     {"paused", paused},   {"attention", problem},
            {"muted", muted}, {"talking", talking}, {"microphone-off", micOff}};
}

// On every panel, dark or light, the rimmed icon shows as much ink at 3:1 as the plain black icon does on white
// (the crisp case), give or take; and each state's picture differs from every other's in what the user sees.
TEST(StatusIconTest, TheRimmedIconStandsOutOnDarkAndLightPanelsAndItsStatesDiffer) {
    const QString renders = QStringLiteral(FERLUNE_RENDER_DIR);
    QDir().mkpath(renders);
    for (const int side : {16, 22, 32}) {
        const int index = static_cast<int>(std::find(std::begin(StatusIcon::sizes), std::end(StatusIcon::sizes), side) -
                                           std::begin(StatusIcon::sizes));
        for (const QColor& panel : panels) {
            SCOPED_TRACE(::testing::Message() << side << " px on " << panel.name().toStdString());
            std::vector<SeenInk> seen;
            QImage sheet(side * 6, side, QImage::Format_RGB32);
            QPainter painter(&sheet);
            for (const State& state : states()) {
                SCOPED_TRACE(state.name);
                const QImage crisp = onPanel(
                    StatusIcon::pictures(state.inputs, {.glyph = Qt::black}).at(static_cast<size_t>(index)), Qt::white);
                const int crispInk = seenInk(crisp, Qt::white).count;
                const QImage shown = onPanel(
                    StatusIcon::pictures(state.inputs, StatusIcon::rimmed()).at(static_cast<size_t>(index)), panel);
                ASSERT_EQ(shown.size(), QSize(side, side));
                seen.push_back(seenInk(shown, panel));
                EXPECT_GE(seen.back().count, crispInk * 7 / 10)
                    << "plain black on white shows " << crispInk << " pixels";
                painter.drawImage(side * static_cast<int>(seen.size() - 1), 0, shown);
            }
            painter.end();
            sheet.scaled(sheet.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                .save(renders + QStringLiteral("/status-icon-%1px-%2.png").arg(side).arg(panel.name().mid(1)));
            for (size_t a = 0; a < seen.size(); ++a) {
                for (size_t b = a + 1; b < seen.size(); ++b) {
                    EXPECT_GE(differing(seen[a], seen[b]), side / 2) << states()[a].name << " and " << states()[b].name;
                }
            }
        }
    }
}

TEST(StatusIconTest, ContrastRatiosAreThoseOfRelativeLuminance) {
    EXPECT_NEAR(StatusIcon::contrast(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(StatusIcon::contrast(Qt::white, Qt::black), 21.0, 0.01);
    EXPECT_NEAR(StatusIcon::contrast(QColor(53, 53, 53), QColor(53, 53, 53)), 1.0, 0.001);
    // The figure the complaint gave: black strokes on Xfce's panel.
    EXPECT_NEAR(StatusIcon::contrast(Qt::black, QColor(53, 53, 53)), 1.7, 0.1);
}

} // namespace
} // namespace ferlune
