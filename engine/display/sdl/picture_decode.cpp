// PNG structure checks before SDL_image, and the one decode path for picture files and embedded textures.
#include "engine/display/sdl/picture_decode.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace engine {
namespace {

// Turns picture bytes, from memory or from a file, into an RGBA32 surface, refusing a malformed
// PNG before SDL_image reads it. A file is read whole into memory and then takes the same path as
// bytes already there. PNG bytes are walked chunk by chunk, and the walk stops at the first
// problem, whose text goes back to the caller as the error. No state is kept between calls, and
// the surface returned belongs to the caller.
constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Each byte is widened before its shift, so a top byte of 0x80 or more never shifts into a sign
// bit. The bytes 0, 0, 1, 0 give 256 on any host.
std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

bool isLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The bit depths each colour type allows.
bool depthFits(unsigned depth, unsigned colourType) {
    // Refusing colour types 1, 5 and those above 6 here also keeps leastRawBytes inside its
    // seven-entry table.
    switch (colourType) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

std::optional<std::string> headerProblem(const unsigned char* d) {
    const std::uint32_t w = be32(d), h = be32(d + 4);
    if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide)
        return "its size " + std::to_string(w) + "x" + std::to_string(h) + " is outside 1.." +
               std::to_string(kMaxPictureSide);
    if (!depthFits(d[8], d[9])) return std::string("its bit depth and colour type do not fit");
    if (d[10] != 0 || d[11] != 0 || d[12] > 1) return std::string("its header names an unknown method");
    return std::nullopt;
}

// Deflate packs at most about 1032 bytes into one, so image data far smaller than its header's size can
// only be damage; such a file (a few bytes naming 30000 x 30000) keeps the decoder busy for minutes.
std::uint64_t leastRawBytes(const unsigned char* ihdr) {
    static constexpr unsigned kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const std::uint64_t w = be32(ihdr), h = be32(ihdr + 4);
    // Rows round up to whole bytes: 10 pixels of 1-bit grey are 10 bits, so 2 bytes. The filter
    // byte of each row is left out, which keeps the result a lower bound.
    const std::uint64_t bits = w * kChannels[ihdr[9]] * ihdr[8];
    return h * ((bits + 7) / 8);
}
constexpr std::uint64_t kMostDeflateRatio = 1100;

}  // namespace

bool looksLikePng(std::string_view bytes) {
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

std::optional<std::string> pngProblem(std::string_view bytes) {
    if (!looksLikePng(bytes)) return std::string("it has no PNG signature");
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t at = 8;
    bool first = true;
    std::uint64_t dataBytes = 0, rawBytes = 0;
    while (true) {
        // `at` never passes the end, since each length is checked before the step, so this
        // unsigned subtraction cannot wrap. The 12 bytes are the length, type and CRC around the
        // data.
        if (bytes.size() - at < 12) return std::string("it ends inside a chunk");
        const std::uint32_t length = be32(p + at);
        const unsigned char* type = p + at + 4;
        if (length > 0x7fffffffu || length > bytes.size() - at - 12)
            return "a chunk's length " + std::to_string(length) + " runs past the end";
        if (!isLetter(type[0]) || !isLetter(type[1]) || !isLetter(type[2]) || !isLetter(type[3]))
            return std::string("a chunk's type is not four letters");
        const std::string name(reinterpret_cast<const char*>(type), 4);
        const unsigned char* data = type + 4;
        // The CRC covers the type and the data but not the length; the two lie side by side, so
        // one call takes both.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, static_cast<uInt>(length + 4));
        if (crc != be32(data + length)) return "chunk " + name + " fails its CRC";
        if (first) {
            // The length must be known to be 13 before headerProblem reads up to d[12].
            if (name != "IHDR" || length != 13) return std::string("it does not begin with its header");
            if (auto bad = headerProblem(data)) return bad;
            rawBytes = leastRawBytes(data);
            first = false;
        } else if (name == "IHDR") {
            return std::string("it has a second header");
        }
        if (name == "IDAT") dataBytes += length;
        if (name == "IEND") {
            if (dataBytes == 0) return std::string("it holds no image data");
            // An 8192 x 8192 picture of 8-bit RGBA needs 268435456 raw bytes, so fewer than 244032
            // bytes of image data are refused. The added 1024 spares tiny pictures.
            if (dataBytes * kMostDeflateRatio + 1024 < rawBytes)
                return "its " + std::to_string(dataBytes) + " bytes of image data cannot hold its size";
            // The walk ends here, so bytes after IEND are not looked at.
            return std::nullopt;
        }
        at += 12 + length;
    }
}

SDL_Surface* decodePicture(std::string_view bytes, std::string& error) {
    if (looksLikePng(bytes)) {
        if (auto bad = pngProblem(bytes)) {
            error = "damaged PNG: " + *bad;
            return nullptr;
        }
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes SDL_image close the stream, whether or not the load succeeds.
    SDL_Surface* raw = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!raw) {
        error = IMG_GetError();
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    // The conversion made a separate surface, so the first one goes even when the conversion
    // failed.
    SDL_FreeSurface(raw);
    if (!rgba) error = SDL_GetError();
    return rgba;
}

SDL_Surface* decodePictureFile(const std::string& fullPath, std::string& error) {
    SDL_RWops* f = SDL_RWFromFile(fullPath.c_str(), "rb");
    if (!f) {
        error = SDL_GetError();
        return nullptr;
    }
    const Sint64 size = SDL_RWsize(f);
    std::string bytes;
    // The sign is tested first, because -1 cast to unsigned would look like a huge file. Both
    // tests come before the buffer is allocated.
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxPictureFileBytes) {
        SDL_RWclose(f);
        error = size < 0 ? std::string("its size cannot be read")
                         : "larger than " + std::to_string(kMaxPictureFileBytes) + " bytes";
        return nullptr;
    }
    bytes.resize(static_cast<std::size_t>(size));
    // With items of one byte, the count returned is the number of bytes read, so a short read
    // shows as a mismatch. An empty file skips the read and goes on to the decoder.
    const bool read = bytes.empty() || SDL_RWread(f, bytes.data(), 1, bytes.size()) == bytes.size();
    SDL_RWclose(f);
    if (!read) {
        error = "it cannot be read whole";
        return nullptr;
    }
    return decodePicture(bytes, error);
}

}  // namespace engine
