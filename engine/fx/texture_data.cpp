// Embedded emitter textures: Base64 (OpenSSL), inflate (zlib), then the checked picture decoder.
#include "engine/fx/texture_data.hpp"

#include <openssl/evp.h>
#include <zlib.h>

#include <cctype>

#include "engine/display/sdl/picture_decode.hpp"
#include "engine/display/sdl/surface_pixels.hpp"

namespace engine::fx {
namespace {

// Far above any particle texture; a file claiming more is damaged or hostile.
constexpr std::size_t kMaxTextureBytes = 16u << 20;

// Callers may pass null when they do not want the reason.
void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

bool base64Decode(std::string_view text, std::string& out) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) clean.push_back(c);
    // Base64 comes in groups of four characters, padding included; empty text counts as a failure.
    if (clean.empty() || clean.size() % 4 != 0) return false;
    out.assign(clean.size() / 4 * 3, '\0');
    int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    if (n < 0) return false;
    // EVP_DecodeBlock counts the padding as data.
    std::size_t pad = clean.back() == '=' ? (clean[clean.size() - 2] == '=' ? 2 : 1) : 0;
    // "QQ==" decodes to three bytes, of which two are padding, leaving the single byte "A".
    out.resize(static_cast<std::size_t>(n) - pad);
    return true;
}

bool inflateBytes(const std::string& in, std::string& out, std::size_t limit) {
    // Zeroed so that zlib uses its default allocator and sees no input yet.
    z_stream zs{};
    // 32 + 15: take a gzip or a zlib header, whichever is there.
    if (inflateInit2(&zs, 32 + MAX_WBITS) != Z_OK) return false;
    // zlib's pointer is not const, but inflate() only reads the input.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    out.clear();
    char chunk[16384];
    int rc = Z_OK;
    // Unpacks a chunk at a time until the stream ends or an error stops it. On failure `out` may
    // still hold part of the data, so the result must be checked before using it.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(chunk, sizeof chunk - zs.avail_out);
        // Checked after each chunk, so `out` passes the limit by at most one chunk. It also
        // overrides a stream that has just ended, which makes an oversized result fail.
        if (out.size() > limit)
            rc = Z_MEM_ERROR;
        else if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)
            rc = Z_DATA_ERROR;  // cut short
    }
    // Each way out of the loop comes through here, so zlib's state is released on failure too.
    inflateEnd(&zs);
    return rc == Z_STREAM_END;
}

PixelImage decodeTextureData(std::string_view base64, std::string* error) {
    std::string bytes;
    if (!base64Decode(base64, bytes)) {
        setError(error, "its texture data is not Base64");
        return {};
    }
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    bool gzip = bytes.size() > 2 && b[0] == 0x1f && b[1] == 0x8b;
    // A zlib header has method 8 in its low four bits and is a multiple of 31 as a 16-bit number:
    // 0x78 0x9c is 30876 = 31 * 996. A PNG starts with 0x89, whose low bits are 9, so it goes
    // straight to the picture decoder.
    bool zlib = bytes.size() > 2 && (b[0] & 0x0f) == 8 && ((b[0] << 8) | b[1]) % 31 == 0;
    if (gzip || zlib) {
        std::string raw;
        if (!inflateBytes(bytes, raw, kMaxTextureBytes)) {
            setError(error, "its texture data does not unpack");
            return {};
        }
        bytes.swap(raw);
    }
    std::string why;
    SDL_Surface* s = decodePicture(bytes, why);
    if (!s) {
        setError(error, "its texture data is not an image (" + why + ")");
        return {};
    }
    return takeRgbaPixels(s);
}

}  // namespace engine::fx
