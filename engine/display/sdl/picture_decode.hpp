// Picture bytes to an RGBA32 surface, with PNG files checked before the decoder sees them: a damaged PNG
// can make the decoder loop for ever, so its structure is proven sound first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct SDL_Surface;

namespace engine {

// Far above any picture the game ships (the largest is 4096 px a side).
inline constexpr std::uint32_t kMaxPictureSide = 8192;
inline constexpr std::size_t kMaxPictureFileBytes = 64u << 20;

// Nothing for a sound PNG: the signature, then chunks each within the file with a CRC (zlib's crc32) that
// matches, IHDR first with sizes within kMaxPictureSide and a valid depth and colour type, at least one
// IDAT holding enough data for the header's size (deflate packs at most about 1032:1), and IEND.
// Otherwise what is wrong, for the warning.
std::optional<std::string> pngProblem(std::string_view bytes);

bool looksLikePng(std::string_view bytes);

// An RGBA32 surface (the caller frees it), or null with `error` set. PNG bytes are checked first; other
// formats go to SDL_image as they are.
SDL_Surface* decodePicture(std::string_view bytes, std::string& error);

// The whole file (at most kMaxPictureFileBytes) decoded as above.
SDL_Surface* decodePictureFile(const std::string& fullPath, std::string& error);

}  // namespace engine
