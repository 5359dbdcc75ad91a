// SDL_Renderer backends: geometry through SDL_RenderGeometry, screenshots through SDL_image's PNG writer.
#include "engine/display/sdl/sdl_renderer.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "engine/core/log.hpp"

namespace engine {
namespace {

class SdlTexture : public Texture {
public:
    SdlTexture(SDL_Texture* t, int w, int h) : Texture(w, h), texture(t) {}
    ~SdlTexture() override { SDL_DestroyTexture(texture); }
    SDL_Texture* texture;
};

SDL_BlendMode toSdl(BlendMode mode) {
    switch (mode) {
        case BlendMode::Add: return SDL_BLENDMODE_ADD;
        case BlendMode::Multiply: return SDL_BLENDMODE_MUL;
        case BlendMode::Screen: return SDL_BLENDMODE_ADD;  // the software renderer has no screen blend
        case BlendMode::Normal: break;
    }
    return SDL_BLENDMODE_BLEND;
}

Uint8 byte(float v) { return static_cast<Uint8>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0f + 0.5f); }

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

void SdlRenderer::drawTriangles(const std::vector<Vertex>& vertices, const std::vector<int>& indices, Texture* texture,
                                BlendMode blend) {
    if (vertices.empty() || indices.empty()) return;
    scratch_.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        scratch_[i].position = {v.x, v.y};
        scratch_[i].color = {byte(v.color.r), byte(v.color.g), byte(v.color.b), byte(v.color.a)};
        scratch_[i].tex_coord = {v.u, v.v};
    }
    SDL_Texture* tex = texture ? static_cast<SdlTexture*>(texture)->texture : nullptr;
    if (tex) SDL_SetTextureBlendMode(tex, toSdl(blend));
    else SDL_SetRenderDrawBlendMode(renderer_, toSdl(blend));
    SDL_RenderGeometry(renderer_, tex, scratch_.data(), static_cast<int>(scratch_.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

void SdlRenderer::present() {
    if (window_) SDL_RenderPresent(renderer_);
    else SDL_RenderFlush(renderer_);
}

PixelImage SdlRenderer::readPixels() {
    PixelImage img;
    img.width = pixelWidth();
    img.height = pixelHeight();
    img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), img.width * 4) != 0) {
        log::error(std::string("cannot read the frame: ") + SDL_GetError());
        img = {};
    }
    return img;
}

bool SdlRenderer::screenshot(const std::string& path) {
    PixelImage img = readPixels();
    if (img.width == 0) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.rgba.data(), img.width, img.height, 32, img.width * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) log::error("cannot write " + path + ": " + IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

TexturePtr SdlRenderer::createTexture(const PixelImage& image) {
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.width,
                                       image.height);
    if (!t) {
        log::error(std::string("cannot create a texture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, image.rgba.data(), image.width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return std::make_shared<SdlTexture>(t, image.width, image.height);
}

}  // namespace engine
