// The music table of the game's 30 tracks and their playback on channel 1: the looping menu music and the
// music player's chain of tracks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/state/handles.hpp"

namespace qv::shell {

constexpr int kMusicChannel = 1;
constexpr int kTapChannel = 32;
constexpr const char* kMenuMusicFile = "sounds/menuSound.ogg";

struct Track {
    std::string song;    // the player's "Song" column
    std::string title;   // credited title
    std::string artist;  // credited artist
    std::string length;  // "1:28"
    std::string file;    // streamed when played
};

// The 30 tracks, in the player's order; built once.
const std::vector<Track>& musicTable();

struct MusicState {
    int songSelected = 1;  // 1-based index into musicTable
    SoundRef menuSound;    // the stream on channel 1
    Channel playMenuSound = 0;
    // The music player's redraw of its list; installed by the player, does nothing while it is closed.
    std::function<bool()> reloadTableview;
};
MusicState& musicState();

// Streams the menu music on channel 1, looping for ever, at the music volume.
void loopMenuMusic();

// Starts track `index` on channel 1 once, chained through playMusic (what the music player does on a tap).
void playTrack(int index);

// The completion listener of a player track: the next track (shuffled, or the same again) unless it was
// stopped or a race launch asked for silence.
void playMusic(const engine::audio::CompletionEvent& event);

// Channel 1 at collectTable.musicVolume.
void applyMusicVolume();

}  // namespace qv::shell
