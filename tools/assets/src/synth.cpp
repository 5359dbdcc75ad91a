// Oscillators, envelopes and filters of the sound generator.
#include "tools/assets/src/synth.hpp"

#include <algorithm>
#include <cmath>

namespace assets::synth {

// Builds and reshapes mono sample buffers that the caller owns; no state outlives a call. Sounds
// are layered with add() and mixInto(), which sum into a buffer and lengthen it when needed, and
// the remaining effects then work on the result in place. Sums are not limited along the way, so
// normalise() belongs after the last layer. Times are given in seconds and cut down to whole
// samples with the rate, which has to be the same for all calls on one buffer.
Buffer silence(int rate, double seconds) {
    return Buffer(static_cast<size_t>(std::max(0.0, seconds) * rate), 0.0f);
}

// Note 69 is 440 Hz and every 12 notes double the frequency, so 81 gives 880 and 57 gives 220.
double midiHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Returns the level at t seconds into the note. Attack and decay lie inside v.seconds, and the
// release follows it, falling linearly from the sustain level to 0.
static double envelope(const Voice& v, double t) {
    double hold = v.seconds;
    if (t < v.attack) return t / v.attack;
    if (t < v.attack + v.decay) return 1.0 - (1.0 - v.sustain) * (t - v.attack) / v.decay;
    if (t < hold) return v.sustain;
    double r = (t - hold) / std::max(1e-4, v.release);
    return r >= 1 ? 0 : v.sustain * (1 - r);
}

void add(Buffer& out, int rate, double at, const Voice& v) {
    const size_t start = static_cast<size_t>(std::max(0.0, at) * rate);
    // The release adds to the length: 0.2 seconds with a release of 0.05 takes up 0.25 seconds of
    // the buffer.
    const size_t n = static_cast<size_t>((v.seconds + v.release) * rate);
    if (out.size() < start + n) out.resize(start + n, 0.0f);
    double phase = 0;
    uint64_t noise = v.seed * 2862933555777941757ull + 3037000493ull;
    double held = 0, heldPhase = 0;
    // Interpolating the logarithm makes equal times give equal musical intervals: gliding from 440
    // to 110 passes 220 halfway.
    const double glide = v.toHz > 0 ? std::log(v.toHz / v.hz) : 0;
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate;
        // Capped at 1, so the pitch stays at its target during the release.
        double k = std::min(1.0, t / std::max(1e-4, v.seconds));
        double hz = v.hz * std::exp(glide * k);
        if (v.vibratoDepth > 0)
            hz *= std::pow(2.0, v.vibratoDepth * std::sin(2 * M_PI * v.vibratoHz * t) / 12.0);
        // Phase is accumulated step by step rather than computed from t, so the wave stays
        // continuous while the pitch changes. Only the fraction is kept, in [0, 1).
        phase += hz / rate;
        phase -= std::floor(phase);
        double s = 0;
        switch (v.wave) {
            case Wave::sine:
                s = std::sin(2 * M_PI * phase);
                break;
            case Wave::square:
                s = phase < v.duty ? 0.7 : -0.7;
                break;
            case Wave::saw:
                s = 2 * phase - 1;
                break;
            case Wave::triangle:
                s = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
                break;
            case Wave::noise:
                // Sample-and-hold noise: its pitch sets how often a new value is drawn.
                heldPhase += hz / rate;
                // The first sample draws at once, because held would otherwise stay 0 until the
                // first wrap.
                if (heldPhase >= 1 || i == 0) {
                    heldPhase -= std::floor(heldPhase);
                    noise = noise * 6364136223846793005ull + 1442695040888963407ull;
                    // The top 53 bits divided by 2^52 give a value in [0, 2), shifted to [-1, 1).
                    held = static_cast<double>(noise >> 11) / 4503599627370496.0 - 1.0;
                }
                s = held;
                break;
        }
        out[start + i] += static_cast<float>(s * envelope(v, t) * v.amp);
    }
}

namespace {
// One pole of low-pass over the buffer; `keep(x, low)` makes each sample from its input and low part.
template <class Keep>
void onePole(Buffer& b, int rate, double cutoffHz, Keep keep) {
    // Converts the cutoff to the share of the remaining difference that low covers per sample; a
    // higher cutoff brings it nearer to 1, so low follows the input faster.
    double a = 1 - std::exp(-2 * M_PI * cutoffHz / rate);
    double low = 0;
    for (float& x : b) {
        low += a * (x - low);
        x = keep(x, low);
    }
}
}  // namespace

void lowpass(Buffer& b, int rate, double cutoffHz) {
    onePole(b, rate, cutoffHz, [](float, double low) { return static_cast<float>(low); });
}

void highpass(Buffer& b, int rate, double cutoffHz) {
    // What the low-pass part leaves over is the high part.
    onePole(b, rate, cutoffHz, [](float x, double low) { return static_cast<float>(x - low); });
}

void mixInto(Buffer& out, const Buffer& in, double at, int rate, double gain) {
    size_t start = static_cast<size_t>(std::max(0.0, at) * rate);
    if (out.size() < start + in.size()) out.resize(start + in.size(), 0.0f);
    for (size_t i = 0; i < in.size(); ++i) out[start + i] += static_cast<float>(in[i] * gain);
}

void normalise(Buffer& b, double peak) {
    float top = 0;
    for (float x : b) top = std::max(top, std::fabs(x));
    // A silent or empty buffer has no peak to scale, and the division below would be by zero.
    if (top <= 0) return;
    float k = static_cast<float>(peak / top);
    for (float& x : b) x *= k;
}

void fadeEdges(Buffer& b, int rate, double inSeconds, double outSeconds) {
    size_t in = std::min(b.size(), static_cast<size_t>(inSeconds * rate));
    size_t out = std::min(b.size(), static_cast<size_t>(outSeconds * rate));
    // The first sample is multiplied by 0, as is the very last one below. When the two fades
    // overlap, both gains apply.
    for (size_t i = 0; i < in; ++i) b[i] *= static_cast<float>(i) / in;
    for (size_t i = 0; i < out; ++i) b[b.size() - 1 - i] *= static_cast<float>(i) / out;
}

void makeLoop(Buffer& b, int rate, double seconds) {
    // Limited to half the buffer so that the tail being read never overlaps the head being
    // written.
    size_t n = std::min(b.size() / 2, static_cast<size_t>(seconds * rate));
    if (n == 0) return;
    size_t keep = b.size() - n;
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / n;
        // The new first sample is the one that used to follow the last kept sample, which hides
        // the join. With 10 samples and n = 3, b[0] becomes the old b[7], right after b[6].
        b[i] = b[i] * t + b[keep + i] * (1 - t);
    }
    b.resize(keep);
}

void echo(Buffer& b, int rate, double delaySeconds, double feedback, double wet) {
    size_t d = static_cast<size_t>(delaySeconds * rate);
    if (d == 0 || d >= b.size()) return;
    Buffer tail(b);
    // Going forwards in place means tail[i - d] already holds earlier echoes, so they repeat: with
    // feedback 0.5, a click of 1 returns as 0.5, then 0.25. The buffer does not grow, so echoes
    // past its end are dropped.
    for (size_t i = d; i < tail.size(); ++i) tail[i] += static_cast<float>(tail[i - d] * feedback);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<float>(b[i] * (1 - wet) + tail[i] * wet);
}

}  // namespace assets::synth
