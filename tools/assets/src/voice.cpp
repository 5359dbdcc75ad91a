// Formant synthesis: a band-limited pulse train through three parallel two-pole resonators.
#include "tools/assets/src/voice.hpp"

#include <cmath>
#include <cstdint>

namespace assets::voice {

namespace {

// A two-pole resonator whose centre can move every sample, scaled to a peak gain near 1 wherever
// its centre lies, so that high formants sound as strongly as low ones.
struct Resonator {
    double y1 = 0, y2 = 0;
    double step(double x, double hz, double bandwidth, int rate) {
        double r = std::exp(-M_PI * bandwidth / rate);
        double theta = 2 * M_PI * hz / rate;
        double c = 2 * r * std::cos(theta);
        double y = (1 - r) * x + c * y1 - r * r * y2;
        y2 = y1;
        y1 = y;
        return y * 2 * std::sin(theta);
    }
};

}  // namespace

std::vector<float> speak(const std::vector<Segment>& segments, double pitchHz, int rate) {
    double total = 0;
    for (const Segment& s : segments) total += s.seconds;
    std::vector<float> out;
    out.reserve(static_cast<size_t>(total * rate) + 1);
    Resonator r1, r2, r3, hissBand;
    double phase = 0, elapsed = 0, lastBuzz = 0;
    uint64_t noise = 0x2545F4914F6CDD1Dull;
    Segment prev = segments.empty() ? Segment{} : segments.front();
    for (const Segment& s : segments) {
        const size_t n = static_cast<size_t>(s.seconds * rate);
        for (size_t i = 0; i < n; ++i) {
            double k = static_cast<double>(i) / n;
            auto lerp = [k](double a, double b) { return a + (b - a) * k; };
            double f1 = lerp(prev.f1, s.f1), f2 = lerp(prev.f2, s.f2), f3 = lerp(prev.f3, s.f3);
            double voiced = lerp(prev.voiced, s.voiced), hiss = lerp(prev.hiss, s.hiss);
            double pitch = pitchHz * (1 - 0.2 * (elapsed + static_cast<double>(i) / rate) / total);
            phase += pitch / rate;
            phase -= std::floor(phase);
            // The glottal buzz: a sharp falling ramp, rich in harmonics.
            double buzz = (1 - 2 * phase) * (1 - 2 * phase) * (1 - 2 * phase);
            noise ^= noise << 13;
            noise ^= noise >> 7;
            noise ^= noise << 17;
            double white = static_cast<double>(noise >> 11) / 4503599627370496.0 - 1.0;
            // Pre-emphasis lifts the buzz's upper harmonics, where the second and third formants sit.
            double source = voiced * (buzz - 0.9 * lastBuzz);
            lastBuzz = buzz;
            double y = r1.step(source, f1, 90, rate) * 1.0 + r2.step(source, f2, 120, rate) * 0.7 +
                       r3.step(source, f3, 180, rate) * 0.4;
            y += hiss * hissBand.step(white, lerp(prev.hissHz, s.hissHz), 2500, rate) * 0.8;
            out.push_back(static_cast<float>(y));
        }
        elapsed += s.seconds;
        prev = s;
    }
    return out;
}

}  // namespace assets::voice
