// The car body's rules that are neither laps nor pickups: the tutorial's sensors, path blocks and
// zero-gravity gates, the boss levels' story lines, the level-6 ice bridge, the map and compass, and the
// sound sensors that wake the boss creature or start the boss fight (fight_start.cpp).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/physics/contact.hpp"
#include "race/race_context.hpp"

namespace qv::race {

// Registers the "sensorRules" extension (start-up calls it through registerRaceScene).
void installSensorRules();

// One contact event of the car body's first element through these rules.
void sensorRules(RaceContext& ctx, const engine::physics::CollisionEvent& e);

// The tutorial's five path blocks, made at create in the tutorial at fixed places on level 1:
// `pathBlock1` bars the way past sensor 1 until the gravity lesson, `pathBlock2` the way past sensor 4 until
// the surge lesson; the other three stay for the whole race.
struct PathBlock {
    std::string name;
    double w = 0, h = 0, x = 0, y = 0, rotation = 0;
};
std::vector<PathBlock> pathBlocks();

// The level-6 ice bridge: released one block per step (100 ms on lap 1, 150 ms on lap 2), and rebuilt.
void collapseIceBridge(RaceContext& ctx);
void rebuildIceBridge(RaceContext& ctx);

// The boss fight's start with its cut-scene (boss mode, levels 9 and 18); `sensor` is the touched sound
// sensor's tag ("soundSensor" or "soundSensor2").
void startBossFight(RaceContext& ctx, std::string sensor);
// Sounds the fight start loaded into the shared table: released when the race is destroyed.
void keepForTheRace(RaceContext& ctx, std::initializer_list<engine::audio::SoundHandle> sounds);

}  // namespace qv::race
