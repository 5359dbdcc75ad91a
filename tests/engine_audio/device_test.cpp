// The sound-card path at wall time, on OpenAL Soft's null output so it runs without a sound card.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio_fixture.hpp"
#include "engine/core/frame_hooks.hpp"

namespace audio = engine::audio;

TEST(AudioDevice, StreamsAndSoundsPlayThroughAtWallTime) {
    // OpenAL reads its driver list once per process, so this only works when it is the first to open a
    // device, as it is under ctest (one test per process).
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    audio::init({.mode = audio::Mode::Device});
    ::unsetenv("ALSOFT_DRIVERS");
    if (audio::isHeadless()) {
        audio::shutdown();
        GTEST_SKIP() << "OpenAL was opened earlier in this process";
    }
    testsupport::TempDir scratch("quorvex-audio-device");
    const auto& dir = scratch.path();
    audiotest::writeTone(dir / "music.ogg", 0.6, 2);
    audiotest::writeTone(dir / "blip.ogg", 0.2);
    auto music = audio::loadStream((dir / "music.ogg").string());
    auto blip = audio::loadSound((dir / "blip.ogg").string());

    int completed = 0;
    auto count = [&](const audio::CompletionEvent& e) { completed += e.completed ? 1 : 0; };
    // Two passes of a stream longer than the queue: the decoder thread must keep it fed without a false end.
    audio::play(music, {.channel = 1, .loops = 1, .onComplete = count});
    audio::play(blip, {.channel = 2, .onComplete = count});
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 600 && completed < 2; ++frame) {  // a cap of 10 s, not a timing check
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        engine::FrameHooks::instance().run(engine::FramePhase::Audio, 1000.0 / 60);
    }
    EXPECT_EQ(completed, 2);
    // Played in real time, 1.2 s cannot be over sooner; an earlier end would be a starved stream taken for
    // its end.
    using Ms = std::chrono::duration<double, std::milli>;
    EXPECT_GE(Ms(std::chrono::steady_clock::now() - start).count(), 1100.0);
    EXPECT_FALSE(audio::isChannelActive(1));
    EXPECT_FALSE(audio::isChannelActive(2));
    audio::shutdown();
}
