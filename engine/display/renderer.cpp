// The renderer's texture cache, shared by every backend.
#include "engine/display/renderer.hpp"

#include "engine/display/image.hpp"

namespace engine {

TexturePtr Renderer::cached(const std::string& key, const std::function<PixelImage()>& make) {
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    // Texts change often (clocks, counters); textures nobody holds any more are let go in bulk.
    if (cache_.size() > 4096) {
        for (auto i = cache_.begin(); i != cache_.end();) {
            bool transient = i->first.rfind("text:", 0) == 0 || i->first.rfind("shape:", 0) == 0;
            if (i->second && i->second.use_count() == 1 && transient)
                i = cache_.erase(i);
            else
                ++i;
        }
    }
    PixelImage img = make();
    TexturePtr tex = img.width > 0 && img.height > 0 ? createTexture(img) : nullptr;
    cache_.emplace(key, tex);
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
    if (auto it = cache_.find(key); it != cache_.end() && !it->second) {
        int w = 0, h = 0;
        if (!imageFileSize(path, w, h)) return nullptr;  // still missing or unreadable: no decode every frame
        cache_.erase(it);
    }
    return cached(key, [&] { return loadImagePixels(path); });
}

}  // namespace engine
