// Encodes samples as an Ogg Vorbis file: the asset generator's mono sounds, and the audio tests' tones.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace assets {

// Quality runs from -0.1 (smallest) to 1; throws when the file cannot be written.
void writeOggVorbis(const std::string& file, const std::vector<float>& mono, int rate, float quality);

// `frames` samples on each of `channels` channels, sample(frame, channel) each, clamped to -1..1.
void writeOggVorbis(const std::string& file, int channels, int rate, float quality, std::size_t frames,
                    const std::function<float(std::size_t frame, int channel)>& sample);

}  // namespace assets
