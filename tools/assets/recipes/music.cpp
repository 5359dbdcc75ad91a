// The music: the 30 tracks of the music player, the boss battles' loops and the results' themes.
// Each is a short generated loop whose seed, key, tempo and mood make it its own.
#include "tools/assets/src/music.hpp"

#include <string>

#include "levels/level_facts.hpp"
#include "tools/assets/recipes/recipes.hpp"

namespace assets::recipes {

namespace {

constexpr const char* kRecipe = "tools/assets/recipes/music.cpp";

using music::Mood;

struct Track {
    std::string file;
    Mood mood;
    double bpm;
    int root;
    int bars;
    bool drums = true;
};

void addTrack(Registry& r, const Track& t, uint64_t seed) {
    music::Style st{
        .seed = seed, .bpm = t.bpm, .root = t.root, .mood = t.mood, .bars = t.bars, .drums = t.drums};
    double len = music::lengthSeconds(st);
    Sound s;
    s.path = "sounds/" + t.file;
    s.kind = "music";
    s.rate = 22050;
    s.quality = 0.0f;  // music is streamed and long: the smallest files that still sound clean
    s.minSeconds = len - 0.01;
    s.maxSeconds = len + 0.01;
    s.recipe = kRecipe;
    s.render = [st](int rate) { return music::render(st, rate); };
    r.add(std::move(s));
}

}  // namespace

void addMusic(Registry& r) {
    std::vector<Track> tracks = {
        {"menuSound.ogg", Mood::bright, 112, 60, 16},
        {"TheUprisingHasBegun.ogg", Mood::boss, 150, 50, 24},
        {"LookToTheHeavens.ogg", Mood::boss, 140, 52, 24},
        {"grandPrix1.ogg", Mood::drive, 138, 57, 16},
        {"grandPrix2.ogg", Mood::drive, 142, 55, 16},
        {"grandPrix3.ogg", Mood::drive, 146, 59, 16},
        {"grandPrix4.ogg", Mood::boss, 150, 53, 20},
        {"raceFinished.ogg", Mood::bright, 120, 62, 8},
        {"raceFinishedLoss.ogg", Mood::calm, 84, 57, 8, false},
        {"bossDefeated.ogg", Mood::bright, 128, 60, 12},
        {"bossDefeated-old.ogg", Mood::bright, 116, 58, 12},
        {"endCredits.ogg", Mood::calm, 100, 60, 32},
        // Boss battles: an opening loop, then the one that repeats.
        {"uprising1.ogg", Mood::boss, 150, 50, 12},
        {"uprising2.ogg", Mood::boss, 150, 50, 16},
        {"LookHeavens123.ogg", Mood::boss, 140, 52, 12},
        {"LookHeavens34.ogg", Mood::boss, 140, 52, 16},
        {"bossFight-old.ogg", Mood::dark, 132, 48, 16},
        {"bossFight2.ogg", Mood::boss, 156, 49, 16},
    };
    // The 18 level tracks: zero-gravity levels float, the others drive; each circuit's key shifts.
    for (int level = 1; level <= 18; ++level) {
        bool zero = qv::isZeroGravityLevel(level);
        bool boss = qv::isBossLevel(level);
        Mood mood = boss ? Mood::dark : zero ? Mood::calm : (level % 3 == 0 ? Mood::bright : Mood::drive);
        double bpm = zero ? 96 + level : 118 + (level * 7) % 28;
        int root = 52 + (level * 5) % 12;
        tracks.push_back({"level" + std::to_string(level) + "BgSound.ogg", mood, bpm, root, 16, true});
    }
    uint64_t seed = 1;
    for (const Track& t : tracks) addTrack(r, t, seed++ * 104729);
}

}  // namespace assets::recipes
