// The drawing interface the display tree renders through; one backend draws to a window, one to a surface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/display/color.hpp"

namespace engine {

// RGBA pixels, 4 bytes per pixel in R, G, B, A byte order, rows top to bottom.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Owned by shared pointers (createTexture), so that a drawing kept for later can hold its textures.
class Texture : public std::enable_shared_from_this<Texture> {
  public:
    virtual ~Texture();
    int width() const { return width_; }
    int height() const { return height_; }

  protected:
    Texture(int w, int h);

  private:
    int width_;
    int height_;
};

using TexturePtr = std::shared_ptr<Texture>;

// A box of output pixels that drawing is limited to (scrolling widgets clip their content with it).
struct ClipRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// One vertex in output pixels, with its colour (alpha included) and texture coordinates (0..1).
struct Vertex {
    float x, y;
    Color color;
    float u, v;
};

class Renderer {
  public:
    virtual ~Renderer() = default;

    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    virtual void resize(int pixelWidth, int pixelHeight) = 0;

    virtual void clear(Color color) = 0;
    // Triangles by index; texture may be null (flat colour).
    virtual void drawTriangles(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                               Texture* texture, BlendMode blend = BlendMode::Normal) = 0;
    virtual void present() = 0;
    // Shows what was drawn where only `area` changed since the last present; the rest of the output
    // must still hold the last frame (keepsPixels).
    virtual void presentArea(const ClipRect& area) {
        (void)area;
        present();
    }
    // Whether the output keeps its pixels from one frame to the next (a surface does; a GPU back buffer
    // does not), so that a frame may be drawn over the last one where it differs.
    virtual bool keepsPixels() const { return false; }
    // Limits drawing to `rect` until called again; null draws everywhere. Clearing ignores it.
    virtual void setClip(const ClipRect* rect) { (void)rect; }
    // Rewrites a batch, before it is drawn, into a form this backend draws to the same pixels with, so
    // that frames that look the same compare the same (a copy placed on whole pixels, say). It may make
    // what drawing the batch would make anyway (a scaled copy of the texture).
    virtual void settle(std::vector<Vertex>& vertices, const std::vector<int>& indices, Texture* texture,
                        BlendMode blend) {
        (void)vertices, (void)indices, (void)texture, (void)blend;
    }

    // Writes what was drawn last as a PNG; false (and a logged error) when it cannot.
    virtual bool screenshot(const std::string& path) = 0;
    // What was drawn last, as pixels (tests compare frames with it).
    virtual PixelImage readPixels() = 0;

    // A texture cached under `key`; `make` runs only when the key is not cached yet.
    // An empty image from `make` caches a null texture, so a failure is tried once.
    TexturePtr cached(const std::string& key, const std::function<PixelImage()>& make);
    // An image file by resource path, cached by that path; null when it cannot be loaded.
    TexturePtr imageTexture(const std::string& path);
    // Decodes an image file now, as its image object is made, rather than inside the frame that first
    // draws it. The texture stays cached while the returned pin is held (through the release after a
    // scene change); it is never the texture itself, so dropping the cache still lets every texture go.
    std::shared_ptr<const void> preloadImage(const std::string& path);
    // The renderer the engine draws with (null without an engine), for objects that load what they draw.
    static Renderer* current();
    static void setCurrent(Renderer* renderer);
    // A texture of `w` by `h` pixels drawn once by `draw` on a transparent offscreen renderer, cached by
    // `key`.
    TexturePtr cachedDrawing(const std::string& key, int w, int h,
                             const std::function<void(Renderer&)>& draw);
    void dropCache() { cache_.clear(); }
    // Lets one cached texture go (a fill that is redrawn when its parameters change drops its last one).
    void forget(const std::string& key) { cache_.erase(key); }

    // The stage calls it before it draws a frame.
    virtual void frameBegins();
    // A scene went: the cache keeps what the next drawn frame uses and lets the rest go when the frame
    // after it begins, so the pictures of a scene left (a race's level art) do not stay for ever.
    void releaseUnusedAfterNextFrame() { releaseAfter_ = frames_ + 1; }
    // Whether textures were let go since the last call (the engine then hands the freed pages back).
    bool takeReleased() { return std::exchange(released_, false); }

    std::size_t cachedCount() const { return cache_.size(); }
    // Textures alive anywhere (cached or held), for tests and leak hunts.
    static std::size_t liveTextures();

  protected:
    virtual TexturePtr createTexture(const PixelImage& image) = 0;
    // A renderer drawing into pixels of its own, for cachedDrawing().
    virtual std::unique_ptr<Renderer> offscreen(int w, int h) = 0;

  private:
    friend class FrameSkipRenderer;  // makes its textures and offscreen drawings with the window's renderer
    struct Cached {
        TexturePtr texture;
        std::uint64_t lastFrame = 0;  // the frame that last asked for it
        std::shared_ptr<int> pin;     // held by the objects that preloaded it
    };
    std::unordered_map<std::string, Cached> cache_;
    std::uint64_t frames_ = 0;
    std::uint64_t releaseAfter_ = 0;  // 0: nothing to release
    bool released_ = false;
};

}  // namespace engine
