// The autopilot: drives the real race as a player would, through the race's controls only (pedals, jump,
// surge, the gravity button, the zero-gravity stick), reading the race's state each frame and following
// the course the level's track source lays out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/testing/script_driver.hpp"
#include "geom.hpp"
#include "track.hpp"

namespace qv::race {
struct RaceContext;
struct Drive;
}  // namespace qv::race

namespace rivals {

// How the autopilot drives, beyond the car it is given: the driving levers of a run.
struct DrivingChoices {
    bool perfectStart = false;  // presses in yellow's first half second, then again at GO
    int surgeEverySeconds = 0;  // spends a surge this often on a straight (0: never)
    double cruise = 500;        // zero gravity: the speed it steers for (px/s)
    double speedCap = 0;        // under gravity: lets go of the pedal above this speed (px/s; 0: never)
    double startDelay = 0;      // waits on the line this long after GO (race seconds): the fine step of a
                                // slow run, between two skill levels
    double finishDelay = 0;     // or stops this long after the last lap's last checkpoint (race seconds)
    int finishWaitAfter = 2;    // that wait follows the last lap's checkpoint 2, or its checkpoint 1 where
                                // no road comes after checkpoint 2 to stand on (level 6's drop to the line)
};

class Autopilot {
  public:
    Autopilot(const levelgen::Track& track, DrivingChoices choices);

    // Acts for one frame through the recorder; false once it gives up (stuck), with the reason in why().
    bool step(engine::testing::ScriptRecorder& rec);
    const std::string& why() const { return why_; }

  private:
    void start(engine::testing::ScriptRecorder& rec, qv::race::Drive& d);
    void gravityDrive(engine::testing::ScriptRecorder& rec, qv::race::RaceContext& r, qv::race::Drive& d);
    void zeroGDrive(engine::testing::ScriptRecorder& rec, qv::race::RaceContext& r, qv::race::Drive& d);
    bool finishWait(engine::testing::ScriptRecorder& rec, qv::race::RaceContext& r);
    // Thrusts the zero-gravity stick towards `aim` (a world direction), through the view the stick reads.
    void pushStick(engine::testing::ScriptRecorder& rec, qv::race::Drive& d, levelgen::Vec aim,
                   levelgen::Vec target, double bodyRotation);
    void setSide(engine::testing::ScriptRecorder& rec, qv::race::RaceContext& r, bool flipped);
    bool rotationSide(qv::race::RaceContext& r, int frame);
    void watchSensors(qv::race::RaceContext& r);
    void holdPedal(engine::testing::ScriptRecorder& rec, bool flipped);
    void liftFingers(engine::testing::ScriptRecorder& rec);         // pedal and stick let go
    void setPedal(engine::testing::ScriptRecorder& rec, int want);  // 0 none, 1 gas, 2 brake
    std::size_t nearest(levelgen::Vec p);
    bool watchProgress(levelgen::Vec p, double clock);

    const levelgen::Track& t_;
    DrivingChoices choices_;
    std::vector<levelgen::Vec> course_, normals_;
    std::size_t cursor_ = 0, progressAt_ = 0;
    std::size_t ceilingFrom_ = 0, ceilingTo_ = 0;  // the ceiling's points in course_
    bool wasInPortal_ = false;
    double lastProgress_ = 0;
    bool zeroG_ = false, tallWalls_ = false, trace_ = false;
    int traceEvery_ = 60;
    double rightMid_ = 0, leftMid_ = 0, rightX_ = 0, leftX_ = 0;
    double floorEndY_ = 0, ceilingEndY_ = 0, floorStartY_ = 0, ceilingStartY_ = 0;

    // What the autopilot itself holds and wants.
    bool wantFlipped_ = false;  // the side it means to drive on (through loops and bends)
    int pedal_ = 0;             // 0 none, 1 gas, 2 brake
    double stillSince_ = 0;
    double acrossWallAt_ = -100;  // when the car last moved fast across the near wall (race seconds)
    std::vector<levelgen::Vec> recent_ = std::vector<levelgen::Vec>(60);  // the last second's positions
    int recentCount_ = 0;
    double lastJump_ = -100;
    bool spinning_ = false, capped_ = false;
    int spunFrom_ = 0;  // the pedal let go while the car spun back
    bool yellowTapped_ = false, going_ = false;
    bool stickHeld_ = false;
    std::string mode_;         // the race's gravity mode as last seen
    int lastZeroFrame_ = -10;  // zero gravity: the wedge watch (see zeroGDrive)
    double zeroSlowSince_ = 0, dodgeUntil_ = -1;
    int dodgeSide_ = 1;
    int finishWaitPhase_ = 0;  // 0 not yet, 1 stopped after the last checkpoint, 2 done
    double finishWaitFrom_ = 0;
    int finishDrive_ = 1, finishBrake_ = 2;  // the pedal it was driving on, and the one that holds it back
    std::vector<bool> loopMarks_ = std::vector<bool>(3, false);
    double lastSurge_ = 0;
    double lastRotationTrace_ = -100;
    double loopSkipUntil_ = -100;  // a rotation race ignores loops until then, after a stall in one
    double hopUntil_ =
        -1;  // a glide over a steep climb lasts until then at most (race seconds); -1 once down
    bool hopSide_ = false;
    double trackFriction_ = 3;  // the level's track friction
    // A rotation race: the course points nearest checkpoint 1, 2 and the finish, and the one of them the
    // car drives back for after passing it uncounted (-1: none; see watchSensors).
    std::vector<std::size_t> sensorAt_;
    bool sensorsRead_ = false;
    int backFor_ = -1, backGaveUp_ = -1;
    double backFrom_ = 0;
    std::string why_;
};

}  // namespace rivals
