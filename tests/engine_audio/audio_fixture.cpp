// Ogg tone writer (the asset generator's encoder) and the headless audio test fixture.
#include "audio_fixture.hpp"

#include <cmath>

#include "engine/core/frame_hooks.hpp"
#include "tools/assets/src/vorbis_out.hpp"

namespace audiotest {

namespace {
// Writes 440 Hz sine tones as Ogg files and runs the audio engine headless, with time that moves
// only in advance(), by whole frames of a sixtieth of a second.
constexpr double kFrameMs = 1000.0 / 60.0;
}  // namespace

void writeTone(const std::filesystem::path& path, double seconds, int channels, int rate, float amplitude) {
    const auto frames = static_cast<std::size_t>(std::lround(seconds * rate));
    assets::writeOggVorbis(path.string(), channels, rate, 0.3f, frames, [&](std::size_t i, int) {
        return amplitude * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * i / rate));
    });
}

void AudioTest::SetUp() {
    engine::audio::init({engine::audio::Mode::Headless, dir_});
}

void AudioTest::TearDown() {
    engine::audio::shutdown();
}

std::string AudioTest::tone(const std::string& name, double seconds, int channels, int rate) {
    auto path = dir_ / name;
    writeTone(path, seconds, channels, rate);
    return path.string();
}

void AudioTest::advance(double ms) {
    // The small margin absorbs rounding: three summed frames may fall just short of 50 ms and
    // would otherwise cost a fourth. Other spans round up, so 20 ms runs two frames.
    const double end = elapsed_ + ms - 1e-9;
    while (elapsed_ < end) {
        engine::FrameHooks::instance().run(engine::FramePhase::Audio, kFrameMs);
        elapsed_ += kFrameMs;
    }
}

double AudioTest::msUntilIdle(int channel, double limitMs) {
    const double start = elapsed_;
    while (engine::audio::isChannelActive(channel)) {
        // -1 means still active past the limit; a channel idle at the start gives 0.
        if (elapsed_ - start > limitMs) return -1;
        advance(kFrameMs);
    }
    return elapsed_ - start;
}

}  // namespace audiotest
