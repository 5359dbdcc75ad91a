// The headless rasterisers: SDL's formulas, pixel for pixel, over runs and spans.
#include "engine/display/sdl/raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::raster {

CopyRuns CopyRuns::of(const SDL_Surface* s) {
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
            const int limit = std::min(s->w, x + 65535);
#if defined(__SSE2__)
            // Clear and solid stretches, the bulk of a backdrop, four pixels at a time.
            if (k != Blend) {
                const __m128i alphas = _mm_set1_epi32(static_cast<int>(0xFF000000u));
                const __m128i want = k == Solid ? alphas : _mm_setzero_si128();
                while (end + 4 <= limit) {
                    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + end * 4));
                    const __m128i same = _mm_cmpeq_epi32(_mm_and_si128(px, alphas), want);
                    if (_mm_movemask_epi8(same) != 0xFFFF) break;
                    end += 4;
                }
            }
#endif
            while (end < limit && kindOf(row[end * 4 + 3]) == k) ++end;
            if (k != Clear)
                out.runs.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(end - x), k});
            x = end;
        }
    }
    out.rowStart.push_back(static_cast<std::uint32_t>(out.runs.size()));
    out.opaque = out.runs.size() == static_cast<std::size_t>(s->h) &&
                 std::all_of(out.runs.begin(), out.runs.end(), [&](const Run& r) {
                     return r.kind == Solid && r.start == 0 && r.length == s->w;
                 });
    return out;
}

bool near(float a, float b) {
    return std::fabs(a - b) < 1e-3f;
}

bool isWhiteOpaque(const Color& c) {
    return c.r >= 1 && c.g >= 1 && c.b >= 1 && c.a >= 1;
}

bool isWholeUntintedQuad(const std::vector<Vertex>& v, const std::vector<int>& idx) {
    static const int kQuad[6] = {0, 1, 2, 0, 2, 3};
    if (v.size() != 4 || idx.size() != 6 || !std::equal(idx.begin(), idx.end(), kQuad)) return false;
    for (const auto& p : v)
        if (!isWhiteOpaque(p.color)) return false;
    return near(v[0].u, 0) && near(v[0].v, 0) && near(v[1].u, 1) && near(v[1].v, 0) && near(v[2].u, 1) &&
           near(v[2].v, 1) && near(v[3].u, 0) && near(v[3].v, 1);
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

#if defined(__SSE2__)
// Two pixels of `overSpan` in 16-bit lanes: s + d * (255 - s.alpha) / 255, rounded as mul255.
inline __m128i over2(__m128i s, __m128i d) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m128i x =
        _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), a)), _mm_set1_epi16(128));
    return _mm_add_epi16(s, _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8));
}
#endif

#if defined(__SSE2__)
// Four pixels at `out` under four pre-multiplied texels.
inline void over4(std::uint8_t* out, __m128i s) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    const __m128i lo = over2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
    const __m128i hi = over2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
}
#endif

// `n` pixels at `out`, each under its own pre-multiplied texel (see overTexels): the normal blend with the
// texel's share worked out once, four pixels at a time.
inline void overSpan(std::uint8_t* out, const std::uint32_t* texels, int n) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
        over4(out + 4 * i, _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i)));
#endif
    for (; i < n; ++i) {
        std::uint8_t s[4];
        std::memcpy(s, texels + i, 4);
        std::uint8_t* o = out + 4 * i;
        const unsigned keep = 255u - s[3];
        for (int c = 0; c < 4; ++c) o[c] = static_cast<std::uint8_t>(s[c] + mul255(o[c], keep));
    }
}

// Pixels of a span under the texels that `next()` picks one after the other, in stretches that fit on the
// stack.
template <class Next>
inline void overPicked(std::uint8_t* out, int n, Next next) {
    std::uint32_t picked[64];
    for (int done = 0; done < n;) {
        const int m = std::min(n - done, 64);
        for (int k = 0; k < m; ++k) picked[k] = next();
        overSpan(out + 4 * done, picked, m);
        done += m;
    }
}

