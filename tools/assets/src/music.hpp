// Generated music: a seeded arrangement of bass, chords, lead and drums over a few bars.
#pragma once

#include <cstdint>
#include <vector>

namespace assets::music {

enum class Mood { calm, drive, dark, boss, bright };

struct Style {
    uint64_t seed = 1;
    double bpm = 120;
    int root = 57;  // MIDI note of the key's tonic
    Mood mood = Mood::drive;
    int bars = 16;  // 4 beats each; the track is exactly this long, so it loops cleanly
    bool drums = true;
};

std::vector<float> render(const Style& style, int rate);
double lengthSeconds(const Style& style);

}  // namespace assets::music
