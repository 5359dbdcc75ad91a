// SDL_Renderer backends: geometry through SDL_RenderGeometry, screenshots through SDL_image's PNG writer.
#include "engine/display/sdl/sdl_renderer.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.hpp"

namespace engine {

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

    static CopyRuns of(const SDL_Surface* s) {
        CopyRuns out;
        if (s->w > 65535) return out;  // runs hold 16-bit columns; such a picture keeps the per-pixel paths
        out.rowStart.reserve(static_cast<std::size_t>(s->h) + 1);
        for (int y = 0; y < s->h; ++y) {
            out.rowStart.push_back(static_cast<std::uint32_t>(out.runs.size()));
            const auto* row =
                static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch;
            for (int x = 0; x < s->w;) {
                const Kind k = kindOf(row[x * 4 + 3]);
                int end = x + 1;
                while (end < s->w && end - x < 65535 && kindOf(row[end * 4 + 3]) == k) ++end;
                if (k != Clear)
                    out.runs.push_back(
                        {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(end - x), k});
                x = end;
            }
        }
        out.rowStart.push_back(static_cast<std::uint32_t>(out.runs.size()));
        return out;
    }
    static Kind kindOf(std::uint8_t a) { return a == 0 ? Clear : a == 255 ? Solid : Blend; }
};

// SDL's software blitter is fast only for plain, unscaled copies; so a texture keeps its pixels and makes
// (once) a copy at each size it is drawn at, and untinted axis-aligned quads are drawn as such copies.
class SdlTexture : public Texture {
  public:
    SdlTexture(SDL_Texture* t, SDL_Surface* source, int w, int h)
        : Texture(w, h), texture(t), source_(source) {
        sized_.reserve(kMaxSizes);  // sized() hands out pointers into it
    }
    ~SdlTexture() override {
        for (auto& s : sized_) {
            if (s.texture) SDL_DestroyTexture(s.texture);
            SDL_FreeSurface(s.pixels);
        }
        SDL_DestroyTexture(texture);
        SDL_FreeSurface(source_);
    }

    // `replace`: a new size may take the place of an old one (see sized()).
    SDL_Texture* atSize(SDL_Renderer* renderer, int w, int h, std::uint64_t frame, bool replace) {
        Sized* s = sized(renderer, w, h, frame, replace);
        if (!s) return nullptr;
        // Made when SDL draws the copy: the surface's own blit reads the pixels alone.
        if (!s->texture && s->pixels) {
            s->texture = SDL_CreateTextureFromSurface(renderer, s->pixels);
            if (s->texture) SDL_SetTextureBlendMode(s->texture, SDL_BLENDMODE_BLEND);
        }
        return s->texture;
    }
    // The copy at that size with its rows cut into runs of clear, solid and see-through pixels, for the
    // headless blit; null as atSize.
    const CopyRuns* runsAtSize(SDL_Renderer* renderer, int w, int h, std::uint64_t frame, bool replace) {
        Sized* s = sized(renderer, w, h, frame, replace);
        if (!s || !s->pixels) return nullptr;
        if (s->runs.rowStart.empty()) s->runs = CopyRuns::of(s->pixels);
        return s->runs.rowStart.empty() ? nullptr : &s->runs;
    }
    // The pixels of the copy at that size (the source itself at its own size); null as atSize.
    SDL_Surface* pixelsAtSize(SDL_Renderer* renderer, int w, int h, std::uint64_t frame, bool replace) {
        const Sized* s = sized(renderer, w, h, frame, replace);
        return s ? s->pixels : nullptr;
    }
    SDL_Surface* source() const { return source_; }
    // Whether the copy at that size is there (or is the picture itself).
    bool hasSize(int w, int h) const {
        if (w == width() && h == height()) return true;
        return std::any_of(sized_.begin(), sized_.end(),
                           [&](const Sized& s) { return s.w == w && s.h == h; });
    }

    SDL_Texture* texture;

  private:
    struct Sized {
        int w, h;
        SDL_Texture* texture;
        SDL_Surface* pixels;
        CopyRuns runs{};
        std::uint64_t firstFrame = 0, lastFrame = 0;  // the frames it was made in and last drawn in
    };
    // The copy at w x h, made on first use. Four sizes are kept. Once they are all taken, a new size of an
    // upright copy (`replace`, given only for copies of about a screen or less, which cost little to make)
    // takes the place of the one used longest ago when that one was drawn in more than one frame and no
    // size was missing in the frame before, or when the new size is asked for in a second frame: a slow
    // zoom (the menu's drifting backdrop, a pulsing hand) stays smooth and lands on whole pixels, so its
    // frames repeat, while a zoom that asks a new size every frame makes one copy and then draws from the
    // picture itself, as before, until it settles, instead of scaling it anew each frame.
    // Only upright copies replace: their batches are placed by the copy they get (SdlRenderer::settle), so
    // a frame that repeats its batches repeats its pixels.
    Sized* sized(SDL_Renderer* renderer, int w, int h, std::uint64_t frame, bool replace) {
        if (w == width() && h == height()) {
            if (own_.texture != texture || own_.pixels != source_) own_ = {w, h, texture, source_};
            return &own_;
        }
        for (auto& s : sized_)
            if (s.w == w && s.h == h) {
                s.lastFrame = frame;
                return &s;
            }
        if (!source_ || w <= 0 || h <= 0 || w > 4096 || h > 4096) return nullptr;
        Sized* slot = nullptr;
        if (sized_.size() >= kMaxSizes) {
            if (!replace) return nullptr;
            const bool askedBefore = wantedW_ == w && wantedH_ == h && wantedFrame_ < frame;
            const bool steady = wantedFrame_ + 1 < frame;  // no size was missing in the frame before
            wantedW_ = w, wantedH_ = h, wantedFrame_ = frame;
            slot = &*std::min_element(sized_.begin(), sized_.end(), [](const Sized& a, const Sized& b) {
                return a.lastFrame < b.lastFrame;
            });
            if (slot->lastFrame >= frame) return nullptr;  // all four drawn in this frame: keep them
            if (!askedBefore && !(steady && slot->firstFrame != slot->lastFrame)) return nullptr;
        }
        (void)renderer;
        SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (!scaled || SDL_SoftStretchLinear(source_, nullptr, scaled, nullptr) != 0) {
            SDL_FreeSurface(scaled);
            return nullptr;
        }
        if (!slot) {
            sized_.push_back({});
            slot = &sized_.back();
        } else {
            if (slot->texture) SDL_DestroyTexture(slot->texture);
            SDL_FreeSurface(slot->pixels);
        }
        *slot = {w, h, nullptr, scaled, {}, frame, frame};
        return slot;
    }
    static constexpr std::size_t kMaxSizes = 4;
    SDL_Surface* source_;
    Sized own_{};
    std::vector<Sized> sized_;
    int wantedW_ = 0, wantedH_ = 0;  // the last size asked for that had no room
    std::uint64_t wantedFrame_ = 0;
};

