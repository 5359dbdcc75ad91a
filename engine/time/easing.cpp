// Robert Penner's easing equations, written on normalised progress.
#include "engine/time/easing.hpp"

#include <cmath>
#include <map>
#include <string>

namespace engine::easing {
namespace {
// Computes eased progress with functions that keep no state. Most families are written once as an
// "in" curve, and the three templates derive the out, inOut and outIn forms from it. Bounce is the
// exception: its out form is the one written down and inBounce mirrors it. byName finds a curve by
// its text name.
constexpr double kBack = 1.70158;

// Turns the curve by half a turn, so a slow start becomes a slow end: outQuad(0.25) = 1 - 0.75 *
// 0.75 = 0.4375.
template <Fn In>
double outOf(double p) {
    return 1 - In(1 - p);
}
// Plays the curve at half size, then its mirror image: inOutQuad gives 0.125 at 0.25 and 0.875 at
// 0.75. The halves meet at 0.5 because In(1) is 1.
template <Fn In>
double inOutOf(double p) {
    return p < 0.5 ? In(2 * p) / 2 : 1 - In(2 - 2 * p) / 2;
}
// The out half comes first, so the motion is slowest in the middle for a curve such as inQuad:
// 0.375 at 0.25 and 0.625 at 0.75.
template <Fn In>
double outInOf(double p) {
    return p < 0.5 ? (1 - In(1 - 2 * p)) / 2 : 0.5 + In(2 * p - 1) / 2;
}
}  // namespace

double linear(double p) {
    return p;
}
double inQuad(double p) {
    return p * p;
}
double inCubic(double p) {
    return p * p * p;
}
double inQuart(double p) {
    return p * p * p * p;
}
double inQuint(double p) {
    return p * p * p * p * p;
}
double inSine(double p) {
    return 1 - std::cos(p * M_PI / 2);
}
double inExpo(double p) {
    // The power alone would give 2^-10, about 0.001, at progress 0; the test makes the start
    // exact.
    return p <= 0 ? 0 : std::pow(2, 10 * (p - 1));
}
double inCirc(double p) {
    // The max keeps the root's argument from going negative when progress is slightly above 1.
    return 1 - std::sqrt(std::max(0.0, 1 - p * p));
}
double inBack(double p) {
    // Negative until p passes kBack / (kBack + 1), about 0.63, so the value first backs away from
    // its goal, down to about -0.1 near p = 0.42.
    return p * p * ((kBack + 1) * p - kBack);
}
double inElastic(double p) {
    // At 0 the formula below would leave a small remainder of about -0.0005, so both ends are
    // returned directly.
    if (p <= 0) return 0;
    if (p >= 1) return 1;
    // Period 0.3 with amplitude 1, as in the classic equations.
    const double period = 0.3, s = period / 4;
    double q = p - 1;
    // The power makes the swings grow towards the end. The shift `s`, a quarter period, puts the
    // sine at -1 when q is 0, so the negated product arrives at 1.
    return -(std::pow(2, 10 * q) * std::sin((q - s) * (2 * M_PI) / period));
}
double outBounce(double p) {
    // Four parabolas of the same steepness. As 2.75 squared is 7.5625, the first reaches exactly 1
    // at p = 1 / 2.75. Each later one moves p to its own lowest point and adds that height: the
    // second dips to 0.75 at 1.5 / 2.75 and is back at 1 at 2 / 2.75.
    if (p < 1 / 2.75) return 7.5625 * p * p;
    if (p < 2 / 2.75) {
        p -= 1.5 / 2.75;
        return 7.5625 * p * p + 0.75;
    }
    if (p < 2.5 / 2.75) {
        p -= 2.25 / 2.75;
        return 7.5625 * p * p + 0.9375;
    }
    p -= 2.625 / 2.75;
    return 7.5625 * p * p + 0.984375;
}
double inBounce(double p) {
    return 1 - outBounce(1 - p);
}

double outQuad(double p) {
    return outOf<inQuad>(p);
}
double inOutQuad(double p) {
    return inOutOf<inQuad>(p);
}
double outInQuad(double p) {
    return outInOf<inQuad>(p);
}
double outCubic(double p) {
    return outOf<inCubic>(p);
}
double inOutCubic(double p) {
    return inOutOf<inCubic>(p);
}
double outInCubic(double p) {
    return outInOf<inCubic>(p);
}
double outQuart(double p) {
    return outOf<inQuart>(p);
}
double inOutQuart(double p) {
    return inOutOf<inQuart>(p);
}
double outInQuart(double p) {
    return outInOf<inQuart>(p);
}
double outQuint(double p) {
    return outOf<inQuint>(p);
}
double inOutQuint(double p) {
    return inOutOf<inQuint>(p);
}
double outInQuint(double p) {
    return outInOf<inQuint>(p);
}
double outSine(double p) {
    return outOf<inSine>(p);
}
double inOutSine(double p) {
    return inOutOf<inSine>(p);
}
double outInSine(double p) {
    return outInOf<inSine>(p);
}
double outExpo(double p) {
    return p >= 1 ? 1 : outOf<inExpo>(p);
}
double inOutExpo(double p) {
    return p <= 0 ? 0 : p >= 1 ? 1 : inOutOf<inExpo>(p);
}
double outInExpo(double p) {
    return outInOf<inExpo>(p);
}
double outCirc(double p) {
    return outOf<inCirc>(p);
}
double inOutCirc(double p) {
    return inOutOf<inCirc>(p);
}
double outInCirc(double p) {
    return outInOf<inCirc>(p);
}
double outBack(double p) {
    return outOf<inBack>(p);
}
double inOutBack(double p) {
    return inOutOf<inBack>(p);
}
double outInBack(double p) {
    return outInOf<inBack>(p);
}
double outElastic(double p) {
    return outOf<inElastic>(p);
}
double inOutElastic(double p) {
    return inOutOf<inElastic>(p);
}
double outInElastic(double p) {
    return outInOf<inElastic>(p);
}
double inOutBounce(double p) {
    return inOutOf<inBounce>(p);
}
double outInBounce(double p) {
    return outInOf<inBounce>(p);
}
double continuousLoop(double p) {
    // Gives 0.5 at 0.25, 1 at 0.5 and 0 again at 1. As it ends at 0, Transitions must not force
    // its last step to the end value as it does for the other curves.
    return p < 0.5 ? 2 * p : 2 - 2 * p;
}

Fn byName(std::string_view name) {
    // Built on the first call. std::less<> lets find compare a string_view directly, without
    // making a std::string for each lookup.
    static const std::map<std::string, Fn, std::less<>> table = {
        {"linear", linear},
        {"inQuad", inQuad},
        {"outQuad", outQuad},
        {"inOutQuad", inOutQuad},
        {"outInQuad", outInQuad},
        {"inCubic", inCubic},
        {"outCubic", outCubic},
        {"inOutCubic", inOutCubic},
        {"outInCubic", outInCubic},
        {"inQuart", inQuart},
        {"outQuart", outQuart},
        {"inOutQuart", inOutQuart},
        {"outInQuart", outInQuart},
        {"inQuint", inQuint},
        {"outQuint", outQuint},
        {"inOutQuint", inOutQuint},
        {"outInQuint", outInQuint},
        {"inSine", inSine},
        {"outSine", outSine},
        {"inOutSine", inOutSine},
        {"outInSine", outInSine},
        {"inExpo", inExpo},
        {"outExpo", outExpo},
        {"inOutExpo", inOutExpo},
        {"outInExpo", outInExpo},
        {"inCirc", inCirc},
        {"outCirc", outCirc},
        {"inOutCirc", inOutCirc},
        {"outInCirc", outInCirc},
        {"inBack", inBack},
        {"outBack", outBack},
        {"inOutBack", inOutBack},
        {"outInBack", outInBack},
        {"inElastic", inElastic},
        {"outElastic", outElastic},
        {"inOutElastic", inOutElastic},
        {"outInElastic", outInElastic},
        {"inBounce", inBounce},
        {"outBounce", outBounce},
        {"inOutBounce", inOutBounce},
        {"outInBounce", outInBounce},
        {"continuousLoop", continuousLoop},
    };
    auto it = table.find(name);
    // Callers may pass the null on to a transition, which takes a missing easing as linear.
    return it == table.end() ? nullptr : it->second;
}

}  // namespace engine::easing
