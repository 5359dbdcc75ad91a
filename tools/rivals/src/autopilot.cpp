#include "autopilot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/state/globals.hpp"
#include "course.hpp"
#include "engine/physics/world.hpp"
#include "race/driving.hpp"
#include "race/objects/checkpoints.hpp"
#include "race/objects/finish.hpp"
#include "race/race_context.hpp"

namespace rivals {

using engine::TouchPhase;
using engine::testing::ScriptRecorder;
using levelgen::Vec;

namespace {

constexpr double kPi = 3.14159265358979323846;
// In zero gravity the car flies this high over the surface, and steers away from it (as much again as
// towards the course) once it is closer than kClear: on its locked wheels it would stick to the rock.
constexpr double kClear = 90, kLift = 1;
constexpr double kFinishWaitClear = 400;  // a late run stops no nearer the finish than this (px)
// A rotation race's gravity is turned over once the other side's pull is worth this much more (cosine);
// a pull along the course counts kRotationAlong of one into the surface. Stalled in a loop, the autopilot
// forgets the loop for kRotationLoopSkip seconds.
// Within kRotationLoopReach inradii of a loop's centre the car is in the loop.
constexpr double kRotationTurn = 0.1, kRotationAlong = 0.5, kRotationLoopReach = 1.1, kRotationLoopSkip = 3;
// On the road the pull along counts kRotationRoadAlong: with the wait for the pull below, a little less
// along than in a loop finished the most races over the skills (a narrow optimum: the race is chaotic).
constexpr double kRotationRoadAlong = 0.4;
// A car that gets nowhere for this long (race seconds) has given up, except in a rotation race, where it
// may have to wait for the pull to come round (half a turn of the view) before it can climb on.
constexpr double kStuckAfter = 15, kRotationStuckAfter = 40;
// The pedal is let go while the body turns back faster than this (degrees per second), farther than
// kBendReach (px) from a bend.
constexpr double kSpinAt = 60, kBendReach = 300;
// Moving across the near wall faster than this (px/s), or within kFlyingHold race seconds of it, the car is
// not on the wall but flying at it or off it.
constexpr double kFlyingAtWall = 200, kFlyingHold = 0.25;
// Slower than this (px/s) the car stands still.
constexpr double kStandStill = 10;
// A car that has got less than kStallReach (px) in a second has stalled; it jumps at most every
// kStallJumpGap seconds.
constexpr double kStallReach = 80, kStallJumpGap = 1.5;
// Stalled with its jumps spent this close (px) to the bend at the end of its surface, the car turns gravity
// over and falls onto the next surface.
constexpr double kNextSurfaceReach = 1500;
// Along a bend's wall the fall is slowed above this speed (px/s), until this close to the end of the wall.
// Only walls taller than 3000 px need it (course.cpp); a car that has come off the wall falls within
// kWallReach.
constexpr double kWallFall = 900, kWallBrakeClear = 400, kWallReach = 500;
// Slower than this (px/s) on a loop's entry face, the car has stopped climbing it.
constexpr double kStopOnFace = 120;
// A gravity hop: where the surface under the car (from kGlideBehind px back to kHopUnder px on) climbs
// steeper by kHopPitch degrees than the tyres hold, slower than kHopSpeed but still moving on up
// (kHopMoving, px/s), gravity is turned over. Only a car with less grip than kLowGrip (a new player's, near
// level 1) needs it. Looking only ahead, a slow car that reached the top of a hump steeper than its tyres
// hold (level 1's waves, level 3's ceiling hill) ran onto it before it hopped, and sat there on its belly.
constexpr double kHopPitch = 2, kHopUnder = 40, kHopSpeed = 240, kHopMoving = 30, kLowGrip = 0.15;
// The hop glides: the car's middle is held kGlideHeight px over the surface (reckoned kGlideLead seconds on)
// for kGlideLongest seconds at most, until the surface from kGlideBehind px back to kGlideAhead px on climbs
// less than kGlideLand of what the tyres hold: let down on the top of a hump (level 1's waves), a slow car
// sat on it on its belly and its wheels spun.
constexpr double kGlideHeight = 70, kGlideLead = 0.3, kGlideBehind = 60, kGlideAhead = 40, kGlideLongest = 8,
                 kGlideLand = 0.5;
// A rotation race: a car this many course points past a sensor it has not taken drives back for it (up to
// kBackReach points past, for at most kBackFor race seconds).
constexpr int kBackPast = 2, kBackReach = 20;
constexpr double kBackFor = 15;
// A portal exit this close (px) to a course point lies over that surface.
constexpr double kExitReach = 250;
// Fingers: one per control, as two thumbs and a spare would.
constexpr int kPedalFinger = 1, kGravityFinger = 2, kStickFinger = 3, kTapFinger = 4;

bool near(const levelgen::Surface& s, Vec p, double reach = 150) {
    return nearSurface(s, p, reach);
}

// Where the car is over the surface it drives: the surface's nearest point and the steepest climb on it
// (degrees, a fall negative) from `behind` px back to `ahead` px on along it (its points run the course's
// way).
struct Over {
    Vec at;
    double climb = -90;
};
Over overSurface(const levelgen::Surface& s, Vec p, double behind, double ahead, bool ceiling) {
    Over o;
    double best = -1, here = 0;
    for (std::size_t i = 1; i < s.pts.size() && i < s.cum.size(); ++i) {
        const Vec a = s.pts[i - 1], ab = s.pts[i] - a;
        const double l2 = ab.x * ab.x + ab.y * ab.y;
        const double u = l2 > 0 ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / l2, 0.0, 1.0) : 0;
        const Vec q = a + ab * u;
        if (best < 0 || length(q - p) < best)
            best = length(q - p), o.at = q, here = s.cum[i - 1] + u * (s.cum[i] - s.cum[i - 1]);
    }
    for (std::size_t i = 1; i < s.pts.size() && i < s.cum.size(); ++i) {
        if (s.cum[i] < here - behind || s.cum[i - 1] > here + ahead) continue;
        const Vec d = s.pts[i] - s.pts[i - 1];
        // Away from the surface it stands on: up over a floor, down under a ceiling.
        o.climb = std::max(o.climb, std::atan2(ceiling ? d.y : -d.y, std::abs(d.x)) * 180 / kPi);
    }
    return o;
}

bool inBox(Vec p, double x, double y, double w, double h, double rotationDeg, double pad) {
    const double a = -rotationDeg * kPi / 180;
    const double dx = p.x - x, dy = p.y - y;
    const double lx = dx * std::cos(a) - dy * std::sin(a), ly = dx * std::sin(a) + dy * std::cos(a);
    return std::abs(lx) <= w / 2 + pad && std::abs(ly) <= h / 2 + pad;
}

}  // namespace