namespace {

bool near(float a, float b) {
    return std::fabs(a - b) < 1e-3f;
}

bool isWhiteOpaque(const Color& c) {
    return c.r >= 1 && c.g >= 1 && c.b >= 1 && c.a >= 1;
}

SDL_BlendMode toSdl(BlendMode mode) {
    switch (mode) {
        case BlendMode::Add:
            return SDL_BLENDMODE_ADD;
        case BlendMode::Multiply:
            return SDL_BLENDMODE_MUL;
        case BlendMode::Screen:
            return SDL_BLENDMODE_ADD;  // the software renderer has no screen blend
        case BlendMode::Normal:
            break;
    }
    return SDL_BLENDMODE_BLEND;
}

Uint8 byte(float v) {
    return static_cast<Uint8>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0f + 0.5f);
}

// (a * b) / 255, rounded, for bytes.
inline unsigned mul255(unsigned a, unsigned b) {
    unsigned x = a * b + 128;
    return (x + (x >> 8)) >> 8;
}

// One source texel, already tinted, over one destination pixel, by SDL's formula for `Mode`.
template <SDL_BlendMode Mode>
inline void blendPixel(std::uint8_t* out, unsigned sr, unsigned sg, unsigned sb, unsigned sa) {
    const unsigned keep = 255 - sa;
    if constexpr (Mode == SDL_BLENDMODE_ADD) {
        out[0] = static_cast<std::uint8_t>(std::min(255u, out[0] + mul255(sr, sa)));
        out[1] = static_cast<std::uint8_t>(std::min(255u, out[1] + mul255(sg, sa)));
        out[2] = static_cast<std::uint8_t>(std::min(255u, out[2] + mul255(sb, sa)));
    } else if constexpr (Mode == SDL_BLENDMODE_MUL) {
        out[0] = static_cast<std::uint8_t>(std::min(255u, mul255(sr, out[0]) + mul255(out[0], keep)));
        out[1] = static_cast<std::uint8_t>(std::min(255u, mul255(sg, out[1]) + mul255(out[1], keep)));
        out[2] = static_cast<std::uint8_t>(std::min(255u, mul255(sb, out[2]) + mul255(out[2], keep)));
    } else {
        out[0] = static_cast<std::uint8_t>(mul255(sr, sa) + mul255(out[0], keep));
        out[1] = static_cast<std::uint8_t>(mul255(sg, sa) + mul255(out[1], keep));
        out[2] = static_cast<std::uint8_t>(mul255(sb, sa) + mul255(out[2], keep));
        out[3] = static_cast<std::uint8_t>(sa + mul255(out[3], keep));
    }
}

