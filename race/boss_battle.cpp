// The boss battle: countdown, the boss's hops and shots, wheel hits, the level-9 defeat and the lost battle.
#include "race/boss_battle.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/shell/music.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/display/display.hpp"
#include "engine/display/sprite/sprites.hpp"
#include "engine/display/stage.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/timer.hpp"
#include "levels/level_facts.hpp"
#include "race/level_objects.hpp"
#include "race/sensor_rules.hpp"

namespace qv::race {

namespace {

// Runs the boss fight of levels 9 and 18 as a race extension: hooks build the boss, listen for
// contacts on the car and take everything down with the race. The first `hop` starts the
// countdown; each hop hides the boss, moves it to the next spot and leads to `arrive`, which opens
// it to hits and arms its shots and the next hop. Five wheel hits beat level 9's boss or end level
// 18's first form, while a countdown or Rezur at zero ends in `battleLostFinish`. State is split
// between `BossBattle` and `RaceContext`, and delayed callbacks hold the battle weakly.
float fx() {
    return volumeOf(globals().collectTable.FXVolume);
}

// Both parts matter: the race may not have started or may be over without being paused, and a
// pause leaves `gameIsActive` alone as far as this check is concerned.
bool running(const RaceContext& c) {
    return c.gameIsActive == RaceActivity::Running && !c.isPaused;
}

// Engine clock time, used to space out fireball damage.
double nowMs() {
    return engine::Engine::current().clock().nowMs();
}

// Drops the pending hop and the shots not yet fired. A fireball already launched runs on its own
// timers and flies on.
void cancelSpot(BossBattle& b) {
    engine::timer::cancel(b.moveTimer);
    b.moveTimer = {};
    for (auto h : b.shots) engine::timer::cancel(h);
    b.shots.clear();
}

// Builds the boss hidden and idle, with a static body, and returns it for `BossBattle::pig`. Any
// level other than 9 gets the level 18 sheet, whose frame numbers differ, so sequences and layout
// must be changed together.
SpritePtr makeBossSprite(RaceContext& ctx) {
    engine::SheetLayout layout;
    std::vector<engine::SpriteSequence> seqs;
    std::string path;
    if (ctx.level == 9) {
        path = "images/wartHogSprite2.png";
        layout.width = 99;
        layout.height = 144;
        // 693 / 99 = 7 columns and 864 / 144 = 6 rows give the 42 frames; "fire" uses 15 to 39.
        layout.numFrames = 42;
        layout.sheetContentWidth = 693;
        layout.sheetContentHeight = 864;
        seqs = {seq("walkDown", 1, 1, 500, 1), seq("idle", 1, 13, 500, 1), seq("getHit", 1, 13, 500, 1),
                seq("fire", 15, 25, 500, 1)};
    } else {
        path = "levels/level18/bossIdle-fire.png";
        layout.width = 222;
        layout.height = 291;
        // The sheet has 8 by 8 = 64 cells, of which 62 are used; "fire" starts at 33 and its 30
        // frames end on the last, 62.
        layout.numFrames = 62;
        layout.sheetContentWidth = 1776;
        layout.sheetContentHeight = 2328;
        seqs = {seq("idle", 1, 30, 1200, 0), seq("fire", 33, 30, 800, 1, engine::LoopDirection::Bounce),
                seq("hurt", 1, 30, 2000, 1)};  // of bossHurt.png, below
    }
    auto sheet = engine::display::newImageSheet(path, layout);
    auto pig = engine::display::newSprite(ctx.levelObjectsFront.get(), sheet, seqs);
    if (ctx.level == 18) {
        // "hurt" counts its frames in this sheet, not in the main one: 8 columns by 4 rows hold
        // its 30 frames.
        pig->setSequenceSheet("hurt", engine::display::newImageSheet("levels/level18/bossHurt.png",
                                                                     frames(221, 220, 30, 1768, 880)));
        // The hurt pose plays on through the hop a hit starts; the boss is idle again once it has ended.
        pig->addSpriteListener([](const engine::SpriteEvent& e) {
            // "fire" ends too, so the sequence name is checked before the boss is put back to
            // idle.
            if (e.phase != engine::SpritePhase::Ended || e.target->sequence() != "hurt") return;
            e.target->setSequence("idle");
            e.target->play();
        });
    }
    pig->name = "pig";
    // A place to wait in, unseen: the first hop moves the boss to a `bossSpotPoint` and `arrive`
    // brings its alpha to 1.
    pig->x = -3790;
    pig->y = -2265;
    pig->alpha = 0;
    pig->setSequence("idle");
    pig->play();
    const auto fixture = ctx.level == 9
                             ? engine::physics::FixtureDef::circle(32).material(2, 2, 0)
                             : engine::physics::FixtureDef::box(130, 100, {0, 65}).material(2, 2, 5);
    // A static body is not pushed by the wheels that hit it; the boss moves only when its position
    // is set.
    engine::physics::World::current().addBody(*pig, engine::physics::BodyType::Static, {fixture});
    // The wheel listener finds the boss by this type, so a different word would stop hits from
    // counting.
    setObjType(*pig, "enemyBoss");
    return pig;
}

// Pads to two digits: 7 shows as "07", while 240 keeps its three.
void showCount(BossBattle& b) {
    if (!b.countDownText) return;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", b.count);
    b.countDownText->setText(buf);
}

// Replaces the count with closing words and removes the text later. The text is held weakly, so
// the timer does nothing to a text that is gone by then.
void showWords(BossBattle& b, const std::string& words, double removeAfterMs, bool fadeMap) {
    if (!b.countDownText) return;
    b.countDownText->setText(words);
    RaceContext* c = b.ctx;
    auto w = std::weak_ptr<engine::Text>(b.countDownText);
    c->timer(removeAfterMs, [c, w, fadeMap] {
        if (auto t = w.lock()) t->removeSelf();
        if (fadeMap && c->miniMap) c->tween(c->miniMap, Tween(300, "pause").alpha(0));
    });
}

// One second of the countdown. A win is looked at first, then a finished race, and both stop the
// timer; only after them does a pause skip the second. In another order a paused or ended race
// could keep the timer going after a win.
void countdownTick(BossBattle& b) {
    if (globals().bossBattleWon) {
        engine::timer::cancel(b.countdown);
        if (b.ctx->level == 9)
            showWords(b, "You Saved Them", 2000, true);
        else
            switchArenaGravityOff(b);
        return;
    }
    if (b.ctx->gameIsActive == RaceActivity::Over) {
        engine::timer::cancel(b.countdown);
        return;
    }
    // A paused or standing second is not counted, and the timer runs until zero, so time ends every
    // unwon battle however long it was paused.
    if (!running(*b.ctx)) return;
    playOn(b.tapSound, shell::kTapChannel);
    b.count = std::max(0, b.count - 1);
    showCount(b);
    if (b.count == 0) {
        engine::timer::cancel(b.countdown);
        // The words go up before the loss is handled, and their 2000 ms end before the 4000 ms
        // that `battleLostFinish` waits to change scene.
        showWords(b, b.ctx->level == 9 ? "They're Gone" : "She's Gone", 2000, false);
        battleLostFinish(b);
    }
}

// Called by the first `hop`. It sets `timerStarted` at once, so later hops find it set and start
// no second countdown.
void startCountdown(BossBattle& b) {
    Globals& g = globals();
    RaceContext& ctx = *b.ctx;
    ctx.timerStarted = true;
    if (ctx.miniMap) ctx.tween(ctx.miniMap, Tween(300, "pause").alpha(0));
    b.count = countdownSeconds(ctx.level, g.ghostBossLevel);
    engine::TextDef def;
    def.text = std::to_string(b.count);
    def.font = shell::kDisplayFont;
    def.fontSize = 40;
    // Centred on its point, every count and end word fits on one line of the 512 px box, so the text is
    // laid out at its own width: the same picture, and each second's new count rasters a tenth as many
    // pixels.
    def.width = 0;
    def.align = engine::TextAlign::Center;
    def.color = engine::Color::rgb(0.7, 0.7, 1);
    // A text from an earlier start would otherwise stay on the stage beside the new one.
    if (b.countDownText) b.countDownText->removeSelf();
    b.countDownText =
        engine::display::newText(&engine::Stage::current().stageLayer(), def, 0.5 * ctx.W, 0.15 * ctx.H);
    b.countDownText->name = "countDownText";
    std::weak_ptr<BossBattle> w = ctx.battle;
    // The first tick comes after a full second, so the starting count is shown for its whole
    // second.
    b.countdown = ctx.gameScene->performWithDelay(
        1000,
        [w](const engine::TimerEvent&) {
            if (auto p = w.lock()) countdownTick(*p);
        },
        0);
}

// Fires one ball in two steps: the picture appears at the boss now, and 10 ms later it gets a body
// and a push. Nothing is fired while `enemyContact` is false, that is during a hop or just after a
// hit. On level 9 a hit 400 ms after arrival closes contact until 1400 ms, so the shots at 500 and
// 1000 ms do not come.
void launchFireBall(BossBattle& b) {
    RaceContext& ctx = *b.ctx;
    if (!b.pig || !ctx.enemyContact || ctx.bossTransforming || !ctx.bodyGroup) return;
    const double px = ctx.bodyGroup->x, py = ctx.bodyGroup->y;  // where the car is now
    engine::SheetLayout layout;
    layout.width = layout.height = 256;
    layout.numFrames = 32;
    layout.sheetContentWidth = 2048;
    layout.sheetContentHeight = 1024;
    auto sheet = engine::display::newImageSheet("images/fireBallSprite.png", layout);
    auto ball =
        engine::display::newSprite(ctx.levelObjectsFront.get(), sheet, {seq("fireBall", 1, 32, 1500, 0)});
    ball->setSequence("fireBall");
    ball->play();
    // The ball starts on the side of the boss that faces the car.
    const bool left = px < b.pig->x;
    if (ctx.level == 9) {
        ball->x = b.pig->x + (left ? -10 : 10);
        ball->y = b.pig->y;
    } else {
        ball->x = b.pig->x + (left ? -25 : 25);
        ball->y = b.pig->y + (py < b.pig->y ? -10 : 60);
    }
    // The second form's fireballs are larger, 0.75 against 0.5, and tinted red.
    const bool second = ctx.level == 18 && ctx.bossForm == 2;
    ball->xScale = ball->yScale = second ? 0.75 : 0.5;
    if (second) ball->setFillColor(1, 0, 0);
    ball->name = "fireBall";
    setObjType(*ball, "fireBall");
    b.fireBalls.push_back(ball);
    // Counted from the push, so with the 10 ms before it a ball lasts 1200 ms on level 9 and 3200
    // ms on level 18.
    const double life = ctx.level == 9 ? 1190 : 3190;
    std::weak_ptr<BossBattle> w = ctx.battle;
    std::weak_ptr<engine::DisplayObject> wb = ball;
    // The target is captured by value: the ball flies to where the car was at launch, even if the
    // car has moved since.
    ctx.timer(10, [w, wb, px, py, life] {
        auto p = w.lock();
        auto fb = wb.lock();
        if (!p || !fb) return;
        // The fifth hit may fall within these 10 ms; a beaten boss does not shoot.
        if (p->ctx->pigHit == 5 || !p->pig) {
            fb->removeSelf();
            return;
        }
        p->pig->setSequence("fire");
        p->pig->play();
        playOn(p->fireShootSound, 31);
        auto body = engine::physics::World::current().addBody(
            *fb, engine::physics::BodyType::Dynamic,
            {engine::physics::FixtureDef::circle(18).material(1, 0.3, 0.01)});
        // Dividing by the distance makes the push 25 strong at any range: dx 30 and dy 40 give a
        // length of 50 and an impulse of 15, 20. A length of 0 has no direction and would divide
        // by zero, so it gets no push.
        const double dx = px - fb->x, dy = py - fb->y, len = std::hypot(dx, dy);
        if (len > 0) body->applyLinearImpulse(25 * dx / len, 25 * dy / len, fb->x + 1, fb->y);
        p->ctx->timer(life, [w, wb] {
            auto q = w.lock();
            if (auto f = wb.lock()) f->removeSelf();
            // Takes out this ball and also those that already left the display for another reason.
            if (q)
                std::erase_if(q->fireBalls, [&](const ObjPtr& o) { return o == wb.lock() || !o->parent(); });
        });
    });
}

// The end of a hop: hits count again, the shots are armed, the boss is shown and its stay begins.
// Its timers go into `shots` and `moveTimer`, where `cancelSpot` can reach them.
void arrive(BossBattle& b) {
    RaceContext& ctx = *b.ctx;
    // The move may end after the fifth hit, and a beaten boss must not be opened to hits again.
    if (!b.pig || ctx.pigHit == 5) return;
    // Nothing is armed here during a pause or the change of form, so the boss needs another call
    // of `hop` to go on.
    if (ctx.level == 18 && (ctx.bossTransforming || ctx.isPaused)) return;
    ctx.enemyContact = true;
    std::weak_ptr<BossBattle> w = ctx.battle;
    auto shoot = [w] {
        auto p = w.lock();
        // A paused boss holds its fire.
        if (p && p->pig && !p->ctx->isPaused) launchFireBall(*p);
    };
    if (ctx.level == 9) {
        // Both shots fall well within level 9's stay of 2500 ms.
        b.shots.push_back(ctx.timer(500, shoot));
        b.shots.push_back(ctx.timer(1000, shoot));
        ctx.tween(b.pig, Tween(5, "pigMove").alpha(1));
    } else {
        // At spot 3 the stay is 2000 ms, so the hop that ends it cancels the shot due at 2200 ms.
        for (double t : {1000.0, 1600.0, 2200.0}) b.shots.push_back(ctx.timer(t, shoot));
        ctx.tween(b.pig, Tween(10, "pigMove").alpha(1));
    }
    // Level 18's boss stays 10 s at a spot, apart from spot 3, where it leaves after 2 s.
    const double stay = ctx.level == 9 ? 2500 : b.bossSpot == 3 ? 2000 : 10000;
    b.moveTimer = ctx.timer(stay, [w] {
        auto p = w.lock();
        // During a pause the boss stays put; Resume sends it on.
        if (p && !p->ctx->isPaused) p->hop();
    });
}

// Sends the boss to the current `bossSpot` without choosing a new one; `hop` picks the spot first.
// It is also handed to the race as `directPig`, so it repeats the level 18 checks itself.
void directPig(BossBattle& b) {
    RaceContext& ctx = *b.ctx;
    if (!b.pig) return;
    if (ctx.level == 18 && (ctx.bossTransforming || ctx.isPaused)) return;
    // Reaching for spot 3 is what turns on the arena's gravity on level 18.
    if (ctx.level == 18 && b.bossSpot == 3) switchArenaGravityOn(b);
    const auto p = bossSpotPoint(ctx.level, b.bossSpot);
    // Level 18 hops on at once after a hit: the hit's hurt pose is what the boss shows at its next spot.
    const bool hurting = ctx.level == 18 && b.pig->sequence() == "hurt" && b.pig->isPlaying();
    // Setting a sequence here would cut off a hurt pose that is still playing.
    if (!hurting) {
        b.pig->setSequence(ctx.level == 9 ? "walkDown" : "idle");
        b.pig->play();
    }
    std::weak_ptr<BossBattle> w = ctx.battle;
    // The "pigMove" tag lets `levelNineDefeat` cancel a move in progress; `arrive` runs only once
    // the move has ended.
    ctx.tween(b.pig, Tween(10, "pigMove").x(p.x).y(p.y).then([w](engine::DisplayObject&) {
        if (auto q = w.lock()) arrive(*q);
    }));
}

// Level 9's ending: movement and sound stop, the victory music follows after 800 ms, the boss
// spins away and the arena door opens.
void levelNineDefeat(BossBattle& b) {
    RaceContext& ctx = *b.ctx;
    Globals& g = globals();
    // Pending hops, shots and moves go first, or they would work against the shrinking tween
    // below.
    cancelSpot(b);
    engine::transition::cancel("pigMove");
    // This silences every channel, so the fight music's channel is forgotten and anything meant to
    // be heard is started after it.
    engine::audio::stop();
    ctx.bossFightChannel = 0;
    g.bossDefeatedSound = engine::audio::loadStream("sounds/bossDefeated.ogg");
    engine::audio::setVolume(1, volumeOf(g.collectTable.musicVolume));
    muteFlipCounter(ctx);
    ctx.timer(800, [] {
        engine::audio::PlayDef d;
        d.channel = 1;
        d.loops = -1;
        globals().bossDefeatedChannel = engine::audio::play(globals().bossDefeatedSound, d);
    });
    if (b.pig) {
        b.pig->setFillColor(1, 0, 0);
        playOn(ctx.sounds.pigSquealSound, 24);
        // The squeal fades to silence over 2 s, a little longer than the 1.5 s shrink.
        engine::audio::fade(24, 2000, 0);
        std::weak_ptr<BossBattle> w = ctx.battle;
        // One full turn backwards while shrinking. Only then is `pig` released, after which
        // callbacks that check it do nothing.
        ctx.tween(b.pig, Tween(1500, "pause")
                             .rotation(b.pig->rotation - 360)
                             .xScale(0.001)
                             .yScale(0.001)
                             .then([w](engine::DisplayObject& o) {
                                 o.removeSelf();
                                 if (auto q = w.lock()) q->pig.reset();
                             }));
    }
    const auto& table = ctx.levelLoad->lockBlockTable;
    // Without the switches or a lock-block row a null is passed, which `openArenaDoor` ignores.
    // The emptiness check must stay, since `front` on an empty table is undefined.
    openArenaDoor(ctx, ctx.kind<Switches>() ? ctx.kind<Switches>()->lockBlock : nullptr,
                  table.empty() ? nullptr : &table.front());
}

// Closing ghost row: t x y j g / r b f a m.
void appendClosingRows(RaceContext& ctx) {
    Globals& g = globals();
    if (!ctx.bodyGroup) return;
    // Anything that is not an array is replaced by an empty one, so the rows below can be
    // appended.
    if (!g.ghostTable.is_array()) g.ghostTable = Json::array();
    if (!g.ghostTable2.is_array()) g.ghostTable2 = Json::array();
    // Each table gets one row per call, so the two halves of a ghost row keep the same index.
    g.ghostTable.push_back({{"t", ctx.roundedTime},
                            {"x", roundClosing(ctx.bodyGroup->x)},
                            {"y", roundClosing(ctx.bodyGroup->y)},
                            {"j", ctx.singleJump},
                            {"g", ctx.gravityFlipped}});
    // A missing wheel is written with rotation 0.
    g.ghostTable2.push_back({{"r", roundClosing(ctx.bodyGroup->rotation)},
                             {"b", roundClosing(ctx.backWheel ? ctx.backWheel->rotation : 0)},
                             {"f", roundClosing(ctx.frontWheel ? ctx.frontWheel->rotation : 0)},
                             {"a", ctx.bodyGroup->alpha},
                             {"m", ctx.gasPressed}});
}

}  // namespace

// A channel of 0 means the counter is not sounding. It is set back to 0 here, so a second call
// does nothing.
void muteFlipCounter(RaceContext& ctx) {
    if (!ctx.counterSoundChannel) return;
    engine::audio::setVolume(25, 0);
    engine::audio::stop(ctx.counterSoundChannel);
    ctx.counterSoundChannel = 0;
}

void openArenaDoor(RaceContext& ctx, const ImagePtr& block, const LockBlock* r) {
    // The furniture build moved the block out of its lock-block group into the back layer, so the block
    // itself is moved; its static body follows the picture.
    if (!block || !r) return;
    // The row holds the end position and angle, not distances to move by.
    ctx.tween(block, Tween(r->blockTransTime, "pause")
                         .x(r->blockTransX)
                         .y(r->blockTransY)
                         .rotation(r->blockTransRotation));
}

// Null without a current race, and also when that race has no boss battle.
BossBattle* bossBattle() {
    RaceContext* c = currentRace();
    return c ? c->battle.get() : nullptr;
}

// Lets other sources use `showWords`, which is private to this one.
void showBattleWords(BossBattle& b, const std::string& words, double removeAfterMs, bool fadeMap) {
    showWords(b, words, removeAfterMs, fadeMap);
}

// The frames run from `start` to `start + count - 1`: start 15 with count 25 ends at 39.
engine::SpriteSequence seq(const std::string& name, int start, int count, double time, int loopCount,
                           engine::LoopDirection dir) {
    engine::SpriteSequence s;
    s.name = name;
    s.start = start;
    s.count = count;
    s.time = time;
    s.loopCount = loopCount;
    s.loopDirection = dir;
    return s;
}

// Level 18 with ghost level 3 gives 144 s. A ghost level other than 2 or 3 takes the longest time,
// and a level other than 18 uses the second row.
int countdownSeconds(int level, int ghostBossLevel) {
    if (level == 18) return ghostBossLevel == 2 ? 180 : ghostBossLevel == 3 ? 144 : 240;
    return ghostBossLevel == 2 ? 60 : ghostBossLevel == 3 ? 35 : 90;
}

// Spots count from 1. One out of range is clamped, so on level 9 spot 0 gives the first point and
// spot 9 the sixth.
engine::Vec2 bossSpotPoint(int level, int spot) {
    static const engine::Vec2 nine[] = {{-4010, -2340}, {-3570, -2189}, {-3790, -2420},
                                        {-4010, -2189}, {-3570, -2340}, {-3790, -2109}};
    static const engine::Vec2 eighteen[] = {
        {980, -3167}, {-980, -2679}, {1167, -2435}, {-980, -3167}, {0, -2924}};
    if (level == 9) return nine[std::clamp(spot, 1, 6) - 1];
    return eighteen[std::clamp(spot, 1, 5) - 1];
}

// Ghost level 3 with extreme level 2 costs 200 + 50 * 2 = 300.
int fireballDamage(int ghostBossLevel, int extremeLevel) {
    const int base = ghostBossLevel == 2 ? 75 : ghostBossLevel == 3 ? 200 : 25;
    return base + 50 * extremeLevel;
}

// A ghost at ghost level 3 and extreme level 1 costs 24 + 8 * 2 + 24 = 64, or 32 with the red
// wheel. An unknown type costs 0.
int creatureDamage(const std::string& type, int ghostBossLevel, int extremeLevel, bool redWheel) {
    const int lv = ghostBossLevel == 2 ? 1 : ghostBossLevel == 3 ? 2 : 0;
    int base = 0, step = 0;
    if (type == "enemySkull")
        base = 16 + 8 * lv, step = 16;
    else if (type == "enemyGhost")
        base = 24 + 8 * lv, step = 24;
    else if (type == "enemyBats")
        base = 8 + 8 * lv, step = 8;
    const int d = base + step * extremeLevel;
    return redWheel ? d / 2 : d;
}

// Rounds to one decimal with halves going up: 12.34 gives 12.3 and -2.25 gives -2.2.
double roundClosing(double value) {
    const double r = std::floor(value * 10 + 0.5) / 10;
    return r == 0 ? 0.0 : r;  // no "-0"
}

// Leaves the current spot for the next one. The spot timer, the pause menu's Resume and a level 18
// hit all come through here.
void BossBattle::hop() {
    // Comes before the checks below, so the first call starts the clock even if the boss itself
    // cannot move yet.
    if (!ctx->timerStarted) startCountdown(*this);
    if (!pig) return;
    if (ctx->level == 18 && (!running(*ctx) || ctx->bossTransforming)) return;
    // One hop at a time: the spot left takes its pending hop and shots with it.
    cancelSpot(*this);
    // Goes round the spots in order: on level 9 spot 6 gives 6 % 6 + 1 = 1, on level 18 spot 5
    // does.
    bossSpot = bossSpot % (ctx->level == 9 ? 6 : 5) + 1;
    ctx->tween(pig, Tween(ctx->level == 9 ? 5.0 : 10.0, "pigMove").alpha(0));
    // Closed until `arrive` opens it again, so a boss on the move can neither be hit nor shoot.
    ctx->enemyContact = false;
    directPig(*this);
}

// Called for each wheel that starts touching the boss. `contact` may be null, as when the hits are
// given by a shortcut; then nothing bounces.
void bossWheelHit(BossBattle& b, engine::physics::Contact* contact) {
    RaceContext& ctx = *b.ctx;
    if (!b.pig) return;
    // The second form only bounces the wheels off, at every contact: the gold ball is what hurts it.
    if (ctx.level == 18 && ctx.bossForm != 1) {
        if (contact) contact->setBounce(5);
        ctx.sounds.bossBounceChannel = playOn(ctx.sounds.bossBounceSound, 20);
        return;
    }
    // Allows one hit at a time: when both wheels touch together, the first clears the flag and the
    // second ends here.
    if (!ctx.enemyContact) return;
    ctx.pigHit += 1;
    ctx.sounds.punchChannel = playOn(ctx.sounds.punchSound, 30);
    if (contact) contact->setBounce(3);
    ctx.enemyContact = false;
    b.pig->setSequence(ctx.level == 9 ? "getHit" : "hurt");
    b.pig->play();
    // The fifth hit returns before `delayContact`, so contact is not opened again by this hit.
    if (ctx.pigHit >= 5) {
        if (ctx.level == 9) {
            globals().bossBattleWon = true;
            levelNineDefeat(b);
        } else if (ctx.pigDestroyed) {
            ctx.pigDestroyed();
        }
        return;
    }
    const double tint = 1 - 0.2 * ctx.pigHit;  // 0.8, 0.6, 0.4, 0.2
    // Only green and blue go down, so the boss turns redder with each hit.
    b.pig->setFillColor(1, tint, tint);
    // A squeal still running gives way to this hit's.
    if (ctx.sounds.pigSquealSound) engine::audio::stop(24);
    ctx.pigSquealChannel = playOn(ctx.sounds.pigSquealSound, 24);
    // Hidden until the next `arrive` fades it in again.
    b.pig->alpha = 0;
    ctx.delayContact();
    // The hop cancels what was left of the stay and its shots. On level 9 the boss finishes its
    // stay instead.
    if (ctx.level == 18) b.hop();
}

// Takes Rezur for a fireball that reaches the car's body or a wheel; running out loses the battle.
void fireballTouch(BossBattle& b, const engine::DisplayObject& fireBall, engine::physics::Contact* contact) {
    Globals& g = globals();
    // The bounce is set before the damage checks, so the ball also bounces when it costs nothing.
    if (contact && b.ctx->gameIsActive == RaceActivity::Running) contact->setBounce(3);
    // Once the boss is beaten, what is still flying is harmless.
    if (b.ctx->gameIsActive != RaceActivity::Running || globals().bossBattleWon || b.lost) return;
    const double now = nowMs();
    // A ball that touches body and wheels together costs once. After damage at 1000 ms a touch at
    // 1300 is free and one at 1400 costs again.
    if (now - b.lastFireDamage < 400) return;
    b.lastFireDamage = now;
    const int damage = fireballDamage(g.ghostBossLevel, g.collectTable.extremeLevel.value_or(0));
    // Strictly less: 75 damage from 100 Rezur leaves 25, but from exactly 75 it goes on to the
    // loss below.
    if (damage < g.coinsCollected) {
        g.coinsCollected -= damage;
        if (b.ctx->rezurText) b.ctx->rezurText->setText("Rezur:  " + std::to_string(g.coinsCollected));
        if (b.ctx->affectCoinsFunction2)
            b.ctx->affectCoinsFunction2("-" + std::to_string(damage), fireBall.x, fireBall.y - 50);
        return;
    }
    // Shows what was really taken, the rest of the Rezur and not the full damage, so it must run
    // before the count is cleared.
    if (b.ctx->affectCoinsFunction2)
        b.ctx->affectCoinsFunction2(std::to_string(g.coinsCollected), fireBall.x, fireBall.y - 50);
    g.coinsCollected = 0;
    if (b.ctx->rezurText) b.ctx->rezurText->setText("Rezur:  0");
    // The callback set at the build shows "Rezur Depleted" and calls `battleLostFinish`.
    if (b.ctx->coinsAtZero) b.ctx->coinsAtZero();
}

// Ends the race as a loss: flags and time for the next scene, the jingle, frozen physics, closing
// ghost rows and, 4 s later, the results scene.
void battleLostFinish(BossBattle& b) {
    Globals& g = globals();
    RaceContext& ctx = *b.ctx;
    if (b.lost) return;  // the countdown and a Rezur loss cannot both finish it
    b.lost = true;
    g.bossBattleLost = true;
    g.bossBattleFirst = false;
    g.levelTime = ctx.roundedTime;
    // Must come before the jingle, which it would otherwise silence.
    engine::audio::stop();
    ctx.bgMusicChannel = 0;
    {
        engine::audio::PlayDef d;
        d.channel = 9;
        d.onComplete = [c = &ctx](const engine::audio::CompletionEvent&) {
            // The jingle can end after the player has left the race. The pointer is only compared
            // until it is known to be the current race, and then the loss music starts.
            if (currentRace() != c) return;
            engine::audio::PlayDef l;
            l.channel = 2;
            l.loops = -1;
            globals().raceFinishedChannel = engine::audio::play(c->sounds.raceFinishedSoundLoss, l);
        };
        b.ctx->raceLoseJingleChannel = engine::audio::play(ctx.sounds.raceLoseJingle, d);
    }
    // From here on fireballs cost nothing, and the next countdown tick cancels its own timer.
    b.ctx->gameIsActive = RaceActivity::Over;
    b.ctx->gasPressed1 = 0;
    b.ctx->brakePressed1 = 0;
    engine::physics::World::current().pause();
    appendClosingRows(ctx);
    auto& s = shell::shellState();
    // The id is cleared along with the listener, so it is not removed a second time.
    if (s.myTimer) {
        engine::runtime::removeEnterFrame(s.myTimer);
        s.myTimer = 0;
    }
    if (ctx.timeText) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "Time: %.2f", ctx.roundedTime);
        ctx.timeText->setText(buf);
    }
    ctx.moveMiniDot = nullptr;
    // The nitro left over is kept with the selected car.
    g.carTable(g.CAR_SELECTION).NITRO_FILL = ctx.nitroLeft;
    ctx.timer(4000, [] {
        // Without the scene the race stays where it is and a warning is logged.
        if (!engine::SceneManager::current().isRegistered("raceFinished")) {
            engine::log::warn("race: no raceFinished scene to hand the lost battle to");
            return;
        }
        engine::SceneOptions o;
        o.effect = "slideUp";
        o.time = 500;
        engine::composer::gotoScene("raceFinished", o);
    });
}