Autopilot::Autopilot(const levelgen::Track& t, DrivingChoices choices) : t_(t), choices_(choices) {
    // A line a second on stderr (QUORVEX_DRIVE_TRACE=1), or every N frames (=N, N > 1).
    if (const char* e = std::getenv("QUORVEX_DRIVE_TRACE"))
        trace_ = true, traceEvery_ = std::max(std::atoi(e) > 1 ? std::atoi(e) : 60, 1);
    // Where the course goes: the floor in the race direction, the right bend, the ceiling back, the left
    // bend, each point with the way out of its surface (course.hpp).
    const DriveCourse c = readCourse(t);
    zeroG_ = c.zeroG;
    course_ = c.pts, normals_ = c.normals;
    ceilingFrom_ = c.ceilingFrom, ceilingTo_ = c.ceilingTo;
    cursor_ = progressAt_ = c.start;
    rightMid_ = c.rightMid, leftMid_ = c.leftMid, rightX_ = c.rightX, leftX_ = c.leftX;
    floorEndY_ = c.floorEndY, ceilingEndY_ = c.ceilingEndY, floorStartY_ = c.floorStartY,
    ceilingStartY_ = c.ceilingStartY;
    trackFriction_ = c.friction;
    tallWalls_ = c.tallWalls;
}

std::size_t Autopilot::nearest(Vec p) {
    // The nearest point a little way ahead of where it was, so that floor and ceiling are never mixed up.
    std::size_t best = cursor_;
    for (std::size_t k = 0; k < 12; ++k) {
        // Driving back for a sensor (a rotation race), it looks behind.
        const std::size_t i =
            backFor_ >= 0 ? (cursor_ + course_.size() - k) % course_.size() : (cursor_ + k) % course_.size();
        if (length(course_[i] - p) < length(course_[best] - p)) best = i;
    }
    return cursor_ = best;
}

bool Autopilot::watchProgress(Vec p, double clock) {
    const std::size_t now = nearest(p);
    if (now != progressAt_) progressAt_ = now, lastProgress_ = clock;
    if (clock - lastProgress_ <= (qv::globals().rotationLevel ? kRotationStuckAfter : kStuckAfter))
        return true;
    const qv::race::RaceContext& r = *qv::race::currentRace();
    std::ostringstream s;
    s << "stuck near (" << static_cast<int>(p.x) << ", " << static_cast<int>(p.y) << ") in lap " << r.lapCount
      << " after checkpoint "
      << (r.checkPoint2Count > 0   ? 2
          : r.checkPoint1Count > 0 ? 1
                                   : 0)
      << " at " << static_cast<int>(clock) << " s";
    why_ = s.str();
    return false;
}

void Autopilot::start(ScriptRecorder& rec, qv::race::Drive& d) {
    const qv::race::RaceContext& r = *d.ctx;
    // A perfect start: a press in yellow's first half second (yellow comes 2,400 ms into the countdown),
    // and the pedal again once GO has come.
    if (choices_.perfectStart && choices_.startDelay <= 0 && !yellowTapped_ && d.countdownStartedAt >= 0 &&
        r.gameIsActive == qv::RaceActivity::Held) {
        const double since = d.now() - d.countdownStartedAt;
        if (since >= 2500 && since <= 2800) {
            rec.tap("gasButton", kTapFinger);
            yellowTapped_ = true;
        }
    }
    if (r.gameIsActive == qv::RaceActivity::Running && !going_ && r.roundedTime >= choices_.startDelay) {
        going_ = true;
        lastProgress_ = r.roundedTime;
        if (!zeroG_)
            holdPedal(rec, false);
        else
            rec.touch("gasButton", TouchPhase::Began, kPedalFinger), pedal_ = 1;
    }
}

void Autopilot::liftFingers(ScriptRecorder& rec) {
    const int held = pedal_;
    setPedal(rec, 0);
    if (stickHeld_) rec.touchAt(0, 0, TouchPhase::Ended, kStickFinger), stickHeld_ = false;
    // Under gravity the pedal goes down again at once (the motors' watch swaps it if it is the wrong one);
    // in zero gravity the drive presses the boost.
    if (qv::race::currentRace() && qv::race::currentRace()->gravityMode == "norm")
        setPedal(rec, held ? held : 1);
}

void Autopilot::holdPedal(ScriptRecorder& rec, bool brake) {
    setPedal(rec, brake ? 2 : 1);
}

