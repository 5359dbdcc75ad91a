/*
 * Turns a surface into an image with no padding between its rows, and uses the surface up: the
 * caller must neither read nor free it afterwards.
 */
#include "engine/display/sdl/surface_pixels.hpp"

#include <SDL.h>

#include <cstring>

namespace engine {

PixelImage takeRgbaPixels(SDL_Surface* s) {
    PixelImage img;
    img.width = s->w;
    img.height = s->h;
    img.rgba.resize(static_cast<std::size_t>(s->w) * s->h * 4);
    // Some surfaces have readable pixels only while locked.
    SDL_LockSurface(s);
    for (int row = 0; row < s->h; ++row)
        std::memcpy(&img.rgba[static_cast<std::size_t>(row) * s->w * 4],
                    static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::size_t>(row) * s->pitch,
                    static_cast<std::size_t>(s->w) * 4);
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return img;
}

}  // namespace engine
