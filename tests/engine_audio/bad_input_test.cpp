// Missing, damaged and odd sound files: one warning, a silent stand-in of a short length, never a crash.
#include <fstream>
#include <string_view>
#include <vector>

#include "audio_fixture.hpp"
#include "engine/core/log.hpp"
#include "tests/support/log_capture.hpp"

namespace audio = engine::audio;
using audiotest::AudioTest;

namespace {
// Collects the engine's warnings while it lives.
using WarningLog = testsupport::LogCapture;
}  // namespace

TEST_F(AudioTest, UnreadableFilesGiveOneWarningAndPlaySilenceForTheDefaultLength) {
    {
        std::ofstream(dir_ / "garbage.ogg") << "this is not an ogg file at all, just some text";
        std::ofstream(dir_ / "empty.ogg");
    }
    for (bool streamed : {false, true}) {
        for (const char* name : {"missing.ogg", "garbage.ogg", "empty.ogg"}) {
            SCOPED_TRACE(std::string(name) + (streamed ? " streamed" : " whole"));
            audio::SoundHandle sound;
            {
                WarningLog log;
                sound = streamed ? audio::loadStream(name) : audio::loadSound(name);
                ASSERT_EQ(log.lines.size(), 1u);
                EXPECT_NE(log.lines[0].find(name), std::string::npos) << log.lines[0];
            }

            ASSERT_TRUE(sound);
            auto info = audio::soundInfo(sound);
            EXPECT_TRUE(info.placeholder);
            EXPECT_EQ(info.path, name);
            EXPECT_DOUBLE_EQ(audio::getDuration(sound), audio::kPlaceholderMs);

            bool completed = false;
            ASSERT_EQ(
                audio::play(
                    sound, {.channel = 12,
                            .onComplete = [&](const audio::CompletionEvent& e) { completed = e.completed; }}),
                12);
            advance(100);
            EXPECT_TRUE(audio::isChannelPlaying(12));
            EXPECT_EQ(audio::lastFramePeak(), 0.0f);
            EXPECT_NEAR(msUntilIdle(12) + 100, audio::kPlaceholderMs, 25.0);
            advance(17);
            EXPECT_TRUE(completed);
            audio::dispose(sound);
        }
    }
}

TEST_F(AudioTest, ATruncatedFilePlaysWhatItHoldsAndEnds) {
    auto full = tone("whole.ogg", 1.0);
    std::string bytes;
    {
        std::ifstream in(full, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    {
        std::ofstream out(dir_ / "cut.ogg", std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    }
    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed);
        WarningLog quiet;
        auto sound = streamed ? audio::loadStream("cut.ogg") : audio::loadSound("cut.ogg");
        audio::play(sound, {.channel = 1, .loops = 1});
        double took = msUntilIdle(1, 5000);
        EXPECT_GT(took, 0.0);
        EXPECT_LT(took, 2000.0);
    }
}

TEST_F(AudioTest, BadChannelsAndValuesAreIgnored) {
    auto sound = audio::loadSound(tone("tone.ogg", 0.2));
    for (int ch : {-5, 33, 1000}) {
        EXPECT_EQ(audio::play(sound, {.channel = ch}), 0);
        audio::setVolume(ch, 0.5f);
        audio::setPitch(ch, 2.0f);
        audio::fade(ch, 100, 0.0f);
        audio::fadeOut(ch, 100);
        audio::pause(ch);
        audio::resume(ch);
        audio::rewind(ch);
        EXPECT_EQ(audio::stop(ch), 0);
        EXPECT_FALSE(audio::isChannelActive(ch));
        EXPECT_FALSE(audio::channelInfo(ch).active);
    }
    EXPECT_EQ(audio::play(audio::SoundHandle{}), 0);
    EXPECT_EQ(audio::play(audio::SoundHandle{9999}), 0);
    audio::setVolume(3, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(audio::getVolume(3), 1.0f);
    audio::setPitch(3, std::numeric_limits<float>::infinity());
    EXPECT_EQ(audio::getPitch(3), 1.0f);
    EXPECT_EQ(audio::reserveChannels(-3), 0);
    EXPECT_EQ(audio::reserveChannels(99), audio::kChannels);
    advance(300);
}
