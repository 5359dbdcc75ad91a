// The player's driver in a boss battle: it waits out the fight's cut-scene, flies at the boss wherever it
// lands and meets it wheels first (only the wheels hurt it), waits in the arena while the boss is hidden,
// and once the boss is beaten flies out through the arena's opened door and takes up the course again.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/state/globals.hpp"
#include "boss_eighteen.hpp"
#include "player.hpp"
#include "race/boss_battle.hpp"
#include "race/driving.hpp"
#include "race/level_objects.hpp"
#include "race/race_context.hpp"

namespace rivals {

using engine::testing::ScriptRecorder;
using levelgen::Vec;

namespace {

// Flying at the boss: far off it steers for kRamCruise px/s on the line; within kRamNear px it turns the
// wheels to the boss and coasts in, braking above kRamTop px/s and pushing again below kRamSlow.
constexpr double kRamCruise = 450, kRamNear = 300, kRamTop = 400, kRamSlow = 40;
// Waiting in the arena: the speed it holds there.
constexpr double kHoverSpeed = 300;
// Waiting for the boss: the circle it flies (px, px/s).
constexpr double kCircleRadius = 200, kCircleSpeed = 250;
// Closer than this (px) to where it goes next it leaves the course and flies straight there.
constexpr double kDirectReach = 1200;
// Rezur first: the laps before this one gather the coins the fight costs (a fireball takes 25).
constexpr int kFightOnLap = 1;
// Slower than kStuckSpeed px/s for a second on its way: it takes the course's way for kCourseFor s.
constexpr double kStuckSpeed = 30, kCourseFor = 4;

// (Hits need the boss where the car can reach it: it is flown at only while it shows.)
// Where the car leaves each arena once the boss is beaten: just past the door it slammed shut.
Vec wayOut(int level) {
    return level == 9 ? Vec{-3150, -2250} : Vec{1700, -3000};
}

}  // namespace

void PlayerDriver::aimVelocity(ScriptRecorder& rec, qv::race::RaceContext& r, qv::race::Drive& d, Vec want) {
    const Vec v{r.bodyPhys->linearVelocity().x, r.bodyPhys->linearVelocity().y};
    const Vec e = want - v;
    if (length(e) < 30) {
        setPedal(rec, 0);
        return;
    }
    // One change a glance: the thumb, or the gas once the stick points the way.
    if (pedal_ != 1 && length(aimed_) > 0 && (aimed_.x * e.x + aimed_.y * e.y) / length(e) > 0.85)
        setPedal(rec, 1);
    else
        pushStick(rec, d, e);
}

bool PlayerDriver::fightBoss(ScriptRecorder& rec, qv::race::RaceContext& r, qv::race::Drive& d) {
    qv::race::BossBattle* b = qv::race::bossBattle();
    if (!b) return false;
    if (r.level == 18) {
        if (!eighteen_) eighteen_ = std::make_shared<BossEighteen>();
        return eighteen_->act(*this, rec, r, d);
    }
    if (r.inPortal) return true;  // the cut-scene carries the car into the arena
    const Vec p{r.bodyGroup->x, r.bodyGroup->y};
    if (r.gravityMode == "norm") return true;  // (the arena's normal-gravity spell)
    const Vec v{r.bodyPhys->linearVelocity().x, r.bodyPhys->linearVelocity().y};
    auto at = [](const auto& o) { return Vec{o->x, o->y}; };
    auto flyTo = [&](Vec to) {
        if (trace_ && now_ - lastTrace_ < 0.01)
            std::fprintf(stderr, "  flying to (%.0f, %.0f) fight %d won %d hits %d\n", to.x, to.y,
                         r.bossFightStarted, qv::globals().bossBattleWon, r.pigHit);
        const double dist = length(to - p);
        // Far off, the way round the cave is the course's, clear of the rock; near, straight at it.
        // Stuck on the rock on the way straight there (a car whose wheels touch it in zero gravity hangs
        // on): the course's way, clear of the rock, for a while.
        if (length(v) > kStuckSpeed) directSlowSince_ = now_;
        if (now_ - directSlowSince_ > 1.0) courseUntil_ = now_ + kCourseFor, directSlowSince_ = now_;
        if (dist > kDirectReach || now_ < courseUntil_) {
            if (pedal_ != 1) return setPedal(rec, 1), true;
            return zeroGDrive(rec, r, d), true;
        }
        aimVelocity(rec, r, d, dist > 1 ? unit(to - p) * std::min(kHoverSpeed, 1.5 * dist) : Vec{0, 0});
        return true;
    };
    // The way of a battle: the cave flown in zero gravity to the red wheel and the arrow (its
    // checkpoints), then to the arena's sound sensor, which starts the fight; after it out of the arena and
    // on to the finish, round again while laps are left.
    auto nextMark = [&]() -> Vec {
        const auto& marks = r.kind<qv::race::Checkpoints>()->checkPointSensors;
        if (r.checkPoint1Count == 0 && !marks.empty()) return at(marks[0]);
        if (r.checkPoint2Count == 0 && marks.size() > 1) return at(marks[1]);
        return at(r.kind<qv::race::Finish>()->finishSensor);
    };
    // Up to the fight the course's way: the cave's checkpoints, then along the ceiling into the arena's
    // portal, whose cut-scene starts the fight.
    if (!r.bossFightStarted) {
        if (r.checkPoint1Count > 0 && r.checkPoint2Count > 0 && r.lapCount >= kFightOnLap) toArena_ = true;
        if (!toArena_) return flyTo(nextMark());
        if (r.level == 9 && !overArena_ && nineBeforeFight(rec, r, d, p)) return true;
        auto* o = r.kind<qv::race::Furniture>();
        if (!o || !o->soundSensor) return flyTo(nextMark());
        // Over the arena, then down onto its sound sensor.
        const Vec sensor = at(o->soundSensor), over = sensor + Vec{0, -500};
        if (!overArena_ && length(over - p) < 150) overArena_ = true;
        const Vec to = overArena_ ? sensor : over;
        const double dist = length(to - p);
        aimVelocity(rec, r, d, unit(to - p) * std::min(kHoverSpeed, 1.5 * dist));
        return true;
    }
    if (!fightSeen_) fightSeen_ = true, arenaAt_ = p;
    if (r.level == 9 && fightNine(rec, r, d)) return true;
    if (qv::globals().bossBattleWon) {
        const Vec out = wayOut(r.level);
        if (!outOfArena_ && length(out - p) < 120) {
            outOfArena_ = true;
            if (trace_) std::fprintf(stderr, "  out of the arena at %.2f s\n", r.roundedTime);
        }
        return flyTo(outOfArena_ ? nextMark() : out);
    }
    // While the boss is hidden it keeps moving round the spot it was set down on: its fire is aimed
    // where the car is when it shoots, and a car that waits still takes every shot.
    if (!b->pig || !r.enemyContact || !b->pig->isVisible) {
        const double turn = now_ * kCircleSpeed / kCircleRadius;
        const Vec to = arenaAt_ + Vec{std::cos(turn), std::sin(turn)} * kCircleRadius;
        aimVelocity(rec, r, d, unit(to - p) * std::min(kHoverSpeed, 1.5 * length(to - p)));
        return true;
    }
    const Vec target{b->pig->x, b->pig->y + (r.level == 9 ? 0 : 15)};
    const double dist = length(target - p);
    if (dist < 1) return true;
    const Vec u = unit(target - p);
    const double along = v.x * u.x + v.y * u.y;
    const Vec side = v - u * along;
    if (dist > kRamNear) {
        aimVelocity(rec, r, d, u * std::min(kRamCruise, 1.5 * dist));
    } else if (along < kRamSlow) {
        aimVelocity(rec, r, d, u * (kRamSlow * 2));
    } else {
        // Wheels to the boss: the stick the other way; the gas only to brake a fast approach.
        coastWheelsFirst(rec, d, unit(u * -1 - side * 0.01), along);
    }
    return true;
}

void PlayerDriver::coastWheelsFirst(ScriptRecorder& rec, qv::race::Drive& d, Vec away, double along) {
    const int want = along > kRamTop ? 1 : 0;
    if (pedal_ != want && (want == 0 || (aimed_.x * away.x + aimed_.y * away.y) > 0.85))
        setPedal(rec, want);
    else
        pushStick(rec, d, away);
}

}  // namespace rivals
