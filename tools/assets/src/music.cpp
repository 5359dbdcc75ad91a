// Arranges a track from its seed: a chord progression, a bass line, pads, a repeated lead motif
// with variations and a drum pattern, mixed and levelled.
#include "tools/assets/src/music.hpp"

#include <array>
#include <cmath>

#include "tools/assets/src/synth.hpp"

namespace assets::music {

using synth::Voice;
using synth::Wave;

namespace {

// A SplitMix64 step: the state moves by a fixed odd constant and the shifts and multiplies
// scramble a copy of it. Unsigned overflow wraps by definition, so a given starting state yields
// the same sequence on every platform.
uint64_t step(uint64_t& s) {
    s += 0x9E3779B97F4A7C15ull;
    uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// Draws from 0 to n - 1 and uses up one step of the state; n must be above zero. Since all choices
// share one sequence, adding, removing or reordering a call changes every choice after it and so
// the tune a seed gives.
int pick(uint64_t& s, int n) {
    return static_cast<int>(step(s) % static_cast<uint64_t>(n));
}

// Semitones above the tonic for the seven degrees of each scale; degreeNote handles degrees
// outside 0 to 6.
const std::array<int, 7> kMajor{0, 2, 4, 5, 7, 9, 11};
const std::array<int, 7> kMinor{0, 2, 3, 5, 7, 8, 10};
const std::array<int, 7> kDorian{0, 2, 3, 5, 7, 9, 10};
const std::array<int, 7> kPhrygian{0, 1, 3, 5, 7, 8, 10};

// Scale degrees of the chord roots, four bars each.
const std::array<std::array<int, 4>, 6> kProgressions{
    {{0, 5, 3, 4}, {0, 3, 4, 3}, {0, 6, 5, 6}, {0, 4, 5, 3}, {0, 2, 3, 4}, {0, 5, 6, 4}}};

// Calm, drive and boss use up one draw here while bright and dark use none, so the same seed makes
// different later choices in different moods.
const std::array<int, 7>& scaleOf(Mood m, uint64_t& s) {
    switch (m) {
        case Mood::bright:
            return kMajor;
        case Mood::calm:
            return pick(s, 2) ? kMajor : kDorian;
        case Mood::drive:
            return pick(s, 2) ? kDorian : kMinor;
        case Mood::dark:
            return kMinor;
        case Mood::boss:
            return pick(s, 2) ? kPhrygian : kMinor;
    }
    // Reached only when m holds none of the named moods.
    return kMinor;
}

// Turns a scale degree of either sign into a MIDI note. Integer division truncates towards zero,
// so the - 6 makes negative degrees round down and keeps d within 0 to 6. In major, degree 9 is
// octave 1, d 2, root + 16; degree -1 is octave -1, d 6, root - 1.
int degreeNote(const std::array<int, 7>& scale, int root, int degree) {
    int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
    int d = degree - octave * 7;
    return root + octave * 12 + scale[d];
}

}  // namespace

// Four beats a bar: 16 bars at 120 bpm last 32 seconds. The tempo must not be zero.
double lengthSeconds(const Style& st) {
    return st.bars * 4 * 60.0 / st.bpm;
}

// Makes the track-wide choices first, then writes each bar's notes into one buffer per part,
// filters the parts and folds them into a loop. Nothing but the style and rate feeds it, so equal
// arguments give equal choices.
std::vector<float> render(const Style& st, int rate) {
    uint64_t s = st.seed * 7919 + 17;
    const auto& scale = scaleOf(st.mood, s);
    const int progA = pick(s, static_cast<int>(kProgressions.size()));
    // The offset of 1 to 5 keeps part B from repeating part A's progression: with progA 4 and a
    // draw of 3, (4 + 1 + 3) % 6 gives 2.
    const int progB = (progA + 1 + pick(s, static_cast<int>(kProgressions.size()) - 1)) %
                      static_cast<int>(kProgressions.size());
    const double beat = 60.0 / st.bpm;
    const double total = lengthSeconds(st);

    const Wave leadWaves[] = {Wave::square, Wave::triangle, Wave::saw, Wave::square};
    const Wave leadWave = leadWaves[pick(s, 4)];
    const double leadDuty = 0.25 + 0.25 * pick(s, 2);
    const int bassPattern = pick(s, 3);
    // Only drive and boss draw here, and two of the three outcomes put a kick on every beat.
    const bool fourOnFloor = st.mood == Mood::drive || st.mood == Mood::boss ? pick(s, 3) != 0 : false;

    // The lead motif: 8 eighth-note slots per bar over two bars, each a scale step or a rest.
    std::array<int, 16> motif{};
    std::array<bool, 16> rest{};
    int walk = 4;
    for (int i = 0; i < 16; ++i) {
        // Short-circuiting decides how many draws are used: the last one happens only in calm
        // tracks, on odd slots that the first draw did not already silence.
        rest[i] = pick(s, 5) == 0 || (st.mood == Mood::calm && i % 2 == 1 && pick(s, 2));
        // Moves by -2 to 2 degrees. Stepping out of range turns the line back to 1 or 8, so the
        // motif stays within degrees 0 to 9. The walk also moves on rests, so a silent slot still
        // shapes the next note.
        walk += pick(s, 5) - 2;
        if (walk < 0) walk = 1;
        if (walk > 9) walk = 8;
        motif[i] = walk;
    }

    // The parts stay separate until the end because each gets its own filtering.
    synth::Buffer bass, pads, lead, drums;
    for (int bar = 0; bar < st.bars; ++bar) {
        const double t0 = bar * 4 * beat;
        // The second half moves to its own progression, so a loop has an A and a B part.
        const bool partB = st.bars >= 8 && bar >= st.bars / 2;
        // One chord per bar, so a progression repeats every four bars. With 16 bars, bars 0 to 7
        // use progA and bars 8 to 15 use progB; tracks under 8 bars stay on progA.
        const int chord = kProgressions[partB ? progB : progA][bar % 4];
        const int bassNote = degreeNote(scale, st.root - 24, chord);
        // Bass.
        for (int b = 0; b < 8; ++b) {
            // Eighth-note slots: pattern 0 plays on the beats, 1 plays all eight and 2 plays a
            // syncopated 0, 3, 4, 6.
            bool play = bassPattern == 0   ? b % 2 == 0
                        : bassPattern == 1 ? true
                                           : (b == 0 || b == 3 || b == 4 || b == 6);
            if (!play) continue;
            // The steady pattern jumps up an octave on slots 3 and 7.
            int note = bassNote + ((bassPattern == 1 && b % 4 == 3) ? 12 : 0);
            synth::add(bass, rate, t0 + b * beat / 2,
                       Voice{.wave = Wave::saw,
                             .hz = synth::midiHz(note),
                             .seconds = beat * 0.42,
                             .attack = 0.004,
                             .decay = 0.08,
                             .sustain = 0.6,
                             .release = 0.04,
                             .amp = 0.55});
        }
        // Pads: the chord's three notes held for the bar.
        for (int k = 0; k < 3; ++k) {
            // Skipping every other scale degree stacks thirds, so the scale decides whether the
            // chord is major or minor. Chord 5 in major takes degrees 5, 7 and 9, which are 9, 12
            // and 16 semitones up: a minor chord.
            int note = degreeNote(scale, st.root - 12, chord + 2 * k);
            synth::add(
                pads, rate, t0,
                Voice{.wave = st.mood == Mood::dark || st.mood == Mood::boss ? Wave::saw : Wave::triangle,
                      .hz = synth::midiHz(note),
                      .seconds = 4 * beat - 0.05,
                      .attack = 0.25 * beat,
                      .decay = beat,
                      .sustain = 0.6,
                      .release = 0.05,
                      .amp = 0.16,
                      .vibratoHz = 5,
                      .vibratoDepth = 0.06});
        }
        // Bright tracks add offbeat chord stabs.
        if (st.mood == Mood::bright) {
            for (int b = 0; b < 4; ++b)
                for (int k = 0; k < 3; ++k)
                    synth::add(pads, rate, t0 + (b + 0.5) * beat,
                               Voice{.wave = Wave::square,
                                     .hz = synth::midiHz(degreeNote(scale, st.root, chord + 2 * k)),
                                     .seconds = beat * 0.15,
                                     .attack = 0.003,
                                     .decay = 0.05,
                                     .sustain = 0.4,
                                     .release = 0.03,
                                     .amp = 0.07,
                                     .duty = 0.3});
        }
        // Boss and dark tracks double the bass with a fifth above, a heavy power chord.
        if (st.mood == Mood::boss || st.mood == Mood::dark) {
            // The 7 is in semitones, not scale degrees, so the fifth stays perfect on every chord.
            // Both notes sit an octave above the bass part.
            for (int k : {0, 7})
                synth::add(pads, rate, t0,
                           Voice{.wave = Wave::saw,
                                 .hz = synth::midiHz(bassNote + 12 + k),
                                 .seconds = 4 * beat - 0.05,
                                 .attack = 0.01,
                                 .decay = beat,
                                 .sustain = 0.5,
                                 .release = 0.05,
                                 .amp = 0.12});
        }
        // Lead: the motif, varied on every third and fourth pair of bars, silent in the first two bars.
        if (bar >= 2) {
            // True for bars 4 to 7 of every eight.
            const bool vary = (bar / 2) % 4 >= 2;
            for (int i = 0; i < 8; ++i) {
                // Even bars play the first half of the motif and odd bars the second.
                int slot = (bar % 2) * 8 + i;
                if (rest[slot]) continue;
                // The motif is relative to the chord, so it follows the harmony. Variation lifts
                // slots 0, 3 and 6 by two degrees and part B lifts every note by two more; the sum
                // can pass an octave, which degreeNote folds.
                int degree = chord + motif[slot] + (vary && i % 3 == 0 ? 2 : 0) + (partB ? 2 : 0);
                int note = degreeNote(scale, st.root, degree);
                synth::add(lead, rate, t0 + i * beat / 2,
                           Voice{.wave = leadWave,
                                 .hz = synth::midiHz(note),
                                 .seconds = beat * 0.38,
                                 .attack = 0.006,
                                 .decay = 0.06,
                                 .sustain = 0.55,
                                 .release = 0.06,
                                 .amp = 0.3,
                                 .vibratoHz = 6,
                                 .vibratoDepth = 0.1,
                                 .duty = leadDuty});
            }
        }
        // Drums.
        if (st.drums) {
            for (int b = 0; b < 4; ++b) {
                double t = t0 + b * beat;
                // Calm tracks keep a half-time pulse; the others a backbeat, or four on the floor.
                const bool kick = st.mood == Mood::calm ? b == 0 : (fourOnFloor || b % 2 == 0);
                if (kick)
                    synth::add(drums, rate, t,
                               Voice{.wave = Wave::sine,
                                     .hz = 150,
                                     .toHz = 45,
                                     .seconds = 0.12,
                                     .attack = 0.001,
                                     .decay = 0.1,
                                     .sustain = 0.2,
                                     .release = 0.05,
                                     .amp = 0.9});
                // Beats count from 0, so this hits the second and fourth beats, or just the fourth
                // in calm tracks. The bar and beat in the seed give each hit its own noise.
                if (b % 2 == 1 && (st.mood != Mood::calm || b == 3))
                    synth::add(drums, rate, t,
                               Voice{.wave = Wave::noise,
                                     .hz = 9000,
                                     .seconds = 0.08,
                                     .attack = 0.001,
                                     .decay = 0.07,
                                     .sustain = 0.15,
                                     .release = 0.06,
                                     .amp = 0.35,
                                     .seed = static_cast<uint64_t>(bar * 8 + b)});
                // Boss tracks drive on sixteenth hats.
                const int hats = st.mood == Mood::boss ? 4 : 2;
                // Spreads the hats evenly over the beat, with the one on the beat louder than the
                // rest.
                for (int h = 0; h < hats; ++h)
                    synth::add(drums, rate, t + h * beat / hats,
                               Voice{.wave = Wave::noise,
                                     .hz = 16000,
                                     .seconds = 0.02,
                                     .attack = 0.001,
                                     .decay = 0.02,
                                     .sustain = 0.1,
                                     .release = 0.02,
                                     .amp = h ? 0.08 : 0.14,
                                     .seed = static_cast<uint64_t>(bar * 16 + b * 2 + h + 99)});
            }
        }
    }
    // Filtering before the sum lets each part have its own cutoff; the drums are left unfiltered
    // to stay crisp.
    synth::lowpass(bass, rate, 900);
    synth::lowpass(pads, rate, st.mood == Mood::calm ? 1400 : 2200);
    synth::lowpass(lead, rate, 4200);
    // The echo time follows the tempo: three quarters of a beat, or 0.375 seconds at 120 bpm.
    synth::echo(lead, rate, beat * 0.75, 0.3, 0.3);

    synth::Buffer mix = synth::silence(rate, total);
    for (const synth::Buffer* b : {&bass, &pads, &lead, &drums}) {
        // A part can be shorter than the mix, when it ends early or has no notes, hence both
        // bounds.
        for (size_t i = 0; i < mix.size() && i < b->size(); ++i) mix[i] += (*b)[i];
        // Notes that ring past the end wrap to the start, so the loop joins without a click.
        for (size_t i = mix.size(); i < b->size(); ++i) mix[i - mix.size()] += (*b)[i];
    }
    // These run after the wrap because the folded tails change the level; normalising comes last
    // so that it sees the final samples.
    synth::highpass(mix, rate, 30);
    synth::normalise(mix, 0.85);
    return mix;
}

}  // namespace assets::music
