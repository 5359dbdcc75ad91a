// Playing whole sounds on numbered channels: ends in virtual time, loops, duration, stop, pause, rewind,
// choice of channel.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "audio_fixture.hpp"
#include "engine/core/paths.hpp"

namespace audio = engine::audio;
using audiotest::AudioTest;

namespace {
// Plays decoded tones on numbered channels and checks, in virtual time, when each play ends and
// what it reports. A test loads a tone, starts it with play, then moves the clock with advance or
// msUntilIdle. Channel state changes as soon as stop, dispose or a replacing play returns, while
// completion events arrive only when frames run, so the tests advance past another frame before
// they read them. Recorder gathers the events in order; its listener keeps a pointer to the
// Recorder, which must therefore outlive every frame that can still call it.
struct Recorder {
    std::vector<audio::CompletionEvent> events;
    std::function<void(const audio::CompletionEvent&)> listener() {
        return [this](const audio::CompletionEvent& e) { events.push_back(e); };
    }
};
}  // namespace

TEST_F(AudioTest, SoundPlaysOnItsChannelAndEndsAfterItsLength) {
    auto sound = audio::loadSound(tone("half.ogg", 0.5));
    EXPECT_NEAR(audio::getDuration(sound), 500.0, 1.0);
    Recorder rec;
    ASSERT_EQ(audio::play(sound, {.channel = 5, .onComplete = rec.listener()}), 5);

    // 450 ms is 27 whole frames and 50 ms short of the end, so the channel must still be heard and
    // nothing reported.
    advance(450);
    auto info = audio::channelInfo(5);
    EXPECT_TRUE(info.active);
    EXPECT_TRUE(audio::isChannelPlaying(5));
    EXPECT_EQ(info.sound, sound);
    EXPECT_EQ(info.path, (dir_ / "half.ogg").string());
    EXPECT_GT(audio::lastFramePeak(), 0.1f);
    EXPECT_TRUE(rec.events.empty());

    advance(84);  // past 500 ms, with a frame to spare
    EXPECT_FALSE(audio::isChannelActive(5));
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_TRUE(rec.events[0].completed);
    EXPECT_EQ(rec.events[0].channel, 5);
    EXPECT_EQ(rec.events[0].sound, sound);
    // More frames after the end show that the event comes once and that the mix falls silent.
    advance(50);
    EXPECT_EQ(audio::lastFramePeak(), 0.0f);
    EXPECT_EQ(rec.events.size(), 1u);
}

TEST_F(AudioTest, LoopsPlayExtraPassesAndMinusOneLoopsForEver) {
    struct Case {
        // Counts the passes after the first: 2 gives three passes, 3 x 200 = 600 ms.
        int loops;
        double endsNearMs;  // < 0: still playing after 3 s
    };
    auto sound = audio::loadSound(tone("fifth.ogg", 0.2));
    for (Case c : {Case{0, 200}, Case{2, 600}, Case{-1, -1}}) {
        SCOPED_TRACE(c.loops);
        ASSERT_EQ(audio::play(sound, {.channel = 3, .loops = c.loops}), 3);
        // An endless loop runs into the 3000 ms limit and gives -1, which the branch below tests
        // as a negative time.
        double took = msUntilIdle(3, 3000);
        if (c.endsNearMs < 0) {
            EXPECT_LT(took, 0);
            EXPECT_EQ(audio::channelInfo(3).loops, -1);
            audio::stop(3);
        } else {
            EXPECT_NEAR(took, c.endsNearMs, 25.0);
        }
    }
}

TEST_F(AudioTest, DurationCutsThePlaybackShortAndCountsAsCompleted) {
    auto sound = audio::loadSound(tone("long.ogg", 1.0));
    Recorder rec;
    // With endless loops only the duration can end this play, and 300 ms falls inside the first
    // 1000 ms pass, so the cut does not coincide with the end of a pass.
    audio::play(sound, {.channel = 8, .loops = -1, .duration = 300, .onComplete = rec.listener()});
    EXPECT_NEAR(msUntilIdle(8), 300.0, 20.0);
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_TRUE(rec.events[0].completed);
}

