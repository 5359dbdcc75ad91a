// Rotation races: the view turns 45 degrees every 10 s through fixed waypoints, and each frame the world's
// gravity and the surge's direction pair follow the turn.
#include "engine/input/runtime_events.hpp"
#include "engine/physics/world.hpp"
#include "race/driving.hpp"

namespace qv::race {

namespace {

struct Waypoint {
    double r, x, y;
};

// The car stays at the centre of a 16:9 screen at every step; the second table is for the 0.7 zoom of the
// rotation races of levels 9 and 18.
constexpr Waypoint kTable1[8] = {
    {45, 0.3453125, -0.4833333}, {90, 0.78125, -0.3888889}, {135, 1.053125, 0.22777778}, {180, 1, 1},
    {225, 0.6546875, 1.4833333}, {270, 0.21875, 1.3888889}, {315, -0.0524, 0.7777778},   {360, 0, 0}};
constexpr Waypoint kTable2[8] = {
    {45, 0.3921875, -0.1888889}, {90, 0.696875, -0.1222222}, {135, 0.884375, 0.3083333}, {180, 0.85, 0.85},
    {225, 0.6078125, 1.1861111}, {270, 0.303125, 1.1194444}, {315, 0.1125, 0.69166667},  {360, 0.15, 0.15}};

void advance(RaceContext& c, const Waypoint* table, int k) {
    if (k == 8) c.sceneView->rotation = 0, k = 0;
    const Waypoint& w = table[k];
    engine::TransitionDef d;
    d.props.x = w.x * c.W;
    d.props.y = w.y * c.H;
    d.props.rotation = w.r;
    d.time = 10000;
    d.tag = "pause";
    RaceContext* cp = &c;
    d.onComplete = [cp, table, k](engine::DisplayObject&) {
        if (currentRace() == cp) advance(*cp, table, k + 1);
    };
    c.tween(c.sceneView, d);
}

}  // namespace

engine::Vec2 rotationGravity(double r) {
    const double f = 0.1667;
    if (r <= 90) return {f * r, 15 - f * r};
    if (r <= 180) return {30 - f * r, 15 - f * r};
    if (r <= 270) return {30 - f * r, f * r - 45};
    return {f * r - 60, f * r - 45};
}

engine::Vec2 rotationPair(double r) {
    const double f = 0.111111111111111;
    if (r <= 90) return {r * f, -(90 - r) * f};
    if (r <= 180) return {(180 - r) * f, (r - 90) * f};
    if (r <= 270) return {(180 - r) * f, -(r - 270) * f};
    return {-(360 - r) * f, (270 - r) * f};
}

void Drive::startRotate() {
    advance(*ctx, ctx->special2 ? kTable2 : kTable1, 0);
}

void Drive::rotationFrame() {
    Globals& g = globals();
    RaceContext& c = *ctx;
    if (!g.rotationLevel || !c.sceneView) return;
    c.rotation = c.sceneView->rotation;
    if (c.gravityMode == "norm") {
        const engine::Vec2 grav = rotationGravity(c.rotation);
        engine::physics::World::current().setGravity(grav.x, grav.y);
    }
    const engine::Vec2 pair = rotationPair(c.rotation);
    c.rotationupXRightY = pair.x;
    c.rotationupYRightX = pair.y;
}

}  // namespace qv::race