// `n` see-through pixels of a copy over the output by the formula of SDL's blitter for one RGBA32 surface
// over another: each term rounded down on its own, the alpha as if the source's were 255.
inline void blitBlend(std::uint8_t* to, const std::uint8_t* from, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i colour = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    auto two = [&](__m128i s, __m128i d) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
        const __m128i src = _mm_or_si128(_mm_and_si128(s, colour), opaque);  // the alpha lane reads 255
        const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), a);
        return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(src, a), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(d, keep), 8));
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + 4 * i));
        const __m128i lo = two(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = two(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        const std::uint8_t* f = from + 4 * i;
        std::uint8_t* t = to + 4 * i;
        const unsigned sa = f[3], keep = 255 - sa;
        t[0] = static_cast<std::uint8_t>(((f[0] * sa) >> 8) + ((t[0] * keep) >> 8));
        t[1] = static_cast<std::uint8_t>(((f[1] * sa) >> 8) + ((t[1] * keep) >> 8));
        t[2] = static_cast<std::uint8_t>(((f[2] * sa) >> 8) + ((t[2] * keep) >> 8));
        t[3] = static_cast<std::uint8_t>(((255 * sa) >> 8) + ((t[3] * keep) >> 8));
    }
}

// Where, from x on and before `end`, the row stops being hidden (`hidden`) or shown (not `hidden`) for the
// batch `id`: eight pixels compared at a time.
inline int stretchEnd(const std::uint16_t* row, int x, int end, std::uint16_t id, bool hidden) {
#if defined(__SSE2__)
    const __m128i ids = _mm_set1_epi16(static_cast<short>(id));
    // Sixteen at a time over the long stretches of a backdrop, one bit a pixel, set where hidden.
    for (; x + 16 <= end; x += 16) {
        const __m128i lo = _mm_cmpgt_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), ids);
        const __m128i hi =
            _mm_cmpgt_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 8)), ids);
        int same = _mm_movemask_epi8(_mm_packs_epi16(lo, hi));
        if (!hidden) same = ~same & 0xFFFF;
        if (same != 0xFFFF) return x + __builtin_ctz(~same & 0xFFFF);
    }
    for (; x + 8 <= end; x += 8) {
        const __m128i owners = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        int same = _mm_movemask_epi8(_mm_cmpgt_epi16(owners, ids));  // two bits a pixel, set where hidden
        if (!hidden) same = ~same & 0xFFFF;
        if (same != 0xFFFF) return x + __builtin_ctz(~same & 0xFFFF) / 2;
    }
#endif
    while (x < end && (row[x] > id) == hidden) ++x;
    return x;
}

// Calls f(from, to) for each stretch of [a, b) on row y that no later batch hides.
template <class F>
inline void eachShown(const Hidden& hidden, int y, int a, int b, F&& f) {
    const std::uint16_t* row = hidden.owner + static_cast<std::size_t>(y - hidden.top) * hidden.width;
    for (int x = a; x < b;) {
        x = stretchEnd(row, x, b, hidden.id, true);
        if (x >= b) return;
        const int end = stretchEnd(row, x, b, hidden.id, false);
        f(x, end);
        x = end;
    }
}

#if defined(__SSE2__)
// Four untinted texels multiplied by their own alpha, as overTexels does with a white tint: each colour
// times the alpha / 255, rounded, and the alpha kept.
inline __m128i premultiplied4(__m128i t) {
    const __m128i zero = _mm_setzero_si128(), alphaLane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    auto two = [&](__m128i s) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
        const __m128i by =
            _mm_or_si128(_mm_andnot_si128(alphaLane, a), _mm_and_si128(alphaLane, _mm_set1_epi16(255)));
        const __m128i x = _mm_add_epi16(_mm_mullo_epi16(s, by), _mm_set1_epi16(128));
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    return _mm_packus_epi16(two(_mm_unpacklo_epi8(t, zero)), two(_mm_unpackhi_epi8(t, zero)));
}
#endif

inline std::uint32_t premultiplied(std::uint32_t t) {
    std::uint8_t p[4];
    std::memcpy(p, &t, 4);
    for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(mul255(p[c], p[3]));
    std::memcpy(&t, p, 4);
    return t;
}

