// Colours on the 0-to-1 scale; components outside it are clamped, so 25 or 255 count as 1.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    static Color rgb(double r, double g, double b, double a = 1) {
        return {clamp01(r), clamp01(g), clamp01(b), clamp01(a)};
    }
    static Color grey(double v, double a = 1) { return rgb(v, v, v, a); }
    static float clamp01(double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); }

    bool operator==(const Color&) const = default;
};

enum class BlendMode { Normal, Add, Multiply, Screen };

class Renderer;
class Texture;

// A fill made by code (effects, gradients): made once into a texture that the renderer caches.
class PaintSource {
  public:
    virtual ~PaintSource() = default;
    virtual std::shared_ptr<Texture> texture(Renderer& renderer) = 0;
};

// What fills a shape: a colour, optionally an image file or a made texture drawn through it (tinted by
// colour).
struct Paint {
    Color color;
    std::string image;                    // resource path of an image fill
    std::shared_ptr<PaintSource> source;  // an effect's texture
    bool visible = true;                  // false: no fill at all

    static Paint solid(Color c) { return Paint{c, {}, nullptr, true}; }
    static Paint none() { return Paint{Color{}, {}, nullptr, false}; }
    static Paint imageFill(std::string path) { return Paint{Color{}, std::move(path), nullptr, true}; }
};

}  // namespace engine
