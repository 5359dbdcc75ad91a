// A small synthesiser: oscillators with pitch sweeps, envelopes, noise and simple filters.
#pragma once

#include <cstdint>
#include <vector>

namespace assets::synth {

using Buffer = std::vector<float>;

enum class Wave { sine, square, saw, triangle, noise };

// One note: a wave whose pitch glides exponentially from `hz` to `toHz` over the note,
// shaped by an attack-decay-sustain-release envelope (times in seconds, sustain as a level).
struct Voice {
    Wave wave = Wave::sine;
    double hz = 440, toHz = 0;  // 0: no glide
    double seconds = 0.2;
    double attack = 0.005, decay = 0.05, sustain = 0.7, release = 0.05;
    double amp = 0.5;
    double vibratoHz = 0, vibratoDepth = 0;  // depth in semitones
    double duty = 0.5;                       // square waves only
    uint64_t seed = 1;                       // noise only
};

Buffer silence(int rate, double seconds);
// Mixes the voice into `out` from `at` seconds on, growing `out` when the note runs past its end.
void add(Buffer& out, int rate, double at, const Voice& v);
// One-pole filters over the whole buffer, or over [from, to) seconds.
void lowpass(Buffer& b, int rate, double cutoffHz);
void highpass(Buffer& b, int rate, double cutoffHz);
void mixInto(Buffer& out, const Buffer& in, double at, int rate, double gain = 1);
void normalise(Buffer& b, double peak);
void fadeEdges(Buffer& b, int rate, double inSeconds, double outSeconds);
// Folds the last `seconds` of the buffer over its start and drops them, so it loops without a seam.
void makeLoop(Buffer& b, int rate, double seconds);
// A feedback echo, for space without a reverb.
void echo(Buffer& b, int rate, double delaySeconds, double feedback, double wet);

double midiHz(double note);

}  // namespace assets::synth