// `n` pixels along one row of pre-multiplied texels (`Raw`: untinted texels, multiplied here), u (16.16)
// stepping by du either way; u is advanced.
template <bool Raw = false>
inline void overAlongRow(std::uint8_t* out, int n, const std::uint32_t* row, std::int64_t& u, std::int64_t du,
                         int maxU) {
    const std::int64_t last = u + du * (n - 1);
    if (std::min(u, last) < 0 || (std::max(u, last) >> 16) > maxU) {  // an edge texel clamps
        overPicked(out, n, [&] {
            const int tu = std::clamp(static_cast<int>(u >> 16), 0, maxU);
            u += du;
            return Raw ? premultiplied(row[tu]) : row[tu];
        });
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4, u += 4 * du) {
        const auto t0 = static_cast<int>(row[u >> 16]), t1 = static_cast<int>(row[(u + du) >> 16]);
        const auto t2 = static_cast<int>(row[(u + 2 * du) >> 16]),
                   t3 = static_cast<int>(row[(u + 3 * du) >> 16]);
        const __m128i t = _mm_set_epi32(t3, t2, t1, t0);
        over4(out + 4 * i, Raw ? premultiplied4(t) : t);
    }
#endif
    overPicked(out + 4 * i, n - i, [&] {
        const std::uint32_t t = row[u >> 16];
        u += du;
        return Raw ? premultiplied(t) : t;
    });
}

// A textured parallelogram, tinted by one colour, drawn straight into an RGBA32 surface: SDL's software
// geometry goes through a generic per-pixel path many times slower. Pixels whose centres fall inside take
// the nearest texel.
template <SDL_BlendMode Mode>
void quadIn(SDL_Surface* dst, const SDL_Rect& clip, const Vertex* q, const SDL_Surface* src,
            const CopyRuns* runs, const std::uint32_t* over, const Hidden* hidden) {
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
    const double invDu = du != 0 ? 1.0 / static_cast<double>(du) : 0;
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
        // The pixels [a, b) of the row from `out` on, u and v at a's centre.
        auto span = [&](int a, int b, std::int64_t u, std::int64_t v, std::uint8_t* out) {
            if (runs && dv == 0 && du > 0) {
                // Upright, not mirrored: one texel row for the whole span, walked run by run, so clear texels
                // are skipped whole and solid ones copied without looking at their alpha.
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
                        // The pixels until u reaches `end`, ceil(left / du), by a multiply and an exact
                        // correction rather than a 64-bit division per stretch.
                        const std::int64_t left = (static_cast<std::int64_t>(end) << 16) - u;
                        std::int64_t m = static_cast<std::int64_t>(static_cast<double>(left) * invDu);
                        while (m * du < left) ++m;
                        while (m > 0 && (m - 1) * du >= left) --m;
                        n = static_cast<int>(std::min<std::int64_t>(n, m));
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
                    } else if (over) {
                        overAlongRow(out, n, over + static_cast<std::size_t>(tv) * src->w, u, du, maxU);
                    } else if (untinted && Mode == SDL_BLENDMODE_BLEND) {
                        overAlongRow<true>(out, n, solid, u, du, maxU);
                    } else {
                        for (int k = 0; k < n; ++k, u += du)
                            shade(out + 4 * k, row + std::clamp(static_cast<int>(u >> 16), 0, maxU) * 4);
                    }
                    i += n, out += 4 * n;
                }
                return;
            }
            if (over && dv == 0) {  // mirrored: one texel row, walked backwards
                const int tv = std::clamp(static_cast<int>(v >> 16), 0, maxV);
                overAlongRow(out, b - a, over + static_cast<std::size_t>(tv) * src->w, u, du, maxU);
                return;
            }
            if (over) {
                overPicked(out, b - a, [&] {
                    const int tu = std::clamp(static_cast<int>(u >> 16), 0, maxU);
                    const int tv = std::clamp(static_cast<int>(v >> 16), 0, maxV);
                    u += du, v += dv;
                    return over[static_cast<std::size_t>(tv) * src->w + tu];
                });
                return;
            }
            if (untinted && Mode == SDL_BLENDMODE_BLEND && runs && runs->opaque) {
                // A turned solid picture (a backdrop under a turning view): each pixel takes its texel,
                // without the clamp where both ends of the span lie inside the picture.
                const std::int64_t ue = u + du * (b - a - 1), ve = v + dv * (b - a - 1);
                auto* to = reinterpret_cast<std::uint32_t*>(out);
                if (std::min(u, ue) >= 0 && std::min(v, ve) >= 0 && (std::max(u, ue) >> 16) <= maxU &&
                    (std::max(v, ve) >> 16) <= maxV) {
                    for (int k = 0; k < b - a; ++k, u += du, v += dv)
                        std::memcpy(to + k, texels + (v >> 16) * pitch + (u >> 16) * 4, 4);
                    return;
                }
            }
            for (int i = a; i < b; ++i, out += 4, u += du, v += dv) {
                const int tu = std::clamp(static_cast<int>(u >> 16), 0, maxU);
                const int tv = std::clamp(static_cast<int>(v >> 16), 0, maxV);
                shade(out, texels + tv * pitch + tu * 4);
            }
        };
        if (!hidden) {
            span(a, b, u, v, out);
            continue;
        }
        eachShown(*hidden, y, x0 + a, x0 + b, [&](int from, int to) {
            const int k = from - x0 - a;
            span(from - x0, to - x0, u + du * k, v + dv * k, out + 4 * static_cast<std::size_t>(k));
        });
    }
}