namespace {

// The boss (level 18's first form) takes its five hits once the fight start's cut-scene has handed over,
// 50 ms apart.
void fiveHitsOnceFighting(RaceContext& r, std::weak_ptr<BossBattle> w) {
    // Looks every 100 ms, by calling itself again, whether the race runs outside the portal, and
    // gives up once another race is current.
    RaceContext* c = &r;
    r.timer(100, [c, w] {
        if (currentRace() != c) return;
        if (c->inPortal || c->gameIsActive != RaceActivity::Running) return fiveHitsOnceFighting(*c, w);
        // The hits come 100, 150, 200, 250 and 300 ms later.
        for (int hit = 0; hit < 5; ++hit)
            c->timer(100 + 50 * hit, [w] {
                auto p = w.lock();
                if (!p || !p->pig || p->ctx->bossForm != 1 || p->ctx->bossTransforming) return;
                // Each hit closes contact, and 50 ms is too short for it to open again, so it is
                // opened by hand.
                p->ctx->enemyContact = true;
                bossWheelHit(*p, nullptr);
            });
    });
}

}  // namespace

void installBossBattle() {
    addRaceExtension("bossBattle", [](RaceContext& c) {
        // Cleared for every race, so one without a boss has no creature sound to start.
        c.playPigSound = nullptr;
        // Outside boss mode a boss level still gets its creatures, but no battle is made and the
        // other hooks are not added.
        if (!c.bossMode) {
            if (isBossLevel(c.level))
                c.hooks.levelObjects.push_back(
                    [](RaceContext& r) { buildObjectKinds(r, BuildStage::Enemies); });
            return;
        }
        // Shared by the race and by the hooks below, while its `ctx` points back to the race
        // without owning it.
        auto b = std::make_shared<BossBattle>();
        b->ctx = &c;
        c.battle = b;
        // After the level furniture and before the ghost car, as create builds the world.
        c.hooks.levelObjects.push_back([b](RaceContext& r) {
            // The counters and flags start afresh at each build, before the boss and the callbacks
            // that read them exist.
            r.bossForm = 1;
            r.pigHit = 0;
            r.enemyContact = true;
            r.timerStarted = r.bossTransforming = r.bossFightStarted = globals().bossBattleWon = false;
            r.jointMade = false;
            r.pigSquealChannel = 0;
            if (r.fireBallTimer) engine::timer::cancel(r.fireBallTimer);
            r.fireBallTimer = {};
            r.battleLostFinish = [w = std::weak_ptr<BossBattle>(b)] {
                if (auto p = w.lock()) battleLostFinish(*p);
            };
            r.coinsAtZero = [w = std::weak_ptr<BossBattle>(b)] {
                auto p = w.lock();
                if (!p) return;
                // The words replace the count first. The loss then sets the race to over, so the
                // countdown stops without writing over them.
                if (p->countDownText) {
                    p->countDownText->setText("Rezur Depleted");
                    auto t = std::weak_ptr<engine::Text>(p->countDownText);
                    p->ctx->timer(2000, [t] {
                        if (auto x = t.lock()) x->removeSelf();
                    });
                }
                battleLostFinish(*p);
            };
            r.affectCoinsFunction2 = [c = &r](const std::string& text, double x, double y) {
                showCoinChange(*c, text, x, y);
            };
            b->pig = makeBossSprite(r);
            if (r.level == 9) {
                // Level 9's boss plays its idle pose again 20 s after the build, then every 2-6 s, until the
                // countdown starts.
                b->idleReplay = std::make_shared<std::function<void(double)>>();
                *b->idleReplay = [w = std::weak_ptr<BossBattle>(b)](double ms) {
                    if (auto p = w.lock())
                        p->ctx->timer(ms, [w] {
                            // Ends the chain as soon as the countdown has started or the boss is
                            // gone; otherwise it arms the next wait.
                            auto q = w.lock();
                            if (!q || !q->pig || q->ctx->timerStarted) return;
                            q->pig->setSequence("idle");
                            q->pig->play();
                            (*q->idleReplay)(1000.0 * shell::randomInt(2, 6));
                        });
                };
                (*b->idleReplay)(20000);
            }
            b->fireShootSound = engine::audio::loadSound("sounds/fireShoot.ogg");
            b->tapSound = engine::audio::loadSound("sounds/tapsound.ogg");
            r.sounds.punchSound = engine::audio::loadSound("sounds/punch.ogg");
            if (!r.sounds.pigSquealSound)
                r.sounds.pigSquealSound = engine::audio::loadSound("sounds/pigSqueal.ogg");
            if (r.level == 18) r.sounds.bossBounceSound = engine::audio::loadSound("sounds/bossBounce.ogg");
            // Channel 31 plays the shots and channel 30 the punches; both take the effects volume
            // once, here.
            engine::audio::setVolume(31, fx());
            engine::audio::setVolume(30, fx());
            // The battle stores this function itself, so a strong capture would make it keep
            // itself alive.
            b->cyclePig = [w = std::weak_ptr<BossBattle>(b)] {
                if (auto p = w.lock()) p->hop();
            };
            r.cyclePig = b->cyclePig;  // the pause menu's Resume sends the boss on at once
            r.directPig = [w = std::weak_ptr<BossBattle>(b)] {
                if (auto p = w.lock()) directPig(*p);
            };
            // Re-arms hits only: the boss keeps its full stay at the spot.
            r.delayContact = [w = std::weak_ptr<BossBattle>(b)] {
                auto p = w.lock();
                if (!p) return;
                // A new hit restarts the wait, so contact opens 1 s after the latest hit.
                engine::timer::cancel(p->delayTimer);
                p->delayTimer = p->ctx->timer(1000, [w] {
                    if (auto q = w.lock()) q->ctx->enemyContact = true;
                });
            };
            // The creature-sound loop: a pause holds it, only the boss's end ends it.
            auto loop = std::make_shared<std::function<void()>>();
            *loop = [w = std::weak_ptr<BossBattle>(b), wl = std::weak_ptr<std::function<void()>>(loop)] {
                // The loop holds itself only weakly; `playPigSound` owns it. Clearing that
                // callback at destroy therefore ends the loop too.
                auto p = w.lock();
                if (!p || !p->pig) return;
                p->ctx->timer(shell::randomInt(5000, 16000), [w, wl] {
                    auto q = w.lock();
                    auto l = wl.lock();
                    if (!q || !q->pig || !l) return;
                    // Only the sound is skipped in a pause; the next wait of 5 to 16 s is armed
                    // all the same.
                    if (!q->ctx->isPaused) playOn(q->ctx->sounds.pigSquealSound, 24);
                    (*l)();
                });
            };
            r.playPigSound = [loop] { (*loop)(); };
            if (r.level == 9)
                r.pigDestroyed = [w = std::weak_ptr<BossBattle>(b)] {
                    if (auto p = w.lock()) levelNineDefeat(*p);
                };
            if (r.level == 18) buildLevelEighteen(r, *b);
            buildObjectKinds(r, BuildStage::Enemies);
        });
        // The body's contacts go ahead of the lap rules, whose listener ends the event's dispatch: added
        // at the carBuilt hook they would never be heard.
        auto listenOnBody = [w = std::weak_ptr<BossBattle>(b)](RaceContext& r) {
            RaceContext* rp = &r;
            engine::physics::World::current().addCollisionListener(
                *r.bodyGroup, [w, rp](const engine::physics::CollisionEvent& e) {
                    auto p = w.lock();
                    // Only element 1 of the body group counts here. Each path returns false, so
                    // the listeners added later still hear the contact.
                    if (!p || !e.other || e.selfElement != 1 || currentRace() != rp) return false;
                    const bool began = e.phase == engine::physics::CollisionPhase::Began;
                    const std::string& t = objType(e.other);
                    if (t == "fireBall" && began)
                        fireballTouch(*p, *e.other, e.contact);
                    else if (t == "enemySkull" || t == "enemyGhost" || t == "enemyBats" || t == "enemyCoins")
                        enemyTouch(*p, *e.other, began);
                    return false;
                });
        };
        // If the body already exists it is listened to at once; otherwise the hook goes to the
        // front of its list to keep ahead of the lap rules.
        if (c.bodyGroup)
            listenOnBody(c);
        else
            c.hooks.afterWorld.insert(c.hooks.afterWorld.begin(), listenOnBody);
        // The wheels get their own listener. Only this one knows "enemyBoss", so touching the boss
        // with the body does not count as a hit.
        c.hooks.carBuilt.push_back([b](RaceContext& r) {
            auto& world = engine::physics::World::current();
            std::weak_ptr<BossBattle> w = b;
            auto onWheel = [w](const engine::physics::CollisionEvent& e) {
                auto p = w.lock();
                if (!p || !e.other) return false;
                const bool began = e.phase == engine::physics::CollisionPhase::Began;
                const std::string& t = objType(e.other);
                if (t == "enemyBoss" && began)
                    bossWheelHit(*p, e.contact);
                else if (t == "fireBall" && began)
                    fireballTouch(*p, *e.other, e.contact);
                else if (t == "enemySkull" || t == "enemyGhost" || t == "enemyBats" || t == "enemyCoins")
                    enemyTouch(*p, *e.other, began);
                return false;
            };
            const BattleShortcuts& cut = r.battleShortcuts;
            if (cut.fightAtOnce) {
                // The real fight start, as the arena's sound sensor gives it, with Rezur to fight with, once
                // the stop light's GO has set the race running: before it, GO would set the race running
                // again in the middle of the cut-scene.
                auto waiting = std::make_shared<engine::ListenerId>(0);
                RaceContext* rp = &r;
                *waiting = r.addFrameListener([rp, w, waiting, cut](const engine::FrameEvent&) {
                    Globals& gl = globals();
                    // Also ends here if the listener is called when its id is not set or already
                    // cleared.
                    if (currentRace() != rp || !*waiting || rp->gameIsActive != RaceActivity::Running ||
                        rp->isPaused)
                        return;
                    // Removed before the fight starts, so the start happens once.
                    engine::runtime::removeEnterFrame(*waiting);
                    *waiting = 0;
                    if (rp->bossFightStarted || !w.lock()) return;  // the arena's sensor was first
                    // Raises a low count only: 40 becomes 100, while 250 stays.
                    gl.coinsCollected = std::max(gl.coinsCollected, 100);
                    if (rp->rezurText) rp->rezurText->setText("Rezur:  " + std::to_string(gl.coinsCollected));
                    rp->bossFightStarted = true;
                    startBossFight(*rp, "soundSensor");
                    // Level 18's second form and level 9's win are both reached by the same five
                    // hits.
                    if ((cut.secondForm && rp->level == 18) || (cut.winAtOnce && rp->level == 9))
                        fiveHitsOnceFighting(*rp, w);
                });
            }
            world.addCollisionListener(*r.backWheel, onWheel);
            world.addCollisionListener(*r.frontWheel, onWheel);
        });
        // Stops the timers first, then clears the callbacks, then lets go of the objects, so that
        // nothing still due finds a half-cleared battle.
        c.hooks.destroy.push_back([b](RaceContext& r) {
            engine::timer::cancel(b->countdown);
            cancelSpot(*b);
            if (b->countDownText) b->countDownText->removeSelf();
            b->countDownText.reset();
            // These callbacks live in the race, not in the battle, so they have to be cleared one
            // by one.
            r.playPigSound = r.directPig = r.delayContact = nullptr;
            r.battleLostFinish = r.coinsAtZero = nullptr;
            r.affectCoinsFunction = r.affectCoinsFunction2 = nullptr;
            r.dropCoinFunction = nullptr;
            r.teleportToStart = r.startEnemies = r.pigDestroyed = r.deleteFireBall3 = nullptr;
            r.deleteGoldBall = r.deleteGoldBall2 = nullptr;
            b->pig.reset();
            b->tempPig.reset();
            b->goldBall.reset();
            b->ballRope.reset();
            b->ballDoor.reset();
            b->ballDoor2.reset();
            b->rope.reset();
            b->ropedBall.reset();
            b->fireBalls.clear();
            // Only the two sounds the battle holds itself; those it loaded into `r.sounds` are
            // left to the race.
            engine::audio::dispose(b->fireShootSound);
            engine::audio::dispose(b->tapSound);
            // The race may already hold another battle, which must not be dropped.
            if (r.battle == b) r.battle.reset();
        });
    });
}

}  // namespace qv::race
