// The fill effects' pixel operations, on straight (not premultiplied) RGBA bytes.
#include "engine/fx/pixels.hpp"

#include <algorithm>
#include <cmath>

namespace engine::fx {
namespace {

// Clamping first keeps a result outside 0 to 1 from wrapping around in the byte. Rounds to
// nearest: 0.5 gives 127.5, stored as 128.
std::uint8_t toByte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// The same size as `image`, to be filled.
PixelImage like(const PixelImage& image) {
    PixelImage out;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(image.rgba.size());
    return out;
}

// The operations below index `rgba` without further checks, so each tests its input here first: a
// positive size and exactly four bytes per pixel. The cast makes the product a size_t, so it is
// not computed in int.
bool valid(const PixelImage& image) {
    return image.width > 0 && image.height > 0 &&
           image.rgba.size() == static_cast<std::size_t>(image.width) * image.height * 4;
}

}  // namespace

PixelImage tint(const PixelImage& image, Color t) {
    if (!valid(image)) return {};
    PixelImage out = like(image);
    // Indexed by i % 4, the byte's place within its pixel. A byte of 200 under a multiplier of 0.5
    // becomes 100.
    const double mul[4] = {t.r, t.g, t.b, t.a};
    for (std::size_t i = 0; i < image.rgba.size(); ++i)
        out.rgba[i] = toByte(image.rgba[i] / 255.0 * mul[i % 4]);
    return out;
}

// Works on whole bytes without rounding, so inverting twice gives the same pixels back: 200
// becomes 55, then 200 again.
PixelImage invert(const PixelImage& image) {
    if (!valid(image)) return {};
    PixelImage out = like(image);
    for (std::size_t i = 0; i < image.rgba.size(); ++i)
        out.rgba[i] = i % 4 == 3 ? image.rgba[i] : static_cast<std::uint8_t>(255 - image.rgba[i]);
    return out;
}

PixelImage greyscale(const PixelImage& image) {
    if (!valid(image)) return {};
    PixelImage out = like(image);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        const std::uint8_t* p = &image.rgba[i];
        // The weights add up to 1, so white stays 255; pure green gives 0.587 * 255, stored as
        // 150.
        std::uint8_t y = toByte((0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255.0);
        out.rgba[i] = out.rgba[i + 1] = out.rgba[i + 2] = y;
        out.rgba[i + 3] = p[3];
    }
    return out;
}

PixelImage pixelate(const PixelImage& image, int block) {
    if (!valid(image)) return {};
    if (block <= 1) return image;
    PixelImage out = like(image);
    const int w = image.width, h = image.height;
    for (int by = 0; by < h; by += block)
        for (int bx = 0; bx < w; bx += block) {
            // Cuts the last column and row of blocks at the image edge: with width 10 and block 4
            // the spans are 0 to 4, 4 to 8 and 8 to 10.
            const int ex = std::min(w, bx + block), ey = std::min(h, by + block);
            // Weighting colour by alpha keeps transparent pixels' (arbitrary) colour out of the edges.
            double sum[3] = {0, 0, 0}, alpha = 0;
            for (int y = by; y < ey; ++y)
                for (int x = bx; x < ex; ++x) {
                    const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
                    for (int c = 0; c < 3; ++c) sum[c] += p[c] * double(p[3]);
                    alpha += p[3];
                }
            // Alpha is averaged over all pixels of the block, colour over the alpha sum. One
            // opaque red pixel among three transparent ones gives full red at alpha 255 / 4,
            // stored as 64, not a darkened red.
            const double n = double(ex - bx) * (ey - by);
            std::uint8_t px[4] = {0, 0, 0, toByte(alpha / n / 255.0)};
            // A wholly transparent block has no colour to average; it stays at zero, and the
            // division by zero is avoided.
            if (alpha > 0)
                for (int c = 0; c < 3; ++c) px[c] = toByte(sum[c] / alpha / 255.0);
            for (int y = by; y < ey; ++y)
                for (int x = bx; x < ex; ++x)
                    std::copy(px, px + 4, &out.rgba[(static_cast<std::size_t>(y) * w + x) * 4]);
        }
    return out;
}

// Expects both values in 0 to 1. The halves meet at blend 0.5, where the burn has s = 1 and
// returns the base unchanged.
double vividLight(double base, double blend) {
    if (blend <= 0.5) {
        // Colour burn with twice the blend.
        double s = 2 * blend;
        // Tested before `s`, so a white base stays white even under a black blend; the next test
        // then keeps the division from meeting zero. Base 0.8 with blend 0.25 gives s = 0.5 and 1
        // - 0.2 / 0.5 = 0.6.
        if (base >= 1) return 1;
        if (s <= 0) return 0;
        return 1 - std::min(1.0, (1 - base) / s);
    }
    // Colour dodge with twice the blend's distance above one half.
    double s = 2 * (blend - 0.5);
    // The mirror case: a black base stays black even under a white blend. Base 0.3 with blend 0.75
    // gives 0.3 / 0.5 = 0.6.
    if (base <= 0) return 0;
    if (s >= 1) return 1;
    return std::min(1.0, base / (1 - s));
}

PixelImage vividLightComposite(const PixelImage& base, const PixelImage& blendIn, double alpha) {
    if (!valid(base)) return {};
    if (!valid(blendIn)) return base;
    // Brought to the base's size so that one index `i` addresses the same pixel in both images.
    const PixelImage blend = resample(blendIn, base.width, base.height);
    alpha = std::clamp(alpha, 0.0, 1.0);
    PixelImage out = like(base);
    for (std::size_t i = 0; i < base.rgba.size(); i += 4) {
        // How far this pixel moves from the base towards the blended colour: `alpha` 0.5 over a
        // blend pixel of alpha 128 gives about 0.25.
        const double k = alpha * blend.rgba[i + 3] / 255.0;
        for (int c = 0; c < 3; ++c) {
            double b = base.rgba[i + c] / 255.0;
            out.rgba[i + c] = toByte(b + (vividLight(b, blend.rgba[i + c] / 255.0) - b) * k);
        }
        out.rgba[i + 3] = base.rgba[i + 3];
    }
    return out;
}

PixelImage resample(const PixelImage& image, int w, int h) {
    if (!valid(image) || w <= 0 || h <= 0) return {};
    if (w == image.width && h == image.height) return image;
    PixelImage out;
    out.width = w;
    out.height = h;
    out.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    // Coordinates beyond the image repeat its edge pixels, so the loops below may ask for -1 or
    // for one past the last.
    auto at = [&](int x, int y, int c) {
        x = std::clamp(x, 0, image.width - 1);
        y = std::clamp(y, 0, image.height - 1);
        return double(image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + c]);
    };
    for (int y = 0; y < h; ++y) {
        // Maps pixel centres, not corners. Going from 4 rows to 2, row 0 samples at 0.5, halfway
        // between source rows 0 and 1. Going from 2 rows to 4, row 0 samples at -0.25.
        double sy = (y + 0.5) * image.height / h - 0.5;
        // Must be floor, not a plain cast: -0.25 has to give row -1 with `fy` 0.75, while a cast
        // would give row 0 and a negative weight.
        int y0 = static_cast<int>(std::floor(sy));
        double fy = sy - y0;
        for (int x = 0; x < w; ++x) {
            double sx = (x + 0.5) * image.width / w - 0.5;
            int x0 = static_cast<int>(std::floor(sx));
            double fx = sx - x0;
            for (int c = 0; c < 4; ++c) {
                double top = at(x0, y0, c) * (1 - fx) + at(x0 + 1, y0, c) * fx;
                double bottom = at(x0, y0 + 1, c) * (1 - fx) + at(x0 + 1, y0 + 1, c) * fx;
                // Needs no clamp: the weights lie in 0 to 1 and add up to 1, so the result stays
                // within the range of the source bytes.
                out.rgba[(static_cast<std::size_t>(y) * w + x) * 4 + c] =
                    static_cast<std::uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
            }
        }
    }
    return out;
}

}  // namespace engine::fx
