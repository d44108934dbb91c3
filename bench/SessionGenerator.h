#pragma once

#include "GestureCore/EngineContext.h"
#include "GestureCore/TouchPoint.h"

#include <cstdint>
#include <random>
#include <vector>

namespace ferlune::bench {

struct Frame {
    double time;
    std::vector<TouchPoint> touches;
};

// The context of the generated session: 120 x 75 mm, every slot active, a hold corner and a flick edge.
inline EngineContext sessionContext() {
    EngineContext context;
    context.width = 120;
    context.height = 75;
    context.activeSlots = EnumSet<Slot>::all();
    context.holdCorners = {Corner::bottomLeft};
    context.flickEdges = {Edge::left, Edge::bottom};
    context.stepMM.set(Edge::top, 12);
    return context;
}

// A realistic session of `count` frames at 100 Hz (the live touch input repeats resting contacts every 10 ms):
// slides along every edge, corner taps and double taps, holds, flicks, palms, two-finger touches, pointer use in
// the middle and stretches without contacts, in a fixed pseudo-random order.
inline std::vector<Frame> generateSession(std::size_t count) {
    std::vector<Frame> frames;
    frames.reserve(count + 64);
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> jitter(-0.15, 0.15);
    double t = 1000;
    std::int32_t id = 0;
    auto add = [&](std::vector<TouchPoint> touches) {
        frames.push_back({t, std::move(touches)});
        t += 0.010;
    };
    auto lift = [&] { add({}); };
    auto finger = [&](double x, double y, double major = 9) { return TouchPoint{id, x, y, major}; };

    while (frames.size() < count) {
        ++id;
        switch (random() % 9) {
        case 0: { // slide along a side edge, up or down
            const bool right = random() % 2 == 0;
            const double x = right ? 116.5 : 3.5;
            const double dir = random() % 2 == 0 ? 1 : -1;
            double y = dir > 0 ? 15 : 60;
            for (int k = 0; k < 60; ++k, y += dir * 0.6) {
                add({finger(x + jitter(random), y)});
            }
            lift();
            break;
        }
        case 1: { // slide along the top or bottom edge
            const bool top = random() % 2 == 0;
            const double y = top ? 71.5 : 3.5;
            double x = 20;
            for (int k = 0; k < 80; ++k, x += 0.9) {
                add({finger(x, y + jitter(random))});
            }
            lift();
            break;
        }
        case 2: { // a double tap on a corner
            const double x = random() % 2 == 0 ? 4 : 116;
            for (int tap = 0; tap < 2; ++tap, ++id) {
                for (int k = 0; k < 8; ++k) {
                    add({finger(x + jitter(random), 71 + jitter(random))});
                }
                lift();
                for (int k = 0; k < 10; ++k) {
                    lift();
                }
            }
            break;
        }
        case 3: // a hold on the push-to-talk corner
            for (int k = 0; k < 80; ++k) {
                add({finger(4 + jitter(random), 4 + jitter(random))});
            }
            lift();
            break;
        case 4: { // a flick from the left or bottom edge
            const bool left = random() % 2 == 0;
            for (int k = 0; k < 12; ++k) {
                add({left ? finger(3.5 + 0.9 * k, 38) : finger(60, 3.5 + 0.9 * k)});
            }
            lift();
            break;
        }
        case 5: // a palm, then a second contact beside it
            for (int k = 0; k < 30; ++k) {
                add({finger(58 + 0.05 * k, 9, 31)});
            }
            for (int k = 0; k < 10; ++k) {
                add({finger(59, 9, 31), TouchPoint{id + 1000, 80, 30, 9}});
            }
            lift();
            break;
        case 6: // pointer use in the middle
            for (int k = 0; k < 50; ++k) {
                add({finger(40 + 0.8 * k, 30 + 0.3 * k)});
            }
            lift();
            break;
        case 7: // two fingers scrolling
            for (int k = 0; k < 40; ++k) {
                add({finger(50, 20 + 0.5 * k), TouchPoint{id + 1000, 65, 20 + 0.5 * k, 9}});
            }
            lift();
            break;
        default: // nothing touching
            for (int k = 0; k < 40; ++k) {
                lift();
            }
            break;
        }
    }
    frames.resize(count);
    return frames;
}

// The session the benchmarks share, generated once.
inline const std::vector<Frame>& session() {
    constexpr std::size_t sessionFrames = 10000;
    static const std::vector<Frame> frames = generateSession(sessionFrames);
    return frames;
}

} // namespace ferlune::bench