void Autopilot::setPedal(ScriptRecorder& rec, int want) {
    if (pedal_ == want) return;
    if (pedal_) rec.touch(pedal_ == 1 ? "gasButton" : "brakeButton", TouchPhase::Ended, kPedalFinger);
    if (want) rec.touch(want == 1 ? "gasButton" : "brakeButton", TouchPhase::Began, kPedalFinger);
    pedal_ = want;
}

void Autopilot::setSide(ScriptRecorder& rec, qv::race::RaceContext& r, bool flipped) {
    if ((r.gravityFlipped != 0) == flipped) return;
    rec.tap("gravity", kGravityFinger);
}

bool Autopilot::step(ScriptRecorder& rec) {
    qv::race::RaceContext* r = qv::race::currentRace();
    qv::race::Drive* d = qv::race::currentDrive();
    const qv::Globals& g = qv::globals();
    if (!r || !d) return true;
    if (!going_) start(rec, *d);
    if (!going_ || r->gameIsActive != qv::RaceActivity::Running || !r->carReady || !r->bodyPhys ||
        !r->bodyGroup)
        return true;
    // A gravity gate (a race against the level's own gravity) swaps the race's controls under the fingers:
    // the new pedals and stick know nothing of a touch that began on the old ones, so the fingers are
    // lifted and put down again.
    if (r->gravityMode != mode_ && g.playingOpp) {
        if (!mode_.empty()) {
            liftFingers(rec);
            // Come into gravity over the ceiling (the course's back half, flown in zero gravity), the pull
            // is turned to it at once; over the floor it stays down.
            const std::size_t at = nearest({r->bodyGroup->x, r->bodyGroup->y});
            wantFlipped_ = at >= ceilingFrom_ && at < ceilingTo_;
        }
        mode_ = r->gravityMode;
    }
    if (trace_ && rec.frame() % traceEvery_ == 0) {
        const auto v = r->bodyPhys->linearVelocity();
        std::fprintf(stderr,
                     "t %.2f car (%.0f, %.0f) angle %.0f v (%.0f, %.0f) cursor %zu lap %d cp %d/%d flipped "
                     "%d pedal %d motor %.0f ground %d%d\n",
                     r->roundedTime, r->bodyGroup->x, r->bodyGroup->y, r->bodyGroup->rotation, v.x, v.y,
                     cursor_, r->lapCount, r->checkPoint1Count, r->checkPoint2Count, r->gravityFlipped,
                     pedal_, r->backWheelJoint ? r->backWheelJoint->motorSpeed() : 0.0, r->backCanJump,
                     r->frontCanJump);
    }
    // A portal carries the car elsewhere on the course: once it lets go, the autopilot finds where it is
    // anew, and drives on the surface it came out over.
    if (r->inPortal)
        wasInPortal_ = true;
    else if (wasInPortal_) {
        wasInPortal_ = false;
        // An exit far from every surface (level 18's high ledge) leaves the side and the cursor as they were.
        const Vec p{r->bodyGroup->x, r->bodyGroup->y};
        std::size_t best = cursor_;
        for (std::size_t i = 0; i < course_.size(); ++i)
            if (length(course_[i] - p) < length(course_[best] - p)) best = i;
        if (length(course_[best] - p) < kExitReach) {
            cursor_ = best;
            wantFlipped_ = cursor_ >= ceilingFrom_ && cursor_ < ceilingTo_;
        }
        if (trace_)
            std::fprintf(stderr, "  out of a portal at (%.0f, %.0f): cursor %zu\n", p.x, p.y, cursor_);
    }
    if (finishWait(rec, *r)) {
        lastProgress_ = r->roundedTime;  // standing still on purpose
        return true;
    }
    if (g.rotationLevel && r->gravityMode == "norm") watchSensors(*r);
    if (r->gravityMode == "norm")
        gravityDrive(rec, *r, *d);
    else
        zeroGDrive(rec, *r, *d);
    return watchProgress({r->bodyGroup->x, r->bodyGroup->y}, r->roundedTime);
}

