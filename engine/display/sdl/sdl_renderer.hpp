// The SDL backends of the renderer: a window (accelerated, else software) and a headless software surface.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/display/renderer.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Vertex;

namespace engine {

class SdlTexture;

class SdlRenderer : public Renderer {
  public:
    // Draws into the window; tries an accelerated renderer, then the software one. Null when neither works.
    static std::unique_ptr<SdlRenderer> forWindow(SDL_Window* window);
    // Draws into an RGBA surface of that size with SDL's software renderer; no display is needed.
    static std::unique_ptr<SdlRenderer> headless(int pixelWidth, int pixelHeight);
    ~SdlRenderer() override;

    int pixelWidth() const override;
    int pixelHeight() const override;
    void resize(int pixelWidth, int pixelHeight) override;
    void clear(Color color) override;
    void drawTriangles(const std::vector<Vertex>& vertices, const std::vector<int>& indices, Texture* texture,
                       BlendMode blend) override;
    void present() override;
    void presentArea(const ClipRect& area) override;
    bool keepsPixels() const override { return surface_ != nullptr; }
    void setClip(const ClipRect* rect) override;
    void frameBegins() override;
    void settle(std::vector<Vertex>& vertices, const std::vector<int>& indices, Texture* texture,
                BlendMode blend) override;
    bool screenshot(const std::string& path) override;
    PixelImage readPixels() override;

  protected:
    TexturePtr createTexture(const PixelImage& image) override;
    std::unique_ptr<Renderer> offscreen(int w, int h) override { return headless(w, h); }

  private:
    SdlRenderer() = default;
    bool makeSurfaceRenderer(int w, int h);
    bool outsideOutput(const std::vector<Vertex>& vertices) const;
    // Whether a scaled copy of that size may take an older size's place (one about a screen or less).
    bool mayReplace(int w, int h) const;
    // Headless: starts the scaled copy that blitQuad will draw a large picture from, when the picture lies
    // just outside the output (SdlTexture::makeAhead).
    void makeCopyAhead(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                       SdlTexture& texture);
    bool blitQuad(const std::vector<Vertex>& vertices, const std::vector<int>& indices, SdlTexture& texture);
    // Headless: textured quads drawn straight into the surface; false when the batch is not all such quads.
    bool rasterQuads(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                     SdlTexture& texture, BlendMode blend);
    // Headless: triangles of one flat colour drawn straight into the surface; false when colours differ.
    bool rasterFlat(const std::vector<Vertex>& vertices, const std::vector<int>& indices, BlendMode blend);
    // Draws the batches held back for the surface (see Held) and empties the list; called before SDL draws
    // anything itself and before the pixels are shown or read.
    void drawHeld();
    // The surface's own batches of a frame, held back until drawHeld so that each can leave alone the pixels
    // that a later solid copy overwrites.
    struct HeldBatch;
    // Headless: turns a held tinted quad drawn in the same place as in an earlier frame into the drawing of
    // its table (SdlTexture::placed), made when it is asked a second time; false while there is none.
    bool placeTable(SdlTexture& texture, HeldBatch& batch, std::uint32_t tint);
    struct Held;
    std::unique_ptr<Held> held_;
    // A new held batch to fill in.
    HeldBatch& hold();
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // headless, and a software window
    SDL_Renderer* renderer_ = nullptr;
    std::vector<SDL_Vertex> scratch_;
    bool clipOn_ = false;
    bool throughSurface_ = false;  // a software window: drawn into surface_, copied to the window
    ClipRect clip_{};
    std::uint64_t frame_ = 0;  // frames begun, for the scaled copies' use
};

}  // namespace engine
