// The level objects' contact rules that the car body and the wheels share with the pickups: switches and
// the items of levels 9 and 18 (switch_rules.cpp), the back wheel's portals (portal_rules.cpp), the mirror
// zone and the loop sensors (zone_rules.cpp), and the lap-end reset of the secret switch and lock blocks.
#pragma once

#include <optional>
#include <string>

#include "engine/audio/audio.hpp"
#include "race/pickups.hpp"
#include "race/race_context.hpp"

namespace qv::race {

// One contact event through the level objects' rules; true when a rule keyed on the object's kind took it
// (the pickups' chain then stops).
bool levelRules(RaceContext& ctx, ContactPart part, const engine::physics::CollisionEvent& e);
// The switch family and the boss levels' items (switch_rules.cpp); the same contract.
bool switchRules(RaceContext& ctx, ContactPart part, const engine::physics::CollisionEvent& e);
// The mirror zone (level 15): inside, the car is hidden and a copy of it shown (zone_rules.cpp).
void mirrorZone(RaceContext& ctx, bool began);
// The loop forward test: after the rule chain, on every contact event of the body.
void loopForward(RaceContext& ctx);
// The reset at a counted finish crossing that ends lap 1 or 2: the secret switch armed again, level 2's
// timed gate re-armed (lap 1), the lock blocks home.
void lapEndReset(RaceContext& ctx, int lap);
// Per-race state of these rules; made by the "pickups" extension's installer.
void installLevelRules(RaceContext& ctx);

// Shared pieces of the switch family.
void secretSound(RaceContext& ctx);  // stops channel 13, then plays `secretSound` on it
void switchOn(engine::DisplayObject* sprite, const char* sequence = "switchOn");
// A blocker of levels 9 and 18 (or another named level object), found by its name in the level layers.
ObjPtr namedObject(RaceContext& ctx, const std::string& name);
// Moves an object out of play (a blocker that stops blocking) in 10 ms.
void moveAway(RaceContext& ctx, const ObjPtr& o, double x, double y, std::optional<double> rotation = {},
              std::optional<double> alpha = {});

// The teleport of the back wheel's portal entry `n` (from 1); level 11's entry 3 after its switch, an entry
// without its exit, or a car already held does nothing.
void portalTeleport(RaceContext& ctx, int n);
// Whether entry n on this race is an arena portal (it silences the race music).
bool arenaPortal(int level, bool bossMode, int n, bool superDuperActivated);

}  // namespace qv::race