bool Autopilot::finishWait(ScriptRecorder& rec, qv::race::RaceContext& r) {
    // The other fine step of a slow run: everything up to the last lap's last checkpoint is the run of its
    // skill, so a wait there moves the time by about the wait, where a late start can change the whole race
    // (moving level parts, a ball pit, met at another moment).
    const qv::Globals& g = qv::globals();
    if (choices_.finishDelay <= 0 || finishWaitPhase_ == 2 || !r.levelLoad) return false;
    const auto* finish = r.kind<qv::race::Finish>();
    if (!finish || !finish->finishSensor) return false;
    if (finishWaitPhase_ == 0) {
        const Vec p{r.bodyGroup->x, r.bodyGroup->y}, f{finish->finishSensor->x, finish->finishSensor->y};
        // On the road (both wheels down, gravity on the side the course wants), not in a flip or a flight.
        // (A rotation race picks its side by the turning view, and bounces more: a wheel on the floor or the
        // ceiling will do. Its jump flags follow the gravity button, not the surface under the wheels, so on
        // a ceiling driven with the pull unflipped they stay down, and the wait came too late to be had.)
        const bool onRoad =
            r.gravityMode != "norm" ||
            (g.rotationLevel ? (r.bwgroundTouch || r.fwgroundTouch || r.bwceilingTouch || r.fwceilingTouch)
                             : (r.backCanJump && r.frontCanJump && (r.gravityFlipped != 0) == wantFlipped_));
        // From the last checkpoint of the last lap on, far enough from the line to stand before it.
        const int lastLap = std::min(r.numLaps, 3);  // the race ends at lap 3 whatever the level says
        const bool past = r.checkPoint1Count > 0 && (choices_.finishWaitAfter < 2 || r.checkPoint2Count > 0);
        if (r.lapCount < lastLap || !past || r.inPortal || !onRoad || length(p - f) < kFinishWaitClear)
            return false;
        finishWaitPhase_ = 1, finishWaitFrom_ = r.roundedTime;
        finishDrive_ = pedal_ ? pedal_ : 1, finishBrake_ = finishDrive_ == 2 ? 1 : 2;
        if (trace_)
            std::fprintf(stderr, "  waiting %.2f s after the last lap's checkpoint %d at (%.0f, %.0f)\n",
                         choices_.finishDelay, choices_.finishWaitAfter < 2 ? 1 : 2, p.x, p.y);
    }
    if (r.roundedTime - finishWaitFrom_ >= choices_.finishDelay) {
        finishWaitPhase_ = 2, recentCount_ = 0, spunFrom_ = 0;
        if (r.gravityMode == "norm") holdPedal(rec, finishDrive_ == 2);  // on again the way it was going
        return false;
    }
    // Held back while it rolls, let go once it stands; in zero gravity the stick thrusts against the drift.
    const auto v = r.bodyPhys->linearVelocity();
    const bool zeroG = r.gravityMode != "norm";
    const bool rolling =
        std::hypot(v.x, v.y) > (zeroG ? 8 : 40);  // nothing holds a car afloat: thrust it to a stop
    if (zeroG) {
        qv::race::Drive* d = qv::race::currentDrive();
        if (rolling && d && d->stick && d->stick->group()) {
            holdPedal(rec, false);
            pushStick(rec, *d, Vec{-v.x, -v.y}, Vec{r.bodyGroup->x, r.bodyGroup->y}, r.bodyGroup->rotation);
            return true;
        }
        if (stickHeld_) rec.touchAt(0, 0, TouchPhase::Ended, kStickFinger), stickHeld_ = false;
    }
    setPedal(rec, rolling && !zeroG ? finishBrake_ : 0);
    return true;
}

