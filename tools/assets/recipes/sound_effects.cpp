// Every short sound of the game: the five cars' engines, the race's pickups, gates, countdown and
// jingles, the bosses and enemies, and the menus' taps. Each is a few synthesiser voices.
#include <cmath>
#include <functional>
#include <string>

#include "tools/assets/recipes/recipes.hpp"
#include "tools/assets/src/synth.hpp"
#include "tools/assets/src/voice.hpp"

namespace assets::recipes {

namespace {

// Builds the game's short sounds from synthesiser voices and registers each as a function that
// renders it at a given sample rate. Small makers near the top describe a held, gliding, noisy or
// fading voice, and the render lambdas mix these into a buffer at start times in seconds. Echo
// comes after the voices, then finish filters, fades and levels the result. Looping sounds get no
// edge fade once their ends are joined, because it would leave a dip at the join. The two
// exact-length sounds start from silence and are cut back to size before finishing.
constexpr const char* kRecipe = "tools/assets/recipes/sound_effects.cpp";

using synth::Buffer;
using synth::Voice;
using synth::Wave;

// The base voice for held notes: a 4 ms attack, a drop to 0.7 and a short release. sweep and noise
// start from it and set one more field each, so a change here is heard in those as well.
Voice tone(Wave w, double hz, double seconds, double amp = 0.5) {
    return Voice{.wave = w,
                 .hz = hz,
                 .seconds = seconds,
                 .attack = 0.004,
                 .decay = 0.05,
                 .sustain = 0.7,
                 .release = 0.05,
                 .amp = amp};
}
Voice sweep(Wave w, double hz, double toHz, double seconds, double amp = 0.5) {
    Voice v = tone(w, hz, seconds, amp);
    v.toHz = toHz;
    return v;
}
// The seed travels with the voice, so two calls with equal arguments describe the same noise.
Voice noise(double hz, double seconds, double amp, uint64_t seed = 1) {
    Voice v = tone(Wave::noise, hz, seconds, amp);
    v.seed = seed;
    return v;
}
// Decay takes the whole length and sustain is zero, so the note dies away from its peak instead of
// being held as in tone. That suits clicks, ticks and runs of notes.
Voice pluck(Wave w, double hz, double seconds, double amp = 0.5) {
    return Voice{.wave = w,
                 .hz = hz,
                 .seconds = seconds,
                 .attack = 0.002,
                 .decay = seconds,
                 .sustain = 0.0,
                 .release = 0.01,
                 .amp = amp};
}

// Notes of a run, each `step` seconds apart.
void arpeggio(Buffer& b, int rate, double at, std::initializer_list<double> midi, double step, Wave w,
              double amp) {
    // Note i starts at at + step * i and asks for three steps of length, so neighbours overlap and
    // ring together. Six notes 0.09 apart put the last start at 0.45 and its end at about 0.72,
    // which the sound's stated length has to allow for. An empty list adds nothing.
    int i = 0;
    for (double m : midi) synth::add(b, rate, at + step * i++, pluck(w, synth::midiHz(m), step * 3, amp));
}

Buffer finish(Buffer b, int rate, double cutoff = 0) {
    // A cutoff of 0, the default, leaves the filter out. Levelling comes last because the filter
    // and the fades both change how loud the buffer is.
    if (cutoff > 0) synth::lowpass(b, rate, cutoff);
    synth::fadeEdges(b, rate, 0.002, 0.02);
    synth::normalise(b, 0.8);
    return b;
}

// An engine: a saw at the engine's pitch, throbbing at the firing rate, with a little noise.
Buffer engine(int rate, double hz, double toHz, double seconds, double rough, double cutoff) {
    Buffer b;
    // The three layers start together and share one glide and envelope: the saw at the pitch, the
    // square an octave below and the noise at eight times it. Keep their lengths and pitch ratios
    // in step, or the layers drift apart as the engine revs.
    synth::add(b, rate, 0,
               Voice{.wave = Wave::saw,
                     .hz = hz,
                     .toHz = toHz,
                     .seconds = seconds,
                     .attack = 0.05,
                     .decay = 0.1,
                     .sustain = 0.9,
                     .release = 0.08,
                     .amp = 0.5});
    synth::add(b, rate, 0,
               Voice{.wave = Wave::square,
                     .hz = hz / 2,
                     .toHz = toHz / 2,
                     .seconds = seconds,
                     .attack = 0.05,
                     .decay = 0.1,
                     .sustain = 0.9,
                     .release = 0.08,
                     .amp = 0.3});
    synth::add(b, rate, 0,
               Voice{.wave = Wave::noise,
                     .hz = hz * 8,
                     .toHz = toHz * 8,
                     .seconds = seconds,
                     .attack = 0.05,
                     .decay = 0.1,
                     .sustain = 0.9,
                     .release = 0.08,
                     .amp = rough});
    // The throb: amplitude follows the cylinders' firing, a quarter of the pitch.
    double phase = 0;
    // k is how far through the glide this sample lies, held at 1 in case the buffer runs on past
    // `seconds`.
    for (size_t i = 0; i < b.size(); ++i) {
        double k = std::min(1.0, static_cast<double>(i) / (seconds * rate));
        // Moves between the pitches by equal ratios, so both must be above zero. From 110 to 330
        // the halfway pitch is about 190.5, which gives some 47.6 throbs a second. With equal
        // pitches the logarithm is 0 and the rate stays at hz / 4.
        double f = hz * std::exp(std::log(toHz / hz) * k) / 4;
        // The phase is summed sample by sample because the frequency keeps changing; multiplying
        // the current frequency by the time so far would give the wrong place in the cycle.
        phase += f / rate;
        // The gain swings between 0.5 and 1, so the engine pulses without cutting out.
        b[i] *= static_cast<float>(0.75 + 0.25 * std::sin(2 * M_PI * phase));
    }
    return finish(b, rate, cutoff);
}

struct Car {
    // idle and top are pitches in hertz, rough is the loudness of the noise layer and cutoff is
    // the lowpass limit passed on to finish.
    double idle, top, rough, cutoff;
};
// Pod: light electric whine; tumbler: heavy and low; silhouette: high and smooth; hot rod: deep
// rumble; buggy: buzzy mid.
const Car kCars[] = {{110, 330, 0.05, 3000},
                     {55, 150, 0.25, 1400},
                     {120, 420, 0.08, 4200},
                     {45, 135, 0.3, 1200},
                     {80, 240, 0.2, 2200}};

// A sound whose length may vary a little with its recipe, or, with `exact`, must be `seconds` long.
void addFx(Registry& r, const std::string& name, double seconds, std::function<Buffer(int)> make,
           bool exact = false) {
    Sound s;
    s.path = "sounds/" + name;
    s.kind = "sound";
    s.rate = 22050;
    s.quality = 0.3f;
    // A 0.3 second sound may come out between 0.15 and 0.9 seconds, an exact one of 10 seconds
    // between 9.99 and 10.01. `seconds` sets just these limits: the render function has lengths of
    // its own, so the two must be changed together.
    s.minSeconds = exact ? seconds - 0.01 : seconds * 0.5;
    s.maxSeconds = exact ? seconds + 0.01 : seconds * 2 + 0.3;
    s.recipe = kRecipe;
    s.render = std::move(make);
    r.add(std::move(s));
}

}  // namespace

void addSoundEffects(Registry& r) {
    // File numbers start at 1 and the table at 0, so engineStart1 is the pod. Reordering the table
    // would swap the cars' sounds.
    for (int n = 1; n <= 5; ++n) {
        Car c = kCars[n - 1];
        std::string k = std::to_string(n);
        addFx(r, "engineStart" + k + ".ogg", 1.2,
              [c](int rate) { return engine(rate, c.idle, c.top, 1.2, c.rough, c.cutoff); });
        // Runs down from top pitch to a little below idle, so the pod falls from 330 to 88 hertz
        // and seems to die instead of settling.
        addFx(r, "engineStop" + k + ".ogg", 1.0,
              [c](int rate) { return engine(rate, c.top, c.idle * 0.8, 1.0, c.rough, c.cutoff); });
        addFx(r, "engineCruise" + k + ".ogg", 1.5, [c](int rate) {
            // Equal start and end pitches keep the cruise steady. The 1.8 seconds cover the 1.5
            // wanted, the 0.1 cut from the front and the 0.2 given to the loop's join.
            Buffer b = engine(rate, c.top * 0.8, c.top * 0.8, 1.8, c.rough, c.cutoff);
            b.erase(b.begin(), b.begin() + rate / 10);  // past the engine's attack: cruising is steady
            // Joining comes after the cut, so the attack is not heard again on each pass.
            synth::makeLoop(b, rate, 0.2);
            return b;
        });
    }

    // Pickups and gates.
    addFx(r, "coin.ogg", 0.3, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0, pluck(Wave::square, synth::midiHz(88), 0.08, 0.4));
        synth::add(b, rate, 0.06, pluck(Wave::square, synth::midiHz(95), 0.22, 0.4));
        return finish(b, rate, 6000);
    });
    addFx(r, "secretSound.ogg", 0.9, [](int rate) {
        Buffer b;
        arpeggio(b, rate, 0, {72, 76, 79, 84, 88, 91}, 0.09, Wave::triangle, 0.5);
        // The echo needs the notes to be in the buffer already, and comes before finish so that
        // the levelling takes the repeats into account.
        synth::echo(b, rate, 0.12, 0.35, 0.4);
        return finish(b, rate);
    });
    addFx(r, "secretSound2.ogg", 0.6, [](int rate) {
        Buffer b;
        arpeggio(b, rate, 0, {79, 84, 91}, 0.08, Wave::sine, 0.6);
        synth::echo(b, rate, 0.1, 0.3, 0.35);
        return finish(b, rate);
    });
    addFx(r, "itemCollect.ogg", 0.7, [](int rate) {
        Buffer b;
        arpeggio(b, rate, 0, {84, 88, 91, 96}, 0.07, Wave::square, 0.35);
        synth::add(b, rate, 0.28, pluck(Wave::sine, synth::midiHz(100), 0.3, 0.3));
        return finish(b, rate, 7000);
    });
    addFx(r, "silverArrowSound.ogg", 0.7, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0, noise(12000, 0.05, 0.4));
        synth::add(b, rate, 0,
                   Voice{.wave = Wave::sine,
                         .hz = 2400,
                         .toHz = 3200,
                         .seconds = 0.5,
                         .attack = 0.002,
                         .decay = 0.5,
                         .sustain = 0.1,
                         .release = 0.1,
                         .amp = 0.5,
                         .vibratoHz = 18,
                         .vibratoDepth = 0.3});
        return finish(b, rate);
    });
    addFx(r, "portalIn.ogg", 0.8, [](int rate) {
        Buffer b;
        // Tone and noise both fall here and both rise in portalOut, so change the pair together if
        // they are to stay opposites.
        synth::add(b, rate, 0, sweep(Wave::triangle, 1200, 120, 0.75, 0.5));
        synth::add(b, rate, 0, sweep(Wave::noise, 6000, 800, 0.75, 0.25));
        return finish(b, rate, 5000);
    });
    addFx(r, "portalOut.ogg", 0.8, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0, sweep(Wave::triangle, 150, 1400, 0.75, 0.5));
        synth::add(b, rate, 0, sweep(Wave::noise, 800, 6000, 0.75, 0.25));
        return finish(b, rate, 5000);
    });
    addFx(r, "boostCanon.ogg", 0.8, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0, sweep(Wave::sine, 120, 40, 0.3, 0.9));
        synth::add(b, rate, 0, sweep(Wave::noise, 3000, 600, 0.7, 0.4));
        return finish(b, rate, 3000);
    });
    addFx(r, "nitroBoost.ogg", 1.2, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0,
                   Voice{.wave = Wave::noise,
                         .hz = 9000,
                         .toHz = 4000,
                         .seconds = 1.1,
                         .attack = 0.03,
                         .decay = 0.2,
                         .sustain = 0.7,
                         .release = 0.1,
                         .amp = 0.5});
        synth::add(b, rate, 0, sweep(Wave::saw, 90, 200, 1.1, 0.3));
        return finish(b, rate, 4500);
    });
    // Played looping while the boost is held: a steady thruster folded into a seamless loop.
    addFx(r, "zeroGBoost.ogg", 1.5, [](int rate) {
        Buffer b;
        // Near-zero attack, decay and release with full sustain hold the level flat; a swell in
        // the envelope would be heard again on each pass of the loop.
        synth::add(b, rate, 0,
                   Voice{.wave = Wave::noise,
                         .hz = 5000,
                         .seconds = 1.8,
                         .attack = 0.001,
                         .decay = 0.001,
                         .sustain = 1,
                         .release = 0.001,
                         .amp = 0.45});
        synth::add(b, rate, 0,
                   Voice{.wave = Wave::sine,
                         .hz = 180,
                         .seconds = 1.8,
                         .attack = 0.001,
                         .decay = 0.001,
                         .sustain = 1,
                         .release = 0.001,
                         .amp = 0.3,
                         .vibratoHz = 7,
                         .vibratoDepth = 0.4});
        // The order matters: filter, cut off its start, join the ends, then set the level. finish
        // is not used because its edge fades would leave a dip at the join. The lengths work as in
        // the cruise: 1.8 less 0.05 and 0.25 leaves 1.5.
        synth::lowpass(b, rate, 3000);
        b.erase(b.begin(), b.begin() + rate / 20);  // past the filter's settling
        synth::makeLoop(b, rate, 0.25);
        synth::normalise(b, 0.8);
        return b;
    });
    // The timed gate's limit is this sound's length: ten seconds of ticks that hurry towards the end.
    addFx(
        r, "timerSound.ogg", 10.0,
        [](int rate) {
            Buffer b = synth::silence(rate, 10.0);
            double t = 0, gap = 0.5;
            // Each gap is 4% shorter than the last, so ticks fall at 0, 0.5, 0.98 and about 1.44
            // seconds. The floor of 0.12, reached near 9.5 seconds, keeps the 0.04 second ticks
            // apart. After 7.5 seconds they are also higher.
            while (t < 9.7) {
                synth::add(b, rate, t, pluck(Wave::square, t > 7.5 ? 1760 : 1320, 0.04, 0.45));
                t += gap;
                gap = std::max(0.12, gap * 0.96);
            }
            synth::add(b, rate, 9.6, pluck(Wave::square, 880, 0.3, 0.5));
            // A voice placed near the end may lengthen the buffer, so it is cut to the exact
            // sample count before finish, which then fades the true end. The `exact` limit allows
            // just 0.01 seconds either way.
            b.resize(static_cast<size_t>(10.0 * rate));
            return finish(b, rate, 8000);
        },
        true);
    addFx(r, "correctAnswer.ogg", 0.7, [](int rate) {
        Buffer b;
        arpeggio(b, rate, 0, {72, 76, 79, 84}, 0.09, Wave::square, 0.4);
        return finish(b, rate, 6000);
    });
    addFx(r, "wrongAnswer.ogg", 0.7, [](int rate) {
        Buffer b;
        // The two voices start about a semitone apart, at 220 and 233 hertz, so they clash as they
        // sink by about an octave.
        synth::add(b, rate, 0, sweep(Wave::saw, 220, 110, 0.6, 0.5));
        synth::add(b, rate, 0, sweep(Wave::square, 233, 116, 0.6, 0.3));
        return finish(b, rate, 2500);
    });
    addFx(r, "gravSensorIn.ogg", 0.5, [](int rate) {
        Buffer b;
        // The second voice is 1.5 times the first, a fifth above, and enters 0.05 later but ends
        // with it at 0.45. gravSensorOut swaps the start and end pitches.
        synth::add(b, rate, 0, sweep(Wave::sine, 300, 900, 0.45, 0.6));
        synth::add(b, rate, 0.05, sweep(Wave::sine, 450, 1350, 0.4, 0.3));
        return finish(b, rate);
    });
    addFx(r, "gravSensorOut.ogg", 0.5, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0, sweep(Wave::sine, 900, 300, 0.45, 0.6));
        synth::add(b, rate, 0.05, sweep(Wave::sine, 1350, 450, 0.4, 0.3));
        return finish(b, rate);
    });
    addFx(r, "gravityOn.ogg", 0.4, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0, sweep(Wave::triangle, 200, 800, 0.35, 0.6));
        return finish(b, rate);
    });
    addFx(r, "gravityOff.ogg", 0.4, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0, sweep(Wave::triangle, 800, 200, 0.35, 0.6));
        return finish(b, rate);
    });
    addFx(r, "swoosh.ogg", 0.35, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0,
                   Voice{.wave = Wave::noise,
                         .hz = 2000,
                         .toHz = 9000,
                         .seconds = 0.3,
                         .attack = 0.08,
                         .decay = 0.2,
                         .sustain = 0.1,
                         .release = 0.05,
                         .amp = 0.6});
        return finish(b, rate, 7000);
    });
    addFx(r, "wipeoutStart.ogg", 1.2, [](int rate) {
        Buffer b = engine(rate, 90, 40, 1.1, 0.4, 1500);
        // Splits the engine into blocks of a ninth of a second and drops every second one to a
        // fifth of its level. At 22050 a block is 2450 samples, so 0 to 2449 stay as they are and
        // 2450 to 4899 go quiet.
        for (size_t i = 0; i < b.size(); ++i)
            if ((i / (rate / 9)) % 2) b[i] *= 0.2f;  // the sputter
        // engine has already filtered and levelled its buffer, but the sputter changed it, so it
        // is faded and levelled again with no second filter.
        return finish(b, rate);
    });

    // The countdown: the announcer calls the numbers over a soft beep, and "go" higher and longer.
    using voice::Segment;
    // The first numbers of these rows add up to 0.53, near the 0.55 seconds registered below, and
    // the other words match theirs in the same way, so check the sum after changing a row. Each
    // word closes with a row that repeats the middle three numbers of the one before and ends in
    // zeros.
    const std::vector<Segment> three = {{0.09, 310, 1060, 1380, 0, 0.7, 6500},
                                        {0.07, 310, 1060, 1380, 0.8, 0.05},
                                        {0.3, 270, 2290, 3010, 1, 0},
                                        {0.07, 270, 2290, 3010, 0, 0}};
    const std::vector<Segment> two = {{0.02, 300, 870, 2240, 0, 0},
                                      {0.03, 300, 870, 2240, 0, 1, 4500},
                                      {0.05, 300, 870, 2240, 0.3, 0.4, 3000},
                                      {0.3, 300, 870, 2240, 1, 0},
                                      {0.07, 300, 870, 2240, 0, 0}};
    const std::vector<Segment> one = {{0.07, 300, 610, 2200, 0.7, 0},
                                      {0.2, 640, 1190, 2390, 1, 0},
                                      {0.13, 250, 1700, 2600, 0.6, 0},
                                      {0.06, 250, 1700, 2600, 0, 0}};
    const std::vector<Segment> go = {{0.02, 500, 1500, 2400, 0, 0},
                                     {0.03, 500, 1500, 2400, 0.4, 0.7, 1800},
                                     {0.22, 570, 840, 2410, 1, 0},
                                     {0.22, 440, 1020, 2240, 1, 0},
                                     {0.09, 440, 1020, 2240, 0, 0}};
    // The returned function keeps its own copy of the word, since the tables above are gone once
    // addSoundEffects returns.
    auto call = [](std::vector<Segment> word, double pitch, double beepNote) {
        return [word, pitch, beepNote](int rate) {
            Buffer b = voice::speak(word, pitch, rate);
            // Levels the voice before the beep is added, so the beep at 0.12 stays equally faint
            // under each word.
            synth::normalise(b, 0.75);
            synth::add(b, rate, 0, tone(Wave::square, synth::midiHz(beepNote), 0.12, 0.12));
            return finish(b, rate, 5500);
        };
    };
    // The voice's pitch climbs 125, 130, 135, then jumps to 160 for "go", whose beep is twelve
    // semitones above the others.
    addFx(r, "three.ogg", 0.55, call(three, 125, 69));
    addFx(r, "two.ogg", 0.5, call(two, 130, 69));
    addFx(r, "one.ogg", 0.47, call(one, 135, 69));
    addFx(r, "go.ogg", 0.6, call(go, 160, 81));
    // The flip races' counter: the view turns over when it ends, so its length is the time between flips. A
    // tick each second, quicker and higher over the last three seconds, then a low tone as the turn comes.
    addFx(
        r, "counter.ogg", 19.75,
        [](int rate) {
            // Must equal the length registered just above, which is a separate number with an
            // exact limit on it.
            const double length = 19.75;
            Buffer b = synth::silence(rate, length);
            // Gives 17 ticks, at 0 to 16 seconds. The next loop adds ten, from 16.75 to 19.0, and
            // the closing tone runs from 19.3 to 19.7, just short of the end.
            for (double t = 0; t < 16.5; t += 1.0)
                synth::add(b, rate, t, pluck(Wave::square, 1000, 0.06, 0.35));
            for (double t = 16.75; t < 19.2; t += 0.25)
                synth::add(b, rate, t, pluck(Wave::square, 1500, 0.05, 0.45));
            synth::add(b, rate, 19.3, pluck(Wave::square, 660, 0.4, 0.55));
            b.resize(static_cast<size_t>(length * rate));
            return finish(b, rate, 8000);
        },
        true);
    addFx(r, "typeSound.ogg", 0.06, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0, pluck(Wave::noise, 8000, 0.03, 0.5));
        return finish(b, rate);
    });
    addFx(r, "tapsound.ogg", 0.08, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0, pluck(Wave::sine, 1400, 0.05, 0.6));
        synth::add(b, rate, 0, pluck(Wave::noise, 6000, 0.01, 0.3));
        return finish(b, rate);
    });
    addFx(r, "lapComplete.ogg", 1.0, [](int rate) {
        Buffer b;
        arpeggio(b, rate, 0, {67, 72, 76, 79, 84}, 0.1, Wave::square, 0.35);
        synth::add(b, rate, 0.5, tone(Wave::triangle, synth::midiHz(84), 0.4, 0.4));
        return finish(b, rate, 6000);
    });
    addFx(r, "winJingle.ogg", 3.0, [](int rate) {
        Buffer b;
        arpeggio(b, rate, 0, {60, 64, 67, 72, 67, 72, 76}, 0.15, Wave::square, 0.35);
        // A major chord, with its root two octaves down in the saw below. It enters at 1.1, while
        // the run's last note, begun at 0.9, still sounds.
        for (double m : {72.0, 76.0, 79.0})
            synth::add(b, rate, 1.1, tone(Wave::triangle, synth::midiHz(m), 1.5, 0.3));
        synth::add(b, rate, 1.1, tone(Wave::saw, synth::midiHz(48), 1.5, 0.3));
        return finish(b, rate, 5000);
    });
    addFx(r, "loseJingle.ogg", 2.5, [](int rate) {
        Buffer b;
        arpeggio(b, rate, 0, {67, 66, 65, 64}, 0.3, Wave::triangle, 0.45);
        // 1.2 is four steps of 0.3, so this sagging note comes in where a fifth note of the run
        // would.
        synth::add(b, rate, 1.2,
                   Voice{.wave = Wave::saw,
                         .hz = synth::midiHz(52),
                         .toHz = synth::midiHz(50),
                         .seconds = 1.1,
                         .attack = 0.01,
                         .decay = 0.3,
                         .sustain = 0.6,
                         .release = 0.1,
                         .amp = 0.4,
                         .vibratoHz = 5,
                         .vibratoDepth = 0.3});
        return finish(b, rate, 3000);
    });

    // Bosses and enemies.
    addFx(r, "punch.ogg", 0.25, [](int rate) {
        Buffer b;
        // A fast-falling low sine carries the weight and a short noise pluck the contact. doorSlam
        // and slamSound use the same pair with lower, longer settings.
        synth::add(b, rate, 0, sweep(Wave::sine, 160, 50, 0.18, 0.9));
        synth::add(b, rate, 0, pluck(Wave::noise, 3000, 0.06, 0.5));
        return finish(b, rate, 3000);
    });
    addFx(r, "fireShoot.ogg", 0.6, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0,
                   Voice{.wave = Wave::noise,
                         .hz = 1500,
                         .toHz = 5000,
                         .seconds = 0.5,
                         .attack = 0.02,
                         .decay = 0.3,
                         .sustain = 0.3,
                         .release = 0.1,
                         .amp = 0.7});
        synth::add(b, rate, 0, sweep(Wave::sine, 90, 60, 0.4, 0.4));
        return finish(b, rate, 4000);
    });
    addFx(r, "bossBounce.ogg", 0.4, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0,
                   Voice{.wave = Wave::sine,
                         .hz = 200,
                         .toHz = 420,
                         .seconds = 0.3,
                         .attack = 0.003,
                         .decay = 0.3,
                         .sustain = 0.2,
                         .release = 0.05,
                         .amp = 0.7,
                         .vibratoHz = 16,
                         .vibratoDepth = 1.5});
        return finish(b, rate);
    });
    addFx(r, "skullSound.ogg", 0.6, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0,
                   Voice{.wave = Wave::saw,
                         .hz = 900,
                         .toHz = 500,
                         .seconds = 0.5,
                         .attack = 0.01,
                         .decay = 0.2,
                         .sustain = 0.6,
                         .release = 0.05,
                         .amp = 0.5,
                         .vibratoHz = 30,
                         .vibratoDepth = 1});
        return finish(b, rate, 3500);
    });
    addFx(r, "ghostSound.ogg", 1.2, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0,
                   Voice{.wave = Wave::sine,
                         .hz = 420,
                         .toHz = 300,
                         .seconds = 1.1,
                         .attack = 0.2,
                         .decay = 0.3,
                         .sustain = 0.7,
                         .release = 0.1,
                         .amp = 0.6,
                         .vibratoHz = 5,
                         .vibratoDepth = 1.2});
        synth::echo(b, rate, 0.15, 0.4, 0.4);
        return finish(b, rate);
    });
    addFx(r, "pigSqueal.ogg", 0.8, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0,
                   Voice{.wave = Wave::square,
                         .hz = 700,
                         .toHz = 1300,
                         .seconds = 0.7,
                         .attack = 0.02,
                         .decay = 0.2,
                         .sustain = 0.6,
                         .release = 0.05,
                         .amp = 0.45,
                         .vibratoHz = 22,
                         .vibratoDepth = 1.5});
        return finish(b, rate, 3000);
    });
    addFx(r, "catGrowl.ogg", 1.2, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0,
                   Voice{.wave = Wave::saw,
                         .hz = 70,
                         .toHz = 55,
                         .seconds = 1.1,
                         .attack = 0.1,
                         .decay = 0.3,
                         .sustain = 0.8,
                         .release = 0.1,
                         .amp = 0.6,
                         .vibratoHz = 25,
                         .vibratoDepth = 2});
        synth::add(b, rate, 0, noise(600, 1.1, 0.3));
        return finish(b, rate, 1200);
    });
    addFx(r, "doorSlam.ogg", 0.8, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0, sweep(Wave::sine, 110, 35, 0.35, 1.0));
        synth::add(b, rate, 0, pluck(Wave::noise, 2500, 0.25, 0.6));
        // The rattle after the slam: strikes at 0.25, 0.34, 0.43 and 0.52 seconds, with levels of
        // 0.25, 0.125, 0.083 and 0.063.
        for (int i = 0; i < 4; ++i)
            synth::add(b, rate, 0.25 + i * 0.09, pluck(Wave::noise, 5000, 0.04, 0.25 / (i + 1)));
        return finish(b, rate, 3500);
    });
    auto stinger = [](double root, double seconds) {
        return [root, seconds](int rate) {
            Buffer b;
            // Notes 3 and 6 semitones above the root make a diminished chord, which sounds tense
            // and unresolved. Their lengths follow `seconds`: at 3.5 they last 2.8 with a 0.7
            // release, while the low thump stays at 0.6.
            for (double m : {root, root + 3, root + 6})
                synth::add(b, rate, 0,
                           Voice{.wave = Wave::saw,
                                 .hz = synth::midiHz(m),
                                 .seconds = seconds * 0.8,
                                 .attack = 0.05,
                                 .decay = 0.5,
                                 .sustain = 0.7,
                                 .release = seconds * 0.2,
                                 .amp = 0.3,
                                 .vibratoHz = 5,
                                 .vibratoDepth = 0.15});
            synth::add(b, rate, 0, sweep(Wave::sine, 90, 40, 0.6, 0.9));
            synth::echo(b, rate, 0.2, 0.4, 0.3);
            return finish(b, rate, 2500);
        };
    };
    // The length is given twice, once for the limits and once for the chord, and should be the
    // same in both.
    addFx(r, "bossIntro-old.ogg", 3.5, stinger(45, 3.5));
    addFx(r, "bossIntro-old2.ogg", 3.0, stinger(43, 3.0));
    addFx(r, "bossIntroSmall.ogg", 2.0, stinger(48, 2.0));
    addFx(r, "bossGrow.ogg", 2.5, [](int rate) {
        Buffer b;
        // The saw climbs two octaves, 40 to 160 hertz, while the noise rises over the same 2.3
        // seconds, so the layers grow together.
        synth::add(b, rate, 0,
                   Voice{.wave = Wave::saw,
                         .hz = 40,
                         .toHz = 160,
                         .seconds = 2.3,
                         .attack = 0.3,
                         .decay = 0.5,
                         .sustain = 0.8,
                         .release = 0.2,
                         .amp = 0.6,
                         .vibratoHz = 8,
                         .vibratoDepth = 0.5});
        synth::add(b, rate, 0, sweep(Wave::noise, 300, 2000, 2.3, 0.3));
        return finish(b, rate, 2000);
    });
    addFx(r, "flameOn.ogg", 1.0, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0,
                   Voice{.wave = Wave::noise,
                         .hz = 800,
                         .toHz = 4000,
                         .seconds = 0.9,
                         .attack = 0.15,
                         .decay = 0.3,
                         .sustain = 0.5,
                         .release = 0.1,
                         .amp = 0.7});
        synth::add(b, rate, 0, sweep(Wave::sine, 60, 110, 0.9, 0.4));
        return finish(b, rate, 3000);
    });

    // Results screen and the ball mini-game.
    addFx(r, "slamSound.ogg", 0.5, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0, sweep(Wave::sine, 140, 45, 0.3, 1.0));
        synth::add(b, rate, 0, pluck(Wave::noise, 4000, 0.12, 0.5));
        return finish(b, rate, 4000);
    });
    addFx(r, "appear.ogg", 0.4, [](int rate) {
        Buffer b;
        // The sweep lasts 0.12 seconds and the two notes begin at 0.1, so they overlap slightly
        // and run into one sound.
        synth::add(b, rate, 0, sweep(Wave::sine, 500, 1500, 0.12, 0.5));
        arpeggio(b, rate, 0.1, {88, 93}, 0.06, Wave::triangle, 0.35);
        return finish(b, rate);
    });
    addFx(r, "ballBounce.ogg", 0.15, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0, pluck(Wave::square, 660, 0.08, 0.45));
        return finish(b, rate, 5000);
    });
    addFx(r, "ballDead.ogg", 0.8, [](int rate) {
        Buffer b;
        synth::add(b, rate, 0, sweep(Wave::square, 440, 110, 0.7, 0.45));
        return finish(b, rate, 3000);
    });
    addFx(r, "ballStart.ogg", 0.6, [](int rate) {
        Buffer b;
        // Three notes 0.12 apart, each 0.36 long, end at 0.6, the length registered for this
        // sound.
        arpeggio(b, rate, 0, {72, 79, 84}, 0.12, Wave::square, 0.4);
        return finish(b, rate, 5000);
    });
}

}  // namespace assets::recipes
