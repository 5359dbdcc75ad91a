// Music on channel 1: the looping menu music, the player's chain in turn or shuffled, volumes, scene changes.
#include "app/shell/music.hpp"

#include <gtest/gtest.h>

#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/audio/audio.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"

namespace qv::shelltest {
namespace {

using namespace qv::shell;
namespace audio = engine::audio;

// Starts music with loopMenuMusic or playTrack and reads from the audio engine what the music
// channel then holds. The globals, shell state and music state outlive a test, so the constructor
// resets all three before it hooks the redraw callback. A track's end comes about in two ways: the
// harness clock runs past it, or the test calls playMusic with a completion event made by ended().
class ShellMusic : public ::testing::Test {
  protected:
    ShellMusic() {
        globals() = Globals();
        resetShellState();
        musicState() = MusicState{};
        // Must come after the line that replaces the music state, which would drop the hook. The
        // comma raises the count and then returns true.
        musicState().reloadTableview = [this] { return ++redraws, true; };
    }
    std::string playingPath() { return audio::channelInfo(kMusicChannel).path; }
    // Stands in for the event of a track that ran to its end; false would mean it was cut short.
    static audio::CompletionEvent ended(bool completed = true) { return {kMusicChannel, {}, completed}; }

    engine::testing::Harness h;
    int redraws = 0;
};

TEST_F(ShellMusic, TableHasThirtyTracksInThePlayersOrder) {
    const auto& t = musicTable();
    ASSERT_EQ(t.size(), 30u);
    EXPECT_EQ(t[0].song, "Menu");
    EXPECT_EQ(t[0].file, "sounds/menuSound.ogg");
    EXPECT_EQ(t[10].song, "Level 9 Boss");
    EXPECT_EQ(t[10].file, "sounds/TheUprisingHasBegun.ogg");
    // Track numbers count from 1 and this index from 0, so track 18 is found at 17.
    EXPECT_EQ(t[17].length, "0:36");
    EXPECT_EQ(t[29].song, "Credits");
    EXPECT_EQ(t[29].length, "3:30");
    for (const auto& track : t) {
        EXPECT_FALSE(track.title.empty());
        EXPECT_FALSE(track.artist.empty());
    }
}

TEST_F(ShellMusic, MenuMusicLoopsStreamedAtTheMusicVolumeAndSurvivesSceneChanges) {
    globals().collectTable.musicVolume = 0.3;
    loopMenuMusic();
    auto info = audio::channelInfo(kMusicChannel);
    EXPECT_TRUE(info.active);
    EXPECT_EQ(info.loops, -1);
    EXPECT_EQ(info.path, "sounds/menuSound.ogg");
    EXPECT_TRUE(audio::soundInfo(musicState().menuSound).streamed);
    EXPECT_FLOAT_EQ(info.volume, 0.3f);

    auto& scenes = h.engine().scenes();
    // Makes the change as hard on the music as it can be here: scenes that are left get recycled,
    // yet the channel must play on.
    scenes.setRecycleOnSceneChange(true);
    scenes.registerScene("a", [] { return std::make_unique<engine::Scene>(); });
    scenes.registerScene("b", [] { return std::make_unique<engine::Scene>(); });
    scenes.gotoScene("a");
    h.advance(100);
    scenes.gotoScene("b", {.effect = "fade", .time = 400, .params = {}});
    // Runs past the 400 ms fade, so the change is complete.
    h.advance(600);
    EXPECT_TRUE(audio::isChannelPlaying(kMusicChannel));
    EXPECT_EQ(playingPath(), "sounds/menuSound.ogg");
    EXPECT_EQ(redraws, 0) << "the menu music is no player track";
}

TEST_F(ShellMusic, ATrackThatEndsStartsAgainWithShuffleOff) {
    playTrack(18);  // "Level 16", the shortest
    EXPECT_EQ(redraws, 1);
    const double length = audio::getDuration(musicState().menuSound);
    ASSERT_GT(length, 0);
    // The length is in milliseconds; the extra 200 take the clock past the end and into the
    // restarted track.
    h.advance(length + 200);
    EXPECT_EQ(musicState().songSelected, 18);
    EXPECT_EQ(playingPath(), "sounds/level16BgSound.ogg");
    EXPECT_TRUE(audio::isChannelPlaying(kMusicChannel));
    EXPECT_EQ(redraws, 2) << "the player's list shows the new current row";
}

TEST_F(ShellMusic, ShuffleNeverRepeatsTheTrackThatEnded) {
    globals().shufflePlay = true;
    playTrack(3);
    for (int i = 0; i < 40; ++i) {
        const int before = musicState().songSelected;
        // Reports an end without playing the track out, which keeps the 40 rounds short.
        playMusic(ended());
        h.advance(100);  // a repeated draw waits 10 ms
        EXPECT_NE(musicState().songSelected, before);
        EXPECT_EQ(playingPath(), musicTable()[musicState().songSelected - 1].file);
    }
}

TEST_F(ShellMusic, StoppedTrackOrRaceLaunchStartsNothing) {
    playTrack(5);
    audio::stop(kMusicChannel);
    h.advance(50);
    EXPECT_FALSE(audio::isChannelActive(kMusicChannel)) << "a stopped track starts no other";
    // The one redraw is from playTrack; the stop added none.
    EXPECT_EQ(redraws, 1);

    playTrack(5);
    globals().stopMenuMusic = true;
    audio::stop(kMusicChannel);
    // Even an event that reports a full play-through starts nothing while stopMenuMusic is set.
    playMusic(ended(true));
    EXPECT_FALSE(audio::isChannelActive(kMusicChannel)) << "silence once a race is launched";
}

TEST_F(ShellMusic, VolumeFollowsCollectTable) {
    globals().collectTable.musicVolume = 0.8;
    playTrack(2);
    EXPECT_FLOAT_EQ(audio::channelInfo(kMusicChannel).volume, 0.8f);
    globals().collectTable.musicVolume = 0.1;
    // The volume is read again when a track starts, so the change from 0.8 to 0.1 is heard from
    // this start on.
    playMusic(ended());
    EXPECT_FLOAT_EQ(audio::channelInfo(kMusicChannel).volume, 0.1f);
}

}  // namespace
}  // namespace qv::shelltest