void Autopilot::gravityDrive(ScriptRecorder& rec, qv::race::RaceContext& r, qv::race::Drive& d) {
    const qv::Globals& g = qv::globals();
    if (stickHeld_) rec.touchAt(0, 0, TouchPhase::Ended, kStickFinger), stickHeld_ = false;
    const Vec p{r.bodyGroup->x, r.bodyGroup->y};
    const double carScale = r.carScale;
    const double vy = r.bodyPhys->linearVelocity().y;
    // Flip to the ceiling half way up the far bend, back to the floor half way down the near one, or as
    // soon as the climb stalls: the car then stands on the wall and gravity carries it on.
    const double ahead = (p.x - rightX_) * carScale, behind = (p.x - leftX_) * carScale;
    if (!wantFlipped_ && (ahead > -60 || near(t_.bendRight, p)) &&
        (p.y < rightMid_ || (vy > -20 && p.y < floorEndY_ - 60)))
        wantFlipped_ = true;
    // A car thrown at the near wall through the air (level 12's ceiling cannons) is not stalling on it: it
    // hits the wall high up and bounces off, and turned down there it would fall across the floor's start,
    // over the finish. It keeps the ceiling's pull, lands on the ceiling and drives into the bend again.
    // (Its speed across the wall passes zero in the frame it hits, hence the hold. A rotation race takes its
    // side from the turning pull instead.)
    if (std::abs(r.bodyPhys->linearVelocity().x) > kFlyingAtWall && !g.rotationLevel)
        acrossWallAt_ = r.roundedTime;
    const bool flying = r.roundedTime - acrossWallAt_ < kFlyingHold;
    if (wantFlipped_ && (behind < 60 || near(t_.bendLeft, p)) &&
        (p.y > leftMid_ || (vy < 20 && p.y > ceilingEndY_ + 60 && !flying)))
        wantFlipped_ = false;
    // Like a player, the autopilot turns gravity over through the top of a loop: gravity points out of the
    // loop's far side from its first sensor to its third.
    const auto& sensors = r.levelLoad->levelBlockSensors;
    for (std::size_t si = 0; si < sensors.size(); ++si) {
        const auto& s = sensors[si];
        if (!inBox(p, s.x, s.y, s.width, s.height, s.rotation, 25)) continue;
        const bool ceilingLoop = si / 4 < t_.loops.size() && t_.loops[si / 4].onCeiling;
        if (s.objType == "loopSensor1Box" && !loopMarks_[0] && wantFlipped_ == ceilingLoop)
            wantFlipped_ = !ceilingLoop;
        if (s.objType == "loopSensor3Box" && loopMarks_[1] && !loopMarks_[2] && wantFlipped_ != ceilingLoop)
            wantFlipped_ = ceilingLoop;
        if (s.objType == "loopSensor1Box")
            loopMarks_[0] = true;
        else if (s.objType == "loopSensor2Box" && loopMarks_[0])
            loopMarks_[1] = true;
        else if (s.objType == "loopSensor3Box" && loopMarks_[1] && !loopMarks_[2])
            loopMarks_[2] = true;
        else if (s.objType == "loopSensorCloseBox" && loopMarks_[2])
            loopMarks_ = {false, false, false};
    }
    // A car with little grip (a new player's) stops on a loop's steep entry face before its first sensor:
    // like a player, the autopilot turns gravity to the loop's top as soon as it stops rising, and the car
    // falls across the loop onto its top.
    const double speed = std::hypot(r.bodyPhys->linearVelocity().x, vy);
    if (!loopMarks_[0])
        for (const levelgen::Loop& lp : t_.loops) {
            const double rising = lp.onCeiling ? vy : -vy;
            if (length(p - lp.inFaceMid) < lp.side / 2 + 40 && rising <= 0 && speed < kStopOnFace &&
                (r.backCanJump || r.frontCanJump) && wantFlipped_ == lp.onCeiling) {
                wantFlipped_ = !lp.onCeiling;
                if (trace_)
                    std::fprintf(stderr,
                                 "  gravity to the loop's top at (%.0f, %.0f), stopped on its entry face\n",
                                 p.x, p.y);
            }
        }
    // Over the top of the loop with gravity turned to it, a car with little grip (on ice) stops on the face
    // going down to the third sensor: gravity back as soon as it stops there, so that it falls through
    // that sensor (which lets it out of the loop) rather than sliding back first.
    if (loopMarks_[1] && !loopMarks_[2] && r.playerCarTable.WHEEL_STICKY.value_or(0) < kLowGrip)
        for (const levelgen::Loop& lp : t_.loops) {
            const double climbing = lp.onCeiling ? -vy : vy;  // away from the loop's top
            if (length(p - lp.sensors[2]) < lp.side && climbing <= 0 && speed < kStopOnFace &&
                wantFlipped_ != lp.onCeiling) {
                wantFlipped_ = lp.onCeiling, loopMarks_ = {false, false, false};
                if (trace_)
                    std::fprintf(stderr,
                                 "  gravity back at (%.0f, %.0f), stopped over the loop's third sensor\n",
                                 p.x, p.y);
            }
        }
    // On a tall cave's walls the car would fall the whole height and hit the turn at the end faster than it
    // can follow it; the autopilot holds gravity the other way to slow it.
    bool side = wantFlipped_;
    if (tallWalls_ && wantFlipped_ && vy < -kWallFall && near(t_.bendRight, p, kWallReach) &&
        p.y > ceilingStartY_ + kWallBrakeClear)
        side = false;
    if (tallWalls_ && !wantFlipped_ && vy > kWallFall && near(t_.bendLeft, p, kWallReach) &&
        p.y < floorStartY_ - kWallBrakeClear)
        side = true;
    // In a rotation race gravity turns with the view: the autopilot keeps it pulling the car onto the
    // surface it follows and on along the course (see rotationSide).
    if (g.rotationLevel) side = rotationSide(r, rec.frame());
    // A car with little grip (a new player's) stops on a climb steeper than its tyres hold (a pit's way
    // out, a steep hill). Like a player, the autopilot turns gravity over while the car still moves on up
    // the climb: it floats off the slope and keeps its speed along the course. Tapping gravity over and
    // back, it holds the car a little way over the slope until the surface under it and just ahead climbs
    // well within what the tyres hold, then lets it down there (a glide: one hop of a fixed length fell
    // back onto long climbs).
    if (!g.rotationLevel) {
        const auto v = r.bodyPhys->linearVelocity();
        const double along = (r.gravityFlipped ? -v.x : v.x) * carScale;
        // The steepest slope the tyres hold (the physics mixes the two frictions as the root of their
        // product).
        const double grip = std::max(r.playerCarTable.WHEEL_STICKY.value_or(0), 0.0);
        const double hold = std::atan(std::sqrt(grip * trackFriction_)) * 180 / kPi;
        const bool lowGrip = grip < kLowGrip;
        bool byLoop = loopMarks_[0];
        for (const levelgen::Loop& lp : t_.loops) byLoop = byLoop || length(p - lp.centre) < lp.inradius * 2;
        // The climb under the car, not the body's pitch: a car turned over in a fall drives on as well, and
        // the body is level on the top of a hump it cannot get over.
        const double climb = lowGrip ? overSurface(wantFlipped_ ? t_.ceiling : t_.floor, p, kGlideBehind,
                                                   kHopUnder, wantFlipped_)
                                           .climb
                                     : 0;
        if (lowGrip && hopUntil_ < 0 && !byLoop && (r.backCanJump || r.frontCanJump) &&
            climb > hold + kHopPitch && std::hypot(v.x, v.y) < kHopSpeed && along > kHopMoving &&
            !near(t_.bendRight, p, kBendReach) && !near(t_.bendLeft, p, kBendReach) &&
            (r.gravityFlipped != 0) == wantFlipped_) {
            hopUntil_ = r.roundedTime + kGlideLongest, hopSide_ = !wantFlipped_;
            if (trace_)
                std::fprintf(stderr, "  gravity hop at (%.0f, %.0f), stalling on a climb\n", p.x, p.y);
        }
        if (hopUntil_ >= 0 && r.roundedTime < hopUntil_) {
            const Over o =
                overSurface(wantFlipped_ ? t_.ceiling : t_.floor, p, kGlideBehind, kGlideAhead, wantFlipped_);
            const Vec n = unit(p - o.at);
            const double height = length(p - o.at) + (v.x * n.x + v.y * n.y) * kGlideLead;
            if (o.climb < hold * kGlideLand) {
                hopUntil_ = r.roundedTime;
                if (trace_) std::fprintf(stderr, "  glide over at (%.0f, %.0f)\n", p.x, p.y);
            } else
                side = height < kGlideHeight ? hopSide_ : wantFlipped_;
        } else if (hopUntil_ >= 0 && r.roundedTime > hopUntil_ + 0.3 &&
                   (r.backCanJump || r.frontCanJump || r.roundedTime > hopUntil_ + 3))
            hopUntil_ = -1;
    }
    setSide(rec, r, side);
    // The wheels turn the way the course runs (the race's direction, whatever side the car is on): the
    // pedal that does so depends on the view and the gravity, so the autopilot reads what the motors do.
    if (r.backWheelJoint) {
        const double speed = r.backWheelJoint->motorSpeed();
        const bool forward = (speed > 0) == (carScale > 0);
        if (speed != 0 && r.gasPressed1 + r.brakePressed1 == 1 && forward == (backFor_ >= 0))
            holdPedal(rec, pedal_ == 1);
    }
    // Over a crest the motors' torque spins the body back (nose up) until it lands on its roof: like a
    // player, the autopilot lets go of the pedal while the car turns back fast, away from loops and bends
    // (where it turns back as it should), and presses again once the turn has slowed.
    {
        const double spin = r.bodyPhys->angularVelocity() * carScale;
        const bool free =
            !loopMarks_[0] && !near(t_.bendRight, p, kBendReach) && !near(t_.bendLeft, p, kBendReach);
        if (!spinning_ && free && spin < -kSpinAt)
            spinning_ = true;
        else if (spinning_ && (spin > -kSpinAt / 3 || !free))
            spinning_ = false;
        // A slower driver (the ladders' slow runs) also lets go above its speed cap, until 15 % below it.
        if (choices_.speedCap > 0) {
            const auto v = r.bodyPhys->linearVelocity();
            const double speed = std::hypot(v.x, v.y);
            if (!capped_ && speed > choices_.speedCap)
                capped_ = true;
            else if (capped_ && speed < 0.85 * choices_.speedCap)
                capped_ = false;
        }
        const bool letGo = spinning_ || capped_;
        if (letGo && pedal_) {
            rec.touch(pedal_ == 1 ? "gasButton" : "brakeButton", TouchPhase::Ended, kPedalFinger);
            spunFrom_ = pedal_, pedal_ = 0;
        } else if (!letGo && !pedal_ && spunFrom_) {
            holdPedal(rec, spunFrom_ == 2);
            spunFrom_ = 0;
        }
    }
    // Stuck (on its roof, or wedged): like a player, the autopilot jumps, and presses the pedal again and
    // again, each press turning a car whose wheels touch nothing.
    {
        const auto v = r.bodyPhys->linearVelocity();
        if (std::hypot(v.x, v.y) > kStandStill) stillSince_ = r.roundedTime;
        const double still = r.roundedTime - stillSince_;
        // Stalled against a step or on a crest with its wheels on the ground, where they get no air torque
        // to turn the car: rocking there, it may never stand still, so a jump frees it once it has got
        // nowhere for a second (level 1's kicker lip).
        const Vec p{r.bodyGroup->x, r.bodyGroup->y};
        // A portal holds the car still, then carries it: no stall until it has driven a second on its own.
        if (r.inPortal) recentCount_ = 0;
        recent_[static_cast<std::size_t>(rec.frame()) % recent_.size()] = p;
        // (A slow glide over a climb is no stall: a jump or gravity over there would throw the car off it.)
        if (++recentCount_ > static_cast<int>(recent_.size()) && r.roundedTime - lastJump_ > kStallJumpGap &&
            hopUntil_ < 0) {
            const Vec then = recent_[static_cast<std::size_t>(rec.frame() + 1) % recent_.size()];
            // A zero-gravity course raced under gravity (against the level's own) has no bend laid out for
            // a pull: stalled where the bend at the end of its surface begins, the car turns gravity over
            // and falls onto the next surface.
            const bool bendAhead = wantFlipped_ ? behind < kNextSurfaceReach : ahead > -kNextSurfaceReach;
            if (g.playingOpp && zeroG_ && length(p - then) < kStallReach && !loopMarks_[0] && bendAhead) {
                wantFlipped_ = !wantFlipped_, lastJump_ = r.roundedTime;
                if (trace_)
                    std::fprintf(stderr, "  gravity over at (%.0f, %.0f), stalled by a bend\n", p.x, p.y);
            } else if (length(p - then) < kStallReach && (r.backCanJump || r.frontCanJump)) {
                rec.tap("jumpButton", kTapFinger), lastJump_ = r.roundedTime;
                if (trace_) std::fprintf(stderr, "  jump at (%.0f, %.0f), stalled\n", p.x, p.y);
            } else if (length(p - then) < kStallReach && loopMarks_[0] && !loopMarks_[2]) {
                // Stalled in a loop with gravity turned to its top (too slow to go round): gravity back,
                // the car falls to the loop's foot and tries again.
                wantFlipped_ = !wantFlipped_, loopMarks_ = {false, false, false}, lastJump_ = r.roundedTime;
                if (trace_)
                    std::fprintf(stderr, "  gravity back at (%.0f, %.0f), stalled in a loop\n", p.x, p.y);
            } else if (length(p - then) < kStallReach && !r.backCanJump && !r.frontCanJump &&
                       !loopMarks_[0] &&
                       (wantFlipped_ ? behind < kNextSurfaceReach : ahead > -kNextSurfaceReach)) {
                // Stalled on loose things (level 15's ball pit): the wheels touch no surface, so a jump spent
                // there never comes back. It jumps while it can; then, as the surface the course turns to
                // next lies beyond, gravity over: the car falls onto it.
                const bool canJump = r.singleJump < 2;
                if (canJump)
                    rec.tap("jumpButton", kTapFinger);
                else
                    wantFlipped_ = !wantFlipped_;
                lastJump_ = r.roundedTime;
                if (trace_)
                    std::fprintf(stderr, "  %s at (%.0f, %.0f), stalled off the surface\n",
                                 canJump ? "jump" : "gravity over", p.x, p.y);
            }
        }
        if (still > 0.5) {
            const int f = rec.frame();
            if (f % 30 == 0)
                rec.tap("jumpButton", kTapFinger);
            else if (f % 8 == 0 && pedal_) {
                const int held = pedal_;
                rec.touch(held == 1 ? "gasButton" : "brakeButton", TouchPhase::Ended, kPedalFinger);
                pedal_ = 0;
                holdPedal(rec, held == 2);
            }
        }
    }
    // A surge where it pays: on a straight run of the floor or the ceiling, pushed the way the car goes.
    if (choices_.surgeEverySeconds > 0 && r.nitroLeft > 0 && r.boosted == 1 && !g.rotationLevel &&
        r.roundedTime - lastSurge_ >= choices_.surgeEverySeconds) {
        const Vec v{r.bodyPhys->linearVelocity().x, r.bodyPhys->linearVelocity().y};
        if (std::abs(v.x) > 300 && std::abs(v.y) < 0.3 * std::abs(v.x)) {
            // Gas pushes toward the screen's right, brake toward its left.
            const bool screenRight = (v.x > 0) != (r.currentMirror != 0);
            const char* button = screenRight ? "gasButton" : "brakeButton";
            const int held = pedal_;
            if (held)
                rec.touch(held == 1 ? "gasButton" : "brakeButton", TouchPhase::Ended, kPedalFinger),
                    pedal_ = 0;
            rec.tap(button, kTapFinger);
            rec.tap(button, kTapFinger);
            holdPedal(rec, held == 2);
            lastSurge_ = r.roundedTime;
        }
    }
    (void)d;
}

