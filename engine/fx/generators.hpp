// Generated fills: sunbeams and a radial gradient, drawn into RGBA pixels of a given size.
#pragma once

#include "engine/display/color.hpp"
#include "engine/display/renderer.hpp"

namespace engine::fx {

// Light rays from a centre, fading outwards; the seed picks the rays' pattern.
struct SunbeamsDef {
    double posX = 0.5, posY = 0.5;  // the centre, as fractions of the fill's width and height
    double aspectRatio = 1;         // width over height of the object, so that the rays stay round
    double seed = 0;
};

// From `color2` inside `innerRadius` to `color1` at `outerRadius` and beyond, linearly between. Centre and
// distances are fractions of the fill's box (x of its width, times `aspectRatio`; y of its height).
struct RadialGradientDef {
    Color color1{0, 0, 0, 1};
    Color color2{1, 1, 1, 1};
    double centerX = 0.5, centerY = 0.5;
    double outerRadius = 0.5;  // where colour 1 is reached (the first radius)
    double innerRadius = 0;    // inside it colour 2 (the second radius)
    double aspectRatio = 1;
    bool operator==(const RadialGradientDef&) const = default;
};

PixelImage sunbeams(int width, int height, const SunbeamsDef& def);
PixelImage radialGradient(int width, int height, const RadialGradientDef& def);

}  // namespace engine::fx
