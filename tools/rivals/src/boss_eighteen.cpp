// Level 18's battle is flown in zero gravity through a cave whose floor course runs through two loops the
// flight cannot enter, so the driver keeps a way of its own, read off the level's shape: up between the
// floor's skulls to the coin creatures (the car comes with no Rezur, and the fight's fireballs take it),
// over the skulls and down beside the second loop to the chain wheel; up the right wall past the lower
// deck, along under the ceiling through the gauntlets' switch and their opened cage; over the arena
// room's roof, clear of the finish on it, and in by the way through its left wall to its left sound
// sensor. In the fight it sweeps across the boss's line of fire while the boss shoots from a new spot, then
// rams the first form wheels first while it stands over the arena deck; while the boss is under the deck it
// waits over the gravity switch, for the boss's spell there turns normal gravity on, and the car, set down on
// the deck, drives onto the switch. The second form is struck only by the gold ball: the car takes the ball
// on its rope and, from the boss's far side, pulls it through the boss's box. Then out of the room, down
// onto the finish and round the laps left.
#include "boss_eighteen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/state/globals.hpp"
#include "engine/physics/world.hpp"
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
// The arena deck (its top at -2820, 120 thick, x -1500..1500) with a margin.
constexpr double kDeckLeft = -1560, kDeckRight = 1560, kDeckTop = -2880, kDeckBottom = -2640;
// The arena room on the deck: its roof's underside (-3880; the roof is 100 thick), its walls' inner faces
// (x -1440 and 1440), and the way in halfway up the left wall (y -3520..-3330: a car passes, the ball does
// not).
constexpr double kRoof = -3880, kRoomLeft = -1440, kRoomRight = 1440, kGapY = -3425, kGapHalf = 95;
// The gold ball's rope anchor.
constexpr Vec kAnchor{680, -3470};
// Where the car waits for the boss's gravity spell: over the gravity switch, wheels down.
constexpr Vec kOverSwitch{0, -2945};
// On the deck in normal gravity, closer than this (px) to the switch it jumps.
constexpr double kOnSwitch = 45;
// The boss's shots from a new spot come within kShotsFor s; meanwhile the car sweeps at kDodgeSpeed.
constexpr double kShotsFor = 2.5, kDodgeSpeed = 400;
// The sweep across the line of fire over the deck runs between these heights; a boss closer than
// kRamAtOnce when it lands is rammed at once.
constexpr double kDodgeHigh = kRoof + 140, kDodgeLow = -2990, kRamAtOnce = 250, kDodgeRun = 900;
// The second form's shots, after it shows on a spot, come within kSecondShotsFor s; meanwhile the car
// goes round it kOrbitOutRadius px out at kOrbitOutSpeed px/s.
constexpr double kSecondShotsFor = 3.6, kOrbitOutRadius = 520, kOrbitOutSpeed = 430;
// The second form's box (half width and height) widened by the car's reach, which the car keeps out of
// while it drags the ball; the car pulls from kPullBeyond px past the box, on the side away from the ball.
constexpr double kBossClearX = 90 + 60, kBossClearY = 75 + 60, kPullBeyond = 360, kTowSpeed = 320;
// The loose ball is fetched at this speed (px/s): a hit throws it off the boss at three times its speed.
constexpr double kFetchSpeed = 500;
// For kCatchFor s after a hit the ball is chased at kCatchSpeed, aimed kCatchLead s ahead of it.
constexpr double kCatchFor = 1.0, kCatchSpeed = 700, kCatchLead = 0.3;
// The boss stays 10 s (the driver's clock) at spot 2, under the deck; the loose ball is fetched for this
// long.
constexpr double kFetchUnderDeckFor = 6.5;
// A loose gold ball closer than this (px) is fetched in the first form.
constexpr double kFetchBall = 700;
// Ramming the first form: far off the car closes at kRamCruise; within kRamNear it turns the wheels to
// the boss and coasts in (`coastWheelsFirst`), pushing again below kRamSlow.
constexpr double kRamCruise = 420, kRamNear = 300, kRamSlow = 40;
// Slower than kStuck px/s for kStuckFor s on the way: it backs off for kBackFor s.
constexpr double kStuck = 35, kStuckFor = 1.2, kBackFor = 0.8;

