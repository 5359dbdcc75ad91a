// Channel and master volume, fades, fade-in, fade-out and pitch, read both from the channel and from the mix.
#include <cmath>

#include "audio_fixture.hpp"

namespace audio = engine::audio;
using audiotest::AudioTest;

// Compares the volume set on a channel with what is heard, read from channelInfo's gain and from
// the peak of the last mixed frame. The gain is the master volume times the channel volume, scaled
// further while a fade-in or fade-out runs. A plain fade moves the channel volume itself, so
// getVolume follows it and it stays where it ends, whereas fadeOut leaves that volume as it was.
// Volume and pitch belong to the channel and carry over to later plays.
TEST_F(AudioTest, HeardGainIsMasterTimesChannelVolumeAndTheMixFollows) {
    auto sound = audio::loadSound(tone("tone.ogg", 2.0));
    audio::play(sound, {.channel = 4, .loops = -1});
    advance(100);
    // Later peaks are divided by this one, so the checks do not depend on how loud the encoded
    // tone is.
    const float fullPeak = audio::lastFramePeak();
    ASSERT_GT(fullPeak, 0.1f);

    audio::setVolume(4, 0.5f);
    advance(50);
    EXPECT_FLOAT_EQ(audio::channelInfo(4).gain, 0.5f);
    EXPECT_NEAR(audio::lastFramePeak() / fullPeak, 0.5, 0.05);

    audio::setMasterVolume(0.5f);
    advance(50);
    // The channel is still at 0.5, so halving the master gives 0.5 x 0.5 = 0.25.
    EXPECT_FLOAT_EQ(audio::channelInfo(4).gain, 0.25f);
    EXPECT_NEAR(audio::lastFramePeak() / fullPeak, 0.25, 0.05);

    audio::setVolume(4, 0.0f);
    advance(50);
    EXPECT_EQ(audio::lastFramePeak(), 0.0f);
    EXPECT_TRUE(audio::isChannelPlaying(4));  // silent, not stopped
}

TEST_F(AudioTest, VolumeIsClampedKeptAcrossPlaysAndChannelZeroSetsAll) {
    audio::setVolume(6, 2.0f);
    EXPECT_EQ(audio::getVolume(6), 1.0f);
    audio::setVolume(6, -1.0f);
    EXPECT_EQ(audio::getVolume(6), 0.0f);
    audio::setVolume(6, 0.3f);
    auto sound = audio::loadSound(tone("tone.ogg", 0.1));
    audio::play(sound, {.channel = 6});
    EXPECT_FLOAT_EQ(audio::channelInfo(6).gain, 0.3f);
    // Twice the length of the tone, so the volume is read after the play has ended.
    advance(200);
    EXPECT_FLOAT_EQ(audio::getVolume(6), 0.3f);

    audio::setVolume(0, 0.7f);
    for (int ch = 1; ch <= audio::kChannels; ++ch) EXPECT_FLOAT_EQ(audio::getVolume(ch), 0.7f);
    EXPECT_EQ(audio::getVolume(0), 0.0f);  // not a channel
    EXPECT_EQ(audio::getVolume(40), 0.0f);
}

TEST_F(AudioTest, FadeMovesTheChannelVolumeOverTimeAndLeavesItThere) {
    auto sound = audio::loadSound(tone("tone.ogg", 1.0));
    audio::play(sound, {.channel = 1, .loops = -1});
    audio::fade(1, 1000, 0.0f);
    advance(500);
    // Halfway from 1 to 0. The volume moves by about 0.017 a frame, so the margin is a little
    // under two frames.
    EXPECT_NEAR(audio::getVolume(1), 0.5, 0.03);
    // 1050 ms in all, past the end of the fade, where the volume must be exactly the target.
    advance(550);
    EXPECT_EQ(audio::getVolume(1), 0.0f);
    // Reaching zero does not free the channel; only fadeOut also stops it.
    EXPECT_TRUE(audio::isChannelPlaying(1));
    EXPECT_EQ(audio::lastFramePeak(), 0.0f);

    // A later play on the faded channel is silent until the volume is set again.
    audio::play(sound, {.channel = 1});
    EXPECT_EQ(audio::channelInfo(1).gain, 0.0f);
    audio::fade(1, 100, 0.8f);
    advance(150);
    EXPECT_FLOAT_EQ(audio::getVolume(1), 0.8f);

    audio::fade(1, 1000, 0.0f);
    advance(100);
    audio::setVolume(1, 0.6f);  // cancels the fade
    advance(300);
    // Had the fade gone on, 400 of its 1000 ms would have brought 0.8 down to 0.48.
    EXPECT_FLOAT_EQ(audio::getVolume(1), 0.6f);
}

