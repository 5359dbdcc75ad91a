#include "player.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/state/globals.hpp"
#include "engine/physics/world.hpp"
#include "race/driving.hpp"
#include "race/race_context.hpp"

namespace rivals {

using engine::TouchPhase;
using engine::testing::ScriptRecorder;
using levelgen::Vec;

namespace {

constexpr double kPi = 3.14159265358979323846;
// A glance at the race every kGlanceMin to kGlanceMax seconds.
constexpr double kGlanceMin = 0.1, kGlanceMax = 0.25;
// Nothing gained along the course for this long (seconds): the player has given up. In a rotation race
// a car stopped where the pull holds it gets on once the view has turned on (up to half a turn).
constexpr double kStuckAfter = 15, kRotationStuckAfter = 40;
// Less than kStallReach px in the last second with a wheel down: stalled (against a step, on a crest); it
// jumps, at most every kStallJumpGap seconds. Standing still (on its roof) it jumps every kStillJumpGap.
constexpr double kStallReach = 80, kStallJumpGap = 1.5, kStillJumpGap = 1.0, kStandStill = 10;
// Lets go of the pedal while the body turns back faster than this (degrees a second) away from the bends.
constexpr double kSpinAt = 60, kBendReach = 300;
// In zero gravity: the speed it steers for, and the clearance it keeps from the rock.
constexpr double kCruise = 500, kClear = 90;
// Backing off a loop's foot for a run-up takes this long (seconds).
constexpr double kBackFor = 1.5;
// Falling faster than this (px/s) onto the end of its surface, the car is not yet on the bend.
constexpr double kFallingOnto = 300;
// Slower than this (px/s) on a loop's entry face, the car has stopped climbing it.
constexpr double kStopOnFace = 120;
// A loop's sensor is passed when the car's middle comes this close (px).
constexpr double kLoopSensorReach = 80;
// A rotation race: gravity is turned over once the other side's pull is worth this much more (cosine);
// on the road a pull along the course counts kRoadAlong of one into the surface, in a loop (within
// kLoopReach inradii of its centre) one round the loop kLoopAlong of one out from its centre. Stalled in
// a loop, the player leaves it to the road for kLoopSkip seconds and tries again.
constexpr double kTurnWorth = 0.1, kRoadAlong = 0.4, kLoopAlong = 0.5, kLoopReach = 1.1, kLoopSkip = 3;
constexpr int kPedalFinger = 1, kGravityFinger = 2, kStickFinger = 3, kTapFinger = 4;

}  // namespace

PlayerDriver::PlayerDriver(const levelgen::Track& t, std::uint32_t seed)
    : t_(t), c_(readCourse(t)), rng_(seed * 2654435761u + 1) {
    cursor_ = progressAt_ = c_.start;
    // What it sees, on stderr: QUORVEX_DRIVE_TRACE=1 a line a second, =N every N tenths of a second.
    if (const char* e = std::getenv("QUORVEX_DRIVE_TRACE"))
        trace_ = true, traceEvery_ = std::atoi(e) > 1 ? std::atoi(e) / 10.0 : 1.0;
}

double PlayerDriver::nextGlance() {
    // xorshift32: the player's own rhythm, the same for the same seed.
    rng_ ^= rng_ << 13, rng_ ^= rng_ >> 17, rng_ ^= rng_ << 5;
    return kGlanceMin + (kGlanceMax - kGlanceMin) * (rng_ % 1000) / 999.0;
}

bool PlayerDriver::setPedal(ScriptRecorder& rec, int want) {
    if (pedal_ == want) return true;
    if (!ready()) return false;
    if (pedal_) rec.touch(pedal_ == 1 ? "gasButton" : "brakeButton", TouchPhase::Ended, kPedalFinger);
    if (want) rec.touch(want == 1 ? "gasButton" : "brakeButton", TouchPhase::Began, kPedalFinger);
    pedal_ = want, lastInput_ = now_;
    return true;
}

bool PlayerDriver::tap(ScriptRecorder& rec, const char* button) {
    if (!ready()) return false;
    rec.tap(button, kTapFinger);
    lastInput_ = now_;
    if (trace_) std::fprintf(stderr, "  %s at %.2f s\n", button, qv::race::currentRace()->roundedTime);
    return true;
}

bool PlayerDriver::flipGravity(ScriptRecorder& rec) {
    if (!ready() || now_ - lastGravity_ < kGravityGap) return false;
    rec.tap("gravity", kGravityFinger);
    lastInput_ = lastGravity_ = now_;
    if (trace_) std::fprintf(stderr, "  gravity over at %.2f s\n", qv::race::currentRace()->roundedTime);
    return true;
}

std::size_t PlayerDriver::nearest(Vec p) {
    // The nearest point a little way ahead of the last, so that floor and ceiling are never mixed up.
    std::size_t best = cursor_;
    for (std::size_t k = 0; k < 12; ++k) {
        const std::size_t i = (cursor_ + k) % c_.pts.size();
        if (length(c_.pts[i] - p) < length(c_.pts[best] - p)) best = i;
    }
    return cursor_ = best;
}

bool PlayerDriver::step(ScriptRecorder& rec) {
    qv::race::RaceContext* r = qv::race::currentRace();
    qv::race::Drive* d = qv::race::currentDrive();
    const qv::Globals& g = qv::globals();
    now_ = rec.frame() / 60.0;
    if (!r || !d || now_ < nextGlanceAt_) return true;
    nextGlanceAt_ = now_ + nextGlance();
    // At GO: the gas (in zero gravity the gas starts the car as well).
    if (!going_ && r->gameIsActive == qv::RaceActivity::Running && setPedal(rec, 1))
        going_ = true, lastProgress_ = now_;
    if (trace_ && r->bossFightStarted && now_ - lastTrace_ >= traceEvery_)
        std::fprintf(stderr, "battle: active %d portal %d won %d lost %d hits %d Rezur %d\n",
                     static_cast<int>(r->gameIsActive), r->inPortal, qv::globals().bossBattleWon,
                     g.bossBattleLost, r->pigHit, g.coinsCollected);
    if (!going_ || r->gameIsActive != qv::RaceActivity::Running || !r->carReady || !r->bodyPhys ||
        !r->bodyGroup)
        return true;
    // A gravity gate (a race against the level's own gravity) builds the pedals afresh under the finger: a
    // pedal held through it presses nothing, so the finger comes up (and goes down again once the drive
    // next asks for a pedal).
    if (r->gravityMode != mode_ && g.playingOpp && ready()) {
        if (!mode_.empty() && pedal_)
            rec.touch(pedal_ == 1 ? "gasButton" : "brakeButton", TouchPhase::Ended, kPedalFinger),
                letGoOf_ = pedal_, pedal_ = 0, lastInput_ = now_;
        // Come into gravity over the ceiling, the pull is to be turned to it; over the floor it stays down.
        if (!mode_.empty()) {
            const std::size_t at = nearest({r->bodyGroup->x, r->bodyGroup->y});
            wantFlipped_ = at >= c_.ceilingFrom && at < c_.ceilingTo;
        }
        mode_ = r->gravityMode;
    }
    const Vec p{r->bodyGroup->x, r->bodyGroup->y};
    if (trace_ && now_ - lastTrace_ >= traceEvery_) {
        lastTrace_ = now_;
        const auto v = r->bodyPhys->linearVelocity();
        std::fprintf(stderr,
                     "t %.2f car (%.0f, %.0f) angle %.0f v (%.0f, %.0f) cursor %zu lap %d cp %d/%d flipped "
                     "%d pedal %d ground %d%d loop %d%d%d\n",
                     r->roundedTime, p.x, p.y, r->bodyGroup->rotation, v.x, v.y, cursor_, r->lapCount,
                     r->checkPoint1Count, r->checkPoint2Count, r->gravityFlipped, pedal_, r->backCanJump,
                     r->frontCanJump, r->loopSensor1Count, r->loopSensor2Count, r->loopSensor3Count);
    }
    // Out of a portal: where is the car now, and on which surface.
    if (r->inPortal)
        wasInPortal_ = true, seen_.clear(), seenAt_.clear();
    else if (wasInPortal_) {
        wasInPortal_ = false;
        std::size_t best = cursor_;
        for (std::size_t i = 0; i < c_.pts.size(); ++i)
            if (length(c_.pts[i] - p) < length(c_.pts[best] - p)) best = i;
        if (length(c_.pts[best] - p) < 250)
            cursor_ = best, wantFlipped_ = best >= c_.ceilingFrom && best < c_.ceilingTo;
    }
    seen_.push_back(p), seenAt_.push_back(now_);
    while (seenAt_.size() > 1 && now_ - seenAt_[1] >= 1.0)
        seen_.erase(seen_.begin()), seenAt_.erase(seenAt_.begin());
    if (fightBoss(rec, *r, *d)) {
        progressAt_ = nearest(p), lastProgress_ = now_;
        return true;
    }
    if (r->gravityMode == "norm")
        gravityDrive(rec, *r);
    else
        zeroGDrive(rec, *r, *d);
    const std::size_t at = nearest(p);
    if (at != progressAt_ || r->inPortal) progressAt_ = at, lastProgress_ = now_;
    if (now_ - lastProgress_ <= (g.rotationLevel ? kRotationStuckAfter : kStuckAfter)) return true;
    std::ostringstream s;
    s << "stuck near (" << static_cast<int>(p.x) << ", " << static_cast<int>(p.y) << ") in lap "
      << r->lapCount << " after checkpoint "
      << (r->checkPoint2Count > 0   ? 2
          : r->checkPoint1Count > 0 ? 1
                                    : 0)
      << " at " << static_cast<int>(r->roundedTime) << " s";
    why_ = s.str();
    return false;
}

void PlayerDriver::gravityDrive(ScriptRecorder& rec, qv::race::RaceContext& r) {
    const qv::Globals& g = qv::globals();
    const Vec p{r.bodyGroup->x, r.bodyGroup->y};
    const auto v = r.bodyPhys->linearVelocity();
    const double carScale = r.carScale;
    const bool down = r.backCanJump || r.frontCanJump;
    const double moved = seen_.size() > 1 && now_ - seenAt_.front() > 0.8 ? length(p - seen_.front()) : 1e9;
    if (g.rotationLevel) {
        wantFlipped_ = rotationSide(r, p, moved);
        if ((r.gravityFlipped != 0) != wantFlipped_) flipGravity(rec);
        bool byLoop = false;
        for (const levelgen::Loop& lp : t_.loops)
            byLoop = byLoop || length(p - lp.centre) < 2.5 * lp.inradius;
        roadHands(rec, r, moved, byLoop);
        return;
    }
    // Over to the ceiling half way up the far bend (or where the climb up it stalls), back to the floor
    // half way down the near one: the car stands on the wall and falls on round.
    const double ahead = (p.x - c_.rightX) * carScale, behind = (p.x - c_.leftX) * carScale;
    // (A climb has stalled when the car no longer rises; a car still coming down fast onto the floor's end
    // is not climbing yet.)
    if (!wantFlipped_ && (ahead > -60 || nearSurface(t_.bendRight, p)) &&
        (p.y < c_.rightMid || (v.y > -20 && v.y < kFallingOnto && p.y < c_.floorEndY - 60)))
        wantFlipped_ = true;
    if (wantFlipped_ && (behind < 60 || nearSurface(t_.bendLeft, p)) &&
        (p.y > c_.leftMid || (v.y < 20 && v.y > -kFallingOnto && p.y > c_.ceilingEndY + 60)))
        wantFlipped_ = false;
    // A loop: gravity over to its top once the car is up its near side (by its first sensor), back once it
    // is over the top and above the far side's sensor. The player glances now and then, so it looks a
    // little wider than the sensor, and knows it is out of the loop once well away from it.
    bool byLoop = false;
    for (const levelgen::Loop& lp : t_.loops) {
        if (length(p - lp.centre) > 2.5 * lp.inradius) continue;
        byLoop = true;
        auto by = [&](int k) { return length(p - lp.sensors[k]) < kLoopSensorReach; };
        // How far along the course the car is from the loop's centre (its far side lies behind).
        const double along = (p.x - lp.centre.x) * carScale * (lp.onCeiling ? -1 : 1);
        const double farSide = (lp.sensors[2].x - lp.centre.x) * carScale * (lp.onCeiling ? -1 : 1);
        if (!by(0)) loopRetry_ = false;
        // Stopped climbing the entry face short of the first sensor (on ice): gravity over at once, and the
        // car falls up across the loop onto its top, past that sensor.
        const double rising = lp.onCeiling ? v.y : -v.y;
        const bool stoppedOnFace = length(p - lp.inFaceMid) < lp.side / 2 + 40 && rising <= 0 &&
                                   std::hypot(v.x, v.y) < kStopOnFace && down;
        if ((by(0) || stoppedOnFace) && !loopMarks_[0] && !loopRetry_)
            loopMarks_[0] = true, wantFlipped_ = !lp.onCeiling;
        else if (loopMarks_[0] && (by(1) || r.loopSensor2Count == 1))
            loopMarks_[1] = true;
        // Over the top and above the far side's sensor (or past it): gravity back, and the car comes down
        // the far side through that sensor; the loop's gates swap once it has.
        if (loopMarks_[1] && !loopMarks_[2] && (along < farSide + 30 || r.loopSensor3Count == 1))
            loopMarks_[2] = true, wantFlipped_ = lp.onCeiling, loopBackAt_ = now_;
        // Came down inside the loop without its gates swapping (thrown back off the far wall): round again.
        if (loopMarks_[2] && r.loopSensor3Count == 0 && now_ - loopBackAt_ > 1.5)
            loopMarks_ = {false, false, false};
    }
    if (!byLoop) loopMarks_ = {false, false, false};
    // Hung in a loop with gravity turned to its top (too slow to go round): gravity back, and round again.
    if (moved < kStallReach && loopMarks_[0] && !loopMarks_[2] && now_ - lastGravity_ > 1.5)
        wantFlipped_ = !wantFlipped_, loopMarks_ = {false, false, false}, loopRetry_ = true;
    if ((r.gravityFlipped != 0) != wantFlipped_) flipGravity(rec);
    roadHands(rec, r, moved, byLoop);
}

// In a rotation race gravity turns with the view (a full turn every 80 s) and the button only reverses
// it, so no side is always "down": the player watches the pull come round and turns it over once the
// other way presses the car into its road (and on along the course) clearly better, then rides it. In a
// loop the pull that carries the car round points out from the loop's centre and on round it.
bool PlayerDriver::rotationSide(qv::race::RaceContext& r, Vec p, double moved) {
    const engine::Vec2 G = engine::physics::World::current().gravity();
    const double gl = std::hypot(G.x, G.y);
    const bool flipped = r.gravityFlipped != 0;
    if (gl <= 0) return flipped;
    const Vec n = c_.normals[cursor_];
    const Vec ahead = unit(c_.pts[(cursor_ + 1) % c_.pts.size()] - c_.pts[cursor_]);
    Vec want = unit(ahead * kRoadAlong - n);
    bool inLoop = false;
    for (const levelgen::Loop& lp : t_.loops)
        if (length(p - lp.centre) < lp.inradius * kLoopReach && now_ >= loopSkipUntil_) {
            const Vec out = unit(p - lp.centre);
            want = unit(out + Vec{out.y, -out.x} * (kLoopAlong * t_.carScale));
            inLoop = true;
        }
    if (inLoop && moved < kStallReach && now_ - loopSkipUntil_ > 1)
        loopSkipUntil_ = now_ + kLoopSkip, want = unit(ahead * kRoadAlong - n);
    const double worth = (G.x * want.x + G.y * want.y) / gl * (flipped ? -1 : 1);
    return worth < -kTurnWorth ? !flipped : flipped;
}

// The pedals and jump on the road: what the hands do whichever way gravity is turned.
void PlayerDriver::roadHands(ScriptRecorder& rec, qv::race::RaceContext& r, double moved, bool byLoop) {
    const Vec p{r.bodyGroup->x, r.bodyGroup->y};
    const auto v = r.bodyPhys->linearVelocity();
    const double carScale = r.carScale;
    const bool down = r.backCanJump || r.frontCanJump;
    // The pedal that turns the wheels the way of the course depends on the view and the side: the player
    // sees the wheels turn the wrong way and swaps.
    // Stopped at the foot of a loop, too slow to climb its entry face: back away for a run-up, then on.
    if (backUntil_ < 0 && moved < kStallReach && down && !loopMarks_[0] && pedal_)
        for (const levelgen::Loop& lp : t_.loops)
            if (length(p - lp.inFaceMid) < lp.side + 60 && setPedal(rec, pedal_ == 1 ? 2 : 1)) {
                backUntil_ = now_ + kBackFor;
                if (trace_) std::fprintf(stderr, "  backing off the loop at (%.0f, %.0f)\n", p.x, p.y);
                return;
            }
    if (backUntil_ >= 0) {
        if (now_ < backUntil_) return;
        if (setPedal(rec, pedal_ == 1 ? 2 : 1)) backUntil_ = -1, seen_.clear(), seenAt_.clear();
        return;
    }
    if (r.backWheelJoint && pedal_) {
        const double speed = r.backWheelJoint->motorSpeed();
        const bool forward = (speed > 0) == (carScale > 0);
        if (speed != 0 && r.gasPressed1 + r.brakePressed1 == 1 && !forward)
            setPedal(rec, pedal_ == 1 ? 2 : 1);
    }
    // Over a crest the wheels' torque turns the body back onto its roof: let go while it turns back fast,
    // away from loops and bends, and press again once the turn has slowed.
    {
        const double spin = r.bodyPhys->angularVelocity() * carScale;
        const bool free =
            !byLoop && !nearSurface(t_.bendRight, p, kBendReach) && !nearSurface(t_.bendLeft, p, kBendReach);
        if (!spinning_ && free && spin < -kSpinAt)
            spinning_ = true;
        else if (spinning_ && (spin > -kSpinAt / 3 || !free))
            spinning_ = false;
        if (spinning_ && pedal_) {
            const int held = pedal_;
            if (setPedal(rec, 0)) letGoOf_ = held;
        } else if (!spinning_ && !pedal_ && letGoOf_) {
            if (setPedal(rec, letGoOf_)) letGoOf_ = 0;
        }
    }
    // Stalled against a step or on a crest: a jump. Standing still (on its roof): a jump now and then,
    // and the pedal pressed afresh, which turns a car whose wheels touch nothing.
    if (std::hypot(v.x, v.y) > kStandStill) stillSince_ = now_;
    if (moved < kStallReach && down && now_ - lastJump_ > kStallJumpGap && !loopMarks_[0]) {
        if (tap(rec, "jumpButton")) lastJump_ = now_;
    } else if (now_ - stillSince_ > 0.5) {
        if (now_ - lastJump_ > kStillJumpGap && tap(rec, "jumpButton"))
            lastJump_ = now_;
        else if (pedal_ && now_ - lastRepress_ > 0.6) {
            const int held = pedal_;
            if (setPedal(rec, 0)) letGoOf_ = held, lastRepress_ = now_;
        }
    }
    if (!pedal_ && letGoOf_ && !spinning_ && setPedal(rec, letGoOf_)) letGoOf_ = 0;
}

void PlayerDriver::zeroGDrive(ScriptRecorder& rec, qv::race::RaceContext& r, qv::race::Drive& d) {
    if (!d.stick || !d.stick->group() || !ready()) return;
    // Come through a gate, the boost is pressed afresh.
    if (qv::globals().playingOpp && pedal_ != 1 && setPedal(rec, 1)) return;
    // The thumb on the stick, pushed towards a point a little way along the course, away from the rock
    // when close to it (on its locked wheels a car that touches the rock sticks there), against the drift.
    const Vec p{r.bodyGroup->x, r.bodyGroup->y};
    const Vec target = c_.pts[(cursor_ + 3) % c_.pts.size()];
    const Vec n = c_.normals[cursor_];
    const double height = (p.x - c_.pts[cursor_].x) * n.x + (p.y - c_.pts[cursor_].y) * n.y + kZeroUp;
    const double lift = std::clamp((kClear - height) / kClear, 0.0, 1.0);
    const Vec v{r.bodyPhys->linearVelocity().x, r.bodyPhys->linearVelocity().y};
    Vec want = unit(unit(target - p) + n * lift) * kCruise;
    // Wedged against something the course does not know (a platform's end): after a second with hardly
    // any speed it backs off to one side for a moment, the other side the next time.
    if (length(v) > 60) zeroSlowSince_ = now_;
    if (now_ - zeroSlowSince_ > 1.0 && now_ >= dodgeUntil_)
        dodgeUntil_ = now_ + 0.8, dodgeSide_ = -dodgeSide_, zeroSlowSince_ = now_;
    if (now_ < dodgeUntil_) {
        const Vec u = unit(target - p);
        want = unit(Vec{-u.x - dodgeSide_ * u.y, -u.y + dodgeSide_ * u.x}) * kCruise;
    }
    pushStick(rec, d, want - v);
}

bool PlayerDriver::pushStick(ScriptRecorder& rec, qv::race::Drive& d, Vec aim) {
    const qv::Globals& g = qv::globals();
    const qv::race::RaceContext& r = *d.ctx;
    if (length(aim) < 1 || !ready() || !d.stick || !d.stick->group()) return false;
    double a =
        std::atan2(aim.x, -aim.y) * 180 / kPi;  // the stick's angle, clockwise from up, as the view shows it
    if (r.currentMirror)
        a = -a;
    else if (r.currentInvert)
        a = 180 - a;
    else if (g.rotationLevel)
        a += r.rotation;
    a *= kPi / 180;
    const engine::Vec2 c = d.stick->group()->localToContent({0, 0});
    // The controls are built afresh when the gravity changes: the thumb goes down on the new stick.
    if (!stickOf_.is(d.stick)) stickHeld_ = false, stickOf_.set(d.stick);
    if (!stickHeld_) rec.touchAt(c.x, c.y, TouchPhase::Began, kStickFinger), stickHeld_ = true;
    rec.touchAt(c.x + 60 * std::sin(a), c.y - 60 * std::cos(a), TouchPhase::Moved, kStickFinger);
    lastInput_ = now_, aimed_ = unit(aim);
    return true;
}

}  // namespace rivals