void coverRuns(std::uint16_t* owner, int width, int top, const SDL_Rect& clip, const SDL_Surface* src,
               const CopyRuns& runs, int dx, int dy, std::uint16_t id) {
    const int y0 = std::max(dy, clip.y), y1 = std::min(dy + src->h, clip.y + clip.h);
    const int left = std::max(dx, clip.x), right = std::min(dx + src->w, clip.x + clip.w);
    for (int y = y0; y < y1; ++y) {
        const int sy = y - dy;
        std::uint16_t* row = owner + static_cast<std::size_t>(y - top) * width;
        for (std::uint32_t r = runs.rowStart[sy]; r < runs.rowStart[sy + 1]; ++r) {
            const CopyRuns::Run& run = runs.runs[r];
            if (run.kind != CopyRuns::Solid) continue;
            const int a = std::max(dx + run.start, left), b = std::min(dx + run.start + run.length, right);
            if (a < b) std::fill(row + a, row + b, id);
        }
    }
}

namespace {

// Walks a copy's runs inside the clip row by row, handing each stretch [a, b) of output pixels that no
// later copy hides to span(y, sy, run, a, b), sy being the copy's own row.
template <class Span>
void eachRunSpan(const SDL_Rect& clip, int w, int h, const CopyRuns& runs, int dx, int dy,
                 const Hidden* hidden, Span&& span) {
    const int y0 = std::max(dy, clip.y), y1 = std::min(dy + h, clip.y + clip.h);
    const int left = std::max(dx, clip.x), right = std::min(dx + w, clip.x + clip.w);
    if (y0 >= y1 || left >= right) return;
    for (int y = y0; y < y1; ++y) {
        const int sy = y - dy;
        for (std::uint32_t r = runs.rowStart[sy]; r < runs.rowStart[sy + 1]; ++r) {
            const CopyRuns::Run& run = runs.runs[r];
            const int a = std::max(dx + run.start, left), b = std::min(dx + run.start + run.length, right);
            if (a >= b) {
                if (dx + run.start >= right) break;
                continue;
            }
            auto one = [&](int from, int to) { span(y, sy, run, from, to); };
            if (hidden)
                eachShown(*hidden, y, a, b, one);
            else
                one(a, b);
        }
    }
}

}  // namespace

void blitRuns(SDL_Surface* dst, const SDL_Rect& clip, const SDL_Surface* src, const CopyRuns& runs, int dx,
              int dy, const Hidden* hidden) {
    auto* base = static_cast<std::uint8_t*>(dst->pixels);
    const auto* texels = static_cast<const std::uint8_t*>(src->pixels);
    eachRunSpan(clip, src->w, src->h, runs, dx, dy, hidden,
                [&](int y, int sy, const CopyRuns::Run& run, int a, int b) {
                    const std::uint8_t* from = texels + static_cast<std::size_t>(sy) * src->pitch +
                                               static_cast<std::size_t>(a - dx) * 4;
                    std::uint8_t* to =
                        base + static_cast<std::size_t>(y) * dst->pitch + static_cast<std::size_t>(a) * 4;
                    if (run.kind == CopyRuns::Solid)
                        std::memcpy(to, from, static_cast<std::size_t>(b - a) * 4);
                    else
                        blitBlend(to, from, b - a);
                });
}

void overRuns(SDL_Surface* dst, const SDL_Rect& clip, const SDL_Surface* table, const CopyRuns& runs, int dx,
              int dy, const Hidden* hidden) {
    auto* base = static_cast<std::uint8_t*>(dst->pixels);
    eachRunSpan(clip, table->w, table->h, runs, dx, dy, hidden,
                [&](int y, int sy, const CopyRuns::Run& run, int a, int b) {
                    const auto* from = reinterpret_cast<const std::uint32_t*>(
                                           static_cast<const std::uint8_t*>(table->pixels) +
                                           static_cast<std::size_t>(sy) * table->pitch) +
                                       (a - dx);
                    std::uint8_t* to =
                        base + static_cast<std::size_t>(y) * dst->pitch + static_cast<std::size_t>(a) * 4;
                    if (run.kind == CopyRuns::Solid)
                        std::memcpy(to, from, static_cast<std::size_t>(b - a) * 4);
                    else
                        overSpan(to, from, b - a);
                });
}

