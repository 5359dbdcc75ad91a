// Surface grip: in zero gravity every ground and ceiling contact grips at 0.15; in normal gravity, while the
// wheels are split between floor and ceiling, the surface away from gravity loses its grip. And the ball
// pit's return of a ball that rolled out.
#pragma once

#include <optional>

#include "race/race_context.hpp"

namespace qv::race {

struct GripState {
    bool zeroGravity = false, rotationLevel = false, gravityOn = true;
    double rotation = 0;
    bool bwGround = false, bwCeiling = false, fwGround = false, fwCeiling = false;
};
// The friction a contact of a ground or ceiling surface gets; none: the engine's own mix.
std::optional<double> surfaceFriction(bool ceiling, const GripState& s);
GripState currentGrip(const RaceContext& ctx);

// The ball pit: a "ball" that meets either sensor fades out over 3000 ms (held by a pause), then goes back
// to the first pit entry and shows again (20 ms each). Attached only where both sensors exist.
void attachBallPit(RaceContext& ctx, const ObjPtr& sensorL, const ObjPtr& sensorR);
void returnBall(RaceContext& ctx, const ObjPtr& ball);

// Registers the "surfaceFriction" extension (start-up calls it through registerRaceScene).
void installSurfaceFriction();

}  // namespace qv::race
