// Level 18's battle is flown in zero gravity through a cave whose floor course runs through two loops the
// flight cannot enter, so the driver keeps a way of its own, read off the level's shape: up between the
// floor's skulls, through the coin creatures and down beside the second loop to the chain wheel; up the
// right wall past the lower deck, along the ceiling through the gauntlets' switch and their opened cage;
// down into the arena. In the fight it rams the first form wheels first while it shows above the arena
// deck, and waits over the gravity switch while the boss is under the deck: the boss's spell there turns
// normal gravity on, and the car, set down on the switch, turns it off again. The second form is struck
// only by the gold ball: the car takes the ball on its rope and circles the boss, so the ball it tows
// swings in. Then out over the arena through the finish and round the laps left.
#include "boss_eighteen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/state/globals.hpp"
#include "player.hpp"
#include "race/boss_battle.hpp"
#include "race/driving.hpp"
#include "race/level_objects.hpp"
#include "race/race_context.hpp"

namespace rivals {

using levelgen::Vec;

namespace {

// Cruising between waypoints, and the reach at which a waypoint counts as passed (px/s, px).
constexpr double kCruise = 420, kReach = 110;
// The arena deck (its top at -2820, 120 thick, x -1500..1500) with a margin; the way round it is by its
// left end, since the arena's door closes the right one during the fight.
constexpr double kDeckLeft = -1560, kDeckRight = 1560, kDeckTop = -2880, kDeckBottom = -2640;
constexpr double kRoundX = -1760, kRoundAbove = -3020, kRoundBelow = -2500;
// Where the car waits for the boss's gravity spell: over the gravity switch, wheels down.
constexpr Vec kOverSwitch{0, -2945};
// Circling the second form (px from the middle of its body, px/s), a quarter turn ahead of the car.
constexpr double kOrbitRadius = 270, kOrbitSpeed = 360, kOrbitLead = 0.7;
// Waiting out the boss's shots at a spot (s), circling it this wide and fast (px, px/s).
constexpr double kShotsFor = 2.5, kDodgeSpeed = 400;
// The sweep across the line of fire over the deck runs between these heights; a boss closer than
// kRamAtOnce when it lands is rammed at once.
constexpr double kDodgeHigh = -3800, kDodgeLow = -2990, kRamAtOnce = 450;
// Ramming the first form: far off the car closes at kRamCruise; within kRamNear it turns the wheels to
// the boss and coasts in, braking above kRamTop px/s and pushing again below kRamSlow.
constexpr double kRamCruise = 420, kRamNear = 300, kRamTop = 400, kRamSlow = 40;
// Slower than kStuck px/s for kStuckFor s on the way: it backs off for kBackFor s.
constexpr double kStuck = 35, kStuckFor = 1.2, kBackFor = 0.8;

// Up between the second and third skulls to the coin creatures under the lower deck's left half: the
// Rezur the fight's fireballs take.
const std::vector<Vec> kToCoins = {{-300, -350}, {-420, -1300}, {-1500, -1500}};
// The floor run to the chain wheel: up right of the third skull, over the fourth, through the coin
// creatures and down between the second loop and the last skull.
const std::vector<Vec> kToChainWheelFromFloor = {{650, -350},   {700, -1350}, {2300, -1470},
                                                 {2520, -1250}, {2520, -450}, {2440, -230}};
// The same from the finish over the arena: down the right past the lower deck's end.
const std::vector<Vec> kToChainWheelFromTop = {{900, -4150},  {1900, -3700}, {2800, -3000}, {2780, -2300},
                                               {2750, -1450}, {2520, -1300}, {2520, -450},  {2440, -230}};
// From the chain wheel up the right wall to the ceiling, along under it through the gauntlets' switch.
const std::vector<Vec> kToSwitch = {{2520, -450},  {2520, -1300}, {2750, -1450}, {2790, -2300}, {2830, -3600},
                                    {2800, -4850}, {2650, -5125}, {2400, -5128}, {2150, -5110}};
// On under the fifth portal, over the hidden wall beyond it (60 x 300 at (1200, -4888), under the ceiling
// at -5200), to the cage and through it.
const std::vector<Vec> kToGauntlets = {{1850, -4870}, {1400, -4860}, {1300, -5125}, {1050, -5125},
                                       {880, -5090},  {594, -5090},  {420, -5090}};
// Down into the arena clear of the finish and the gold ball, to the right sound sensor.
const std::vector<Vec> kToArena = {{400, -4700}, {850, -4250}, {1050, -3750}, {1170, -3330}, {1285, -3020}};
// From the gauntlets to the finish, crossing it downwards; from the arena up through it.
const std::vector<Vec> kFinishFromCage = {{350, -4700}, {0, -4300}, {0, -3950}};
const std::vector<Vec> kFinishFromArena = {{-150, -3300}, {0, -3700}, {0, -4200}};

}  // namespace

void BossEighteen::fly(Vec to, double speed) {
    const double now = pd_->now_, dist = length(to - p_);
    if (length(v_) > kStuck || dist < 150) slowSince_ = now;
    if (now - slowSince_ > kStuckFor && now >= backUntil_) {
        // Backing off the way it came, a little to the side, the other side each time.
        const Vec u = unit(to - p_);
        side_ = -side_;
        backWay_ = unit(u * -1 + Vec{-u.y, u.x} * (0.6 * side_));
        backUntil_ = now + kBackFor, slowSince_ = now;
        if (pd_->trace_) std::fprintf(stderr, "  backing off at (%.0f, %.0f)\n", p_.x, p_.y);
    }
    if (now < backUntil_) return pd_->aimVelocity(*rec_, *r_, *d_, backWay_ * 220);
    pd_->aimVelocity(*rec_, *r_, *d_,
                     dist > 1 ? unit(to - p_) * std::min(speed, std::max(60.0, 1.5 * dist)) : Vec{});
}

bool BossEighteen::flyLeg(Leg leg, const std::vector<Vec>& way, double reach) {
    if (leg_ != leg) {
        leg_ = leg;
        next_ = 0;
        for (std::size_t i = 1; i < way.size(); ++i)
            if (length(way[i] - p_) < length(way[next_] - p_)) next_ = i;
        if (pd_->trace_)
            std::fprintf(stderr, "  leg %d from waypoint %zu at %.2f s\n", static_cast<int>(leg), next_,
                         qv::globals().roundedTime);
    }
    while (next_ + 1 < way.size() && length(way[next_] - p_) < reach) ++next_;
    const bool last = next_ + 1 == way.size();
    fly(way[next_], last ? 300 : kCruise);
    return last && length(way[next_] - p_) < reach;
}

void BossEighteen::flyInArena(Vec to, double speed) {
    auto above = [](Vec q) { return q.y < (kDeckTop + kDeckBottom) / 2; };
    auto underDeck = [](Vec q) { return q.x > kDeckLeft && q.x < kDeckRight; };
    if (above(p_) != above(to) && (underDeck(p_) || underDeck(to))) {
        // Round the deck's left end: out to it on this side, then across to the other.
        const Vec here{kRoundX, above(p_) ? kRoundAbove : kRoundBelow};
        const Vec there{kRoundX, above(to) ? kRoundAbove : kRoundBelow};
        return fly(p_.x > kRoundX + 120 && underDeck(p_) ? here : there, kCruise);
    }
    fly(to, speed);
}

void BossEighteen::hover(Vec at) {
    // Near the spot and slow: the stick up, so the car hangs wheels down.
    if (length(at - p_) < 40 && length(v_) < 50) {
        if (pd_->pedal_ != 0) return (void)pd_->setPedal(*rec_, 0);
        if (pd_->aimed_.y > -0.95) pd_->pushStick(*rec_, *d_, Vec{0, -1});
        return;
    }
    flyInArena(at, 250);
}

bool BossEighteen::act(PlayerDriver& pd, engine::testing::ScriptRecorder& rec, qv::race::RaceContext& r,
                       qv::race::Drive& d) {
    pd_ = &pd, rec_ = &rec, r_ = &r, d_ = &d;
    const qv::Globals& g = qv::globals();
    qv::race::BossBattle* b = qv::race::bossBattle();
    if (!b) return false;
    if (g.inPortal) return true;  // the cut-scene carries the car into the arena
    p_ = {r.bodyGroup->x, r.bodyGroup->y};
    v_ = {r.bodyPhys->linearVelocity().x, r.bodyPhys->linearVelocity().y};
    if (g.lapCount != lastLap_) lastLap_ = g.lapCount, leg_ = Leg::None;
    if (pd_->trace_ && g.coinsCollected != lastRezur_) {
        std::fprintf(stderr,
                     "  Rezur %d -> %d at %.2f s, car (%.0f, %.0f) v (%.0f, %.0f), boss spot %d at (%.0f, "
                     "%.0f) shown %.2f s\n",
                     lastRezur_, g.coinsCollected, g.roundedTime, p_.x, p_.y, v_.x, v_.y, b->bossSpot,
                     b->pig ? b->pig->x : 0.0, b->pig ? b->pig->y : 0.0, pd.now_ - shownSince_);
        lastRezur_ = g.coinsCollected;
    }
    if (g.bossFightStarted && !g.bossBattleWon) {
        if (leg_ != Leg::Fight) leg_ = Leg::Fight;
        if (g.bossForm == 2)
            fightSecondForm();
        else
            fightFirstForm();
        return true;
    }
    auto* o = qv::race::levelObjects(r);
    const bool caged = o && o->lockBlock && o->lockBlock->y < 0;
    // The coin creatures first: the car comes to the cave with no Rezur and a fireball takes 25.
    const qv::EnemyBox* coin = nullptr;
    if (g.lapCount == 1 && !g.bossFightStarted)
        for (const auto& e : g.enemyTable)
            if (auto m = e.enemy.lock(); m && qv::race::objType(m.get()) == "enemyCoins" && m->parent())
                if (!coin || length(Vec{m->x, m->y} - p_) <
                                 length(Vec{coin->enemy.lock()->x, coin->enemy.lock()->y} - p_))
                    coin = &e;
    if (coin) {
        const auto m = coin->enemy.lock();
        const Vec at{m->x, m->y};
        if (length(at - p_) < 700 || (leg_ == Leg::ToCoins && next_ + 1 == kToCoins.size()))
            fly(at, 320);
        else
            flyLeg(Leg::ToCoins, kToCoins, kReach);
    } else if (g.checkPoint1Count == 0) {
        if (leg_ != Leg::ToChainWheel) fromTop_ = p_.y < -2000;
        flyLeg(Leg::ToChainWheel, fromTop_ ? kToChainWheelFromTop : kToChainWheelFromFloor, kReach);
    } else if (g.checkPoint2Count == 0) {
        // Through the switch, back and through again until the cage is seen open.
        if (!caged)
            flyLeg(Leg::ToGauntlets, kToGauntlets, kReach);
        else if (flyLeg(Leg::ToSwitch, kToSwitch, kReach))
            next_ = kToSwitch.size() - 3;
    } else if (!g.bossFightStarted && g.lapCount == 1) {
        flyLeg(Leg::ToArena, kToArena, 60);
    } else {
        flyLeg(Leg::ToFinish, p_.y > -3500 && std::abs(p_.x) < 1600 ? kFinishFromArena : kFinishFromCage,
               kReach);
    }
    return true;
}

void BossEighteen::fightFirstForm() {
    const qv::Globals& g = qv::globals();
    qv::race::BossBattle* b = qv::race::bossBattle();
    if (r_->gravityMode == "norm") return;  // on the switch already: the race turns it off at its touch
    const bool shows = b->pig && g.enemyContact && b->pig->isVisible && b->pig->alpha > 0;
    if (b->bossSpot != lastSpot_) {
        // A new spot: a boss close by is rammed at once (a hit takes its pending shots with it); one
        // farther off fires along a line about level with the car, so the car sweeps up or down across it.
        lastSpot_ = b->bossSpot, shownSince_ = pd_->now_;
        const auto spot = qv::race::bossSpotPoint(18, b->bossSpot);
        const Vec at{spot.x, spot.y};
        ramAtOnce_ = length(at - p_) < kRamAtOnce;
        dodgeTo_ = {std::clamp(p_.x, -1350.0, 1150.0),
                    p_.y > (kDodgeHigh + kDodgeLow) / 2 ? kDodgeHigh : kDodgeLow};
    }
    // Under the deck (spots 2 and 3) the boss is left alone: its spell there is waited for over the switch.
    if (!shows || b->bossSpot == 2 || b->bossSpot == 3) return hover(kOverSwitch);
    const Vec target{b->pig->x, b->pig->y + 15};
    // The boss shoots three times at where the car is, 1.0-2.2 s after it lands on a spot: until then
    // the car circles wide of it, moving across its line of fire; then it goes in.
    if (pd_->now_ - shownSince_ < kShotsFor && !ramAtOnce_) return fly(dodgeTo_, kDodgeSpeed);
    const double dist = length(target - p_);
    const Vec u = unit(target - p_);
    const double along = v_.x * u.x + v_.y * u.y;
    const Vec side = v_ - u * along;
    if (dist > kRamNear) return flyInArena(target, std::min(kRamCruise, 1.5 * dist));
    if (along < kRamSlow) return pd_->aimVelocity(*rec_, *r_, *d_, u * (kRamSlow * 2));
    // Wheels to the boss: the stick the other way; the gas only to brake a fast approach.
    const int want = along > kRamTop ? 1 : 0;
    const Vec away = unit(u * -1 - side * 0.01);
    if (pd_->pedal_ != want && (want == 0 || (pd_->aimed_.x * away.x + pd_->aimed_.y * away.y) > 0.85))
        pd_->setPedal(*rec_, want);
    else
        pd_->pushStick(*rec_, *d_, away);
}

void BossEighteen::fightSecondForm() {
    const qv::Globals& g = qv::globals();
    qv::race::BossBattle* b = qv::race::bossBattle();
    if (r_->gravityMode == "norm") return;
    const bool shows = b->pig && g.enemyContact && b->pig->isVisible && b->pig->alpha > 0;
    if (!g.jointMade) {
        // The gold ball first, wherever it floats.
        if (b->goldBall) return flyInArena({b->goldBall->x, b->goldBall->y}, 260);
        return hover(kOverSwitch);
    }
    if (!shows || b->bossSpot == 2 || b->bossSpot == 3) return hover(kOverSwitch);
    // Circle the boss: the towed ball swings in on the inside of the car's circle.
    circle({b->pig->x, b->pig->y + 65}, kOrbitRadius, kOrbitSpeed);
}

void BossEighteen::circle(Vec c, double radius, double speed) {
    if (length(c - p_) > radius + 250) return flyInArena(c + unit(p_ - c) * radius, kCruise);
    const double at = std::atan2(p_.y - c.y, p_.x - c.x);
    Vec to = c + Vec{std::cos(at + turn_ * kOrbitLead), std::sin(at + turn_ * kOrbitLead)} * radius;
    // Kept inside the room round the boss: over the deck, under the lower deck's top, clear of the door.
    const bool over = c.y < (kDeckTop + kDeckBottom) / 2;
    const double top = over ? -3900 : kDeckBottom + 90, bottom = over ? kDeckTop - 90 : -2110;
    to = {std::clamp(to.x, -1350.0, 1150.0), std::clamp(to.y, top, bottom)};
    // Pressed into a side of the room: round the other way.
    if (length(to - p_) < 90) turn_ = -turn_;
    fly(to, speed);
}

}  // namespace rivals