// A flat-coloured triangle straight into an RGBA32 surface: pixels whose centres fall inside, each once
// along edges shared with a neighbour (left edges in, right ones out, as SDL's fill does within a pixel).
template <SDL_BlendMode Mode>
void triangleIn(SDL_Surface* dst, const SDL_Rect& clip, const Vertex& p0, const Vertex& p1, const Vertex& p2,
                const std::uint8_t rgba[4], const Hidden* hidden) {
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
        auto fill = [&](int a, int b) {
            std::uint8_t* out =
                base + static_cast<std::size_t>(y) * dst->pitch + static_cast<std::size_t>(a) * 4;
            if (Mode == SDL_BLENDMODE_NONE || (Mode == SDL_BLENDMODE_BLEND && sa == 255)) {
                std::uint32_t word;
                std::memcpy(&word, rgba, 4);
                auto* row = reinterpret_cast<std::uint32_t*>(out);
                std::fill(row, row + (b - a), word);
                return;
            }
            for (int i = a; i < b; ++i, out += 4) blendPixel<Mode>(out, rgba[0], rgba[1], rgba[2], sa);
        };
        if (hidden)
            eachShown(*hidden, y, a, b, fill);
        else
            fill(a, b);
    }
}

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

void rasterQuad(SDL_BlendMode mode, SDL_Surface* dst, const SDL_Rect& clip, const Vertex* q,
                const SDL_Surface* src, const CopyRuns* runs, const std::uint32_t* over,
                const Hidden* hidden) {
    if (mode == SDL_BLENDMODE_ADD)
        quadIn<SDL_BLENDMODE_ADD>(dst, clip, q, src, runs, nullptr, hidden);
    else if (mode == SDL_BLENDMODE_MUL)
        quadIn<SDL_BLENDMODE_MUL>(dst, clip, q, src, runs, nullptr, hidden);
    else
        quadIn<SDL_BLENDMODE_BLEND>(dst, clip, q, src, runs, over, hidden);
}

std::vector<std::uint32_t> overTexels(const SDL_Surface* src, std::uint32_t tint) {
    std::uint8_t m[4];
    std::memcpy(m, &tint, 4);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(src->w) * src->h);
    for (int y = 0; y < src->h; ++y) {
        const auto* in =
            static_cast<const std::uint8_t*>(src->pixels) + static_cast<std::size_t>(y) * src->pitch;
        std::uint32_t* to = out.data() + static_cast<std::size_t>(y) * src->w;
        for (int x = 0; x < src->w; ++x, in += 4) {
            const unsigned sa = mul255(in[3], m[3]);
            const std::uint8_t px[4] = {static_cast<std::uint8_t>(mul255(mul255(in[0], m[0]), sa)),
                                        static_cast<std::uint8_t>(mul255(mul255(in[1], m[1]), sa)),
                                        static_cast<std::uint8_t>(mul255(mul255(in[2], m[2]), sa)),
                                        static_cast<std::uint8_t>(sa)};
            std::memcpy(to + x, px, 4);
        }
    }
    return out;
}

void rasterTriangle(SDL_BlendMode mode, SDL_Surface* dst, const SDL_Rect& clip, const Vertex& p0,
                    const Vertex& p1, const Vertex& p2, const std::uint8_t rgba[4], const Hidden* hidden) {
    if (mode == SDL_BLENDMODE_NONE)
        triangleIn<SDL_BLENDMODE_NONE>(dst, clip, p0, p1, p2, rgba, hidden);
    else if (mode == SDL_BLENDMODE_ADD)
        triangleIn<SDL_BLENDMODE_ADD>(dst, clip, p0, p1, p2, rgba, hidden);
    else if (mode == SDL_BLENDMODE_MUL)
        triangleIn<SDL_BLENDMODE_MUL>(dst, clip, p0, p1, p2, rgba, hidden);
    else
        triangleIn<SDL_BLENDMODE_BLEND>(dst, clip, p0, p1, p2, rgba, hidden);
}

}  // namespace engine::raster
