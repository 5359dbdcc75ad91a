// The boss battles of levels 9 and 18: countdown, boss moves, fireballs, hits, defeat and lost battle,
// and the arena's monsters (race/objects/boss_enemies.cpp). Installed as the race extension "bossBattle".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/display/sprite/sprite.hpp"
#include "race/objects/boss_enemies.hpp"
#include "race/objects/object_parts.hpp"
#include "race/race_context.hpp"

namespace qv::race {

// Builders for the tweens, sprite sequences and sheet layouts of the battle.
struct Tween {
    engine::TransitionDef d;
    Tween(double ms, const char* tag) {
        d.time = ms;
        d.tag = tag;
    }
    Tween& x(double v) {
        d.props.x = v;
        return *this;
    }
    Tween& y(double v) {
        d.props.y = v;
        return *this;
    }
    Tween& rotation(std::optional<double> v) {
        d.props.rotation = v;
        return *this;
    }
    Tween& alpha(double v) {
        d.props.alpha = v;
        return *this;
    }
    Tween& xScale(double v) {
        d.props.xScale = v;
        return *this;
    }
    Tween& yScale(double v) {
        d.props.yScale = v;
        return *this;
    }
    Tween& delay(double ms) {
        d.delay = ms;
        return *this;
    }
    Tween& then(std::function<void(engine::DisplayObject&)> fn) {
        d.onComplete = std::move(fn);
        return *this;
    }
    operator engine::TransitionDef() const { return d; }
};
engine::SpriteSequence seq(const std::string& name, int start, int count, double time, int loopCount,
                           engine::LoopDirection dir = engine::LoopDirection::Forward);
// The grey Rezur change ("-64", "37") that floats where a creature or fireball met the car, then fades.
void showCoinChange(RaceContext& ctx, const std::string& text, double x, double y);

// One boss battle's working state; lives from the race's module load to its destroy.
struct BossBattle {
    RaceContext* ctx = nullptr;
    SpritePtr pig;
    int bossSpot = 0;  // the spot last sent to: 1-6 on level 9, 1-5 on level 18
    TextPtr countDownText;
    int count = 0;  // seconds left
    engine::TimerHandle countdown;
    // The one pending hop, and the shots of the spot the boss stands on: leaving a spot cancels them.
    engine::TimerHandle moveTimer;
    std::vector<engine::TimerHandle> shots;
    engine::TimerHandle delayTimer;
    std::vector<ObjPtr> fireBalls;  // live ones, oldest first
    double lastFireDamage = -1e9;   // virtual ms of the last fireball that cost Rezur
    bool teleportBusy = false;
    // Damping of the car parts before a skull or ghost hit: back wheel, front wheel, body (angular, linear).
    struct Damping {
        double angular = 0, linear = 0;
    };
    std::vector<Damping> dampingBefore;
    bool lost = false;
    engine::audio::SoundHandle fireShootSound, tapSound;
    std::function<void()> cyclePig;
    std::shared_ptr<std::function<void(double)>>
        idleReplay;  // level 9: the idle pose again until the countdown

    // Level 18: the first-form sprite while the second appears, the gold ball, its anchor, the ball doors
    // and the one rope tied to the car.
    SpritePtr tempPig;
    ObjPtr goldBall, ballRope, ballDoor, ballDoor2;
    bool doorStarted1 = false, doorStarted2 = false;
    GroupPtr rope;
    ObjPtr ropedBall;
    engine::TimerHandle moveTimerAfterGrowth;

    // Hides the boss and sends it to its next spot; the first call starts the countdown.
    void hop();
};

// The battle of the race now built (null outside a boss battle).
BossBattle* bossBattle();

// Starting count of the countdown by level and `ghostBossLevel`.
int countdownSeconds(int level, int ghostBossLevel);
// Spot n (1-based) of the boss on a level.
engine::Vec2 bossSpotPoint(int level, int spot);
// Rezur a fireball takes, and a monster's ("enemySkull", "enemyGhost", "enemyBats") before the red wheel.
int fireballDamage(int ghostBossLevel, int extremeLevel);
int creatureDamage(const std::string& type, int ghostBossLevel, int extremeLevel, bool redWheel);
// A closing ghost row's rounding: one decimal, halves upward.
double roundClosing(double value);

// The level-9 wheel hit (also the level-18 first form's): counts it, the fifth beats the boss.
void bossWheelHit(BossBattle& b, engine::physics::Contact* contact);
// Fireball damage of one touch of the car (at most once per 400 ms while the race runs).
void fireballTouch(BossBattle& b, const engine::DisplayObject& fireBall, engine::physics::Contact* contact);
// Ends a lost battle: flags, loss music, the clock stopped, closing rows, 4000 ms later the results.
void battleLostFinish(BossBattle& b);

// Writes end words into the countdown text and removes it `removeAfterMs` later (the minimap fading out).
void showBattleWords(BossBattle& b, const std::string& words, double removeAfterMs, bool fadeMap);
// A beaten boss silences the flip counter for good: channel 25 to 0, its sound stopped, its handle gone.
void muteFlipCounter(RaceContext& ctx);
// Opens a beaten boss's arena: its door block (not the group it was built in) goes to its open pose.
void openArenaDoor(RaceContext& ctx, const ImagePtr& block, const LockBlock* record);

// The level-18 forms, gold ball, ropes and ball doors (boss_forms.cpp).
void buildLevelEighteen(RaceContext& ctx, BossBattle& b);
void switchArenaGravityOff(BossBattle& b);
void switchArenaGravityOn(BossBattle& b);
void placeCarBesideBoss(BossBattle& b, double waitMs, std::function<void()> done);
// Ties `ball` to the car body with 30 links; false when refused (a rope already on, normal gravity, won).
bool makeRope(BossBattle& b, const ObjPtr& ball, double jointDelayMs);
void dropRope(BossBattle& b);
void goldBallHit(BossBattle& b, engine::physics::Contact* contact);

// The arena's monsters are a level-object kind (race/objects/boss_enemies.hpp).

// Registers the extension (once; every race then runs it).
void installBossBattle();

}  // namespace qv::race
