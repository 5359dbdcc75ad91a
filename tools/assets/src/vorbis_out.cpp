// Ogg Vorbis encoding through libvorbisenc, one logical stream per file.
#include "tools/assets/src/vorbis_out.hpp"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace assets {

namespace {
// Encodes samples into an Ogg Vorbis file, pulling them from a callback in small chunks. Samples
// go into the analysis state, come out as blocks, become packets and are gathered into pages,
// which are written as soon as they are full. The mono overload only wraps its vector in a
// callback and forwards to the general one. The file closes by itself on every way out, whereas
// the codec structures are cleared by hand.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
}  // namespace

void writeOggVorbis(const std::string& file, const std::vector<float>& mono, int rate, float quality) {
    // The reference to mono is enough because the callback is used only during this call.
    writeOggVorbis(file, 1, rate, quality, mono.size(), [&mono](std::size_t i, int) { return mono[i]; });
}

void writeOggVorbis(const std::string& file, int channels, int rate, float quality, std::size_t frames,
                    const std::function<float(std::size_t frame, int channel)>& sample) {
    std::unique_ptr<FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
    if (!out) throw std::runtime_error("cannot open " + file);

    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        // Only vi has been set up at this point, so it alone needs clearing before the throw.
        vorbis_info_clear(&vi);
        throw std::runtime_error("encoder refused the settings");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "quorvex_assetgen");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x51564f47);  // fixed serial: the same input gives the same file

    // Once a write fails, ok stays false and later writes are skipped. Encoding still runs to its
    // end, so the one clean-up path below serves both outcomes.
    bool ok = true;
    auto writePage = [&](const ogg_page& og) {
        ok = ok && std::fwrite(og.header, 1, og.header_len, out.get()) == static_cast<size_t>(og.header_len);
        ok = ok && std::fwrite(og.body, 1, og.body_len, out.get()) == static_cast<size_t>(og.body_len);
    };

    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    // Flushing forces the three header packets out even though they do not fill a page, so the
    // audio begins on a fresh page as the format requires.
    ogg_page og;
    while (ogg_stream_flush(&os, &og) != 0) writePage(og);

    const size_t chunk = 4096;
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        // 10000 frames go in as 4096, 4096 and 1808; the next pass gets n = 0.
        size_t n = std::min(chunk, frames - done);
        if (n == 0) {
            // Submitting zero samples tells the encoder that the input has ended. It then marks
            // the last packet, whose page sets eos and ends the outer loop. With no frames at all,
            // this happens on the first pass.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) buf[c][i] = std::clamp(sample(done + i, c), -1.0f, 1.0f);
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        // A chunk may yield no block or several, since the encoder holds samples back until it has
        // enough.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op) == 1) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &og) != 0) {
                    writePage(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }

    // Released in the reverse order of set-up: the block depends on the analysis state, which in
    // turn refers to vi, so vi goes last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // Thrown only after the codec structures are cleared, so a failed write leaks nothing.
    if (!ok) throw std::runtime_error("short write to " + file);
}

}  // namespace assets