// A textured parallelogram, tinted by one colour, drawn straight into an RGBA32 surface: SDL's software
// geometry goes through a generic per-pixel path many times slower. Pixels whose centres fall inside take
// the nearest texel.
template <SDL_BlendMode Mode>
void rasterQuad(SDL_Surface* dst, const SDL_Rect& clip, const Vertex* q, const SDL_Surface* src,
                const CopyRuns* runs) {
    const double ex = q[1].x - q[0].x, ey = q[1].y - q[0].y;
    const double fx = q[3].x - q[0].x, fy = q[3].y - q[0].y;
    const double det = ex * fy - ey * fx;
    if (std::fabs(det) < 1e-6) return;
    const unsigned mr = byte(q[0].color.r), mg = byte(q[0].color.g), mb = byte(q[0].color.b),
                   ma = byte(q[0].color.a);
    if (ma == 0) return;
    const float xs[4] = {q[0].x, q[1].x, q[2].x, q[3].x}, ys[4] = {q[0].y, q[1].y, q[2].y, q[3].y};
    int x0 = static_cast<int>(std::floor(*std::min_element(xs, xs + 4)));
    int x1 = static_cast<int>(std::ceil(*std::max_element(xs, xs + 4)));
    int y0 = static_cast<int>(std::floor(*std::min_element(ys, ys + 4)));
    int y1 = static_cast<int>(std::ceil(*std::max_element(ys, ys + 4)));
    x0 = std::max(x0, clip.x), y0 = std::max(y0, clip.y);
    x1 = std::min(x1, clip.x + clip.w), y1 = std::min(y1, clip.y + clip.h);
    if (x0 >= x1 || y0 >= y1) return;
    // s runs 0..1 along the top edge, t along the left one; u and v are in texels.
    const double dsdx = fy / det, dsdy = -fx / det, dtdx = -ey / det, dtdy = ex / det;
    const double tw = src->w, th = src->h;
    const double du_ds = (q[1].u - q[0].u) * tw, du_dt = (q[3].u - q[0].u) * tw;
    const double dv_ds = (q[1].v - q[0].v) * th, dv_dt = (q[3].v - q[0].v) * th;
    const double dudx = dsdx * du_ds + dtdx * du_dt, dvdx = dsdx * dv_ds + dtdx * dv_dt;
    const int maxU = src->w - 1, maxV = src->h - 1;
    auto* base = static_cast<std::uint8_t*>(dst->pixels);
    const auto* texels = static_cast<const std::uint8_t*>(src->pixels);
    const int pitch = src->pitch;
    // Narrows [lo, hi) to where f(x) = f0 + x * d stays in [0, 1); `inv` is 1 / d.
    auto narrow = [](double f0, double d, double inv, double& lo, double& hi) {
        if (d == 0) {
            if (f0 < 0 || f0 >= 1) lo = 1, hi = 0;
            return;
        }
        double a = -f0 * inv, b = (1 - f0) * inv;
        if (a > b) std::swap(a, b);
        lo = std::max(lo, a), hi = std::min(hi, b);
    };
    const double invS = dsdx != 0 ? 1 / dsdx : 0, invT = dtdx != 0 ? 1 / dtdx : 0;
    const bool untinted = mr == 255 && mg == 255 && mb == 255 && ma == 255;
    constexpr double kOne = 65536.0;
    const std::int64_t du = static_cast<std::int64_t>(std::floor(dudx * kOne + 0.5));
    const std::int64_t dv = static_cast<std::int64_t>(std::floor(dvdx * kOne + 0.5));
    for (int y = y0; y < y1; ++y) {
        const double px = x0 + 0.5 - q[0].x, py = y + 0.5 - q[0].y;
        const double s0 = px * dsdx + py * dsdy, t0 = px * dtdx + py * dtdy;
        double lo = 0, hi = x1 - x0;
        narrow(s0, dsdx, invS, lo, hi);
        narrow(t0, dtdx, invT, lo, hi);
        const int a = std::max(0, static_cast<int>(std::ceil(lo - 1e-9)));
        const int b = std::min(x1 - x0, static_cast<int>(std::ceil(hi - 1e-9)));
        if (a >= b) continue;
        const double sa0 = s0 + a * dsdx, ta0 = t0 + a * dtdx;
        // 16.16 fixed point along the span; the clamp guards the last bit of rounding at the edges.
        std::int64_t u =
            static_cast<std::int64_t>(std::floor((q[0].u * tw + sa0 * du_ds + ta0 * du_dt) * kOne + 0.5));
        std::int64_t v =
            static_cast<std::int64_t>(std::floor((q[0].v * th + sa0 * dv_ds + ta0 * dv_dt) * kOne + 0.5));
        std::uint8_t* out =
            base + static_cast<std::size_t>(y) * dst->pitch + static_cast<std::size_t>(x0 + a) * 4;
        // One texel over one pixel.
        auto shade = [&](std::uint8_t* out, const std::uint8_t* in) {
            if (untinted) {
                if (in[3] == 0) return;
                // An opaque texel under normal blending simply replaces the pixel.
                if (Mode == SDL_BLENDMODE_BLEND && in[3] == 255) {
                    std::memcpy(out, in, 4);
                    return;
                }
                blendPixel<Mode>(out, in[0], in[1], in[2], in[3]);
                return;
            }
            if constexpr (Mode == SDL_BLENDMODE_ADD) {
                // Flames: texel x tint x alpha in one rounding, the per-pixel cost of a particle.
                const std::uint32_t f = std::uint32_t(in[3]) * ma;
                if (f == 0) return;
                constexpr std::uint32_t k = 255u * 255u * 255u;
                out[0] = static_cast<std::uint8_t>(std::min(255u, out[0] + (in[0] * mr * f + k / 2) / k));
                out[1] = static_cast<std::uint8_t>(std::min(255u, out[1] + (in[1] * mg * f + k / 2) / k));
                out[2] = static_cast<std::uint8_t>(std::min(255u, out[2] + (in[2] * mb * f + k / 2) / k));
                return;
            }
            const unsigned sa = mul255(in[3], ma);
            if (sa == 0) return;
            blendPixel<Mode>(out, mul255(in[0], mr), mul255(in[1], mg), mul255(in[2], mb), sa);
        };
        if (runs && dv == 0 && du > 0) {
            // Upright, not mirrored: one texel row for the whole span, walked run by run, so clear texels are
            // skipped whole and solid ones copied without looking at their alpha.
            const int tv = std::clamp(static_cast<int>(v >> 16), 0, maxV);
            const std::uint8_t* row = texels + tv * pitch;
            const std::uint32_t* solid = reinterpret_cast<const std::uint32_t*>(row);
            const CopyRuns::Run* r = runs->runs.data() + runs->rowStart[tv];
            const CopyRuns::Run* rEnd = runs->runs.data() + runs->rowStart[tv + 1];
            for (int i = a; i < b;) {
                const int tu = std::clamp(static_cast<int>(u >> 16), 0, maxU);
                while (r != rEnd && r->start + r->length <= tu) ++r;
                const bool inRun = r != rEnd && r->start <= tu;
                // The texel where this stretch ends; past the last texel every pixel clamps to it.
                const int end = inRun ? r->start + r->length : r != rEnd ? r->start : maxU + 1;
                int n = b - i;
                if (end <= maxU) {
                    const std::int64_t left = (static_cast<std::int64_t>(end) << 16) - u;
                    n = std::min<std::int64_t>(n, (left + du - 1) / du);
                }
                if (n <= 0) n = 1;  // cannot happen with u below `end`; never stall
                if (!inRun) {
                    i += n, u += du * n, out += 4 * n;
                    continue;
                }
                if (untinted && Mode == SDL_BLENDMODE_BLEND && r->kind == CopyRuns::Solid) {
                    auto* to = reinterpret_cast<std::uint32_t*>(out);
                    // Inside the picture all along (the usual case), the texel needs no clamp.
                    if (u >= 0 && ((u + du * (n - 1)) >> 16) <= maxU) {
                        for (int k = 0; k < n; ++k, u += du) to[k] = solid[u >> 16];
                    } else {
                        for (int k = 0; k < n; ++k, u += du)
                            to[k] = solid[std::clamp(static_cast<int>(u >> 16), 0, maxU)];
                    }
                } else {
                    for (int k = 0; k < n; ++k, u += du)
                        shade(out + 4 * k, row + std::clamp(static_cast<int>(u >> 16), 0, maxU) * 4);
                }
                i += n, out += 4 * n;
            }
            continue;
        }
        for (int i = a; i < b; ++i, out += 4, u += du, v += dv) {
            const int tu = std::clamp(static_cast<int>(u >> 16), 0, maxU);
            const int tv = std::clamp(static_cast<int>(v >> 16), 0, maxV);
            shade(out, texels + tv * pitch + tu * 4);
        }
    }
}

