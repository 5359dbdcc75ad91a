// Ogg Vorbis decoding through libvorbisfile.
#include "engine/audio/ogg_decoder.hpp"

#include <vorbis/vorbisfile.h>

#include <cstdio>

namespace engine::audio {

// Opens a Vorbis file, checks that it is mono or stereo, and hands out its samples as interleaved
// 16-bit frames. The vorbisfile handle lives in this struct, whose destructor releases it, so a
// decoder dropped halfway through opening cleans up too. decodeWhole drives the same open and read
// calls until the file gives no more.
struct OggDecoder::File {
    OggVorbis_File vf{};
    bool open = false;
    ~File() {
        // The flag is set only after a successful open; before that there is nothing for ov_clear
        // to release.
        if (open) ov_clear(&vf);
    }
};

std::unique_ptr<OggDecoder> OggDecoder::open(const std::filesystem::path& path, std::string& error) {
    std::unique_ptr<OggDecoder> dec(new OggDecoder);
    dec->file_ = std::make_unique<File>();
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) {
        error = "cannot open the file";
        return nullptr;
    }
    // On success the vorbisfile handle owns fp and closes it in ov_clear.
    if (ov_open_callbacks(fp, &dec->file_->vf, nullptr, 0, OV_CALLBACKS_DEFAULT) != 0) {
        std::fclose(fp);
        error = "not an Ogg Vorbis file";
        return nullptr;
    }
    dec->file_->open = true;
    vorbis_info* info = ov_info(&dec->file_->vf, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0) {
        error = "only mono and stereo Ogg Vorbis files are played";
        return nullptr;
    }
    dec->channels_ = info->channels;
    dec->rate_ = static_cast<int>(info->rate);
    ogg_int64_t total = ov_pcm_total(&dec->file_->vf, -1);
    // vorbisfile gives a negative total when it cannot tell the length, as with unseekable input;
    // 0 stands for unknown.
    dec->totalFrames_ = total > 0 ? total : 0;
    return dec;
}

OggDecoder::~OggDecoder() = default;

std::size_t OggDecoder::read(std::int16_t* out, std::size_t maxFrames) {
    const std::size_t frameBytes = sizeof(std::int16_t) * static_cast<std::size_t>(channels_);
    std::size_t done = 0;
    int holes = 0;
    while (done < maxFrames) {
        int link = 0;
        std::size_t wantBytes = (maxFrames - done) * frameBytes;
        // The cap keeps the size within an int and is a whole number of frames: 16384 in stereo,
        // 32768 in mono.
        int ask = static_cast<int>(wantBytes > 65536 ? 65536 : wantBytes);
        long got = ov_read(&file_->vf, reinterpret_cast<char*>(out + done * channels_), ask, 0, 2, 1, &link);
        // The count covers the whole call: 15 gaps are skipped, and the 16th, being a negative
        // result, ends the loop below.
        if (got == OV_HOLE && ++holes < 16) continue;  // a gap in the data: skip it and go on
        if (got <= 0) break;
        vorbis_info* info = ov_info(&file_->vf, link);
        if (!info || info->channels != channels_) break;  // a chained part in another layout ends the sound
        done += static_cast<std::size_t>(got) / frameBytes;
    }
    return done;
}

bool OggDecoder::rewind() {
    return ov_pcm_seek(&file_->vf, 0) == 0;
}

Pcm decodeWhole(const std::filesystem::path& path, std::string& error) {
    Pcm pcm;
    auto dec = OggDecoder::open(path, error);
    if (!dec) return pcm;
    pcm.channels = dec->channels();
    pcm.rate = dec->rate();
    const std::size_t piece = 16384;
    std::size_t frames = 0;
    if (dec->totalFrames() > 0)
        pcm.samples.reserve(static_cast<std::size_t>(dec->totalFrames()) * pcm.channels);
    for (;;) {
        // Makes room for a full piece past what has been read. A 20000-frame file may come as
        // 16384, 3616 and then 0 frames, and the unused tail is cut off after the loop.
        pcm.samples.resize((frames + piece) * pcm.channels);
        std::size_t got = dec->read(pcm.samples.data() + frames * pcm.channels, piece);
        frames += got;
        if (got == 0) break;
    }
    pcm.samples.resize(frames * pcm.channels);
    if (frames == 0) error = "no audio could be decoded";
    return pcm;
}

}  // namespace engine::audio