// In a rotation race the world's gravity turns with the view and the button only reverses it, so neither
// side is always "down": the autopilot takes the side whose pull points most into the surface it follows
// and along the way the course runs (a pull along the road carries the car on as a fall would), and keeps
// it until the other side is clearly better.
bool Autopilot::rotationSide(qv::race::RaceContext& r, int frame) {
    const engine::Vec2 G = engine::physics::World::current().gravity();
    const double gl = std::hypot(G.x, G.y);
    if (gl <= 0) return r.gravityFlipped != 0;
    const Vec n = normals_[cursor_];
    const Vec ahead = unit(course_[(cursor_ + (backFor_ >= 0 ? course_.size() - 1 : 1)) % course_.size()] -
                           course_[cursor_]);
    Vec want = unit(ahead * kRotationRoadAlong - n);
    // Inside a loop the pull that carries the car round points out from the loop's centre and on round it
    // (the loop is driven anticlockwise on screen, clockwise on a mirrored level).
    const Vec p{r.bodyGroup->x, r.bodyGroup->y};
    const double clock = r.roundedTime;
    // Stalled in a loop (too slow for the pull it had, or wedged in a corner), the car drops the loop's rule
    // for a while: gravity takes it back to the road and the loop is tried again.
    bool inLoop = false;
    for (const levelgen::Loop& l : t_.loops)
        if (length(p - l.centre) < l.inradius * kRotationLoopReach && clock >= loopSkipUntil_ &&
            backFor_ < 0) {
            const Vec out = unit(p - l.centre);
            want = unit(out + Vec{out.y, -out.x} * (kRotationAlong * t_.carScale));
            inLoop = true;
        }
    // recent_ still holds the position of a second ago in this frame's slot.
    const Vec then = recent_[static_cast<std::size_t>(frame) % recent_.size()];
    if (inLoop && recentCount_ > static_cast<int>(recent_.size()) && length(p - then) < kStallReach &&
        clock - loopSkipUntil_ > 1) {
        loopSkipUntil_ = clock + kRotationLoopSkip, want = unit(ahead * kRotationRoadAlong - n);
        if (trace_)
            std::fprintf(stderr, "  loop left at (%.0f, %.0f), stalled in a rotation race\n", p.x, p.y);
    }
    // The unflipped pull's worth; the flipped one's is its negative.
    const double worth = (G.x * want.x + G.y * want.y) / gl;
    const bool flipped = r.gravityFlipped != 0;
    const double now = flipped ? -worth : worth;
    if (trace_ && r.roundedTime - lastRotationTrace_ >= 1) {
        lastRotationTrace_ = r.roundedTime;
        std::fprintf(stderr, "  rotation %.0f gravity (%.1f, %.1f) worth %.2f\n", r.rotation, G.x, G.y, now);
    }
    return now < -kRotationTurn ? !flipped : flipped;
}

