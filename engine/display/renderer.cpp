// The renderer's texture cache, shared by every backend.
#include "engine/display/renderer.hpp"

#include <atomic>

#include "engine/display/image.hpp"

namespace engine {

namespace {
std::atomic<std::size_t> gLiveTextures{0};
Renderer* gCurrent = nullptr;
}  // namespace

Texture::Texture(int w, int h) : width_(w), height_(h) {
    gLiveTextures.fetch_add(1, std::memory_order_relaxed);
}

Texture::~Texture() {
    gLiveTextures.fetch_sub(1, std::memory_order_relaxed);
}

std::size_t Renderer::liveTextures() {
    return gLiveTextures.load(std::memory_order_relaxed);
}

void Renderer::frameBegins() {
    // The frame before this one drew the scenes that stay; what it did not ask for (and nobody else
    // holds) goes. A texture held elsewhere stays cached, or the next lookup would make a second copy.
    if (releaseAfter_ != 0 && frames_ >= releaseAfter_) {
        releaseAfter_ = 0;
        for (auto i = cache_.begin(); i != cache_.end();) {
            const bool pinned = i->second.pin && i->second.pin.use_count() > 1;
            if (i->second.lastFrame < frames_ && i->second.texture.use_count() <= 1 && !pinned) {
                i = cache_.erase(i);
                released_ = true;
            } else
                ++i;
        }
    }
    ++frames_;
}

TexturePtr Renderer::cached(const std::string& key, const std::function<PixelImage()>& make) {
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        it->second.lastFrame = frames_;
        return it->second.texture;
    }
    // Texts change often (clocks, counters); textures nobody holds any more are let go in bulk.
    if (cache_.size() > 4096) {
        for (auto i = cache_.begin(); i != cache_.end();) {
            bool transient = i->first.rfind("text:", 0) == 0 || i->first.rfind("shape:", 0) == 0;
            if (i->second.texture && i->second.texture.use_count() == 1 && transient &&
                !(i->second.pin && i->second.pin.use_count() > 1))
                i = cache_.erase(i);
            else
                ++i;
        }
    }
    PixelImage img = make();
    TexturePtr tex = img.width > 0 && img.height > 0 ? createTexture(img) : nullptr;
    cache_.emplace(key, Cached{tex, frames_, nullptr});
    return tex;
}

TexturePtr Renderer::cachedDrawing(const std::string& key, int w, int h,
                                   const std::function<void(Renderer&)>& draw) {
    return cached(key, [&] {
        std::unique_ptr<Renderer> off = offscreen(w, h);
        if (!off) return PixelImage{};
        off->clear(Color{0, 0, 0, 0});
        draw(*off);
        off->present();
        return off->readPixels();
    });
}

TexturePtr Renderer::imageTexture(const std::string& path) {
    std::string key = "image:" + path;
    // Asked again after a failure only when the file has since been found (see imageFileSize).
    if (auto it = cache_.find(key); it != cache_.end() && !it->second.texture) {
        int w = 0, h = 0;
        if (!imageFileSize(path, w, h)) return nullptr;  // still missing or unreadable: no decode every frame
        cache_.erase(it);
    }
    return cached(key, [&] { return loadImagePixels(path); });
}

}  // namespace engine

namespace engine {

std::shared_ptr<const void> Renderer::preloadImage(const std::string& path) {
    if (!imageTexture(path)) return nullptr;
    auto it = cache_.find("image:" + path);
    if (it == cache_.end()) return nullptr;
    if (!it->second.pin) it->second.pin = std::make_shared<int>(0);
    return it->second.pin;
}

Renderer* Renderer::current() {
    return gCurrent;
}

void Renderer::setCurrent(Renderer* renderer) {
    gCurrent = renderer;
}

}  // namespace engine
