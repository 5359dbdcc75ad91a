// Ogg Vorbis files read into interleaved 16-bit PCM, whole or piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine::audio {

class OggDecoder {
  public:
    // Null with `error` filled when the file is missing, is not Ogg Vorbis, or has more than two channels.
    static std::unique_ptr<OggDecoder> open(const std::filesystem::path& path, std::string& error);
    ~OggDecoder();
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    int channels() const { return channels_; }
    int rate() const { return rate_; }
    std::int64_t totalFrames() const { return totalFrames_; }

    // Up to `maxFrames` frames into `out`; 0 at the end of the file or on damage that cannot be skipped.
    std::size_t read(std::int16_t* out, std::size_t maxFrames);
    bool rewind();

  private:
    OggDecoder() = default;
    struct File;
    std::unique_ptr<File> file_;
    int channels_ = 0;
    int rate_ = 0;
    std::int64_t totalFrames_ = 0;
};

struct Pcm {
    std::vector<std::int16_t> samples;  // interleaved
    int channels = 1;
    int rate = 44100;
    std::size_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

// The whole file; empty `samples` with `error` filled when nothing could be decoded.
Pcm decodeWhole(const std::filesystem::path& path, std::string& error);

}  // namespace engine::audio