// Up between the second and third skulls to the coin creatures under the lower deck's left half: the
// Rezur the fight's fireballs take.
const std::vector<Vec> kToCoins = {{-300, -350}, {-420, -1300}, {-1500, -1500}};
// The floor run to the chain wheel: up right of the third skull, over the fourth and down between the
// second loop and the last skull.
const std::vector<Vec> kToChainWheelFromFloor = {{650, -350},   {700, -1350}, {2300, -1470},
                                                 {2520, -1250}, {2520, -450}, {2440, -230}};
// The same from the finish over the arena: down the right past the lower deck's end.
const std::vector<Vec> kToChainWheelFromTop = {{900, -4150},  {1750, -4100}, {2000, -3700},
                                               {2800, -3000}, {2780, -2300}, {2750, -1450},
                                               {2520, -1300}, {2520, -450},  {2440, -230}};
// From the chain wheel up the right wall to the ceiling, along under it through the gauntlets' switch.
const std::vector<Vec> kToSwitch = {{2520, -450},  {2520, -1300}, {2750, -1450}, {2790, -2300}, {2830, -3600},
                                    {2800, -4850}, {2650, -5125}, {2400, -5128}, {2150, -5110}};
// On under the fifth portal, over the hidden wall beyond it (60 x 300 at (1200, -4888), under the ceiling
// at -5200), to the cage and through it.
const std::vector<Vec> kToGauntlets = {{1850, -4870}, {1400, -4860}, {1300, -5125}, {1050, -5125},
                                       {880, -5090},  {594, -5090},  {420, -5090}};
// Over the roof clear of the finish, in through the left wall, down to the left sound sensor: the
// fight starts with the boss on its first spot at the arena's other end, farther than its fire carries.
const std::vector<Vec> kToArena = {
    {400, -4700}, {-700, -4350}, {-1700, -4150}, {-1700, kGapY}, {kRoomLeft + 120, kGapY}, {-1285, -3020}};
// From the gauntlets down onto the finish over the roof; from the arena out through the left wall and
// over the roof (flown from its first waypoint).
const std::vector<Vec> kFinishFromCage = {{350, -4700}, {0, -4300}, {0, -4050}};
const std::vector<Vec> kFinishFromArena = {
    {kRoomLeft + 120, kGapY}, {-1700, kGapY}, {-1700, -4250}, {-300, -4250}, {0, -4050}};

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
        if (&way != &kFinishFromArena)
            for (std::size_t i = 1; i < way.size(); ++i)
                if (length(way[i] - p_) < length(way[next_] - p_)) next_ = i;
        if (pd_->trace_)
            std::fprintf(stderr, "  leg %d from waypoint %zu at %.2f s\n", static_cast<int>(leg), next_,
                         r_->roundedTime);
    }
    while (next_ + 1 < way.size() && length(way[next_] - p_) < reach) ++next_;
    const bool last = next_ + 1 == way.size();
    // Round the arena room by its way in when it lies between.
    if (leg == Leg::ToArena || leg == Leg::ToFinish)
        flyInArena(way[next_], last ? 300 : kCruise);
    else
        fly(way[next_], last ? 300 : kCruise);
    return last && length(way[next_] - p_) < reach;
}

namespace {

struct Box {
    double x0, y0, x1, y1;
};

// Whether the segment a-b passes through the box (Liang-Barsky clipping).
bool crosses(Vec a, Vec b, const Box& k) {
    double t0 = 0, t1 = 1;
    const Vec d = b - a;
    auto clip = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    return clip(-d.x, a.x - k.x0) && clip(d.x, k.x1 - a.x) && clip(-d.y, a.y - k.y0) &&
           clip(d.y, k.y1 - a.y) && t0 <= t1;
}

// The corners the way round the decks and the arena's door goes by.
const Vec kCorners[] = {{-1760, -3020}, {-1760, -2500}, {1760, -3020},           {1760, -2500},
                        {-3250, -2200}, {-3250, -1700}, {2850, -2200},           {2850, -1700},
                        {-480, -4200},  {480, -4200},   {-1620, -4100},          {1620, -4100},
                        {1620, -3200},  {-1620, kGapY}, {kRoomLeft + 120, kGapY}};

}  // namespace

