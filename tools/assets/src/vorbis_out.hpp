// Encodes mono samples as an Ogg Vorbis file.
#pragma once

#include <string>
#include <vector>

namespace assets {

// Quality runs from -0.1 (smallest) to 1; throws when the file cannot be written.
void writeOggVorbis(const std::string& file, const std::vector<float>& mono, int rate, float quality);

}  // namespace assets
