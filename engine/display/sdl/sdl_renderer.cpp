// SDL_Renderer backends: geometry through SDL_RenderGeometry, screenshots through SDL_image's PNG writer.
#include "engine/display/sdl/sdl_renderer.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/display/sdl/raster.hpp"
#include "engine/display/sdl/sdl_texture.hpp"

namespace engine {

using namespace raster;

// A batch for the surface's own rasterisers, held with the texture it reads until it is drawn.
struct SdlRenderer::HeldBatch {
    enum class Kind : std::uint8_t { Copy, Quad, Triangle, Table };
    Kind kind;
    SDL_BlendMode mode;
    SDL_Rect clip;
    const SDL_Surface* pixels;  // a copy's, a quad's or a table's (SdlTexture::Placed)
    const CopyRuns* runs;
    const std::uint32_t* over;
    int x, y;     // a copy's top left
    Vertex v[4];  // a quad's corners, a triangle's first three
    std::uint8_t rgba[4];
    TexturePtr texture;
};

struct SdlRenderer::Held {
    // Owners are compared as signed 16-bit numbers; a longer frame is drawn in parts.
    static constexpr std::size_t kMaxBatches = 32000;
    // A band of rows drawn at once holds about this many pixels (see drawHeld).
    static constexpr int kBandPixels = 32 * 960;
    std::vector<HeldBatch> batches;
    std::vector<std::pair<int, int>> rows;  // each batch's rows [top, bottom), within its clip
    std::vector<std::uint16_t> owner;       // the band's, see raster::Hidden
};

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
    if (held_) held_->batches.clear();  // drawn into the surface that goes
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
    held_.reset();  // the held batches hold textures
    dropCache();    // textures belong to the renderer and must go first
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
    drawHeld();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    SDL_RenderClear(renderer_);
}

void SdlRenderer::drawTriangles(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                                Texture* texture, BlendMode blend) {
    if (vertices.empty() || indices.empty()) return;
    // Wholly outside the output (or the clip): nothing to draw, and no scaled copy of its texture to make,
    // though one that will soon come into view has its copy made ahead.
    if (outsideOutput(vertices)) {
        if (texture && surface_ && blend == BlendMode::Normal)
            makeCopyAhead(vertices, indices, *static_cast<SdlTexture*>(texture));
        return;
    }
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
    drawHeld();  // what was drawn before lands first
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

void SdlRenderer::makeCopyAhead(const std::vector<Vertex>& v, const std::vector<int>& idx, SdlTexture& tex) {
    // An untinted whole picture, which blitQuad (upright) and rasterQuads (turned or mirrored) draw from
    // its copy at the drawn size.
    if (!isWholeUntintedQuad(v, idx)) return;
    const float ex = v[1].x - v[0].x, ey = v[1].y - v[0].y;
    const float fx = v[3].x - v[0].x, fy = v[3].y - v[0].y;
    if (!isFlatQuad(v.data(), idx.data(), 0)) return;
    const int iw = static_cast<int>(std::lround(std::sqrt(ex * ex + ey * ey)));
    const int ih = static_cast<int>(std::lround(std::sqrt(fx * fx + fy * fy)));
    // Small copies cost little to make in the frame; only those of about a screen or more are worth it.
    const int w = surface_->w, h = surface_->h;
    if (static_cast<long>(iw) * ih < static_cast<long>(w) * h) return;
    // Within a screen of the output: a tile that scrolls in over the next frames.
    float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
    for (const Vertex& p : v)
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    if (x1 < -w || x0 > 2.0f * w || y1 < -h || y0 > 2.0f * h) return;
    tex.makeAhead(iw, ih);
}

bool SdlRenderer::blitQuad(const std::vector<Vertex>& v, const std::vector<int>& idx, SdlTexture& tex) {
    if (!isWholeUntintedQuad(v, idx)) return false;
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
            SDL_Rect clip{0, 0, surface_->w, surface_->h};
            if (clipOn_) {
                const SDL_Rect asked{clip_.x, clip_.y, clip_.w, clip_.h};
                if (!SDL_IntersectRect(&clip, &asked, &clip)) return true;
            }
            HeldBatch& b = hold();
            b.kind = HeldBatch::Kind::Copy, b.mode = SDL_BLENDMODE_BLEND, b.clip = clip;
            b.pixels = pixels, b.runs = runs, b.over = nullptr;
            b.x = static_cast<int>(v[0].x), b.y = static_cast<int>(v[0].y);
            b.texture = tex.shared_from_this();
            return true;
        }
    }
    SDL_Texture* sized = tex.atSize(renderer_, iw, ih, frame_, upright && mayReplace(iw, ih));
    if (!sized) return false;
    SDL_SetTextureColorMod(sized, 255, 255, 255);
    SDL_SetTextureAlphaMod(sized, 255);
    drawHeld();  // what was drawn before lands first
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
    drawHeld();
    ++frame_;
    Renderer::frameBegins();
}

