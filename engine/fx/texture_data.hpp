// Textures carried inside a .pex file: Base64 of a PNG, either plain or gzip/zlib compressed.
#pragma once

#include <string>
#include <string_view>

#include "engine/display/renderer.hpp"

namespace engine::fx {

// Decodes the text of a texture's `data` attribute; an empty image (and `error` set) when it cannot.
PixelImage decodeTextureData(std::string_view base64, std::string* error = nullptr);

// Raw bytes from Base64 (whitespace ignored); false on characters outside the alphabet or a bad length.
bool base64Decode(std::string_view text, std::string& out);
// Inflates gzip or zlib data, refusing to grow past `limit` bytes; false when it is damaged or too large.
bool inflateBytes(const std::string& in, std::string& out, std::size_t limit);

}  // namespace engine::fx