// An unscaled copy of `src` (cut into `runs`) with its top left at (dx, dy), clipped to `clip`, by the
// formula of SDL's blitter for one RGBA32 surface over another: each term rounded down on its own.
void blitRuns(SDL_Surface* dst, const SDL_Rect& clip, const SDL_Surface* src, const CopyRuns& runs, int dx,
              int dy) {
    const int y0 = std::max(dy, clip.y), y1 = std::min(dy + src->h, clip.y + clip.h);
    const int left = std::max(dx, clip.x), right = std::min(dx + src->w, clip.x + clip.w);
    if (y0 >= y1 || left >= right) return;
    auto* base = static_cast<std::uint8_t*>(dst->pixels);
    const auto* texels = static_cast<const std::uint8_t*>(src->pixels);
    for (int y = y0; y < y1; ++y) {
        const int sy = y - dy;
        const std::uint8_t* in = texels + static_cast<std::size_t>(sy) * src->pitch;
        std::uint8_t* out = base + static_cast<std::size_t>(y) * dst->pitch;
        for (std::uint32_t r = runs.rowStart[sy]; r < runs.rowStart[sy + 1]; ++r) {
            const CopyRuns::Run& run = runs.runs[r];
            const int a = std::max(dx + run.start, left), b = std::min(dx + run.start + run.length, right);
            if (a >= b) {
                if (dx + run.start >= right) break;
                continue;
            }
            const std::uint8_t* from = in + static_cast<std::size_t>(a - dx) * 4;
            std::uint8_t* to = out + static_cast<std::size_t>(a) * 4;
            if (run.kind == CopyRuns::Solid) {
                std::memcpy(to, from, static_cast<std::size_t>(b - a) * 4);
                continue;
            }
            for (int i = a; i < b; ++i, from += 4, to += 4) {
                const unsigned sa = from[3], keep = 255 - sa;
                to[0] = static_cast<std::uint8_t>(((from[0] * sa) >> 8) + ((to[0] * keep) >> 8));
                to[1] = static_cast<std::uint8_t>(((from[1] * sa) >> 8) + ((to[1] * keep) >> 8));
                to[2] = static_cast<std::uint8_t>(((from[2] * sa) >> 8) + ((to[2] * keep) >> 8));
                to[3] = static_cast<std::uint8_t>(((255 * sa) >> 8) + ((to[3] * keep) >> 8));
            }
        }
    }
}

