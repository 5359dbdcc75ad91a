// The player's driver: drives the real race as a person does, to show that a level can be finished with
// the car a player has. Beside the recording autopilot (autopilot.hpp), on the same course reading, but
// held to what a person's hands do: the pedals, jump, the surge and the gravity button only; no change of
// input sooner than kInputGap after the last, gravity turned only as a flip the car then rides (never
// sooner than kGravityGap after the last turn: no hops, glides or taps held in a rhythm); and it looks at
// the race only now and then (a glance every 0.1-0.25 s, drawn from its seed), so nothing it does hangs
// on one frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "boss_nine.hpp"
#include "course.hpp"
#include "engine/testing/script_driver.hpp"
#include "track.hpp"
#include "tracked.hpp"

namespace qv::race {
struct RaceContext;
struct Drive;
}  // namespace qv::race

namespace rivals {

class BossEighteen;

class PlayerDriver {
  public:
    static constexpr double kInputGap = 0.2, kGravityGap = 0.5;  // seconds

    PlayerDriver(const levelgen::Track& track, std::uint32_t seed);

    // Acts for one frame; false once it gives up (stuck), with the reason in why().
    bool step(engine::testing::ScriptRecorder& rec);
    const std::string& why() const { return why_; }

  private:
    friend class BossEighteen;  // level 18's battle flies with the same hands
    void glance(engine::testing::ScriptRecorder& rec, qv::race::RaceContext& r, qv::race::Drive& d);
    void gravityDrive(engine::testing::ScriptRecorder& rec, qv::race::RaceContext& r);
    bool rotationSide(qv::race::RaceContext& r, levelgen::Vec p, double moved);
    void roadHands(engine::testing::ScriptRecorder& rec, qv::race::RaceContext& r, double moved, bool byLoop);
    // A boss battle: true while the fight (or the way out of the arena after it) takes the hands.
    bool fightBoss(engine::testing::ScriptRecorder& rec, qv::race::RaceContext& r, qv::race::Drive& d);
    // Level 9's battle (boss_nine.cpp): the way to the arena once the items are taken (false once over
    // it), and the fight and the laps after it.
    bool nineBeforeFight(engine::testing::ScriptRecorder& rec, qv::race::RaceContext& r, qv::race::Drive& d,
                         levelgen::Vec p);
    bool fightNine(engine::testing::ScriptRecorder& rec, qv::race::RaceContext& r, qv::race::Drive& d);
    // Zero gravity: the thumb pushes the stick towards `aim` (in the view's terms), true once it moved.
    bool pushStick(engine::testing::ScriptRecorder& rec, qv::race::Drive& d, levelgen::Vec aim);
    // The last of a ram in zero gravity: the stick turns the wheels to the mark (`away` points from it)
    // and the gas brakes only an approach faster than 400 px/s (`along`: the speed towards it).
    void coastWheelsFirst(engine::testing::ScriptRecorder& rec, qv::race::Drive& d, levelgen::Vec away,
                          double along);
    // Zero gravity: the stick and gas that bring the car to `want` (px/s).
    void aimVelocity(engine::testing::ScriptRecorder& rec, qv::race::RaceContext& r, qv::race::Drive& d,
                     levelgen::Vec want);
    void zeroGDrive(engine::testing::ScriptRecorder& rec, qv::race::RaceContext& r, qv::race::Drive& d);
    // Each returns false (and changes nothing) when the hands may not move yet.
    bool ready(double gap = kInputGap) const { return now_ - lastInput_ >= gap; }
    bool setPedal(engine::testing::ScriptRecorder& rec, int want);  // 0 none, 1 gas, 2 brake
    bool tap(engine::testing::ScriptRecorder& rec, const char* button);
    bool flipGravity(engine::testing::ScriptRecorder& rec);
    std::size_t nearest(levelgen::Vec p);
    double nextGlance();

    const levelgen::Track& t_;
    DriveCourse c_;
    std::uint32_t rng_;
    std::size_t cursor_ = 0, progressAt_ = 0;
    double now_ = 0, nextGlanceAt_ = 0, lastInput_ = -10, lastGravity_ = -10, lastProgress_ = 0;
    bool going_ = false, wantFlipped_ = false, wasInPortal_ = false, stickHeld_ = false, spinning_ = false;
    int pedal_ = 0, letGoOf_ = 0;
    double loopBackAt_ = 0;      // when it turned gravity back in a loop
    double loopSkipUntil_ = -1;  // a rotation race: leaves the loops to the road until then
    bool loopRetry_ = false;     // fell back from a loop: tries it again once off its first sensor
    std::vector<bool> loopMarks_ = std::vector<bool>(3, false);
    std::vector<levelgen::Vec> seen_;  // where the car was at each glance of the last second
    std::vector<double> seenAt_;
    double zeroSlowSince_ = 0, dodgeUntil_ = -1;  // zero gravity: backing off a wedge
    int dodgeSide_ = 1;
    double backUntil_ = -1;  // backing off a loop's foot until then (-1: not)
    double lastJump_ = -10, stillSince_ = 0, lastRepress_ = -10;
    // A boss battle: where the fight set the car down, and whether it is out of the arena after the win.
    bool fightSeen_ = false, outOfArena_ = false, overArena_ = false, toArena_ = false;
    levelgen::Vec arenaAt_{0, 0};
    double directSlowSince_ = 0, courseUntil_ = -1;
    nine::Tactics nine_;
    Tracked stickOf_;            // the stick the thumb went down on
    std::string mode_;           // the race's gravity mode as last seen
    levelgen::Vec aimed_{0, 0};  // where the stick last pointed (the world's way)
    bool trace_ = false;
    double traceEvery_ = 1, lastTrace_ = -10;
    std::string why_;
    std::shared_ptr<BossEighteen> eighteen_;  // made when level 18's battle starts
};

}  // namespace rivals
