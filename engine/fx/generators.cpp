// The generated fills, computed per pixel at its centre.
#include "engine/fx/generators.hpp"

#include <algorithm>
#include <cmath>

namespace engine::fx {
namespace {

std::uint8_t toByte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

PixelImage blank(int w, int h) {
    PixelImage img;
    if (w <= 0 || h <= 0) return img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    return img;
}

}  // namespace

PixelImage sunbeams(int w, int h, const SunbeamsDef& def) {
    PixelImage img = blank(w, h);
    if (img.rgba.empty()) return img;
    // Three sine waves around the circle with seed-made phases and counts give an irregular, repeatable fan.
    const double s = def.seed;
    const double phase[3] = {std::fmod(s * 0.731, 6.2832), std::fmod(s * 1.913 + 1.0, 6.2832),
                             std::fmod(s * 2.477 + 2.0, 6.2832)};
    const int count[3] = {7 + static_cast<int>(std::fmod(std::fabs(s), 3)), 11, 17};
    const double aspect = def.aspectRatio > 0 ? def.aspectRatio : 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = ((x + 0.5) / w - def.posX) * aspect, dy = (y + 0.5) / h - def.posY;
            double r = std::sqrt(dx * dx + dy * dy) * 2;  // 1 at the nearer edge of a square fill
            double a = std::atan2(dy, dx);
            double rays = 0;
            for (int k = 0; k < 3; ++k) rays += 0.5 + 0.5 * std::sin(count[k] * a + phase[k]);
            rays /= 3;
            double fade = std::max(0.0, 1 - r);
            double glow = std::max(0.0, 1 - r * 3);  // a bright core hides where the rays meet
            double v = std::min(1.0, rays * rays * fade * 1.6 + glow);
            std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = 255;
            p[1] = 255;
            p[2] = toByte(0.85 + 0.15 * glow);
            p[3] = toByte(v);
        }
    return img;
}

PixelImage radialGradient(int w, int h, const RadialGradientDef& def) {
    PixelImage img = blank(w, h);
    if (img.rgba.empty()) return img;
    const double span = def.outerRadius - def.innerRadius;
    const Color c1 = def.color1, c2 = def.color2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = ((x + 0.5) / w - def.centerX) * def.aspectRatio, dy = (y + 0.5) / h - def.centerY;
            double d = std::sqrt(dx * dx + dy * dy);
            // Equal radii make a hard edge; a second radius above the first turns the gradient over.
            double t = span == 0 ? (d >= def.outerRadius ? 1.0 : 0.0)
                                 : std::clamp((d - def.innerRadius) / span, 0.0, 1.0);
            std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = toByte(c2.r + (c1.r - c2.r) * t);
            p[1] = toByte(c2.g + (c1.g - c2.g) * t);
            p[2] = toByte(c2.b + (c1.b - c2.b) * t);
            p[3] = toByte(c2.a + (c1.a - c2.a) * t);
        }
    return img;
}

}  // namespace engine::fx