void BossEighteen::flyInArena(Vec to, double speed) {
    // The decks, the arena room's roof and walls (and its door wherever it stands), widened by the car's
    // reach.
    std::vector<Box> rock = {{kDeckLeft, kDeckTop, kDeckRight, kDeckBottom},
                             {-3060, -2070, 2660, -1830},
                             {-1560, kRoof - 160, 1560, kRoof + 60},
                             {-1560, kGapY + kGapHalf - 60, kRoomLeft + 60, kDeckTop},
                             {-1560, kRoof, kRoomLeft + 60, kGapY - kGapHalf + 60},
                             {kRoomRight - 60, kRoof, 1560, -3260}};
    // Before the win the finish is kept clear of: with both items taken it would end the first lap,
    // and the fight is started only in the first.
    if (!qv::globals().bossBattleWon) rock.push_back({-380, -4130, 380, -3970});
    // The second form's body, while the car drags the ball across it (the car's wheels bounce off it).
    if (avoidBoss_)
        rock.push_back({bossBox_.x - kBossClearX, bossBox_.y - kBossClearY, bossBox_.x + kBossClearX,
                        bossBox_.y + kBossClearY});
    // The gold ball's rope anchor (120 x 40), until the fire burns it away: a car touching it hangs there.
    const qv::race::BossBattle* battle = qv::race::bossBattle();
    const bool anchor = battle && battle->ballRope;
    if (anchor) rock.push_back({kAnchor.x - 120, kAnchor.y - 80, kAnchor.x + 120, kAnchor.y + 80});
    if (auto* o = r_->kind<qv::race::Switches>(); o && o->lockBlock2)
        rock.push_back(
            {o->lockBlock2->x - 80, o->lockBlock2->y - 300, o->lockBlock2->x + 80, o->lockBlock2->y + 300});
    // A box the car is already in (pushed there) is left by the straight way.
    std::erase_if(rock,
                  [&](const Box& k) { return p_.x > k.x0 && p_.x < k.x1 && p_.y > k.y0 && p_.y < k.y1; });
    auto clear = [&](Vec a, Vec b) {
        return std::none_of(rock.begin(), rock.end(), [&](const Box& k) { return crosses(a, b, k); });
    };
    if (clear(p_, to)) return fly(to, speed);
    // The shortest way by the corners (a handful of points: plain Dijkstra).
    std::vector<Vec> pts = {p_};
    for (const Vec& c : kCorners) pts.push_back(c);
    if (anchor)
        for (const Vec c : {Vec{-1, -1}, Vec{1, -1}, Vec{-1, 1}, Vec{1, 1}})
            pts.push_back(kAnchor + Vec{c.x * 140, c.y * 100});
    if (avoidBoss_)
        for (const Vec c : {Vec{-1, -1}, Vec{1, -1}, Vec{-1, 1}, Vec{1, 1}})
            pts.push_back(bossBox_ + Vec{c.x * (kBossClearX + 20), c.y * (kBossClearY + 20)});
    pts.push_back(to);
    const std::size_t n = pts.size();
    std::vector<double> dist(n, 1e18);
    std::vector<std::size_t> prev(n, 0);
    std::vector<bool> done(n, false);
    dist[0] = 0;
    for (std::size_t round = 0; round < n; ++round) {
        std::size_t u = n;
        for (std::size_t i = 0; i < n; ++i)
            if (!done[i] && (u == n || dist[i] < dist[u])) u = i;
        if (u == n || dist[u] >= 1e18) break;
        done[u] = true;
        for (std::size_t i = 0; i < n; ++i)
            if (!done[i] && dist[u] + length(pts[i] - pts[u]) < dist[i] && clear(pts[u], pts[i]))
                dist[i] = dist[u] + length(pts[i] - pts[u]), prev[i] = u;
    }
    if (dist[n - 1] >= 1e18) return fly(to, speed);
    std::size_t step = n - 1;
    while (prev[step] != 0) step = prev[step];
    fly(pts[step], step == n - 1 ? speed : kCruise);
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
    // The arena's gravity changes (the boss's spell, the switch, the win) build the pedals afresh under a
    // finger held down: the new pedal was never pressed, and the car coasts. Seen, the finger comes up,
    // and the drive presses again.
    auto pedalNow = [&] { return pd.pedal_ == 1 ? d.gasButton : d.brakeButton; };
    if (pd.pedal_ && pd.pedal_ == pressed_ && !pedalOf_.is(pedalNow()) && pd.setPedal(rec, 0)) {
        if (pd.trace_) std::fprintf(stderr, "  the pedal was built afresh: lifted at %.2f s\n", pd.now_);
        pressed_ = 0;
        return true;
    }
    const bool acted = drive();
    if (pd.pedal_ != pressed_) pressed_ = pd.pedal_, pedalOf_.set(pedalNow());
    return acted;
}