// In a rotation race the pull thrown along the course can carry the car over a checkpoint (or past the
// finish) through the air, and that lap would not count: like a player, the autopilot drives back for a
// sensor it has just passed uncounted, then on again. Not on levels with portals, whose exits may leave
// the car past a sensor on purpose.
void Autopilot::watchSensors(qv::race::RaceContext& r) {
    if (!sensorsRead_) {
        sensorsRead_ = true;
        const auto* checkpoints = r.kind<qv::race::Checkpoints>();
        const auto* finish = r.kind<qv::race::Finish>();
        if (!r.levelLoad || !r.levelLoad->portalsIn.empty() || !checkpoints ||
            checkpoints->checkPointSensors.size() != 2 || !finish || !finish->finishSensor)
            return;
        std::vector<Vec> at;
        for (const auto& c : checkpoints->checkPointSensors) at.push_back({c->x, c->y});
        at.push_back({finish->finishSensor->x, finish->finishSensor->y});
        for (const Vec s : at) {
            std::size_t best = 0;
            for (std::size_t i = 0; i < course_.size(); ++i)
                if (length(course_[i] - s) < length(course_[best] - s)) best = i;
            sensorAt_.push_back(best);
        }
    }
    if (sensorAt_.empty()) return;
    const int next = r.checkPoint1Count == 0 ? 0 : r.checkPoint2Count == 0 ? 1 : 2;
    if (backGaveUp_ != next) backGaveUp_ = -1;
    // How many course points the car is past the sensor (negative: before it).
    const int n = static_cast<int>(course_.size());
    const int past = (static_cast<int>(cursor_) -
                      static_cast<int>(sensorAt_[static_cast<std::size_t>(next)]) + n + n / 2) %
                         n -
                     n / 2;
    if (backFor_ >= 0) {
        // Counted (on again), back beyond it without (given up), or too long about it.
        if (backFor_ != next)
            backFor_ = -1;
        else if (past < -kBackPast || r.roundedTime - backFrom_ > kBackFor)
            backFor_ = -1, backGaveUp_ = next;
        if (backFor_ < 0 && trace_)
            std::fprintf(stderr, "  on again at (%.0f, %.0f)\n", r.bodyGroup->x, r.bodyGroup->y);
        return;
    }
    if (backGaveUp_ != next && past >= kBackPast && past <= kBackReach) {
        backFor_ = next, backFrom_ = r.roundedTime;
        if (trace_)
            std::fprintf(stderr, "  back for sensor %d at (%.0f, %.0f)\n", next + 1, r.bodyGroup->x,
                         r.bodyGroup->y);
    }
}

