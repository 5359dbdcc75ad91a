// Landing gives the jumps back: a wheel on the level's surfaces may jump again.
// The wheel contact rules take this over when they come (they remove this extension by its name,
// "wheelLanding").
#include "engine/physics/world.hpp"
#include "race/driving.hpp"
#include "race/world.hpp"

namespace qv::race {

void installWheelLanding() {
    addRaceExtension("wheelLanding", [](RaceContext& c) {
        c.hooks.carBuilt.push_back([](RaceContext& c) {
            RaceContext* cp = &c;
            auto listen = [cp](engine::DisplayObject& wheel, int RaceContext::*canJump) {
                engine::physics::World::current().addCollisionListener(wheel, [cp, canJump](const engine::physics::CollisionEvent& e) {
                    if (e.selfElement != 1 || !e.other) return false;
                    const std::string& t = objType(e.other);
                    // The level's one shape carries floor and roof alike, so either surface counts.
                    if (t != "ground" && t != "ceiling") return false;
                    if (e.phase == engine::physics::CollisionPhase::Began) {
                        cp->*canJump = 1;
                        globals().singleJump = 0;
                    } else {
                        cp->*canJump = 0;
                    }
                    return false;
                });
            };
            listen(*c.backWheel, &RaceContext::backCanJump);
            listen(*c.frontWheel, &RaceContext::frontCanJump);
        });
    });
}

}  // namespace qv::race
