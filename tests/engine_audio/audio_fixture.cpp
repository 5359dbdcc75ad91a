// Ogg tone writer (libvorbisenc) and the headless audio test fixture.
#include "audio_fixture.hpp"

#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "engine/core/frame_hooks.hpp"

namespace audiotest {

namespace {
constexpr double kFrameMs = 1000.0 / 60.0;

void writePage(std::FILE* f, const ogg_page& page) {
    std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), f);
    std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), f);
}
}  // namespace

void writeTone(const std::filesystem::path& path, double seconds, int channels, int rate, float amplitude) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path.string());
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.3f) != 0)
        throw std::runtime_error("vorbis encoder refused");
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);
    ogg_packet header, comments, codes;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codes);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codes);
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) writePage(f, page);

    const long total = std::lround(seconds * rate);
    long written = 0;
    bool eos = false;
    while (!eos) {
        long n = std::min<long>(1024, total - written);
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (long i = 0; i < n; ++i) {
                float s = amplitude * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * (written + i) / rate));
                for (int c = 0; c < channels; ++c) buf[c][i] = s;
            }
            written += n;
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
        } else {
            vorbis_analysis_wrote(&vd, 0);  // end of stream
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
                ogg_stream_packetin(&os, &packet);
                while (!eos && ogg_stream_pageout(&os, &page) != 0) {
                    writePage(f, page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    std::fclose(f);
}

void AudioTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() / ("quorvex-audio-" + std::to_string(::getpid()) + "-" +
                                                     info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    engine::audio::init({engine::audio::Mode::Headless, dir_});
}

void AudioTest::TearDown() {
    engine::audio::shutdown();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string AudioTest::tone(const std::string& name, double seconds, int channels, int rate) {
    auto path = dir_ / name;
    writeTone(path, seconds, channels, rate);
    return path.string();
}

void AudioTest::advance(double ms) {
    const double end = elapsed_ + ms - 1e-9;
    while (elapsed_ < end) {
        engine::FrameHooks::instance().run(engine::FramePhase::Audio, kFrameMs);
        elapsed_ += kFrameMs;
    }
}

double AudioTest::msUntilIdle(int channel, double limitMs) {
    const double start = elapsed_;
    while (engine::audio::isChannelActive(channel)) {
        if (elapsed_ - start > limitMs) return -1;
        advance(kFrameMs);
    }
    return elapsed_ - start;
}

}  // namespace audiotest