bool BossEighteen::drive() {
    PlayerDriver& pd = *pd_;
    qv::race::RaceContext& r = *r_;
    const qv::Globals& g = qv::globals();
    qv::race::BossBattle* b = qv::race::bossBattle();
    if (!b) return false;
    if (r.inPortal) return true;  // the cut-scene carries the car into the arena
    p_ = {r.bodyGroup->x, r.bodyGroup->y};
    v_ = {r.bodyPhys->linearVelocity().x, r.bodyPhys->linearVelocity().y};
    if (r.lapCount != lastLap_) lastLap_ = r.lapCount, leg_ = Leg::None;
    if (r.gravityMode != "norm") onDeck_ = false;
    if (pd_->trace_ && r.bossFightStarted && g.coinsCollected != lastRezur_) {
        std::fprintf(stderr,
                     "  Rezur %d -> %d at %.2f s, car (%.0f, %.0f) v (%.0f, %.0f), boss spot %d at (%.0f, "
                     "%.0f) shown %.2f s\n",
                     lastRezur_, g.coinsCollected, r.roundedTime, p_.x, p_.y, v_.x, v_.y, b->bossSpot,
                     b->pig ? b->pig->x : 0.0, b->pig ? b->pig->y : 0.0, pd.now_ - shownSince_);
        lastRezur_ = g.coinsCollected;
    }
    if (pd_->trace_ && r_->bossForm == 2 && r_->pigHit != lastHits_) {
        const auto* ball =
            b->goldBall ? engine::physics::World::current().bodyOf(*b->goldBall).get() : nullptr;
        std::fprintf(stderr,
                     "  gold-ball hit %d at %.2f s, car (%.0f, %.0f) v (%.0f, %.0f), ball v (%.0f, %.0f)\n",
                     r_->pigHit, r_->roundedTime, p_.x, p_.y, v_.x, v_.y,
                     ball ? ball->linearVelocity().x : 0.0, ball ? ball->linearVelocity().y : 0.0);
        lastHits_ = r_->pigHit;
    }
    if (r.bossFightStarted && !qv::globals().bossBattleWon) {
        if (leg_ != Leg::Fight) leg_ = Leg::Fight;
        watchSpot();
        if (r.bossForm == 2)
            fightSecondForm();
        else
            fightFirstForm();
        return true;
    }
    auto* o = r.kind<qv::race::Switches>();
    const bool caged = o && o->lockBlock && o->lockBlock->y < 0;
    // The coin creatures first: the car comes to the cave with no Rezur and a fireball takes 25.
    const qv::EnemyBox* coin = nullptr;
    if (r.lapCount == 1 && !r.bossFightStarted)
        for (const auto& e : r.kind<qv::race::BossEnemies>()->enemyTable)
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
    } else if (r.checkPoint1Count == 0) {
        if (leg_ != Leg::ToChainWheel) fromTop_ = p_.y < -2000;
        flyLeg(Leg::ToChainWheel, fromTop_ ? kToChainWheelFromTop : kToChainWheelFromFloor, kReach);
    } else if (r.checkPoint2Count == 0) {
        // Through the switch, back and through again until the cage is seen open.
        if (!caged)
            flyLeg(Leg::ToGauntlets, kToGauntlets, kReach);
        else if (flyLeg(Leg::ToSwitch, kToSwitch, kReach))
            next_ = kToSwitch.size() - 3;
    } else if (!r.bossFightStarted && r.lapCount == 1) {
        flyLeg(Leg::ToArena, kToArena, 60);
    } else {
        // The way is chosen as the leg starts: from the arena room, out through its wall first.
        if (leg_ != Leg::ToFinish)
            fromRoom_ = p_.y > kRoof && p_.y < kDeckTop + 60 && p_.x > kRoomLeft && p_.x < kRoomRight;
        flyLeg(Leg::ToFinish, fromRoom_ ? kFinishFromArena : kFinishFromCage, kReach);
    }
    return true;
}

