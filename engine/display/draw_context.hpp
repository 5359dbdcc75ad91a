// Helpers a display object draws itself with: geometry in its own coordinates, mapped to output pixels.
#pragma once

#include <vector>

#include "engine/display/color.hpp"
#include "engine/display/geometry.hpp"
#include "engine/display/renderer.hpp"

namespace engine {

class DrawContext {
  public:
    // `contentToPixels` maps content coordinates to output pixels (the letterbox scale and offset).
    DrawContext(Renderer& renderer, const Matrix& contentToPixels, double pixelsPerContent)
        : renderer_(renderer), contentToPixels_(contentToPixels), pixelsPerContent_(pixelsPerContent) {}

    Renderer& renderer() { return renderer_; }
    const Matrix& contentToPixels() const { return contentToPixels_; }
    // Output pixels per content unit; text and made textures use it to stay sharp.
    double pixelsPerContent() const { return pixelsPerContent_; }

    // `world` is the object's local-to-content matrix; points are local coordinates.
    void fillConvex(const Matrix& world, const std::vector<Vec2>& points, Color color);
    // Any simple polygon (concave too), split into triangles by ear clipping. With a texture, the texture
    // is stretched over `uvBox` (local coordinates) and tinted by `color`.
    void fillPolygon(const Matrix& world, const std::vector<Vec2>& points, Color color,
                     Texture* texture = nullptr, const Bounds& uvBox = {});
    // A textured quad over the local box; `uv` picks the part of the texture (0..1).
    void texturedQuad(const Matrix& world, const Bounds& box, Texture* texture, Color tint,
                      const Bounds& uv = Bounds{0, 0, 1, 1}, BlendMode blend = BlendMode::Normal);
    // A line of `width` content units through the points, joined square; closed joins the last to the first.
    void stroke(const Matrix& world, const std::vector<Vec2>& points, double width, Color color, bool closed);

    // Raw access for objects that build their own batches (particles, sprites).
    void triangles(const std::vector<Vertex>& vertices, const std::vector<int>& indices, Texture* texture,
                   BlendMode blend = BlendMode::Normal) {
        renderer_.drawTriangles(vertices, indices, texture, blend);
    }
    Vertex vertex(const Matrix& world, Vec2 local, Color color, float u = 0, float v = 0) const;

    // A magenta and black checker texture, the look of a missing image.
    TexturePtr placeholderTexture();

  private:
    Renderer& renderer_;
    Matrix contentToPixels_;
    double pixelsPerContent_;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace engine
