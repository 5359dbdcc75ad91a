// The one place where content units meet Box2D units: 30 content pixels per metre, degrees for angles.
#pragma once

#include <box2d/b2_math.h>

#include "engine/display/geometry.hpp"

namespace engine::physics {

// Content pixels in one metre of the simulation. Box2D works best with bodies of 0.1 to 10 m, which puts the
// game's wheels (about 30 px) and cars (about 100 px) in its sweet spot.
inline constexpr double kPixelsPerMetre = 30.0;
inline constexpr double kDegreesPerRadian = 57.29577951308232;

inline float toMetres(double px) {
    return static_cast<float>(px / kPixelsPerMetre);
}
inline double toPixels(float m) {
    return static_cast<double>(m) * kPixelsPerMetre;
}
inline b2Vec2 toMetres(Vec2 p) {
    return {toMetres(p.x), toMetres(p.y)};
}
inline Vec2 toPixels(b2Vec2 m) {
    return {toPixels(m.x), toPixels(m.y)};
}

// Both sides grow y downwards, so a clockwise turn on screen is a positive angle in either.
inline float toRadians(double degrees) {
    return static_cast<float>(degrees / kDegreesPerRadian);
}
inline double toDegrees(float radians) {
    return static_cast<double>(radians) * kDegreesPerRadian;
}

}  // namespace engine::physics
