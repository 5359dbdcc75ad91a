#include "boss_nine.hpp"

#include <algorithm>
#include <cstdio>

#include "app/state/globals.hpp"
#include "player.hpp"
#include "race/boss_battle.hpp"
#include "race/objects/checkpoints.hpp"
#include "race/objects/finish.hpp"
#include "race/race_context.hpp"

namespace rivals {

using engine::testing::ScriptRecorder;
using levelgen::Vec;

namespace nine {

namespace {

// Chasing one coin creature longer than this (s) it gives it up.
constexpr double kChaseFor = 30;
// The arena's lock block stands at x -3300 from y -2550 down (its room side at -3420); its ledge runs from
// x -4100 to the lock block, y -2045 to -1925, with its sound sensor on top.
constexpr double kLockX = -3300, kLockTop = -2550;
constexpr double kLedgeLeft = -4100, kLedgeTop = -2045, kLedgeBottom = -1925;
const Vec kOverArena{-3790, -2520};
// It goes for a boss that has not been hit at its spot yet, within kReach px, until kGoFor s after it
// landed there (it hops on at 2.5 s); otherwise it parks kBeside px left of the next spot (the open side:
// the lock block is on the right of the nearest spots).
constexpr double kReach = 300, kGoFor = 2.45, kBeside = 35;
// The battle's laps after the win: the second checkpoint is met along the ceiling from this far left (a
// portal's mouth is under it); a waypoint counts as reached this near (px).
constexpr double kAlongCeiling = 1000, kTurnAt = 150;

int nearestSpot(Vec at) {
    int best = 1;
    for (int k = 2; k <= 6; ++k) {
        const auto a = qv::race::bossSpotPoint(9, k), b = qv::race::bossSpotPoint(9, best);
        if (length(Vec{a.x, a.y} - at) < length(Vec{b.x, b.y} - at)) best = k;
    }
    return best;
}

// The way to `to` clear of the arena's rock (in zero gravity a car whose wheels touch rock hangs there):
// round the ledge's open left end between under and over it, over the lock block past it.
Vec wayTo(Vec p, Vec to) {
    const bool under = p.y > kLedgeBottom - 30 && p.x > kLedgeLeft - 60, over = to.y < kLedgeTop;
    if (under && over && to.x > kLedgeLeft - 200)
        return Vec{kLedgeLeft - 140, (kLedgeTop + kLedgeBottom) / 2};
    if ((p.x - kLockX) * (to.x - kLockX) >= 0) return to;
    const double t = (kLockX - p.x) / (to.x - p.x), y = p.y + t * (to.y - p.y);
    return y > kLockTop - 150 ? Vec{kLockX, kLockTop - 250} : to;
}

}  // namespace

std::optional<Vec> Tactics::beforeFight(const std::vector<qv::EnemyBox>& enemies, Vec p, double now) {
    std::optional<Vec> coin;
    std::shared_ptr<engine::DisplayObject> which;
    for (const auto& e : enemies) {
        const auto m = e.enemy.lock();
        if (!m || !m->parent() || qv::race::objType(m.get()) != "enemyCoins") continue;
        if (std::any_of(givenUp_.begin(), givenUp_.end(), [&](const Tracked& t) { return t.is(m); }))
            continue;
        const Vec at{m->x, m->y};
        if (coin && length(at - p) >= length(*coin - p)) continue;
        coin = at, which = m;
    }
    if (coin) {
        if (!chased_.is(which)) chased_.set(which), chasedSince_ = now;
        if (now - chasedSince_ > kChaseFor) givenUp_.emplace_back().set(which);
        return wayTo(p, *coin);
    }
    // Into the arena from above: its sound sensor lies on the ledge, left of the lock block.
    const Vec over = wayTo(p, kOverArena);
    return length(over - p) < kTurnAt && over.x < kLockX ? std::nullopt : std::optional<Vec>(over);
}

Tactics::Move Tactics::fight(Vec p, bool shows, Vec boss, int hits, double now) {
    // (A boss that lands on the parked car's wheels is hit as it lands: the hits before this glance.)
    if (shows && (landedAt_ < 0 || length(boss - bossAt_) > 30))
        landedAt_ = now, bossAt_ = boss, hitsAt_ = hitsSeen_;
    hitsSeen_ = hits;
    if (shows && hits == hitsAt_ && now - landedAt_ < kGoFor && length(boss - p) < kReach)
        return {Kind::Ram, boss};
    const auto n = qv::race::bossSpotPoint(9, nearestSpot(bossAt_) % 6 + 1);
    const Vec next{n.x - kBeside, n.y}, way = wayTo(p, next);
    return {length(way - next) < 1 ? Kind::Park : Kind::Fly, way};
}

Vec Tactics::afterWin(Vec p, Vec first, Vec second, Vec finish, int lapCount, bool firstTaken,
                      bool secondTaken) {
    if (lapCount != lap_) lap_ = lapCount, underCeiling_ = overFinish_ = false;
    if (!firstTaken) return first;
    if (!secondTaken) {
        const Vec under{second.x - kAlongCeiling, second.y};
        if (!underCeiling_ && length(under - p) < kTurnAt) underCeiling_ = true;
        return underCeiling_ ? second : under;
    }
    // Back along the ceiling, then straight down onto the finish line.
    const Vec over{finish.x, second.y + 150};
    if (!overFinish_ && length(over - p) < kTurnAt) overFinish_ = true;
    return overFinish_ ? finish : over;
}

}  // namespace nine

namespace {

// Flying (px/s): between marks, and at the boss from afar.
constexpr double kFlySpeed = 300, kRamCruise = 450;
// Ramming: within kRamNear px, once it comes in faster than kRamIn px/s, it turns the wheels to the boss
// and coasts (`coastWheelsFirst`).
constexpr double kRamNear = 300, kRamIn = 220;
// Parked: within this of its place (px) and slower than this (px/s).
constexpr double kParkedAt = 30, kParkedSpeed = 80;
// Slower than kStuckSpeed px/s for a second it backs off the rock for kBackFor s.
constexpr double kStuckSpeed = 30, kBackFor = 1;

}  // namespace

bool PlayerDriver::nineBeforeFight(ScriptRecorder& rec, qv::race::RaceContext& r, qv::race::Drive& d, Vec p) {
    const auto to = nine_.beforeFight(r.kind<qv::race::BossEnemies>()->enemyTable, p, now_);
    if (!to) return false;
    if (trace_ && now_ - lastTrace_ < 0.01) std::fprintf(stderr, "  to (%.0f, %.0f)\n", to->x, to->y);
    aimVelocity(rec, r, d, unit(*to - p) * kFlySpeed);
    return true;
}

bool PlayerDriver::fightNine(ScriptRecorder& rec, qv::race::RaceContext& r, qv::race::Drive& d) {
    qv::race::BossBattle* b = qv::race::bossBattle();
    const Vec p{r.bodyGroup->x, r.bodyGroup->y};
    const Vec v{r.bodyPhys->linearVelocity().x, r.bodyPhys->linearVelocity().y};
    auto at = [](const auto& o) { return Vec{o->x, o->y}; };
    if (qv::globals().bossBattleWon) {
        const auto* checkpoints = r.kind<qv::race::Checkpoints>();
        const auto* finish = r.kind<qv::race::Finish>();
        if (!checkpoints || checkpoints->checkPointSensors.size() < 2 || !finish || !finish->finishSensor)
            return false;
        const auto& marks = checkpoints->checkPointSensors;
        const Vec to = nine_.afterWin(p, at(marks[0]), at(marks[1]), at(finish->finishSensor), r.lapCount,
                                      r.checkPoint1Count > 0, r.checkPoint2Count > 0);
        if (length(v) > kStuckSpeed) directSlowSince_ = now_;
        if (now_ - directSlowSince_ > 1.0) courseUntil_ = now_ + kBackFor, directSlowSince_ = now_;
        aimVelocity(rec, r, d, (now_ < courseUntil_ ? unit(p - to) : unit(to - p)) * kRamCruise);
        return true;
    }
    if (!b) return false;
    // What a person sees: where the boss stands, whether it shows, and the hits it took.
    const bool shows = b->pig && b->pig->alpha > 0.5;
    const auto m = nine_.fight(p, shows, shows ? at(b->pig) : p, r.pigHit, now_);
    const double dist = length(m.to - p);
    using Kind = nine::Tactics::Kind;
    if (m.kind == Kind::Fly) {
        aimVelocity(rec, r, d, unit(m.to - p) * kFlySpeed);
        return true;
    }
    if (m.kind == Kind::Park) {
        if (dist > kParkedAt || length(v) > kParkedSpeed) {
            aimVelocity(rec, r, d, dist > 1 ? unit(m.to - p) * std::min(kRamCruise, 1.5 * dist) : Vec{0, 0});
            return true;
        }
        // There: the gas off and the stick away from the spot (on the right), so the wheels face it.
        if (pedal_ != 0)
            setPedal(rec, 0);
        else
            pushStick(rec, d, Vec{-1, 0});
        return true;
    }
    // In roof first until it comes fast enough, then turned wheels first and coasting.
    const Vec u = unit(m.to - p);
    const double along = v.x * u.x + v.y * u.y;
    if (dist > kRamNear || along < kRamIn) {
        aimVelocity(rec, r, d, u * (dist > kRamNear ? kRamCruise : kRamIn + 80));
        return true;
    }
    coastWheelsFirst(rec, d, u * -1, along);
    return true;
}

}  // namespace rivals
