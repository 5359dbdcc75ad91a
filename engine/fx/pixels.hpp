// Pixel operations behind the fill effects: each takes RGBA images and makes a new one, once, on the CPU.
#pragma once

#include "engine/display/color.hpp"
#include "engine/display/renderer.hpp"

namespace engine::fx {

// Every colour channel multiplied by the tint's, alpha by the tint's alpha.
PixelImage tint(const PixelImage& image, Color tint);
// Colour channels turned over (1 - c); alpha kept.
PixelImage invert(const PixelImage& image);
// Luma of the colour (Rec. 601 weights) in all three channels; alpha kept.
PixelImage greyscale(const PixelImage& image);
// Square blocks of `block` pixels from the top-left corner, each the alpha-weighted mean of its pixels
// (edge blocks are cut short). A block of 1 or less leaves the image as it is.
PixelImage pixelate(const PixelImage& image, int block);

// The vivid-light blend of one channel: a colour burn below one half of `blend`, a colour dodge above.
double vividLight(double base, double blend);
// `blend` laid over `base` in vivid light; `blend` is stretched to the base's size. Where the blend image is
// transparent, or at `alpha` 0, the base shows unchanged; the result keeps the base's alpha (and so its
// outline).
PixelImage vividLightComposite(const PixelImage& base, const PixelImage& blend, double alpha);

// `image` stretched to `w` by `h` by sampling pixel centres bilinearly (the same size gives the same pixels).
PixelImage resample(const PixelImage& image, int w, int h);

}  // namespace engine::fx
