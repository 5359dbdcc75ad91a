// A tiny formant voice for the countdown calls: a buzzing source shaped by three resonances that
// glide from sound to sound, with hiss for the consonants.
#pragma once

#include <vector>

namespace assets::voice {

// One stretch of speech; formants glide to these values over the stretch.
struct Segment {
    double seconds;
    double f1, f2, f3;     // formant frequencies at the end of the stretch
    double voiced;         // loudness of the buzz, 0..1
    double hiss;           // loudness of the noise, 0..1
    double hissHz = 5000;  // centre of the noise band
};

// Speaks the segments with a pitch that falls from `pitchHz` to 80 % of it.
std::vector<float> speak(const std::vector<Segment>& segments, double pitchHz, int rate);

}  // namespace assets::voice