TEST_F(AudioTest, StopFreesTheChannelAtOnceAndReportsNotCompletedNextFrame) {
    auto sound = audio::loadSound(tone("tone.ogg", 1.0));
    Recorder rec;
    audio::play(sound, {.channel = 10, .onComplete = rec.listener()});
    advance(100);
    // The result is the number of channels stopped: 1 here, and 0 for the same channel once it is
    // idle.
    EXPECT_EQ(audio::stop(10), 1);
    EXPECT_FALSE(audio::isChannelActive(10));
    EXPECT_TRUE(rec.events.empty());  // callbacks only run in the frame's audio step
    // One frame lasts about 16.67 ms, so 17 ms is enough to run the audio step that delivers the
    // event.
    advance(17);
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_FALSE(rec.events[0].completed);
    EXPECT_EQ(audio::stop(10), 0);
}

TEST_F(AudioTest, PlayingOnABusyChannelReplacesWhatPlayedThere) {
    auto first = audio::loadSound(tone("a.ogg", 1.0));
    auto second = audio::loadSound(tone("b.ogg", 1.0));
    Recorder rec;
    audio::play(first, {.channel = 2, .onComplete = rec.listener()});
    advance(50);
    // This play has no listener, so the single event recorded below can only be the report for the
    // replaced sound.
    EXPECT_EQ(audio::play(second, {.channel = 2}), 2);
    EXPECT_EQ(audio::channelInfo(2).sound, second);
    advance(17);
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_FALSE(rec.events[0].completed);
    EXPECT_EQ(rec.events[0].sound, first);
}

TEST_F(AudioTest, PauseHoldsThePlaybackAndResumeFinishesTheRest) {
    auto sound = audio::loadSound(tone("tone.ogg", 0.5));
    audio::play(sound, {.channel = 1});
    advance(200);
    audio::pause(1);
    EXPECT_TRUE(audio::isChannelPaused(1));
    EXPECT_TRUE(audio::isChannelActive(1));
    EXPECT_FALSE(audio::isChannelPlaying(1));
    // Four times the length of the tone: if time ran on during the pause, the channel would be
    // idle by now.
    advance(2000);
    EXPECT_TRUE(audio::isChannelPaused(1));
    EXPECT_EQ(audio::lastFramePeak(), 0.0f);
    audio::resume(1);
    EXPECT_TRUE(audio::isChannelPlaying(1));
    // 500 ms less the 200 played before the pause leaves 300; the paused time counts for nothing.
    EXPECT_NEAR(msUntilIdle(1), 300.0, 25.0);
}

TEST_F(AudioTest, PauseAndStopOfChannelZeroReachEveryChannel) {
    auto sound = audio::loadSound(tone("tone.ogg", 1.0));
    for (int ch : {1, 9, 32}) audio::play(sound, {.channel = ch});
    audio::pause(0);
    for (int ch : {1, 9, 32}) EXPECT_TRUE(audio::isChannelPaused(ch));
    audio::resume(0);
    for (int ch : {1, 9, 32}) EXPECT_TRUE(audio::isChannelPlaying(ch));
    // Called without a number, stop ends every active channel and returns how many there were.
    EXPECT_EQ(audio::stop(), 3);
    EXPECT_EQ(audio::freeChannels(), audio::kChannels);
}

TEST_F(AudioTest, RewindStartsThePlaybackAgain) {
    auto sound = audio::loadSound(tone("tone.ogg", 0.5));
    audio::play(sound, {.channel = 4});
    advance(300);
    audio::rewind(4);
    // Measured from the rewind. Had it done nothing, 500 - 300 = 200 ms would be left, far outside
    // the margin.
    EXPECT_NEAR(msUntilIdle(4), 500.0, 25.0);
}

