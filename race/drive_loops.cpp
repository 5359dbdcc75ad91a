// Loops swap their path blocks as the car goes round: after the third sensor the entry block moves out of
// the way and the exit block in, and the closing sensor puts them back. The level objects' rules take this
// over when they come (they remove this extension by its name, "loopPaths").
#include "engine/physics/world.hpp"
#include "race/driving.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

void applyMoves(RaceContext& c, const std::vector<PathMove>& moves) {
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (!moves[i].time) continue;
        for (auto* list : {&c.lvlBlksTableGround, &c.lvlBlksTableCeiling}) {
            if (i >= list->size() || !(*list)[i]) continue;
            engine::TransitionDef d;
            d.props.x = moves[i].x;
            d.props.y = moves[i].y;
            d.props.rotation = moves[i].rotation;
            d.time = *moves[i].time * 1000;
            c.tween((*list)[i], d);
        }
    }
}

}  // namespace

void installLoopPaths() {
    addRaceExtension("loopPaths", [](RaceContext& c) {
        c.hooks.afterWorld.push_back([](RaceContext& c) {
            RaceContext* cp = &c;
            engine::physics::World::current().addCollisionListener(*c.bodyGroup, [cp](const engine::physics::CollisionEvent& e) {
                if (e.selfElement != 1 || !e.other || e.phase != engine::physics::CollisionPhase::Began) return false;
                Globals& g = globals();
                const std::string& t = objType(e.other);
                if (t == "loopSensor1Box") g.loopSensor1Count = 1;
                else if (t == "loopSensor2Box" && g.loopSensor1Count) g.loopSensor2Count = 1;
                else if (t == "loopSensor3Box" && g.loopSensor2Count && !g.loopSensor3Count)
                    g.loopSensor3Count = 1, applyMoves(*cp, cp->levelLoad->transitionToTable);
                else if (t == "loopSensorCloseBox" && g.loopSensor3Count) {
                    g.loopSensor1Count = g.loopSensor2Count = g.loopSensor3Count = 0;
                    applyMoves(*cp, cp->levelLoad->transitionBackTable);
                }
                return false;
            });
        });
    });
}

}  // namespace qv::race
