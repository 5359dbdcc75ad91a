// A level-object kind: one class per kind of thing a level places (the finish, checkpoints and tutorial
// sensors, coins, switches and lock blocks, gates, portals, boulders, bridges and spin blocks, furniture,
// the boss levels' enemies, text sensors, cannons). Each holds the layout records it is
// built from (read-only), the display objects and bodies it builds and its own state, and answers the
// race's three questions: build, frame and contact. The race context keeps one of each in `objectKinds`,
// made through `objectMakers()` and built in the table's order, which is also the order the bodies enter
// the physics world (so a race replays the same).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "race/pickups.hpp"
#include "race/race_context.hpp"

namespace qv::race {

class LevelObject {
  public:
    virtual ~LevelObject() = default;
    // Builds the kind's objects from the level's layout, at the kind's place in create.
    virtual void build(RaceContext& ctx) = 0;
    // One counted race frame; `step` is the frame's share of a 60 Hz frame (Xtreme scaled).
    virtual void frame(RaceContext&, double /*step*/) {}
    // The race clock starts (or starts again): moving parts begin their cycle afresh.
    virtual void clockStarted(RaceContext&) {}
    // A contact of a car part with one of the kind's objects: true when the kind took it.
    virtual bool contact(RaceContext&, ContactPart, const engine::physics::CollisionEvent&) { return false; }
};

// When a kind builds: the course (finish, checkpoints, tutorial sensors: right after the terrain), with the
// level objects (after the course, before the bosses), the boss levels' enemies (inside the boss build,
// after the boss and its forms), with the story after the bosses and their enemies (the "textSensors"
// extension's hook), or just before the player's car (after the rivals).
enum class BuildStage { Course, LevelObjects, Enemies, Story, BeforeCar };

struct ObjectMaker {
    std::string kind;  // the kind's name, as the layout's records know it ("switch", "portal", ...)
    BuildStage stage;
    std::function<std::shared_ptr<LevelObject>()> make;
};

// Every kind, in build order.
const std::vector<ObjectMaker>& objectMakers();
// Builds the race's kinds of one stage, in table order.
void buildObjectKinds(RaceContext& ctx, BuildStage stage);

template <class T>
T* RaceContext::kind() const {
    for (const auto& k : objectKinds)
        if (auto* t = dynamic_cast<T*>(k.get())) return t;
    return nullptr;
}

}  // namespace qv::race