TEST_F(AudioTest, AutomaticChannelsSkipReservedOnesWhichStillPlayByNumber) {
    auto sound = audio::loadSound(tone("tone.ogg", 1.0));
    // Without a channel number, play takes the lowest free one that is not reserved.
    EXPECT_EQ(audio::play(sound), 1);
    // Reserving does not stop what plays there: channel 1 stays busy, which is why the search from
    // 1 below finds 2. The automatic search now begins at 21.
    EXPECT_EQ(audio::reserveChannels(20), 20);
    EXPECT_EQ(audio::findFreeChannel(), 21);
    EXPECT_EQ(audio::play(sound), 21);
    EXPECT_EQ(audio::play(sound), 22);
    EXPECT_EQ(audio::findFreeChannel(), 23);
    EXPECT_EQ(audio::findFreeChannel(1), 2);  // an explicit start looks at reserved channels too

    EXPECT_EQ(audio::reserveChannels(32), 32);
    EXPECT_EQ(audio::findFreeChannel(), 0);
    // With all channels reserved, the automatic choice finds none and 0 means that nothing was
    // started, although most channels are idle. The same sound still plays on 7 when asked for by
    // number.
    EXPECT_EQ(audio::play(sound), 0);
    EXPECT_EQ(audio::play(sound, {.channel = 7}), 7);
    EXPECT_EQ(audio::play(sound, {.channel = 33}), 0);
    EXPECT_EQ(audio::play(sound, {.channel = -1}), 0);
    EXPECT_EQ(audio::reservedChannels(), 32);
}

TEST_F(AudioTest, ACallbackCanStartTheNextSound) {
    auto sound = audio::loadSound(tone("tone.ogg", 0.2));
    int plays = 1;
    // The lambda captures next by reference in order to pass itself on, so this variable must live
    // as long as frames can call it. The count stops the chain at three plays.
    std::function<void(const audio::CompletionEvent&)> next = [&](const audio::CompletionEvent& e) {
        if (e.completed && plays < 3) {
            ++plays;
            audio::play(sound, {.channel = 1, .onComplete = next});
        }
    };
    audio::play(sound, {.channel = 1, .onComplete = next});
    double took = msUntilIdle(1);
    EXPECT_EQ(plays, 3);
    // Three plays of 200 ms. msUntilIdle gets this far only if the callback has channel 1 busy
    // again before the next look at it; a gap would end the wait near 200 ms.
    EXPECT_NEAR(took, 600.0, 40.0);
}

TEST_F(AudioTest, DisposeStopsItsChannelsAndLeavesOtherHandlesOfTheSameFile) {
    auto path = tone("tone.ogg", 1.0);
    auto a = audio::loadSound(path);
    auto b = audio::loadSound(path);  // the same decoded samples
    Recorder rec;
    audio::play(a, {.channel = 1, .onComplete = rec.listener()});
    audio::play(b, {.channel = 2});
    // Disposing acts as a stop on channel 1, with a not-completed event in the next frame, and
    // makes the handle dead: play then gives 0 and the duration is 0.
    audio::dispose(a);
    EXPECT_FALSE(audio::isChannelActive(1));
    EXPECT_EQ(audio::play(a, {.channel = 1}), 0);
    EXPECT_EQ(audio::getDuration(a), 0.0);
    advance(100);
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_FALSE(rec.events[0].completed);
    EXPECT_TRUE(audio::isChannelPlaying(2));
    EXPECT_GT(audio::lastFramePeak(), 0.1f);
    // Handle b had played 100 of its 1000 ms, and the loss of a must not disturb it.
    EXPECT_NEAR(msUntilIdle(2), 900.0, 25.0);
    audio::dispose(a);  // twice is harmless
}

