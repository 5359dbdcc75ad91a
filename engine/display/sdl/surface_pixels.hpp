// Copying an SDL surface's pixels out, for the image files, text rasters and embedded textures alike.
#pragma once

#include "engine/display/renderer.hpp"

struct SDL_Surface;

namespace engine {

// Copies an RGBA32 surface row by row (its pitch may pad the rows) and frees it.
PixelImage takeRgbaPixels(SDL_Surface* rgba);

}  // namespace engine
