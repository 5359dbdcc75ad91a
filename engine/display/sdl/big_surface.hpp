// RGBA32 surfaces for the scaled copies, which reach 50 MB for a backdrop tile drawn at four times its size.
#pragma once

struct SDL_Surface;

namespace engine {

// A surface of w x h RGBA32 pixels whose contents are undefined until written (the scaler writes every
// one). A large one is mapped in 2 MB pages where the system offers them: SDL's own surface clears the
// pixels and then takes a page fault every 4 KB, which cost more than the scaling itself. Null on failure.
SDL_Surface* newCopySurface(int w, int h);
// Frees a surface made by newCopySurface (or SDL); null does nothing.
void freeCopySurface(SDL_Surface* surface);

}  // namespace engine