TEST_F(AudioTest, RelativePathsStartAtTheResourceRoot) {
    tone("tone.ogg", 0.3);
    // Only the bare name is passed, so the load finds the tone just when the resource root is this
    // test's folder.
    auto sound = audio::loadSound("tone.ogg");
    EXPECT_FALSE(audio::soundInfo(sound).placeholder);
    EXPECT_NEAR(audio::getDuration(sound), 300.0, 1.0);

    // Without a root of its own, audio follows the engine's resource folder.
    const engine::Paths saved = engine::Paths::current();
    // current() gives access to state shared by the whole process, so the copy saved above has to
    // be put back at the end.
    engine::Paths::current().resource = dir_.string();
    audio::setResourceRoot({});
    EXPECT_FALSE(audio::soundInfo(audio::loadStream("tone.ogg")).placeholder);
    // setResourceRoot is not called again: the folder is looked up at each load, so the same name
    // now yields a placeholder.
    engine::Paths::current().resource = "/nonexistent";
    EXPECT_TRUE(audio::soundInfo(audio::loadSound("tone.ogg")).placeholder);
    engine::Paths::current() = saved;
}

TEST_F(AudioTest, ShutdownLeavesTheFrameAndDropsPendingCallbacks) {
    auto sound = audio::loadSound(tone("tone.ogg", 0.1));
    bool called = false;
    audio::play(sound, {.channel = 1, .onComplete = [&](const audio::CompletionEvent&) { called = true; }});
    // The stop leaves a not-completed event waiting for the next frame; shutdown comes before that
    // frame and must drop it.
    audio::stop(1);
    audio::shutdown();
    advance(100);
    EXPECT_FALSE(called);
}

TEST_F(AudioTest, AFileChangedBetweenLoadsPlaysAsItIsNow) {
    // Decoded sounds are kept for the next load once no handle holds them, so a file written over since
    // must be read again.
    const std::string path = tone("changing.ogg", 0.5);
    // Each call disposes of its handle before it returns, so the next load finds no holder and has
    // to choose between the kept samples and the file.
    auto durationOfNewLoad = [&] {
        auto sound = audio::loadSound(path);
        double ms = audio::getDuration(sound);
        audio::dispose(sound);
        return ms;
    };
    EXPECT_NEAR(durationOfNewLoad(), 500.0, 1.0);
    EXPECT_NEAR(durationOfNewLoad(), 500.0, 1.0);  // kept: the same samples

    audiotest::writeTone(path, 0.2);
    // A clock coarser than the rewrite could leave the time as it was; the size alone may not differ.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    EXPECT_NEAR(durationOfNewLoad(), 200.0, 1.0);

    { std::ofstream(path, std::ios::trunc) << "no longer a sound"; }
    // Unreadable content must give the placeholder's length, not the 200 ms of the samples decoded
    // before.
    EXPECT_NEAR(durationOfNewLoad(), audio::kPlaceholderMs, 1.0);
}

TEST_F(AudioTest, AKeptSoundOutlivesItsHandlesUntilShutdown) {
    const std::string path = tone("kept.ogg", 0.3);
    // The later counts are compared with this baseline, so the test measures only what its own
    // loads add.
    const std::size_t before = audio::liveSoundData();
    audio::dispose(audio::loadKeptSound(path));
    EXPECT_EQ(audio::liveSoundData(), before + 1);  // no handle holds it; the engine does

    auto again = audio::loadKeptSound(path);  // shares the kept samples
    EXPECT_EQ(audio::liveSoundData(), before + 1);
    EXPECT_NEAR(audio::getDuration(again), 300.0, 1.0);
    audio::dispose(again);

    audio::shutdown();
    // Shutdown releases the kept samples too, so this is an absolute zero, not the baseline.
    EXPECT_EQ(audio::liveSoundData(), 0u);
    // Audio must be started again before the next load; handles from before the shutdown are not
    // used after it.
    audio::init({audio::Mode::Headless, dir_});
    auto afresh = audio::loadKeptSound(path);  // a new device decodes it again and plays it
    EXPECT_NEAR(audio::getDuration(afresh), 300.0, 1.0);
    EXPECT_EQ(audio::play(afresh, {.channel = 2}), 2);
}
