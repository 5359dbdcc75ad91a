// Picture bytes from a file: the PNG check either refuses them or lets through only what decodes at once.
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/display/sdl/picture_decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool png = engine::looksLikePng(bytes);
    const auto problem = engine::pngProblem(bytes);
    if (!png && !problem) std::abort();  // what is not a PNG is never called a sound one
    std::string error;
    if (SDL_Surface* s = engine::decodePicture(bytes, error)) {
        if (s->w <= 0 || s->h <= 0 || s->w > static_cast<int>(engine::kMaxPictureSide) ||
            s->h > static_cast<int>(engine::kMaxPictureSide))
            std::abort();
        SDL_FreeSurface(s);
    } else if (error.empty()) {
        std::abort();  // a refusal always says why
    }
    return 0;
}
