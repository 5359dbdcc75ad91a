// The player's driver in level 18's boss battle: the cave flown in zero gravity along a way of its own
// (the floor run's course passes under rock the flight cannot), the fight's two forms, and the laps after.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/testing/script_driver.hpp"
#include "track.hpp"
#include "tracked.hpp"

namespace qv::race {
struct RaceContext;
struct Drive;
}  // namespace qv::race

namespace rivals {

class PlayerDriver;

class BossEighteen {
  public:
    // Acts for one glance; true while it has the hands (the whole battle).
    bool act(PlayerDriver& pd, engine::testing::ScriptRecorder& rec, qv::race::RaceContext& r,
             qv::race::Drive& d);

  private:
    // What `act` does once the pedal under the finger is known to be the one pressed.
    bool drive();
    enum class Leg { None, ToCoins, ToChainWheel, ToSwitch, ToGauntlets, ToArena, Fight, ToFinish };
    using Vec = levelgen::Vec;
    // Flies the waypoints of `leg` in turn; true once the last is reached.
    bool flyLeg(Leg leg, const std::vector<Vec>& way, double reach);
    // Flies to `to`; the way round the arena deck when it lies between.
    void flyInArena(Vec to, double speed);
    void fly(Vec to, double speed);
    // The boss on a new spot: when it came, and which way the car sweeps across its fire.
    void watchSpot();
    void fightFirstForm();
    void fightSecondForm();
    void hover(Vec at);
    // Normal gravity on the arena deck: to the gravity switch and turn it.
    void onTheSwitch();
    // Roped: pulls the ball across the second form's box from its far side.
    void dragAcross(Vec box, Vec ball);
    // Goes round `c` well out of reach, turning back at the room's walls, across the line of fire.
    void orbitOut(Vec c);

    PlayerDriver* pd_ = nullptr;
    engine::testing::ScriptRecorder* rec_ = nullptr;
    qv::race::RaceContext* r_ = nullptr;
    qv::race::Drive* d_ = nullptr;
    Vec p_{0, 0}, v_{0, 0};
    Leg leg_ = Leg::None;
    std::size_t next_ = 0;
    double slowSince_ = 0, backUntil_ = -1;
    Vec backWay_{0, 0};
    int toward_ = 1;       // the pedal that drives the car towards the gravity switch
    bool onDeck_ = false;  // set down in normal gravity, the pedal to the switch chosen
    int side_ = 1, lastRezur_ = 0, lastSpot_ = -1, turn_ = 1;
    bool ramAtOnce_ = false;
    Vec dodgeTo_{0, 0};
    double ballTraced_ = 0, lastJump_ = -10, movingSince_ = 0;
    double shownSince_ = 1e9;  // when the boss last hopped to a spot
    double arrivedAt_ = 1e9;   // when it showed there
    double turnedAt_ = -10;
    bool fromTop_ = false;
    bool fromRoom_ = false;   // the finish is flown to from inside the arena room
    bool avoidBoss_ = false;  // the boss's box is rock to the way round (while dragging the ball)
    Vec bossBox_{0, 0};
    int lastLap_ = 0, lastHits_ = 0, seenHits_ = 0;
    double hitAt_ = -10;
    int pressed_ = 0;  // the pedal last seen held
    Tracked pedalOf_;  // the button it went down on
};

}  // namespace rivals
