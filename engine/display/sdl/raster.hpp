// The headless surface's own rasterisers, each drawing what SDL's software renderer draws for the same
// batch, many times faster: copies walked as runs of clear, solid and see-through pixels, textured
// parallelograms and flat triangles straight into an RGBA32 surface.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/display/renderer.hpp"

namespace engine::raster {

// A picture's rows as runs of clear (alpha 0), solid (alpha 255) and see-through pixels. Headless, an upright
// copy skips the clear runs, copies the solid ones whole and blends only the rest, where SDL's blitter
// looks at every pixel; backgrounds are mostly solid or clear, so this is several times faster.
struct CopyRuns {
    enum Kind : std::uint8_t { Clear, Solid, Blend };
    struct Run {
        std::uint16_t start, length;
        Kind kind;
    };
    std::vector<Run> runs;
    std::vector<std::uint32_t> rowStart;  // runs of row y: [rowStart[y], rowStart[y + 1])
    bool opaque = false;                  // every texel solid

    static CopyRuns of(const SDL_Surface* s);
    static Kind kindOf(std::uint8_t a) { return a == 0 ? Clear : a == 255 ? Solid : Blend; }
};

// Which batch of a frame last writes each pixel whole (a solid run of an untinted copy), `width` a row,
// from row `top` on: while drawing batch `id`, a pixel whose owner is greater is left alone, as a later
// batch overwrites it without reading it. Drawing with no Hidden draws every pixel.
struct Hidden {
    const std::uint16_t* owner;
    int width;
    std::uint16_t id;
    int top = 0;
};

bool near(float a, float b);
bool isWhiteOpaque(const Color& c);
// The whole texture drawn untinted as one quad: triangles 0-1-2 and 0-2-3, texture corners top-left,
// top-right, bottom-right, bottom-left.
bool isWholeUntintedQuad(const std::vector<Vertex>& v, const std::vector<int>& idx);
SDL_BlendMode toSdl(BlendMode mode);
Uint8 byte(float v);

// A textured parallelogram (corners q[0..3]), tinted by q[0]'s colour, drawn by the nearest texel of `src`
// into `dst` within `clip`. `runs` (of `src`, may be null) lets upright spans skip clear texels. `over`
// (may be null) is `overTexels(src, that tint)`; normal blending then reads it in place of the texels.
void rasterQuad(SDL_BlendMode mode, SDL_Surface* dst, const SDL_Rect& clip, const Vertex* q,
                const SDL_Surface* src, const CopyRuns* runs, const std::uint32_t* over,
                const Hidden* hidden = nullptr);
// The texels of `src` tinted by `tint` (R, G, B, A bytes in memory order) and multiplied by their tinted
// alpha, `src->w` a row: the source term of the normal blend, so that a pixel under one becomes
// texel + pixel * (255 - texel alpha) / 255, the same bytes as blending the texel with the tint.
std::vector<std::uint32_t> overTexels(const SDL_Surface* src, std::uint32_t tint);
// An unscaled copy of `src` (cut into `runs`) with its top left at (dx, dy), clipped to `clip`, by the
// formula of SDL's blitter for one RGBA32 surface over another: each term rounded down on its own.
void blitRuns(SDL_Surface* dst, const SDL_Rect& clip, const SDL_Surface* src, const CopyRuns& runs, int dx,
              int dy, const Hidden* hidden = nullptr);
// A table of pre-multiplied texels (as overTexels makes them, one for each pixel it covers, `runs` its
// rows' runs) over `dst` with its top left at (dx, dy): clear texels leave the pixel, solid ones replace
// it, the rest blend as texel + pixel * (255 - texel alpha) / 255.
void overRuns(SDL_Surface* dst, const SDL_Rect& clip, const SDL_Surface* table, const CopyRuns& runs, int dx,
              int dy, const Hidden* hidden = nullptr);
// Marks the pixels that blitRuns with the same arguments writes whole (its solid runs) as owned by `id`;
// `owner` holds rows from `top` on, and `clip` keeps to them.
void coverRuns(std::uint16_t* owner, int width, int top, const SDL_Rect& clip, const SDL_Surface* src,
               const CopyRuns& runs, int dx, int dy, std::uint16_t id);
// A flat-coloured triangle of `rgba` blended by `mode` (SDL_BLENDMODE_NONE replaces).
void rasterTriangle(SDL_BlendMode mode, SDL_Surface* dst, const SDL_Rect& clip, const Vertex& p0,
                    const Vertex& p1, const Vertex& p2, const std::uint8_t rgba[4],
                    const Hidden* hidden = nullptr);
// A quad as texturedQuad makes it (corners in order, indices 0 1 2 0 2 3 from `base`): one colour, a
// parallelogram, its texture coordinates affine over it.
bool isFlatQuad(const Vertex* p, const int* i, int base);

}  // namespace engine::raster