void BossEighteen::onTheSwitch() {
    // Normal gravity on the arena deck: drive to the switch, and jump there, for only the car's body
    // (not a wheel) turns it, and the switch stands over the body of a car that drives over it. Which
    // pedal drives towards it is read off where the car's nose points when it is set down, and put
    // right by how the car goes: moving away on one, it takes the other.
    const double dx = kOverSwitch.x - p_.x;
    if (!onDeck_) {
        // The spell finds the car tilted anything up to 140 degrees; the gas drives it nose first.
        onDeck_ = true;
        const double nose = std::cos(r_->bodyGroup->rotation * std::numbers::pi / 180);
        toward_ = nose * dx >= 0 ? 1 : 2;
        if (pd_->trace_)
            std::fprintf(stderr, "  on the deck at (%.0f, %.0f) angle %.0f: pedal %d to the switch\n", p_.x,
                         p_.y, r_->bodyGroup->rotation, toward_);
    }
    if (pd_->pedal_ && std::abs(v_.x) > 50 && v_.x * dx < 0 && std::abs(dx) > kOnSwitch)
        toward_ = pd_->pedal_ == 1 ? 2 : 1;
    // A car rolling over the switch is under it for a glance: the jump is pressed a little early.
    if (std::abs(dx) < kOnSwitch + 0.15 * std::max(0.0, v_.x * (dx > 0 ? 1 : -1))) {
        if (pd_->now_ - lastJump_ > 1 && pd_->tap(*rec_, "jumpButton")) return (void)(lastJump_ = pd_->now_);
        pd_->setPedal(*rec_, 0);
        return;
    }
    // Held up on the way (the gold ball fallen onto the deck): over it with a jump.
    if (std::abs(v_.x) > 40) movingSince_ = pd_->now_;
    if (pd_->now_ - movingSince_ > 1 && pd_->now_ - lastJump_ > 1.5 && pd_->tap(*rec_, "jumpButton"))
        return (void)(lastJump_ = pd_->now_);
    // Near it, slowly: off the pedal while faster than a walk, the other pedal while much faster.
    const double closing = v_.x * (dx > 0 ? 1 : -1);
    if (closing > std::max(160.0, 3 * std::abs(dx))) return (void)pd_->setPedal(*rec_, toward_ == 1 ? 2 : 1);
    pd_->setPedal(*rec_, closing > std::max(80.0, 1.5 * std::abs(dx)) ? 0 : toward_);
}

void BossEighteen::watchSpot() {
    qv::race::BossBattle* b = qv::race::bossBattle();
    if (b->bossSpot == lastSpot_) return;
    // A new spot: a boss close by is rammed at once (a hit takes its pending shots with it); one
    // farther off fires along a line about level with the car, so the car sweeps up or down across it.
    lastSpot_ = b->bossSpot, shownSince_ = pd_->now_, arrivedAt_ = 1e9;
    if (pd_->trace_)
        std::fprintf(stderr,
                     "  boss to spot %d at %.2f s (count %d), car (%.0f, %.0f), hits %d form %d gravity %s\n",
                     b->bossSpot, r_->roundedTime, b->count, p_.x, p_.y, r_->pigHit, r_->bossForm,
                     r_->gravityMode.c_str());
    const auto spot = qv::race::bossSpotPoint(18, b->bossSpot);
    const Vec at{spot.x, spot.y};
    ramAtOnce_ = length(at - p_) < kRamAtOnce;
    // Across the line of fire, whichever way leaves the more room.
    const Vec u = unit(p_ - at), across{-u.y, u.x};
    auto inRoom = [](Vec q) {
        return Vec{std::clamp(q.x, -1350.0, 1150.0), std::clamp(q.y, kDodgeHigh, kDodgeLow)};
    };
    const Vec one = inRoom(p_ + across * kDodgeRun), other = inRoom(p_ - across * kDodgeRun);
    dodgeTo_ = length(one - p_) >= length(other - p_) ? one : other;
}