void Autopilot::zeroGDrive(ScriptRecorder& rec, qv::race::RaceContext& r, qv::race::Drive& d) {
    const qv::Globals& g = qv::globals();
    if (!d.stick || !d.stick->group()) return;
    holdPedal(rec, false);
    // Thrust towards a point a little way along the course, braking what points elsewhere.
    const Vec p{r.bodyGroup->x, r.bodyGroup->y};
    Vec target = course_[(cursor_ + 3) % course_.size()];
    // A gravity course's points lie higher over the surface than a zero-gravity one's: flown in zero
    // gravity (against the level's own), the car keeps as low as on a zero-gravity course, under the top of
    // the checkpoints that stand on the road (level 16's first).
    const double up = g.playingOpp && !zeroG_ ? kGravityUp : kZeroUp;
    target = target - normals_[(cursor_ + 3) % course_.size()] * (up - kZeroUp);
    // Aimed a little away from the surface it follows: a car that slides along the rock on its locked
    // wheels sticks there.
    const Vec n = normals_[cursor_];
    const double height = (p.x - course_[cursor_].x) * n.x + (p.y - course_[cursor_].y) * n.y + up;
    const double lift = kLift * std::clamp((kClear - height) / kClear, 0.0, 1.0);
    Vec want = unit(unit(target - p) + n * lift) * choices_.cruise;
    const Vec v{r.bodyPhys->linearVelocity().x, r.bodyPhys->linearVelocity().y};
    // Wedged against something the course does not know (a platform's end), a quick car can thrust at
    // it for good: after a second with hardly any speed it backs off to one side for a moment, to the
    // other side the next time.
    const double now = r.roundedTime;
    if (rec.frame() != lastZeroFrame_ + 1 || length(v) > 60) zeroSlowSince_ = now;
    lastZeroFrame_ = rec.frame();
    if (now - zeroSlowSince_ > 1.0 && now >= dodgeUntil_) {
        dodgeUntil_ = now + 0.8, dodgeSide_ = -dodgeSide_, zeroSlowSince_ = now;
        if (trace_) std::fprintf(stderr, "  wedged at (%.0f, %.0f): backing off\n", p.x, p.y);
    }
    if (now < dodgeUntil_) {
        const Vec u = unit(target - p);
        want = unit(Vec{-u.x - dodgeSide_ * u.y, -u.y + dodgeSide_ * u.x}) * choices_.cruise;
    }
    const Vec aim = want - v;
    if (length(aim) < 1) return;
    pushStick(rec, d, aim, target, r.bodyGroup->rotation);
}

void Autopilot::pushStick(ScriptRecorder& rec, qv::race::Drive& d, Vec aim, Vec target, double bodyRotation) {
    const qv::Globals& g = qv::globals();
    const qv::race::RaceContext& r = *d.ctx;
    // The world direction as the stick's angle (clockwise from up), through the view the stick reads.
    double a = std::atan2(aim.x, -aim.y) * 180 / kPi;
    if (r.currentMirror)
        a = -a;
    else if (r.currentInvert)
        a = 180 - a;
    else if (g.rotationLevel)
        a += r.rotation;
    if (trace_ && rec.frame() % 60 == 30)
        std::fprintf(stderr, "  target (%.0f, %.0f) aim %.0f deg stick %.1f rot %.0f\n", target.x, target.y,
                     a, d.stick->angle(), bodyRotation);
    a *= kPi / 180;
    const engine::Vec2 c = d.stick->group()->localToContent({0, 0});
    if (!stickHeld_) rec.touchAt(c.x, c.y, TouchPhase::Began, kStickFinger), stickHeld_ = true;
    rec.touchAt(c.x + 60 * std::sin(a), c.y - 60 * std::cos(a), TouchPhase::Moved, kStickFinger);
}

}  // namespace rivals