TEST_F(AudioTest, FadeInRisesFromSilenceToTheChannelVolume) {
    audio::setVolume(9, 0.8f);
    auto sound = audio::loadSound(tone("tone.ogg", 2.0));
    audio::play(sound, {.channel = 9, .fadein = 400});
    // Read before any frame has run: the play starts silent, with no burst at full volume.
    EXPECT_EQ(audio::channelInfo(9).gain, 0.0f);
    advance(200);
    // Half of the 400 ms gives half of the channel's 0.8.
    EXPECT_NEAR(audio::channelInfo(9).gain, 0.4, 0.03);
    advance(250);
    EXPECT_FLOAT_EQ(audio::channelInfo(9).gain, 0.8f);
}

TEST_F(AudioTest, FadeOutSilencesThenStopsAndKeepsTheChannelVolume) {
    audio::setVolume(24, 0.9f);
    auto sound = audio::loadSound(tone("tone.ogg", 2.0));
    // Starts as true, and the calls are counted as well, so a callback that never came cannot pass
    // for one that reported not completed.
    bool completed = true;
    int calls = 0;
    audio::play(sound, {.channel = 24, .onComplete = [&](const audio::CompletionEvent& e) {
                            completed = e.completed;
                            ++calls;
                        }});
    advance(100);
    audio::fadeOut(24, 300);
    advance(150);
    // Half of the 300 ms has gone, so the gain is half of 0.9.
    EXPECT_NEAR(audio::channelInfo(24).gain, 0.45, 0.04);
    EXPECT_NEAR(msUntilIdle(24), 150.0, 25.0);
    advance(20);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(completed);
    EXPECT_FLOAT_EQ(audio::getVolume(24), 0.9f);
}

TEST_F(AudioTest, PitchChangesHowLongASoundLastsAndPersistsOnTheChannel) {
    struct Case {
        float pitch;
        double lastsMs;
    };
    auto sound = audio::loadSound(tone("tone.ogg", 0.6));
    for (Case c : {Case{2.0f, 300}, Case{1.0f, 600}, Case{0.5f, 1200}}) {
        SCOPED_TRACE(c.pitch);
        audio::setPitch(17, c.pitch);
        audio::play(sound, {.channel = 17});
        EXPECT_FLOAT_EQ(audio::channelInfo(17).pitch, c.pitch);
        // The length is divided by the pitch: 600 / 2 = 300 ms and 600 / 0.5 = 1200 ms.
        EXPECT_NEAR(msUntilIdle(17), c.lastsMs, 30.0);
        EXPECT_FLOAT_EQ(audio::getPitch(17), c.pitch);
    }
    audio::setPitch(17, 0.0f);  // below what OpenAL takes
    // Zero is replaced by some value above it; the test leaves open which one.
    EXPECT_GT(audio::getPitch(17), 0.0f);
}

TEST_F(AudioTest, PitchChangedWhilePlayingTakesEffectAtOnce) {
    auto sound = audio::loadSound(tone("tone.ogg", 1.0));
    audio::play(sound, {.channel = 1});
    advance(500);              // half played
    audio::setPitch(1, 0.5f);  // the other half now lasts twice as long
    // 500 ms are left, and 500 / 0.5 = 1000. A pitch that waited for the next play would give 500.
    EXPECT_NEAR(msUntilIdle(1), 1000.0, 35.0);
}
