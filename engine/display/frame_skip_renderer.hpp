// A window's renderer that draws a frame only when it differs from the one on screen. The frame's
// drawing is kept as it is asked for and compared, at present(), with the frame last drawn: the same
// clear, the same triangles with the same textures, blends and clips make the same picture, so an idle
// screen costs the walk of its tree and no drawing or presenting at all. Whatever changed (an object
// moved or changed its look, a transition, an animation, a scene change) changes the drawing and is
// drawn in that frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/display/renderer.hpp"

namespace engine {

class FrameSkipRenderer : public Renderer {
  public:
    explicit FrameSkipRenderer(std::unique_ptr<Renderer> inner) : inner_(std::move(inner)) {}

    int pixelWidth() const override { return inner_->pixelWidth(); }
    int pixelHeight() const override { return inner_->pixelHeight(); }
    void resize(int pixelWidth, int pixelHeight) override;

    void clear(Color color) override;
    void drawTriangles(const std::vector<Vertex>& vertices, const std::vector<int>& indices, Texture* texture,
                       BlendMode blend) override;
    void setClip(const ClipRect* rect) override;
    void present() override;
    void frameBegins() override;

    bool screenshot(const std::string& path) override;
    PixelImage readPixels() override;

    // The window's picture was lost (uncovered, resized): the next frame is drawn whatever it holds.
    void invalidate() { shownValid_ = false; }

    // Frames presented so far: drawn, and skipped because nothing changed.
    std::uint64_t framesDrawn() const { return drawn_; }
    std::uint64_t framesSkipped() const { return skipped_; }
    // Of the frames drawn, those drawn only where they differ from the last.
    std::uint64_t framesDrawnInPart() const { return partial_; }

  protected:
    TexturePtr createTexture(const PixelImage& image) override;
    std::unique_ptr<Renderer> offscreen(int w, int h) override;

  private:
    struct Command {
        enum Kind : std::uint8_t { Draw, Clip, NoClip } kind = Draw;
        std::size_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
        TexturePtr texture;  // held, so that no other texture can take its place while compared
        Texture* raw = nullptr;
        BlendMode blend = BlendMode::Normal;
        ClipRect clip{};
    };
    struct Frame {
        bool cleared = false;
        Color clearColor{};
        std::vector<Command> commands;
        std::vector<Vertex> vertices;
        std::vector<int> indices;
        void reset();
        bool operator==(const Frame& other) const;
    };

    // Hands the kept frame to the window's renderer (without presenting it).
    void replay();
    // The box of output pixels the pending frame changes from the shown one, when it has the same batches
    // in the same order and that box is small; false to draw it whole.
    bool changedArea(ClipRect& area) const;
    // Draws the pending frame over the shown one within `area` only.
    void replayWithin(const ClipRect& area);

    std::unique_ptr<Renderer> inner_;
    Frame pending_, shown_;
    std::vector<Vertex> settled_;  // scratch for one batch
    bool shownValid_ = false;
    bool replayed_ = false;  // the pending frame is already in the window's renderer
    std::uint64_t drawn_ = 0, skipped_ = 0, partial_ = 0;
};

}  // namespace engine
