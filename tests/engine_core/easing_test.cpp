// Easing curves at known points.
#include "engine/time/easing.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

TEST(Easing, KnownPoints) {
    struct Case {
        const char* name;
        double p;
        double expected;
    };
    const Case cases[] = {
        {"linear", 0.25, 0.25},
        {"inQuad", 0.5, 0.25},
        {"outQuad", 0.5, 0.75},
        {"inOutQuad", 0.25, 0.125},
        {"inOutQuad", 0.75, 0.875},
        {"outInQuad", 0.25, 0.375},
        {"inCubic", 0.5, 0.125},
        {"outCubic", 0.5, 0.875},
        {"inOutCubic", 0.5, 0.5},
        {"inQuart", 0.5, 0.0625},
        {"inQuint", 0.5, 0.03125},
        {"inSine", 0.5, 1 - std::cos(M_PI / 4)},
        {"outSine", 0.5, std::sin(M_PI / 4)},
        {"inExpo", 0.5, std::pow(2, -5)},
        {"outExpo", 0.5, 1 - std::pow(2, -5)},
        {"inCirc", 0.5, 1 - std::sqrt(0.75)},
        {"inBack", 0.5, 0.125 * (2.70158 - 2 * 1.70158)},
        {"outBounce", 0.5, 7.5625 * (0.5 - 1.5 / 2.75) * (0.5 - 1.5 / 2.75) + 0.75},
        {"inBounce", 0.5, 1 - (7.5625 * (0.5 - 1.5 / 2.75) * (0.5 - 1.5 / 2.75) + 0.75)},
        {"continuousLoop", 0.5, 1},
        {"continuousLoop", 0.25, 0.5},
    };
    for (const auto& c : cases) {
        auto fn = easing::byName(c.name);
        ASSERT_NE(fn, nullptr) << c.name;
        EXPECT_NEAR(fn(c.p), c.expected, 1e-9) << c.name << " at " << c.p;
    }
}

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
    const char* names[] = {
        "linear",       "inQuad",       "outQuad",    "inOutQuad", "outInQuad",   "inCubic",    "outCubic",
        "inOutCubic",   "outInCubic",   "inQuart",    "outQuart",  "inOutQuart",  "outInQuart", "inQuint",
        "outQuint",     "inOutQuint",   "outInQuint", "inSine",    "outSine",     "inOutSine",  "outInSine",
        "inExpo",       "outExpo",      "inOutExpo",  "outInExpo", "inCirc",      "outCirc",    "inOutCirc",
        "outInCirc",    "inBack",       "outBack",    "inOutBack", "outInBack",   "inElastic",  "outElastic",
        "inOutElastic", "outInElastic", "inBounce",   "outBounce", "inOutBounce", "outInBounce"};
    for (const char* n : names) {
        auto fn = easing::byName(n);
        ASSERT_NE(fn, nullptr) << n;
        EXPECT_NEAR(fn(0), 0, 1e-3) << n;  // the exponential curves reach 0 only within 2^-10
        EXPECT_NEAR(fn(1), 1, 1e-9) << n;
    }
    EXPECT_EQ(easing::byName("noSuchCurve"), nullptr);
}

TEST(Easing, BackAndElasticOvershoot) {
    EXPECT_LT(easing::inBack(0.2), 0);
    EXPECT_GT(easing::outBack(0.8), 1);
    EXPECT_GT(easing::outElastic(0.1), 1);
}