// A flat-coloured triangle straight into an RGBA32 surface: pixels whose centres fall inside, each once
// along edges shared with a neighbour (left edges in, right ones out, as SDL's fill does within a pixel).
template <SDL_BlendMode Mode>
void rasterTriangle(SDL_Surface* dst, const SDL_Rect& clip, const Vertex& p0, const Vertex& p1,
                    const Vertex& p2, const std::uint8_t rgba[4]) {
    const double area = (p1.x - p0.x) * double(p2.y - p0.y) - (p1.y - p0.y) * double(p2.x - p0.x);
    if (std::fabs(area) < 1e-9) return;
    const Vertex* v[3] = {&p0, &p1, &p2};
    if (area < 0) std::swap(v[1], v[2]);
    int x0 = static_cast<int>(std::floor(std::min({p0.x, p1.x, p2.x})));
    int x1 = static_cast<int>(std::ceil(std::max({p0.x, p1.x, p2.x})));
    int y0 = static_cast<int>(std::floor(std::min({p0.y, p1.y, p2.y})));
    int y1 = static_cast<int>(std::ceil(std::max({p0.y, p1.y, p2.y})));
    x0 = std::max(x0, clip.x), y0 = std::max(y0, clip.y);
    x1 = std::min(x1, clip.x + clip.w), y1 = std::min(y1, clip.y + clip.h);
    if (x0 >= x1 || y0 >= y1) return;
    // Edge k: e(x, y) = a x + b y + c, at least 0 inside.
    double ea[3], eb[3], ec[3];
    for (int k = 0; k < 3; ++k) {
        const Vertex& p = *v[k];
        const Vertex& q = *v[(k + 1) % 3];
        ea[k] = -(double(q.y) - p.y);
        eb[k] = double(q.x) - p.x;
        ec[k] = -(ea[k] * p.x + eb[k] * p.y);
    }
    auto* base = static_cast<std::uint8_t*>(dst->pixels);
    const unsigned sa = rgba[3];
    for (int y = y0; y < y1; ++y) {
        const double cy = y + 0.5;
        double lo = x0 + 0.5, hi = x1 + 0.5;  // pixel centres in [lo, hi)
        for (int k = 0; k < 3; ++k) {
            const double rest = eb[k] * cy + ec[k];
            if (ea[k] == 0) {
                if (rest < 0) lo = hi;
            } else if (ea[k] > 0) {
                lo = std::max(lo, -rest / ea[k]);
            } else {
                hi = std::min(hi, -rest / ea[k]);
            }
        }
        const int a = std::max(x0, static_cast<int>(std::ceil(lo - 0.5)));
        const int b = std::min(x1, static_cast<int>(std::ceil(hi - 0.5)));
        if (a >= b) continue;
        std::uint8_t* out = base + static_cast<std::size_t>(y) * dst->pitch + static_cast<std::size_t>(a) * 4;
        if (Mode == SDL_BLENDMODE_NONE || (Mode == SDL_BLENDMODE_BLEND && sa == 255)) {
            std::uint32_t word;
            std::memcpy(&word, rgba, 4);
            auto* row = reinterpret_cast<std::uint32_t*>(out);
            std::fill(row, row + (b - a), word);
            continue;
        }
        for (int i = a; i < b; ++i, out += 4) blendPixel<Mode>(out, rgba[0], rgba[1], rgba[2], sa);
    }
}

// A quad as texturedQuad makes it (corners in order, indices 0 1 2 0 2 3 from `base`): one colour, a
// parallelogram, its texture coordinates affine over it.
bool isFlatQuad(const Vertex* p, const int* i, int base) {
    if (i[0] != base || i[1] != base + 1 || i[2] != base + 2 || i[3] != base || i[4] != base + 2 ||
        i[5] != base + 3)
        return false;
    for (int k = 1; k < 4; ++k)
        if (p[k].color.r != p[0].color.r || p[k].color.g != p[0].color.g || p[k].color.b != p[0].color.b ||
            p[k].color.a != p[0].color.a)
            return false;
    const float tol = 0.05f;
    return std::fabs(p[2].x - (p[1].x + p[3].x - p[0].x)) < tol &&
           std::fabs(p[2].y - (p[1].y + p[3].y - p[0].y)) < tol && near(p[2].u, p[1].u + p[3].u - p[0].u) &&
           near(p[2].v, p[1].v + p[3].v - p[0].v);
}

}  // namespace

std::unique_ptr<SdlRenderer> SdlRenderer::forWindow(SDL_Window* window) {
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    r->window_ = window;
    // Without a GPU, SDL would show the window's surface through an OpenGL texture drawn by Mesa's
    // software rasteriser (llvmpipe and its threads), which cost more than drawing the frame itself; the
    // plain X11 framebuffer copies it to the window instead. Set as a default, so the environment can
    // still ask otherwise; an accelerated renderer does not use the window's surface at all.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    r->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r->renderer_) {
        log::info(std::string("no accelerated renderer (") + SDL_GetError() + "); drawing in software");
        r->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r->renderer_) {
        log::error(std::string("cannot create a renderer: ") + SDL_GetError());
        return nullptr;
    }
    // SDL's software renderer draws a window through its generic per-pixel paths; the surface renderer's
    // own rasterisers are several times faster, so a software window draws into a surface of its size,
    // exactly as headless, and copies that to the window.
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r->renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(r->renderer_, &w, &h);
        SDL_DestroyRenderer(r->renderer_);
        r->renderer_ = nullptr;
        if (!r->makeSurfaceRenderer(w, h)) return nullptr;
        r->throughSurface_ = true;
    }
    return r;
}

std::unique_ptr<SdlRenderer> SdlRenderer::headless(int w, int h) {
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    if (!r->makeSurfaceRenderer(w, h)) return nullptr;
    return r;
}

bool SdlRenderer::makeSurfaceRenderer(int w, int h) {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    renderer_ = nullptr;
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        log::error(std::string("cannot create the headless renderer: ") + SDL_GetError());
        return false;
    }
    return true;
}

SdlRenderer::~SdlRenderer() {
    dropCache();  // textures belong to the renderer and must go first
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

int SdlRenderer::pixelWidth() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int SdlRenderer::pixelHeight() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

void SdlRenderer::resize(int w, int h) {
    if (window_ && !throughSurface_) return;  // a window's renderer follows the window by itself
    dropCache();
    makeSurfaceRenderer(w, h);
}

void SdlRenderer::clear(Color c) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    SDL_RenderClear(renderer_);
}

