// The settings of a particle emitter, as read from a .pex file (the XML particle emitter format).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/display/color.hpp"
#include "engine/display/geometry.hpp"
#include "engine/display/renderer.hpp"

namespace engine::fx {

// Angles and the gravity follow the file format's own axes: y points up, angle 0 emits to the right and
// 90 upwards (the emitter turns them into the display's y-down frame). A `*Variance` adds a random amount
// in [-variance, variance]. Times in seconds, lengths in content units, angles in degrees.
struct EmitterDef {
    enum class Type { Gravity, Radial };
    Type type = Type::Gravity;

    std::string textureName;                     // as the file names it
    std::string texturePath;                     // resource path it resolves to (empty: none)
    std::shared_ptr<const PixelImage> embedded;  // a texture carried in the file itself
    std::string embeddedKey;                     // its renderer cache key, unique per parsed file

    Vec2 sourcePosition,
        sourcePositionVariance;  // the emitter's (x, y) is the source; only the variance is used
    double speed = 0, speedVariance = 0;
    double lifespan = 1, lifespanVariance = 0;
    double angle = 0, angleVariance = 0;
    Vec2 gravity;
    double radialAcceleration = 0, radialAccelVariance = 0;
    double tangentialAcceleration = 0, tangentialAccelVariance = 0;

    Color startColor{1, 1, 1, 1}, startColorVariance{0, 0, 0, 0};
    Color finishColor{1, 1, 1, 0}, finishColorVariance{0, 0, 0, 0};

    int maxParticles = 100;
    double startSize = 16, startSizeVariance = 0;
    double finishSize = 16, finishSizeVariance = 0;  // finishSize -1: each particle keeps its start size
    double duration = -1;                            // seconds of emission; -1 for ever
    double emissionRate = 0;                         // particles per second; 0: maxParticles / lifespan

    // Radial mode.
    double maxRadius = 0, maxRadiusVariance = 0, minRadius = 0, minRadiusVariance = 0;
    double rotatePerSecond = 0, rotatePerSecondVariance = 0;

    double rotationStart = 0, rotationStartVariance = 0, rotationEnd = 0, rotationEndVariance = 0;

    int blendFuncSource = 770, blendFuncDestination = 771;  // OpenGL blend factors
    bool yCoordFlipped = false;                             // the file's y already points down

    // How the particles are drawn: GL_ONE as destination factor adds light, as in flames.
    BlendMode blendMode() const;
    // Particles per second actually used.
    double rate() const;
};

// Reads a .pex document. `baseDir` is the resource folder of the file (texture names are relative to it).
// Returns nothing and sets `error` when the document is not an emitter; bad or missing values take defaults
// and out-of-range ones are clamped.
std::optional<EmitterDef> parsePex(std::string_view xml, const std::string& baseDir,
                                   std::string* error = nullptr);

// A .pex by resource path, parsed once per path and shared. A file that cannot be read or parsed warns once
// and gives null. `texturePath` (when not empty) replaces the texture the file names.
std::shared_ptr<const EmitterDef> loadPex(const std::string& path, const std::string& texturePath = {});

// Forgets the parsed files (the engine's resources may differ in the next run).
void forgetPexFiles();

}  // namespace engine::fx
