// Streamed music: length, loops, one channel at a time, restarts from the beginning, chained tracks.
#include <vector>

#include "audio_fixture.hpp"

namespace audio = engine::audio;
using audiotest::AudioTest;

// Plays streamed tones through the same channel calls as whole sounds and checks that they keep
// their length in virtual time. Each test loads a stream, plays it and runs frames, then measures
// how long the channel stays busy. A stream holds one channel at a time, and a new play takes it
// off the old channel and begins at its start. Callbacks again wait for a frame, so the tests
// advance a little before they check them.
TEST_F(AudioTest, StreamPlaysToItsEndInVirtualTime) {
    // Longer than the read-ahead and the queue, so the decoder has to keep up through the whole play.
    auto music = audio::loadStream(tone("music.ogg", 2.5, 2));
    auto info = audio::soundInfo(music);
    EXPECT_TRUE(info.streamed);
    EXPECT_FALSE(info.placeholder);
    EXPECT_NEAR(info.durationMs, 2500.0, 1.0);

    bool completed = false;
    audio::play(music, {.channel = 1,
                        .onComplete = [&](const audio::CompletionEvent& e) { completed = e.completed; }});
    advance(2400);
    EXPECT_TRUE(audio::isChannelPlaying(1));
    EXPECT_GT(audio::lastFramePeak(), 0.1f);
    EXPECT_NEAR(msUntilIdle(1), 100.0, 25.0);
    advance(17);
    EXPECT_TRUE(completed);
}

TEST_F(AudioTest, StreamLoopsCountPassesAndMinusOneNeverEnds) {
    auto music = audio::loadStream(tone("music.ogg", 0.4));
    audio::play(music, {.channel = 1, .loops = 2});
    // Two extra passes make three in all: 3 x 400 = 1200 ms.
    EXPECT_NEAR(msUntilIdle(1), 1200.0, 30.0);

    audio::play(music, {.channel = 1, .loops = -1});
    // 3000 ms is seven and a half passes, so the peak is read in the middle of one, not at a seam.
    advance(3000);
    EXPECT_TRUE(audio::isChannelPlaying(1));
    EXPECT_GT(audio::lastFramePeak(), 0.1f);
}

TEST_F(AudioTest, AStreamPlaysOnOneChannelAtATime) {
    auto music = audio::loadStream(tone("music.ogg", 1.0));
    // Starts as true, so only a callback that reports not completed can turn it false.
    bool firstCompleted = true;
    audio::play(music, {.channel = 1, .onComplete = [&](const audio::CompletionEvent& e) {
                            firstCompleted = e.completed;
                        }});
    advance(100);
    EXPECT_EQ(audio::play(music, {.channel = 31}), 31);
    // Taken before the next advance, so those frames count towards the 1000 ms. A stream that
    // carried on from its old place would last only about 900.
    const double started = elapsedMs();
    EXPECT_FALSE(audio::isChannelActive(1));
    advance(17);
    EXPECT_FALSE(firstCompleted);
    msUntilIdle(31);
    EXPECT_NEAR(elapsedMs() - started, 1000.0, 30.0);  // from the beginning again
}

TEST_F(AudioTest, AStreamStartsFromTheBeginningEachTimeAndOnRewind) {
    auto music = audio::loadStream(tone("music.ogg", 1.0));
    audio::play(music, {.channel = 2});
    advance(700);
    audio::stop(2);
    audio::play(music, {.channel = 2});
    // Going on from where stop left it would leave just 300 ms.
    EXPECT_NEAR(msUntilIdle(2), 1000.0, 30.0);

    audio::play(music, {.channel = 2});
    advance(600);
    // Takes the sound, not a channel number. Without it 400 ms of this play would remain.
    audio::rewindSound(music);
    EXPECT_NEAR(msUntilIdle(2), 1000.0, 30.0);
}

TEST_F(AudioTest, PausedStreamWaitsAndResumes) {
    auto music = audio::loadStream(tone("music.ogg", 1.0));
    audio::play(music, {.channel = 1});
    advance(400);
    audio::pause(1);
    advance(3000);
    EXPECT_TRUE(audio::isChannelPaused(1));
    audio::resume(1);
    EXPECT_NEAR(msUntilIdle(1), 600.0, 30.0);
}

TEST_F(AudioTest, TrackEndCanStartTheNextTrackOnTheSameChannel) {
    // As the music player chains tracks: each end streams the next one on channel 1.
    std::vector<audio::SoundHandle> tracks{audio::loadStream(tone("t1.ogg", 0.3)),
                                           audio::loadStream(tone("t2.ogg", 0.5, 2))};
    // Holds track 0 from the start because the play below begins it directly. The size then picks
    // the next track: 1, 2 and 3 give tracks 1, 0 and 1, and at 4 the chain ends.
    std::vector<int> played{0};
    std::function<void(const audio::CompletionEvent&)> next = [&](const audio::CompletionEvent& e) {
        if (!e.completed || played.size() == 4) return;
        int index = static_cast<int>(played.size() % 2);
        played.push_back(index);
        audio::play(tracks[static_cast<std::size_t>(index)], {.channel = 1, .onComplete = next});
    };
    audio::play(tracks[0], {.channel = 1, .onComplete = next});
    double took = msUntilIdle(1, 5000);
    EXPECT_EQ(played, (std::vector<int>{0, 1, 0, 1}));
    // 300 + 500 + 300 + 500 = 1600 ms, with a wider margin for the three changes of track.
    EXPECT_NEAR(took, 1600.0, 60.0);
}

TEST_F(AudioTest, StreamsAndSoundsAtOtherSampleRatesKeepTheirLength) {
    auto music = audio::loadStream(tone("low.ogg", 0.8, 1, 22050));
    auto sound = audio::loadSound(tone("low2.ogg", 0.4, 2, 22050));
    audio::play(music, {.channel = 1});
    audio::play(sound, {.channel = 2});
    EXPECT_NEAR(msUntilIdle(2), 400.0, 30.0);
    // The wait for channel 2 also moved the stream on by 400 of its 800 ms. Samples played at
    // twice their rate would halve both times.
    EXPECT_NEAR(msUntilIdle(1), 400.0, 30.0);
}
