// Writes particle emitter definitions in the XML emitter format the engine loads.
#pragma once

#include <string>

namespace assets::pex {

struct Colour {
    double r = 1, g = 1, b = 1, a = 1;
};

struct Settings {
    int emitterType = 0;  // 0 gravity, 1 radial
    int maxParticles = 100;
    double duration = -1;  // seconds; -1 runs for ever
    double lifespan = 1, lifespanVariance = 0.2;
    double angle = 90, angleVariance = 10;  // degrees, 90 = up on screen
    double speed = 60, speedVariance = 10;
    double sourceVarianceX = 5, sourceVarianceY = 5;
    double gravityX = 0, gravityY = 0;
    double radialAccel = 0, radialAccelVariance = 0, tangentialAccel = 0, tangentialAccelVariance = 0;
    double startSize = 32, startSizeVariance = 8, finishSize = 8, finishSizeVariance = 4;
    double rotationStart = 0, rotationStartVariance = 0, rotationEnd = 0, rotationEndVariance = 0;
    double maxRadius = 0, maxRadiusVariance = 0, minRadius = 0, rotatePerSecond = 0,
           rotatePerSecondVariance = 0;
    Colour start{1, 1, 1, 1}, startVariance{0, 0, 0, 0}, finish{1, 1, 1, 0}, finishVariance{0, 0, 0, 0};
    int blendSource = 770, blendDestination = 1;  // GL_SRC_ALPHA, GL_ONE: additive glow
};

std::string write(const Settings& s, const std::string& texture);

}  // namespace assets::pex
