// The maker table: every level-object kind, in the order create builds them. A new kind goes in here at
// the place its bodies must enter the world (docs/race.md, "Adding a level-object kind").
#include "race/objects/level_object.hpp"

#include "race/objects/boss_enemies.hpp"
#include "race/objects/boulders.hpp"
#include "race/objects/bridges.hpp"
#include "race/objects/cannons.hpp"
#include "race/objects/checkpoints.hpp"
#include "race/objects/coins.hpp"
#include "race/objects/finish.hpp"
#include "race/objects/furniture.hpp"
#include "race/objects/gates.hpp"
#include "race/objects/portals.hpp"
#include "race/objects/switches.hpp"
#include "race/objects/text_sensors.hpp"
#include "race/objects/tutorial_sensors.hpp"

namespace qv::race {

namespace {

// Binds a kind's name and stage to its class. T lives on in the lambda's body, so the table can
// hold makers of different classes under one type, and no object exists until `make` is called.
template <class T>
ObjectMaker maker(const char* kind, BuildStage stage) {
    return {kind, stage, [] { return std::make_shared<T>(); }};
}

}  // namespace

// The table is a function-local static: it is filled at the first call, whatever order the
// program's other statics start in, and the returned reference stays valid from then on.
const std::vector<ObjectMaker>& objectMakers() {
    static const std::vector<ObjectMaker> table = {
        maker<Finish>("finish", BuildStage::Course),
        maker<Checkpoints>("checkPoint", BuildStage::Course),
        maker<TutorialSensors>("tutorialSensor", BuildStage::Course),
        maker<Coins>("coin", BuildStage::LevelObjects),
        maker<Switches>("switch", BuildStage::LevelObjects),
        maker<Boulders>("boulder", BuildStage::LevelObjects),
        maker<Gates>("gate", BuildStage::LevelObjects),
        maker<Portals>("portal", BuildStage::LevelObjects),
        maker<Bridges>("bridge", BuildStage::LevelObjects),
        maker<Furniture>("furniture", BuildStage::LevelObjects),
        maker<BossEnemies>("enemy", BuildStage::Enemies),
        maker<TextSensors>("textSensor", BuildStage::Story),
        maker<Cannons>("canon", BuildStage::BeforeCar),
    };
    return table;
}

// Pairs makers[i] with ctx.objectKinds[i] by index alone, so `objectKinds` must hold non-null
// objects in table order. The stage filter keeps that order: Course builds indices 0 to 2,
// LevelObjects 3 to 9.
void buildObjectKinds(RaceContext& ctx, BuildStage stage) {
    const auto& makers = objectMakers();
    // The second bound stops the walk early when the context holds fewer kinds than the table.
    for (std::size_t i = 0; i < makers.size() && i < ctx.objectKinds.size(); ++i)
        if (makers[i].stage == stage) ctx.objectKinds[i]->build(ctx);
}

}  // namespace qv::race