void SdlRenderer::settle(std::vector<Vertex>& v, const std::vector<int>& idx, Texture* texture,
                         BlendMode blend) {
    // Only the surface's own blit places a copy by whole pixels; SDL's copies keep the fractions.
    if (!surface_ || !texture || blend != BlendMode::Normal) return;
    // The upright, untinted whole picture that rasterQuads hands to blitQuad and blitQuad blits: the same
    // tests, so that nothing else is ever moved.
    if (!isWholeUntintedQuad(v, idx) || outsideOutput(v)) return;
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
        HeldBatch& b = hold();
        b.kind = HeldBatch::Kind::Triangle, b.mode = mode, b.clip = clip;
        b.v[0] = v[idx[t]], b.v[1] = v[idx[t + 1]], b.v[2] = v[idx[t + 2]];
        std::memcpy(b.rgba, rgba, 4);
        b.texture = nullptr;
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
    SDL_Rect clip{0, 0, surface_->w, surface_->h};
    if (clipOn_) {
        const SDL_Rect asked{clip_.x, clip_.y, clip_.w, clip_.h};
        if (!SDL_IntersectRect(&clip, &asked, &clip)) return true;
    }
    const CopyRuns* runs = tex.runsAtSize(renderer_, src->w, src->h, frame_, false);
    const SDL_BlendMode mode = toSdl(blend);
    // Normal blending of the picture itself reads its tinted texels when that tint was drawn before; a
    // table larger than about two screens would cost more to make than it saves.
    const bool overAllowed = mode == SDL_BLENDMODE_BLEND && src == tex.source() &&
                             static_cast<long>(src->w) * src->h <= 2L * surface_->w * surface_->h;
    for (std::size_t q = 0; q < n; ++q) {
        const Color& c = v[q * 4].color;
        const std::uint8_t tint[4] = {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
        std::uint32_t key = 0;
        std::memcpy(&key, tint, 4);
        HeldBatch& b = hold();
        b.kind = HeldBatch::Kind::Quad, b.mode = mode, b.clip = clip;
        b.pixels = src, b.runs = runs, b.over = overAllowed ? tex.overTexels(key, frame_, true) : nullptr;
        std::copy(&v[q * 4], &v[q * 4] + 4, b.v);
        b.texture = tex.shared_from_this();
        if (n == 1 && b.over) placeTable(tex, b, key);
    }
    return true;
}

namespace {

// A table for SdlTexture::placed: the quad (corners `v`, from `pixels` cut into `runs`, by the tinted
// texels `over`) drawn over clear pixels, where each pixel becomes the texel laid on it,
// t + 0 * (255 - t.alpha) / 255, cut to the quad's bounds as quadIn finds them.
const SdlTexture::Placed* makeTable(SdlTexture& tex, const SDL_Rect& clip, const Vertex* v,
                                    const SDL_Surface* pixels, const CopyRuns* runs,
                                    const std::uint32_t* over, const PlacedKey& key, std::uint64_t frame) {
    float x0 = v[0].x, x1 = x0, y0 = v[0].y, y1 = y0;
    for (int k = 0; k < 4; ++k) {
        const Vertex& p = v[k];
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return nullptr;
    const int left = std::max(clip.x, static_cast<int>(std::max(-1e9f, std::floor(x0))));
    const int top = std::max(clip.y, static_cast<int>(std::max(-1e9f, std::floor(y0))));
    const int right = std::min(clip.x + clip.w, static_cast<int>(std::min(1e9f, std::ceil(x1))));
    const int bottom = std::min(clip.y + clip.h, static_cast<int>(std::min(1e9f, std::ceil(y1))));
    if (left >= right || top >= bottom) return nullptr;
    SDL_Surface* laid = SDL_CreateRGBSurfaceWithFormat(0, right, bottom, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* table =
        SDL_CreateRGBSurfaceWithFormat(0, right - left, bottom - top, 32, SDL_PIXELFORMAT_RGBA32);
    if (!laid || !table) {
        SDL_FreeSurface(laid);
        SDL_FreeSurface(table);
        return nullptr;
    }
    std::memset(laid->pixels, 0, static_cast<std::size_t>(laid->pitch) * laid->h);
    rasterQuad(SDL_BLENDMODE_BLEND, laid, clip, v, pixels, runs, over);
    for (int y = top; y < bottom; ++y)
        std::memcpy(
            static_cast<std::uint8_t*>(table->pixels) + static_cast<std::size_t>(y - top) * table->pitch,
            static_cast<const std::uint8_t*>(laid->pixels) + static_cast<std::size_t>(y) * laid->pitch +
                static_cast<std::size_t>(left) * 4,
            static_cast<std::size_t>(right - left) * 4);
    SDL_FreeSurface(laid);
    return tex.keep(key, frame, table, left, top);
}

}  // namespace

bool SdlRenderer::placeTable(SdlTexture& tex, HeldBatch& b, std::uint32_t tint) {
    PlacedKey key;
    for (int k = 0; k < 4; ++k) {
        const float at[4] = {b.v[k].x, b.v[k].y, b.v[k].u, b.v[k].v};
        std::memcpy(key.corners + 4 * k, at, sizeof at);
    }
    key.tint = tint, key.clip = b.clip;
    bool makeNow = false;
    const SdlTexture::Placed* p = tex.placed(key, frame_, makeNow);
    if (!p && makeNow) p = makeTable(tex, b.clip, b.v, b.pixels, b.runs, b.over, key, frame_);
    if (!p) return false;
    b.kind = HeldBatch::Kind::Table, b.pixels = p->table, b.runs = &p->runs;
    b.x = p->x, b.y = p->y;
    return true;
}

SdlRenderer::HeldBatch& SdlRenderer::hold() {
    if (!held_) held_ = std::make_unique<Held>();
    if (held_->batches.size() >= Held::kMaxBatches) drawHeld();
    return held_->batches.emplace_back();
}

namespace {

// The rows [top, bottom) of `clip` that the vertices' bounds reach; all of the clip for a corner that is
// not a number, which the rasterisers then handle as before.
std::pair<int, int> rowsOf(const Vertex* v, int n, const SDL_Rect& clip) {
    float lo = v[0].y, hi = v[0].y;
    for (int k = 1; k < n; ++k) lo = std::min(lo, v[k].y), hi = std::max(hi, v[k].y);
    int top = clip.y, bottom = clip.y + clip.h;
    if (std::isfinite(lo) && std::isfinite(hi)) {
        top = std::max(top, static_cast<int>(std::max(-1e9f, std::floor(lo))));
        bottom = std::min(bottom, static_cast<int>(std::min(1e9f, std::ceil(hi))));
    }
    return {top, bottom};
}

}  // namespace

void SdlRenderer::drawHeld() {
    if (!held_ || held_->batches.empty()) return;
    Held& h = *held_;
    SDL_RenderFlush(renderer_);  // what SDL queued lands first
    // Only batches before the last copy can be hidden by one.
    std::size_t lastCopy = 0;
    h.rows.resize(h.batches.size());
    for (std::size_t i = 0; i < h.batches.size(); ++i) {
        const HeldBatch& b = h.batches[i];
        switch (b.kind) {
            case HeldBatch::Kind::Copy:
                lastCopy = i + 1;
                h.rows[i] = {std::max(b.y, b.clip.y), std::min(b.y + b.pixels->h, b.clip.y + b.clip.h)};
                break;
            case HeldBatch::Kind::Table:
                h.rows[i] = {std::max(b.y, b.clip.y), std::min(b.y + b.pixels->h, b.clip.y + b.clip.h)};
                break;
            case HeldBatch::Kind::Quad:
                h.rows[i] = rowsOf(b.v, 4, b.clip);
                break;
            case HeldBatch::Kind::Triangle:
                h.rows[i] = rowsOf(b.v, 3, b.clip);
                break;
        }
    }
    // The frame is drawn a band of rows at a time, every batch clipped to the band: the band's pixels (and
    // their owners) stay in the cache from the sky to the HUD instead of being fetched again for every
    // layer. Each row is drawn by the same arithmetic whatever the clip's top and bottom, so the pixels are
    // the same.
    const int w = surface_->w, rows = surface_->h;
    const int band = std::max(1, std::min(rows, Held::kBandPixels / std::max(1, w)));
    if (lastCopy > 1) h.owner.resize(static_cast<std::size_t>(band) * w);
    for (int top = 0; top < rows; top += band) {
        const int bottom = std::min(rows, top + band);
        const auto meets = [&](std::size_t i) { return h.rows[i].first < bottom && h.rows[i].second > top; };
        const auto clipped = [&](const HeldBatch& b) {
            SDL_Rect c = b.clip;
            const int y0 = std::max(c.y, top), y1 = std::min(c.y + c.h, bottom);
            c.y = y0, c.h = y1 - y0;
            return c;
        };
        if (lastCopy > 1) {
            std::fill(h.owner.begin(), h.owner.end(), 0);
            for (std::size_t i = 1; i < lastCopy; ++i) {  // the first batch is hidden by nothing before it
                const HeldBatch& b = h.batches[i];
                if (b.kind != HeldBatch::Kind::Copy || !meets(i)) continue;
                coverRuns(h.owner.data(), w, top, clipped(b), b.pixels, *b.runs, b.x, b.y,
                          static_cast<std::uint16_t>(i + 1));
            }
        }
        for (std::size_t i = 0; i < h.batches.size(); ++i) {
            if (!meets(i)) continue;
            const HeldBatch& b = h.batches[i];
            const SDL_Rect clip = clipped(b);
            const Hidden hidden{h.owner.data(), w, static_cast<std::uint16_t>(i + 1), top};
            const Hidden* hide = i + 1 < lastCopy ? &hidden : nullptr;
            switch (b.kind) {
                case HeldBatch::Kind::Copy:
                    blitRuns(surface_, clip, b.pixels, *b.runs, b.x, b.y, hide);
                    break;
                case HeldBatch::Kind::Quad:
                    rasterQuad(b.mode, surface_, clip, b.v, b.pixels, b.runs, b.over, hide);
                    break;
                case HeldBatch::Kind::Triangle:
                    rasterTriangle(b.mode, surface_, clip, b.v[0], b.v[1], b.v[2], b.rgba, hide);
                    break;
                case HeldBatch::Kind::Table:
                    overRuns(surface_, clip, b.pixels, *b.runs, b.x, b.y, hide);
                    break;
            }
        }
    }
    h.batches.clear();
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
    drawHeld();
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
    drawHeld();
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
    drawHeld();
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
