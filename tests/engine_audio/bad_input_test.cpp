// Missing, damaged and odd sound files: one warning, a silent stand-in of a short length, never a crash.
#include <cstdint>
#include <fstream>
#include <string_view>
#include <vector>

#include "audio_fixture.hpp"
#include "engine/core/log.hpp"
#include "tests/support/log_capture.hpp"
#include "tools/assets/src/vorbis_out.hpp"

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

namespace {

// The audio in the whole Ogg pages of `bytes` (the granule position of the last one): what a decoder can
// give back from a file cut short, whose last page is incomplete.
double wholePagesMs(const std::string& bytes, int rate) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::int64_t samples = 0;
    for (std::size_t at = 0; at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0;) {
        const int segments = byte(at + 26);
        std::size_t size = 27 + segments;
        if (at + size > bytes.size()) break;
        for (int i = 0; i < segments; ++i) size += byte(at + 27 + i);
        if (at + size > bytes.size()) break;
        std::int64_t granule = 0;
        for (int i = 7; i >= 0; --i) granule = (granule << 8) | byte(at + 6 + i);
        if (granule > 0) samples = granule;  // header pages hold 0, a page where no packet ends -1
        at += size;
    }
    return static_cast<double>(samples) * 1000.0 / rate;
}

}  // namespace

TEST_F(AudioTest, ATruncatedFilePlaysWhatItHoldsAndEnds) {
    // Two seconds of noise fill several Ogg pages (a pure tone fits in one), so half the file still holds
    // whole pages of audio and is no placeholder.
    auto full = dir_ / "whole.ogg";
    std::uint32_t seed = 1;
    assets::writeOggVorbis(full.string(), 1, 44100, 0.3f, 2 * 44100, [&](std::size_t, int) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    });
    std::string bytes;
    {
        std::ifstream in(full, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    {
        std::ofstream out(dir_ / "cut.ogg", std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    }
    const double holds = wholePagesMs(bytes.substr(0, bytes.size() / 2), 44100);
    ASSERT_GT(holds, 200.0);
    ASSERT_LT(holds, 800.0);
    const double frame = 1000.0 / 60;
    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed);
        WarningLog quiet;
        auto sound = streamed ? audio::loadStream("cut.ogg") : audio::loadSound("cut.ogg");
        EXPECT_FALSE(audio::soundInfo(sound).placeholder);
        audio::play(sound, {.channel = 1, .loops = 1});
        double took = msUntilIdle(1, 5000);
        EXPECT_GT(took, 0.0);
        EXPECT_LT(took, 2000.0);
        // Two passes of what the cut file holds, each ending within the frame that reaches its end.
        EXPECT_NEAR(took, 2 * holds, 2 * frame) << "it holds " << holds << " ms";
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
