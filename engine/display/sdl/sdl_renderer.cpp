// SDL_Renderer backends: geometry through SDL_RenderGeometry, screenshots through SDL_image's PNG writer.
#include "engine/display/sdl/sdl_renderer.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.hpp"

namespace engine {

// SDL's software blitter is fast only for plain, unscaled copies; so a texture keeps its pixels and makes
// (once) a copy at each size it is drawn at, and untinted axis-aligned quads are drawn as such copies.
class SdlTexture : public Texture {
  public:
    SdlTexture(SDL_Texture* t, SDL_Surface* source, int w, int h)
        : Texture(w, h), texture(t), source_(source) {}
    ~SdlTexture() override {
        for (auto& [size, tex] : sized_) SDL_DestroyTexture(tex);
        SDL_DestroyTexture(texture);
        SDL_FreeSurface(source_);
    }

    SDL_Texture* atSize(SDL_Renderer* renderer, int w, int h) {
        if (w == width() && h == height()) return texture;
        for (auto& [size, tex] : sized_)
            if (size.first == w && size.second == h) return tex;
        if (sized_.size() >= kMaxSizes || w <= 0 || h <= 0 || w > 4096 || h > 4096) return nullptr;
        SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_Texture* tex = nullptr;
        if (scaled && SDL_SoftStretchLinear(source_, nullptr, scaled, nullptr) == 0) {
            tex = SDL_CreateTextureFromSurface(renderer, scaled);
            if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        }
        SDL_FreeSurface(scaled);
        if (tex) sized_.push_back({{w, h}, tex});
        return tex;
    }

    SDL_Texture* texture;

  private:
    static constexpr std::size_t kMaxSizes = 4;
    SDL_Surface* source_;
    std::vector<std::pair<std::pair<int, int>, SDL_Texture*>> sized_;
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

}  // namespace

std::unique_ptr<SdlRenderer> SdlRenderer::forWindow(SDL_Window* window) {
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    r->window_ = window;
    r->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r->renderer_) {
        log::info(std::string("no accelerated renderer (") + SDL_GetError() + "); drawing in software");
        r->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r->renderer_) {
        log::error(std::string("cannot create a renderer: ") + SDL_GetError());
        return nullptr;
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
    if (window_) return;  // a window's renderer follows the window by itself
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
    if (texture && blend == BlendMode::Normal &&
        blitQuad(vertices, indices, *static_cast<SdlTexture*>(texture)))
        return;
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
    SDL_Texture* sized = tex.atSize(renderer_, iw, ih);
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

void SdlRenderer::setClip(const ClipRect* rect) {
    if (!rect) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    SDL_Rect r{rect->x, rect->y, rect->w, rect->h};
    SDL_RenderSetClipRect(renderer_, &r);
}

void SdlRenderer::present() {
    if (window_)
        SDL_RenderPresent(renderer_);
    else
        SDL_RenderFlush(renderer_);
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
