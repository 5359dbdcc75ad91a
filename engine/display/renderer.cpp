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
            if (i->second && i->second.use_count() == 1 && i->first.rfind("text:", 0) == 0) i = cache_.erase(i);
            else ++i;
        }
    }
    PixelImage img = make();
    TexturePtr tex = img.width > 0 && img.height > 0 ? createTexture(img) : nullptr;
    cache_.emplace(key, tex);
    return tex;
}

TexturePtr Renderer::imageTexture(const std::string& path) {
    return cached("image:" + path, [&] { return loadImagePixels(path); });
}

}  // namespace engine