void BossEighteen::fightFirstForm() {
    qv::race::BossBattle* b = qv::race::bossBattle();
    if (r_->gravityMode == "norm") return onTheSwitch();
    const bool shows = b->pig && r_->enemyContact && b->pig->isVisible && b->pig->alpha > 0;
    // Under the deck (spots 2 and 3) the boss is left alone: its spell there is waited for over the switch.
    if (!shows || b->bossSpot == 2 || b->bossSpot == 3) return hover(kOverSwitch);
    const Vec target{b->pig->x, b->pig->y + 15};
    // The boss shoots three times at where the car is, 1.0-2.2 s after it lands on a spot: until then
    // the car circles wide of it, moving across its line of fire; then it goes in.
    if (pd_->now_ - shownSince_ < kShotsFor && !ramAtOnce_) {
        // A loose gold ball close by is taken on the rope meanwhile: the second form needs it at hand.
        if (!r_->jointMade && b->goldBall && length(Vec{b->goldBall->x, b->goldBall->y} - p_) < kFetchBall)
            return flyInArena({b->goldBall->x, b->goldBall->y}, kDodgeSpeed);
        return fly(dodgeTo_, kDodgeSpeed);
    }
    const double dist = length(target - p_);
    const Vec u = unit(target - p_);
    const double along = v_.x * u.x + v_.y * u.y;
    const Vec side = v_ - u * along;
    if (dist > kRamNear) return flyInArena(target, std::min(kRamCruise, 1.5 * dist));
    if (along < kRamSlow) return pd_->aimVelocity(*rec_, *r_, *d_, u * (kRamSlow * 2));
    // Wheels to the boss: the stick the other way; the gas only to brake a fast approach.
    pd_->coastWheelsFirst(*rec_, *d_, unit(u * -1 - side * 0.01), along);
}