void SdlRenderer::drawTriangles(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                                Texture* texture, BlendMode blend) {
    if (vertices.empty() || indices.empty()) return;
    // Wholly outside the output (or the clip): nothing to draw, and no scaled copy of its texture to make.
    if (outsideOutput(vertices)) return;
    if (texture && surface_ && rasterQuads(vertices, indices, *static_cast<SdlTexture*>(texture), blend))
        return;
    if (texture && blend == BlendMode::Normal &&
        blitQuad(vertices, indices, *static_cast<SdlTexture*>(texture)))
        return;
    if (!texture && surface_ && rasterFlat(vertices, indices, blend)) return;
    bool opaque =
        !texture && blend == BlendMode::Normal &&
        std::all_of(vertices.begin(), vertices.end(), [](const Vertex& v) { return v.color.a >= 1; });
    scratch_.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        scratch_[i].position = {v.x, v.y};
        scratch_[i].color = {byte(v.color.r), byte(v.color.g), byte(v.color.b), byte(v.color.a)};
        scratch_[i].tex_coord = {v.u, v.v};
    }
    SDL_Texture* tex = texture ? static_cast<SdlTexture*>(texture)->texture : nullptr;
    if (tex)
        SDL_SetTextureBlendMode(tex, toSdl(blend));
    else
        SDL_SetRenderDrawBlendMode(renderer_, opaque ? SDL_BLENDMODE_NONE : toSdl(blend));
    SDL_RenderGeometry(renderer_, tex, scratch_.data(), static_cast<int>(scratch_.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

bool SdlRenderer::outsideOutput(const std::vector<Vertex>& v) const {
    float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
    for (const Vertex& p : v) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    int w = 0, h = 0;
    if (surface_)
        w = surface_->w, h = surface_->h;
    else
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    float left = 0, top = 0, right = static_cast<float>(w), bottom = static_cast<float>(h);
    if (clipOn_) {
        left = std::max(left, static_cast<float>(clip_.x)), top = std::max(top, static_cast<float>(clip_.y));
        right = std::min(right, static_cast<float>(clip_.x + clip_.w));
        bottom = std::min(bottom, static_cast<float>(clip_.y + clip_.h));
    }
    // A pixel of margin: SDL rounds copy rectangles to whole pixels. A non-number corner compares false and
    // is left to the drawing paths, as before.
    return x1 < left - 1 || x0 > right + 1 || y1 < top - 1 || y0 > bottom + 1;
}

bool SdlRenderer::blitQuad(const std::vector<Vertex>& v, const std::vector<int>& idx, SdlTexture& tex) {
    static const int kQuad[6] = {0, 1, 2, 0, 2, 3};
    if (v.size() != 4 || idx.size() != 6 || !std::equal(idx.begin(), idx.end(), kQuad)) return false;
    // The whole texture, untinted, corners in the order top-left, top-right, bottom-right, bottom-left.
    if (!near(v[0].u, 0) || !near(v[0].v, 0) || !near(v[1].u, 1) || !near(v[1].v, 0) || !near(v[2].u, 1) ||
        !near(v[2].v, 1) || !near(v[3].u, 0) || !near(v[3].v, 1))
        return false;
    for (const auto& p : v)
        if (!isWhiteOpaque(p.color)) return false;
    // A rectangle, possibly turned or mirrored: top and left edges at right angles, the fourth corner where
    // they meet.
    const float ex = v[1].x - v[0].x, ey = v[1].y - v[0].y;  // top edge
    const float fx = v[3].x - v[0].x, fy = v[3].y - v[0].y;  // left edge
    const float w = std::sqrt(ex * ex + ey * ey), h = std::sqrt(fx * fx + fy * fy);
    if (w < 0.5f || h < 0.5f) return false;
    if (std::fabs(ex * fx + ey * fy) > 1e-3f * w * h) return false;
    // Mirrored, the left edge runs against the turned copy's "down": SDL flips it top to bottom first.
    const bool mirrored = ex * fy - ey * fx < 0;
    if (!near(v[2].x, v[1].x + fx) || !near(v[2].y, v[1].y + fy)) return false;
    const bool upright = near(ey, 0) && ex > 0 && !mirrored;
    const double angle = std::atan2(ey, ex) * 180.0 / M_PI;
    // SDL's software path for quarter turns mirrors the wrong way; those few go through geometry.
    if (mirrored && std::fabs(std::fabs(angle) - 90) < 0.01) return false;
    int iw = static_cast<int>(std::lround(w)), ih = static_cast<int>(std::lround(h));
    if (upright && surface_) {
        // SDL truncates the copy's corner to whole pixels (towards zero) and blits it unscaled.
        const CopyRuns* runs = tex.runsAtSize(renderer_, iw, ih, frame_, mayReplace(iw, ih));
        SDL_Surface* pixels = tex.pixelsAtSize(renderer_, iw, ih, frame_, mayReplace(iw, ih));
        if (runs && pixels) {
            SDL_RenderFlush(renderer_);  // what SDL queued lands first
            SDL_Rect clip{0, 0, surface_->w, surface_->h};
            if (clipOn_) {
                const SDL_Rect asked{clip_.x, clip_.y, clip_.w, clip_.h};
                if (!SDL_IntersectRect(&clip, &asked, &clip)) return true;
            }
            blitRuns(surface_, clip, pixels, *runs, static_cast<int>(v[0].x), static_cast<int>(v[0].y));
            return true;
        }
    }
    SDL_Texture* sized = tex.atSize(renderer_, iw, ih, frame_, upright && mayReplace(iw, ih));
    if (!sized) return false;
    SDL_SetTextureColorMod(sized, 255, 255, 255);
    SDL_SetTextureAlphaMod(sized, 255);
    if (upright) {
        SDL_FRect dst{v[0].x, v[0].y, static_cast<float>(iw), static_cast<float>(ih)};
        return SDL_RenderCopyF(renderer_, sized, nullptr, &dst) == 0;
    }
    // Turned: SDL turns the copy about its centre.
    const float cx = (v[0].x + v[2].x) / 2, cy = (v[0].y + v[2].y) / 2;
    SDL_FRect dst{cx - iw / 2.0f, cy - ih / 2.0f, static_cast<float>(iw), static_cast<float>(ih)};
    return SDL_RenderCopyExF(renderer_, sized, nullptr, &dst, angle, nullptr,
                             mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE) == 0;
}

bool SdlRenderer::mayReplace(int w, int h) const {
    const long out = static_cast<long>(pixelWidth()) * pixelHeight();
    return static_cast<long>(w) * h <= 2 * out;
}

void SdlRenderer::frameBegins() {
    ++frame_;
    Renderer::frameBegins();
}

void SdlRenderer::settle(std::vector<Vertex>& v, const std::vector<int>& idx, Texture* texture,
                         BlendMode blend) {
    // Only the surface's own blit places a copy by whole pixels; SDL's copies keep the fractions.
    if (!surface_ || !texture || blend != BlendMode::Normal) return;
    static const int kQuad[6] = {0, 1, 2, 0, 2, 3};
    if (v.size() != 4 || idx.size() != 6 || !std::equal(idx.begin(), idx.end(), kQuad)) return;
    if (outsideOutput(v)) return;
    // The upright, untinted whole picture that rasterQuads hands to blitQuad and blitQuad blits: the same
    // tests, so that nothing else is ever moved.
    for (const auto& p : v)
        if (!isWhiteOpaque(p.color)) return;
    if (!near(v[0].u, 0) || !near(v[0].v, 0) || !near(v[1].u, 1) || !near(v[1].v, 0) || !near(v[2].u, 1) ||
        !near(v[2].v, 1) || !near(v[3].u, 0) || !near(v[3].v, 1))
        return;
    const float ex = v[1].x - v[0].x, ey = v[1].y - v[0].y;
    const float fx = v[3].x - v[0].x, fy = v[3].y - v[0].y;
    if (!near(ey, 0) || !near(v[3].x, v[0].x) || !(v[3].y > v[0].y) || !(ex > 0)) return;
    const float w = std::sqrt(ex * ex + ey * ey), h = std::sqrt(fx * fx + fy * fy);
    if (w < 0.5f || h < 0.5f || std::fabs(ex * fx + ey * fy) > 1e-3f * w * h) return;
    if (ex * fy - ey * fx < 0 || !near(v[2].x, v[1].x + fx) || !near(v[2].y, v[1].y + fy)) return;
    const int iw = static_cast<int>(std::lround(w)), ih = static_cast<int>(std::lround(h));
    auto& tex = *static_cast<SdlTexture*>(texture);
    if (!tex.runsAtSize(renderer_, iw, ih, frame_, mayReplace(iw, ih)))
        return;  // no copy at that size: drawn another way
    // blitQuad truncates the corner towards zero and blits the copy unscaled: the same corner on whole
    // pixels and the copy's own size draw the same pixels.
    const float x = static_cast<float>(static_cast<int>(v[0].x));
    const float y = static_cast<float>(static_cast<int>(v[0].y));
    const float r = x + static_cast<float>(iw), b = y + static_cast<float>(ih);
    const Color white{1, 1, 1, 1};
    v[0] = {x, y, white, 0, 0};
    v[1] = {r, y, white, 1, 0};
    v[2] = {r, b, white, 1, 1};
    v[3] = {x, b, white, 0, 1};
}

bool SdlRenderer::rasterFlat(const std::vector<Vertex>& v, const std::vector<int>& idx, BlendMode blend) {
    const Color& c = v[0].color;
    for (const Vertex& p : v)
        if (p.color.r != c.r || p.color.g != c.g || p.color.b != c.b || p.color.a != c.a) return false;
    const int n = static_cast<int>(v.size());
    for (int i : idx)
        if (i < 0 || i >= n) return true;  // SDL refuses such a batch whole
    SDL_Rect clip{0, 0, surface_->w, surface_->h};
    if (clipOn_) {
        const SDL_Rect asked{clip_.x, clip_.y, clip_.w, clip_.h};
        if (!SDL_IntersectRect(&clip, &asked, &clip)) return true;
    }
    const std::uint8_t rgba[4] = {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
    const bool opaque = blend == BlendMode::Normal && rgba[3] == 255;
    if (!opaque && rgba[3] == 0 && blend != BlendMode::Multiply) return true;
    const SDL_BlendMode mode = opaque ? SDL_BLENDMODE_NONE : toSdl(blend);
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
        const Vertex &a = v[idx[t]], &b = v[idx[t + 1]], &d = v[idx[t + 2]];
        if (mode == SDL_BLENDMODE_NONE)
            rasterTriangle<SDL_BLENDMODE_NONE>(surface_, clip, a, b, d, rgba);
        else if (mode == SDL_BLENDMODE_ADD)
            rasterTriangle<SDL_BLENDMODE_ADD>(surface_, clip, a, b, d, rgba);
        else if (mode == SDL_BLENDMODE_MUL)
            rasterTriangle<SDL_BLENDMODE_MUL>(surface_, clip, a, b, d, rgba);
        else
            rasterTriangle<SDL_BLENDMODE_BLEND>(surface_, clip, a, b, d, rgba);
    }
    return true;
}

bool SdlRenderer::rasterQuads(const std::vector<Vertex>& v, const std::vector<int>& idx, SdlTexture& tex,
                              BlendMode blend) {
    const std::size_t n = v.size() / 4;
    if (n == 0 || v.size() != n * 4 || idx.size() != n * 6 || !tex.source()) return false;
    for (std::size_t q = 0; q < n; ++q)
        if (!isFlatQuad(&v[q * 4], &idx[q * 6], static_cast<int>(q * 4))) return false;
    SDL_Surface* src = tex.source();
    if (n == 1) {
        const Vertex* p = v.data();
        const float ex = p[1].x - p[0].x, ey = p[1].y - p[0].y;
        // Upright, untinted copies stay with SDL's blitter, which is as fast.
        if (blend == BlendMode::Normal && near(ey, 0) && near(p[3].x, p[0].x) && p[3].y > p[0].y && ex > 0 &&
            isWhiteOpaque(p[0].color) && blitQuad(v, idx, tex))
            return true;
        // An untinted whole image keeps the smoothly scaled copy at its drawn size, as SDL's turned copies
        // of it did; tinted ones sample the texture itself, as SDL's geometry did.
        const float fx = p[3].x - p[0].x, fy = p[3].y - p[0].y;
        const bool whole = isWhiteOpaque(p[0].color) && near(p[0].u, 0) && near(p[0].v, 0) &&
                           near(p[1].u, 1) && near(p[1].v, 0) && near(p[3].u, 0) && near(p[3].v, 1);
        if (whole) {
            int iw = static_cast<int>(std::lround(std::sqrt(ex * ex + ey * ey)));
            int ih = static_cast<int>(std::lround(std::sqrt(fx * fx + fy * fy)));
            if (SDL_Surface* sized = tex.pixelsAtSize(renderer_, iw, ih, frame_, false)) src = sized;
        }
    }
    SDL_RenderFlush(renderer_);  // what SDL queued lands first
    SDL_Rect clip{0, 0, surface_->w, surface_->h};
    if (clipOn_) {
        const SDL_Rect asked{clip_.x, clip_.y, clip_.w, clip_.h};
        if (!SDL_IntersectRect(&clip, &asked, &clip)) return true;
    }
    const CopyRuns* runs = tex.runsAtSize(renderer_, src->w, src->h, frame_, false);
    const SDL_BlendMode mode = toSdl(blend);
    for (std::size_t q = 0; q < n; ++q) {
        if (mode == SDL_BLENDMODE_ADD)
            rasterQuad<SDL_BLENDMODE_ADD>(surface_, clip, &v[q * 4], src, runs);
        else if (mode == SDL_BLENDMODE_MUL)
            rasterQuad<SDL_BLENDMODE_MUL>(surface_, clip, &v[q * 4], src, runs);
        else
            rasterQuad<SDL_BLENDMODE_BLEND>(surface_, clip, &v[q * 4], src, runs);
    }
    return true;
}

void SdlRenderer::setClip(const ClipRect* rect) {
    clipOn_ = rect != nullptr;
    if (rect) clip_ = *rect;
    if (!rect) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    SDL_Rect r{rect->x, rect->y, rect->w, rect->h};
    SDL_RenderSetClipRect(renderer_, &r);
}

void SdlRenderer::present() {
    if (!window_ || throughSurface_) SDL_RenderFlush(renderer_);
    if (!window_) return;
    if (!throughSurface_) {
        SDL_RenderPresent(renderer_);
        return;
    }
    SDL_Surface* shown = SDL_GetWindowSurface(window_);
    if (!shown) return;
    SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);  // a copy, never blended over the last frame
    SDL_BlitSurface(surface_, nullptr, shown, nullptr);
    SDL_UpdateWindowSurface(window_);
}

void SdlRenderer::presentArea(const ClipRect& area) {
    if (!window_ || !throughSurface_) {
        present();
        return;
    }
    SDL_RenderFlush(renderer_);
    SDL_Surface* shown = SDL_GetWindowSurface(window_);
    if (!shown) return;
    SDL_Rect r{area.x, area.y, area.w, area.h};
    SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);
    SDL_Rect to = r;
    SDL_BlitSurface(surface_, &r, shown, &to);
    SDL_UpdateWindowSurfaceRects(window_, &r, 1);
}

PixelImage SdlRenderer::readPixels() {
    PixelImage img;
    img.width = pixelWidth();
    img.height = pixelHeight();
    img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), img.width * 4) !=
        0) {
        log::error(std::string("cannot read the frame: ") + SDL_GetError());
        img = {};
    }
    return img;
}

bool SdlRenderer::screenshot(const std::string& path) {
    PixelImage img = readPixels();
    if (img.width == 0) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.rgba.data(), img.width, img.height, 32,
                                                        img.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) log::error("cannot write " + path + ": " + IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

TexturePtr SdlRenderer::createTexture(const PixelImage& image) {
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                       image.width, image.height);
    if (!t) {
        log::error(std::string("cannot create a texture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, image.rgba.data(), image.width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (source) {
        SDL_LockSurface(source);
        for (int row = 0; row < image.height; ++row)
            std::memcpy(
                static_cast<std::uint8_t*>(source->pixels) + static_cast<std::size_t>(row) * source->pitch,
                &image.rgba[static_cast<std::size_t>(row) * image.width * 4],
                static_cast<std::size_t>(image.width) * 4);
        SDL_UnlockSurface(source);
    }
    return std::make_shared<SdlTexture>(t, source, image.width, image.height);
}

}  // namespace engine
