// The music table and the playback on channel 1.
#include "app/shell/music.hpp"

#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/time/timer.hpp"

namespace qv::shell {
namespace {

// Keeps the song list and runs the playback on channel 1. The menu loop and `playTrack` both start
// their stream through `startOnMusicChannel`, but only `playTrack` attaches `playMusic`, which on
// completion calls it again, directly or through the shuffle, and so keeps the chain going.
// `songSelected` in the shared state is what repeat and shuffle go by. It is a 1-based position in
// this list, so an inserted track shifts those after it: the boss track after level 9 puts "Level
// 10" at 12.
std::vector<Track> buildMusicTable() {
    const char* artist = "Pell Arden";
    auto level = [&](int n, const char* length) {
        return Track{"Level " + std::to_string(n), "Circuit Run " + std::to_string(n), artist, length,
                     "sounds/level" + std::to_string(n) + "BgSound.ogg"};
    };
    return {
        {"Menu", "Quorvex Theme", artist, "1:28", kMenuMusicFile},
        level(1, "1:22"),
        level(2, "1:27"),
        level(3, "1:22"),
        level(4, "0:48"),
        level(5, "1:28"),
        level(6, "1:36"),
        level(7, "1:52"),
        level(8, "1:56"),
        level(9, "1:26"),
        {"Level 9 Boss", "The Uprising Has Begun", artist, "2:09", "sounds/TheUprisingHasBegun.ogg"},
        level(10, "1:11"),
        level(11, "0:56"),
        level(12, "1:28"),
        level(13, "1:43"),
        level(14, "1:18"),
        level(15, "1:36"),
        level(16, "0:36"),
        level(17, "1:44"),
        level(18, "1:28"),
        {"Level 18 Boss", "Look To The Heavens", artist, "2:22", "sounds/LookToTheHeavens.ogg"},
        {"Grand Prix 1", "Grand Prix I", artist, "0:48", "sounds/grandPrix1.ogg"},
        {"Grand Prix 2", "Grand Prix II", artist, "1:31", "sounds/grandPrix2.ogg"},
        {"Grand Prix 3", "Grand Prix III", artist, "1:36", "sounds/grandPrix3.ogg"},
        {"Grand Prix 4", "Grand Prix IV", artist, "2:43", "sounds/grandPrix4.ogg"},
        {"Race Finished Win", "Podium", artist, "0:24", "sounds/raceFinished.ogg"},
        {"Race Finished Loss", "Next Time", artist, "0:37", "sounds/raceFinishedLoss.ogg"},
        {"Boss Defeated 1", "Fallen Giant", artist, "0:48", "sounds/bossDefeated.ogg"},
        {"Boss Defeated 2", "Fallen Giant (First Cut)", artist, "1:24", "sounds/bossDefeated-old.ogg"},
        {"Credits", "Thanks For Playing", artist, "3:30", "sounds/endCredits.ogg"},
    };
}

// Replaces whatever channel 1 streams: the old stream is freed once the new one is set.
void startOnMusicChannel(const std::string& file, engine::audio::PlayDef def) {
    namespace audio = engine::audio;
    MusicState& m = musicState();
    // The old handle is kept aside because the next line overwrites it.
    SoundRef old = m.menuSound;
    m.menuSound = audio::loadStream(file);
    def.channel = kMusicChannel;
    m.playMenuSound = audio::play(m.menuSound, def);
    // If loading gave back an equal handle, it is the stream that has just started, and disposing
    // of it would cut the music off.
    if (old && !(old == m.menuSound)) audio::dispose(old);
    applyMusicVolume();
}

void drawNextShuffled() {
    int pick = randomInt(1, static_cast<int>(musicTable().size()));
    // Shuffle does not pick the current track twice running. Redrawing from a timer starts a fresh
    // call, so a run of repeats does not deepen the stack.
    if (pick == musicState().songSelected) {
        // Drawn again a little later, as the player's chain always did.
        engine::timer::performWithDelay(10, [](const engine::TimerEvent&) { drawNextShuffled(); });
        return;
    }
    playTrack(pick);
}

}  // namespace

const std::vector<Track>& musicTable() {
    static const std::vector<Track> table = buildMusicTable();
    return table;
}

MusicState& musicState() {
    static MusicState state;
    return state;
}

void applyMusicVolume() {
    engine::audio::setVolume(kMusicChannel,
                             static_cast<float>(globals().collectTable.musicVolume.value_or(0.5)));
}

void loopMenuMusic() {
    startOnMusicChannel(kMenuMusicFile, {.loops = -1});
}

void playTrack(int index) {
    const auto& table = musicTable();
    // An index outside the table, such as 0 or 31, changes nothing and the current music plays on.
    if (index < 1 || index > static_cast<int>(table.size())) return;
    // Set before the redraw below, so the player's list shows the new choice.
    musicState().songSelected = index;
    startOnMusicChannel(table[index - 1].file, {.onComplete = playMusic});
    if (musicState().reloadTableview) musicState().reloadTableview();
}

void playMusic(const engine::audio::CompletionEvent& event) {
    // A track that was cut short, for instance by another taking the channel, must not start a
    // successor.
    if (!event.completed || globals().stopMenuMusic) return;
    if (globals().shufflePlay) {
        drawNextShuffled();
        return;
    }
    playTrack(musicState().songSelected);
}

}  // namespace qv::shell
