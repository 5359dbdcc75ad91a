// Surface grip rules and the ball pit's return.
#include "race/surface_friction.hpp"

#include "engine/physics/world.hpp"
#include "race/driving.hpp"
#include "race/level_objects.hpp"

namespace qv::race {

// Zero gravity is tested first and wins whatever the wheels touch. After that a value comes back
// only while the back and front wheels are on opposite surfaces; an empty result tells the caller
// to leave the contact's friction alone.
std::optional<double> surfaceFriction(bool ceiling, const GripState& s) {
    if (s.zeroGravity) return 0.15;
    const bool split = (s.bwCeiling && s.fwGround) || (s.bwGround && s.fwCeiling);
    if (!split) return std::nullopt;
    // On a rotation level an upturned view turns which surface is "away from gravity".
    const bool upright = s.rotation > 0 && s.rotation < 90 ? true : s.rotation > 270 && s.rotation < 360;
    const bool upturned = s.rotationLevel && !upright;
    // One of the two surfaces loses its grip, never both. With gravity on and no rotation level
    // the ceiling gets 0 and the ground keeps its mix. At a rotation of 120 on a rotation level
    // `upturned` is true, so the ground gets 0 instead. Turning gravity off swaps the two again.
    const bool loses = ceiling ? (s.gravityOn != upturned) : (s.gravityOn == upturned);
    if (loses) return 0.0;
    return std::nullopt;
}

// Taken afresh at each contact, so a change of gravity, view or wheel touch acts on the next
// contact without anything being re-registered.
GripState currentGrip(const RaceContext& ctx) {
    const Globals& g = globals();
    GripState s;
    s.zeroGravity = ctx.gravityMode == "zeroGravity";
    s.rotationLevel = g.rotationLevel;
    s.rotation = ctx.rotation;
    s.gravityOn = ctx.gravityOn;
    s.bwGround = ctx.bwgroundTouch, s.bwCeiling = ctx.bwceilingTouch;
    s.fwGround = ctx.fwgroundTouch, s.fwCeiling = ctx.fwceilingTouch;
    return s;
}

void returnBall(RaceContext& ctx, const ObjPtr& ball) {
    if (!ctx.levelLoad || ctx.levelLoad->ballPit.empty()) return;
    const auto& pit = ctx.levelLoad->ballPit.front();
    // Copied out because the callbacks below run seconds later; they need no reference into the
    // level's table.
    const double px = pit.x, py = pit.y;
    RaceContext* c = &ctx;
    engine::TransitionDef fade;
    fade.props.alpha = 0;
    fade.time = 3000;
    fade.tag = "pause";
    // The steps are chained through onComplete so that the ball moves while it is invisible: 3000
    // ms to fade, 20 ms to move, 20 ms to show. Started together, the jump back to the pit would
    // be seen. The fade alone carries the "pause" tag.
    fade.onComplete = [c, px, py](engine::DisplayObject& o) {
        engine::TransitionDef move;
        move.props.x = px;
        move.props.y = py;
        move.time = 20;
        move.onComplete = [c](engine::DisplayObject& o2) {
            engine::TransitionDef show;
            show.props.alpha = 1;
            show.time = 20;
            c->tween(o2.shared_from_this(), show);
        };
        c->tween(o.shared_from_this(), move);
    };
    ctx.tween(ball, fade);
}

void attachBallPit(RaceContext& ctx, const ObjPtr& sensorL, const ObjPtr& sensorR) {
    if (!sensorL || !sensorR || !ctx.levelLoad || ctx.levelLoad->ballPit.empty()) return;
    RaceContext* c = &ctx;
    for (const ObjPtr& s : {sensorL, sensorR})
        engine::physics::World::current().addCollisionListener(
            *s, [c](const engine::physics::CollisionEvent& e) {
                if (e.phase != engine::physics::CollisionPhase::Began || !e.other ||
                    objType(e.other) != "ball")
                    return false;
                // The pit returns balls from GO on, as the grip rules act: the balls settle while the race
                // waits.
                const Drive* d = currentDrive();
                // The race is compared before `c` is used, so a listener that belongs to another
                // race does nothing.
                if (currentRace() != c || !d || !d->activated) return false;
                returnBall(*c, e.other->shared_from_this());
                return true;
            });
}

void installSurfaceFriction() {
    addRaceExtension("surfaceFriction", [](RaceContext& c) {
        c.hooks.carBuilt.push_back([](RaceContext& r) {
            RaceContext* rp = &r;
            auto rule = [rp](bool ceiling) {
                return [rp, ceiling](const engine::physics::PreCollisionEvent& e) {
                    // The listener keeps a plain pointer to its race, so it checks that this race
                    // is still the current one before reading from it.
                    if (!e.contact || currentRace() != rp) return false;
                    // Neither rule acts before GO.
                    Drive* d = currentDrive();
                    if (!d || !d->activated) return false;
                    // Without a value the friction is not touched. The listener returns false in
                    // either case, since it adjusts the contact and does not claim it.
                    if (auto f = surfaceFriction(ceiling, currentGrip(*rp))) e.contact->setFriction(*f);
                    return false;
                };
            };
            auto& world = engine::physics::World::current();
            // Every block of each list carries its list's rule, so both path blocks of a loop grip alike.
            if (r.groundGroup) world.addPreCollisionListener(*r.groundGroup, rule(false));
            for (const auto& b : r.lvlBlksTableGround)
                if (b) world.addPreCollisionListener(*b, rule(false));
            if (r.ceilingBody) world.addPreCollisionListener(*r.ceilingBody, rule(true));
            for (const auto& b : r.lvlBlksTableCeiling)
                if (b) world.addPreCollisionListener(*b, rule(true));
            // The pit's return sensors are the level objects' (built wherever a pit is).
            if (const Bridges* o = r.kind<Bridges>()) attachBallPit(r, o->ballSensorL, o->ballSensorR);
        });
    });
}

}  // namespace qv::race