void BossEighteen::fightSecondForm() {
    qv::race::BossBattle* b = qv::race::bossBattle();
    if (r_->gravityMode == "norm") return onTheSwitch();
    const bool shows = b->pig && r_->enemyContact && b->pig->isVisible && b->pig->alpha > 0;
    if (pd_->trace_ && pd_->now_ - ballTraced_ > 0.5)
        ballTraced_ = pd_->now_,
        std::fprintf(
            stderr,
            "  second form: ball (%.0f, %.0f) roped %d boss spot %d shows %d hits %d car (%.0f, %.0f) "
            "v (%.0f, %.0f) at %.2f\n",
            b->goldBall ? b->goldBall->x : 0.0, b->goldBall ? b->goldBall->y : 0.0, r_->jointMade,
            b->bossSpot, shows, r_->pigHit, p_.x, p_.y, v_.x, v_.y, pd_->now_);
    // A ball left loose drifts off, out of the arena in the end: it is fetched at once, whatever the boss
    // does (moving fast, the car is a poor mark for the fire).
    const bool loose = !r_->jointMade && b->goldBall;
    const Vec ball = b->goldBall ? Vec{b->goldBall->x, b->goldBall->y} : Vec{};
    // Under the deck the boss is left alone, as in the first form; its spell drops the rope.
    // Spot 2 is fetched from only early and within the arena: the spell at spot 3 must find the car over the
    // deck (a car set down outside falls to the lower deck, far from the gravity switch).
    const bool inArena = ball.x > kRoomLeft && ball.x < kRoomRight && ball.y > kRoof && ball.y < kDeckTop;
    if (b->bossSpot == 2 || b->bossSpot == 3)
        return loose && inArena && b->bossSpot == 2 && pd_->now_ - shownSince_ < kFetchUnderDeckFor
                   ? flyInArena(ball, kFetchSpeed)
                   : hover(kOverSwitch);
    // A roped ball still on its rest is lifted straight off it: dragged across the anchor's rough top it
    // sticks there and holds the car.
    if (r_->jointMade && b->ballRope && ball.y < kAnchor.y && length(ball - kAnchor) < 170)
        return fly({ball.x, ball.y - 380}, kTowSpeed);
    if (r_->pigHit != seenHits_) seenHits_ = r_->pigHit, hitAt_ = pd_->now_;
    // Just thrown off by a hit, the ball is chased at once, fast and where it is going, before the next
    // spot's fire is dodged: left to the dodge it is far off by the time the car turns to it.
    if (loose && pd_->now_ - hitAt_ < kCatchFor) {
        const auto* body = engine::physics::World::current().bodyOf(*b->goldBall).get();
        const Vec bv = body ? Vec{body->linearVelocity().x, body->linearVelocity().y} : Vec{};
        return flyInArena(ball + bv * kCatchLead, kCatchSpeed);
    }
    // The boss's three shots come 1.0-2.2 s after it shows on a spot, each at where the car is then:
    // meanwhile the car keeps going round the boss, well out, so every shot passes behind it.
    if (shows && arrivedAt_ > pd_->now_) {
        arrivedAt_ = pd_->now_;
        if (pd_->trace_)
            std::fprintf(stderr, "  shows at spot %d %.2f s after it left (now %.2f)\n", b->bossSpot,
                         pd_->now_ - shownSince_, pd_->now_);
    }
    if (shows && pd_->now_ - arrivedAt_ < kSecondShotsFor) {
        // A loose ball is fetched through the fire when the way to it crosses the line of fire (a car
        // going across it is missed) or it floats in the corner by the way in; else the car goes round.
        const Vec boss{b->pig->x, b->pig->y + 65};
        const Vec toBall = unit(ball - p_), toBoss = unit(boss - p_);
        const bool across = std::abs(toBall.x * toBoss.x + toBall.y * toBoss.y) < 0.5;
        const bool leaving = ball.x < kRoomLeft + 150 && std::abs(ball.y - kGapY) < 200;
        if (loose && (across || leaving)) return flyInArena(ball, kFetchSpeed);
        return orbitOut(boss);
    }
    if (loose) return flyInArena(ball, kFetchSpeed);
    if (!shows || !b->goldBall) return hover(kOverSwitch);
    dragAcross({b->pig->x, b->pig->y + 65}, {b->goldBall->x, b->goldBall->y});
}

void BossEighteen::dragAcross(Vec box, Vec ball) {
    // The rope pulls the ball straight at the car: from the far side of the boss, away from the ball, the
    // pull drags it through the boss's box. The car goes round the box to get there.
    Vec to = box + unit(box - ball) * kPullBeyond;
    to = {std::clamp(to.x, -1350.0, 1150.0), std::clamp(to.y, kRoof + 120, kDeckTop - 60)};
    avoidBoss_ = true, bossBox_ = box;
    flyInArena(to, kTowSpeed);
    avoidBoss_ = false;
}

void BossEighteen::orbitOut(Vec c) {
    const Vec d = p_ - c;
    const double r = std::max(1.0, length(d));
    const Vec u = d * (1 / r), t = Vec{-u.y, u.x} * turn_;
    const Vec vel = t * kOrbitOutSpeed + u * std::clamp(kOrbitOutRadius - r, -200.0, 200.0);
    // The room round the boss (as in circle): a wall ahead turns the car round the other way.
    const bool over = c.y < (kDeckTop + kDeckBottom) / 2;
    const Vec ahead = p_ + vel * 0.6;
    const bool out = ahead.x < -1350 || ahead.x > 1150 || ahead.y < (over ? kRoof + 120 : kDeckBottom + 90) ||
                     ahead.y > (over ? kDeckTop - 90 : -2110);
    if (out && pd_->now_ - turnedAt_ > 1) turn_ = -turn_, turnedAt_ = pd_->now_;
    pd_->aimVelocity(*rec_, *r_, *d_, vel);
}

}  // namespace rivals
