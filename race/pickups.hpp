// The pickup rules the car body and both wheels share (coins, the letter tile, cannons, the timed gate,
// gravity zones), and the wheels' own contact rules (jumps back, surface touch, gold-ball flags).
#pragma once

#include <string>

#include "engine/physics/contact.hpp"

namespace qv::race {

struct RaceContext;

enum class ContactPart { Body, BackWheel, FrontWheel };

// Registers the "pickups" extension (start-up calls it through registerRaceScene).
void installPickups();

// One contact event of a car part with `other`, through the shared rules.
void pickupRules(RaceContext& ctx, ContactPart part, const engine::physics::CollisionEvent& e);
// The wheels' listeners (both return true, as collision listeners do).
bool backWheelCollision(RaceContext& ctx, const engine::physics::CollisionEvent& e);
bool frontWheelCollision(RaceContext& ctx, const engine::physics::CollisionEvent& e);

// Counts a taken letter in its word list: the next letter, or at a word's end the next word (held at the
// list's last word) and `collectedPrize`.
void countLetter(int& word, int& letter, int words, int wordLength, bool& prize);

}  // namespace qv::race
