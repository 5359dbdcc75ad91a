// Level 18's boss: the change of form, the second form that only the gold ball on a rope hurts, the
// victory, the arena gravity, and the ball doors that the car drags away on a rope.
#include <algorithm>
#include <cmath>

#include "app/shell/shell_state.hpp"
#include "app/state/color_tween.hpp"
#include "engine/core/engine.hpp"
#include "engine/display/display.hpp"
#include "engine/display/sprite/sprites.hpp"
#include "engine/input/runtime_events.hpp"
#include "race/boss_battle.hpp"
#include "race/driving.hpp"
#include "race/level_objects.hpp"

namespace qv::race {

namespace {

// Read from the engine's clock, in milliseconds. The two places that end a stand-still store it in
// `prevFrameTime` as they set the race running again.
double nowMs() {
    return engine::Engine::current().clock().nowMs();
}

// Roping turns the full chain-wheel images out and the empty ones in; dropping the rope turns them back.
void chainWheels(RaceContext& ctx, bool roped) {
    // Two images of each wheel swap over 10 ms by alpha alone, so both stay in place for the next
    // swap. An image the car lacks is null and is skipped.
    for (const ImagePtr& i : {ctx.backWheel3, ctx.frontWheel3})
        if (i) ctx.tween(i, Tween(10, "pause").alpha(roped ? 0 : 1));
    for (const ImagePtr& i : {ctx.backWheel2, ctx.frontWheel2})
        if (i) ctx.tween(i, Tween(10, "pause").alpha(roped ? 1 : 0));
}

// Picture size and body radius are separate arguments and need not match: the gold ball is drawn
// 196 wide, so 98 from its centre, but collides at 100. `type` goes into both the name and the
// object type, and the object type is what the collision listeners compare.
ObjPtr makeBall(RaceContext& ctx, engine::Group* parent, double size, double x, double y, double radius,
                const std::string& type) {
    auto ball = engine::display::newImageRect(parent, "levels/level18/goldBall.png", size, size);
    ball->x = x;
    ball->y = y;
    ball->name = type;
    engine::physics::World::current().addBody(
        *ball, engine::physics::BodyType::Dynamic,
        {engine::physics::FixtureDef::circle(radius).material(0.001, 0.3, 0)});
    setObjType(*ball, type);
    (void)ctx;
    return ball;
}

// Builds the second form at `bossLocX`/`bossLocY`, which must hold the boss's place by then;
// changeOfForm stores it there from the first form's sprite. It starts at three quarters of its
// size and tinted red, and makeBossFormTwo then grows it and clears the tint.
SpritePtr makeSecondForm(BossBattle& b) {
    RaceContext& ctx = *b.ctx;
    // Idle and fire come from the idle-fire sheet, the hurt from bossHurt.png, the death (whose first
    // frame is the frozen pose) from bossDeath.png.
    auto sheet =
        engine::display::newImageSheet("levels/level18/bossIdle-fire.png", frames(296, 388, 62, 2368, 3104));
    auto hurtSheet =
        engine::display::newImageSheet("levels/level18/bossHurt.png", frames(369, 368, 30, 2952, 1472));
    auto deathSheet =
        engine::display::newImageSheet("levels/level18/bossDeath.png", frames(488, 456, 37, 3904, 2280));
    // Start and count must stay inside the sequence's sheet. The idle-fire sheet has 8 x 8 cells
    // with 62 in use, and "fire" runs from frame 33 for 30 frames, so it ends exactly on 62.
    auto pig = engine::display::newSprite(
        ctx.levelObjectsFront.get(), sheet,
        {seq("idle", 1, 30, 1200, 0), seq("fire", 33, 30, 800, 1, engine::LoopDirection::Bounce),
         seq("hurt", 1, 30, 1500, 1), seq("death", 1, 37, 4000, 1), seq("frozen", 1, 1, 3000, 1)});
    pig->setSequenceSheet("hurt", hurtSheet);
    pig->setSequenceSheet("death", deathSheet);
    pig->setSequenceSheet("frozen", deathSheet);
    pig->name = "pig";
    pig->x = ctx.bossLocX;
    pig->y = ctx.bossLocY;
    pig->xScale = pig->yScale = 0.75;
    pig->setFillColor(1, 0.3, 0.3);
    pig->setSequence("idle");
    pig->play();
    engine::physics::World::current().addBody(
        *pig, engine::physics::BodyType::Static,
        {engine::physics::FixtureDef::box(180, 150, {0, 65}).material(2, 2, 5)});
    setObjType(*pig, "enemyBoss");
    // The listener belongs to the sprite, so holding a shared pointer to it there could keep the
    // sprite alive through itself. The weak one is also used to check that this sprite is still
    // the battle's boss before a hit counts.
    std::weak_ptr<engine::DisplayObject> self = pig;
    engine::physics::World::current().addCollisionListener(
        *pig, [self](const engine::physics::CollisionEvent& e) {
            BossBattle* p = bossBattle();
            if (p && e.phase == engine::physics::CollisionPhase::Began &&
                objType(e.other) == "goldFireBall" && p->pig == self.lock())
                goldBallHit(*p, e.contact);
            return true;
        });
    return pig;
}

// Final step of the victory: swaps the sounds, removes the boss and opens the arena door. It runs
// at the end of bossFormTwoDefeated, and from `pigDestroyed` when the form is not 1.
void levelEighteenDefeat(BossBattle& b) {
    RaceContext& ctx = *b.ctx;
    Globals& g = globals();
    g.bossDefeatedSound = engine::audio::loadStream("sounds/bossDefeated-old.ogg");
    engine::audio::setVolume(1, volumeOf(g.collectTable.musicVolume));
    // The stream is kept in the globals, so this timer captures nothing of the battle and doesn't
    // depend on it 800 ms later.
    ctx.timer(800, [] {
        globals().bossDefeatedChannel = [] {
            engine::audio::PlayDef d;
            d.channel = 1;
            d.loops = -1;
            return engine::audio::play(globals().bossDefeatedSound, d);
        }();
    });
    engine::audio::stop(24);
    engine::audio::fade(24, 2000, 0);
    if (b.pig) b.pig->removeSelf();
    b.pig.reset();
    // The table may be absent or empty and the switches may not exist; openArenaDoor then gets
    // null for the record or the block.
    const auto& table = ctx.levelLoad->lockBlockTable2;
    openArenaDoor(ctx, ctx.kind<Switches>() ? ctx.kind<Switches>()->lockBlock2 : nullptr,
                  table && !table->empty() ? &table->front() : nullptr);
}

// Puts the second form in the first one's place and lets it grow for 3000 ms. `bossForm` becomes 2
// when the growth ends, not when the sprite appears, so until then code that asks for form 2, such
// as the anchor's fireball check, still sees the old form.
void makeBossFormTwo(BossBattle& b) {
    RaceContext& ctx = *b.ctx;
    // The old sprite stays 10 ms longer under `tempPig`, so the screen is not without a boss while
    // the new one takes over `pig`.
    b.tempPig = b.pig;
    b.pig = makeSecondForm(b);
    ctx.jointMade = false;
    ctx.pigHit = 0;
    ctx.gravityMode = "zeroGravity";
    ctx.timer(10, [] {
        if (BossBattle* p = bossBattle(); p && p->tempPig) {
            p->tempPig->removeSelf();
            p->tempPig.reset();
        }
    });
    playOn(ctx.sounds.bossGrowSound, 16);
    fromtocolor(b.pig, {.from = {1, 0.3, 0.3}, .to = {1, 1, 1}, .time = 3000});
    RaceContext* c = &ctx;
    // The race pointer is compared with the current race before it is used, since the race may
    // have been left during the three seconds. Setting `enemyContact` here is what lets
    // goldBallHit count hits on the grown boss.
    ctx.tween(b.pig, Tween(3000, "pause").xScale(1).yScale(1).then([c](engine::DisplayObject&) {
        if (currentRace() != c) return;
        c->bossForm = 2;
        c->bossTransforming = false;
        c->enemyContact = true;
        if (BossBattle* p = bossBattle()) p->fireBalls.clear();
    }));
}

// Runs as a set of timers started together. At 0 ms physics stops and the race is held; at 1000
// the car starts its 1500 ms glide to the boss, so physics resumes at about 2500; at 2000 the
// second form appears and it is grown at about 5000; at 6000 the race runs again and the boss
// hops. Changing one time means checking the others.
void changeOfForm(BossBattle& b) {
    RaceContext& ctx = *b.ctx;
    // A hop, shot or movement still pending from the first form would otherwise go off during the
    // change, moving or firing a boss that is being replaced.
    engine::timer::cancel(b.moveTimer);
    for (auto h : b.shots) engine::timer::cancel(h);
    b.shots.clear();
    ctx.bossTransforming = true;
    ctx.pigHit = 0;
    if (ctx.bossFightChannel) engine::audio::stop(ctx.bossFightChannel);
    ctx.bossFightChannel = 0;
    ctx.bossFightSound = {};
    engine::transition::cancel("pigMove");
    engine::physics::World::current().pause();
    ctx.gameIsActive = RaceActivity::Held;
    stopCar(ctx);
    BossBattle* bp = &b;
    // The battle may have ended while the timer waited. The pointer is compared with the current
    // battle before it is followed; the other delayed steps here use the same guard.
    ctx.timer(2000, [bp] {
        if (bossBattle() == bp) makeBossFormTwo(*bp);
    });
    ctx.timer(6000, [bp] {
        if (bossBattle() != bp) return;
        // Channel 28 is free; on 12 every coin would cut the theme.
        playOn(bp->ctx->sounds.bossFightSound2, 28, -1);
        bp->ctx->bossFightChannel2 = 28;
        bp->ctx->prevFrameTime = nowMs();  // the race clock skips the stand-still
        bp->ctx->gameIsActive = RaceActivity::Running;
        bp->hop();
    });
    // Stored before the timers fire, because both the car's target and the second form's position
    // are read from these fields later.
    if (b.pig) {
        ctx.bossLocX = b.pig->x;
        ctx.bossLocY = b.pig->y;
    }
    switchArenaGravityOff(b);
    placeCarBesideBoss(b, 1000, [bp] {
        if (bossBattle() != bp) return;
        engine::physics::World::current().start();
        stopCar(*bp->ctx);
    });
}

// A chain in which each wait starts the next. The boss fades out, arena gravity goes off at 2000
// ms, the boss is moved at 3000, physics stops and the car glides from 3600, the boss fades in at
// about 5100, the death plays from about 6100, and the door opens with the end words at about
// 10100. Each link checks that the battle still exists, and a link that stops ends the whole
// chain.
void bossFormTwoDefeated(BossBattle& b) {
    BossBattle* bp = &b;
    RaceContext& ctx = *b.ctx;
    auto alive = [bp] { return bossBattle() == bp; };
    // 1500 ms after the fifth hit.
    if (b.pig) {
        ctx.tween(b.pig, Tween(500, "pause").alpha(0));
        b.pig->setSequence("frozen");
        b.pig->play();
    }
    globals().bossBattleWon = true;
    dropRope(b);
    engine::audio::stop();
    ctx.bossFightChannel = 0;
    muteFlipCounter(ctx);
    ctx.gameIsActive = RaceActivity::Held;
    stopCar(ctx);
    ctx.timer(2000, [bp, alive] {
        if (!alive()) return;
        switchArenaGravityOff(*bp);
        bp->ctx->timer(1000, [bp, alive] {
            if (!alive()) return;
            // The boss is already invisible after its 500 ms fade, so the jump to its dying place
            // is not seen.
            if (bp->pig) bp->ctx->tween(bp->pig, Tween(10, "pause").x(0).y(-2924));
            bp->ctx->timer(600, [bp, alive] {
                if (!alive()) return;
                engine::physics::World::current().pause();
                // placeCarBesideBoss aims from these fields, not from the sprite. With 0 and -2924
                // the car ends at x -200, y -2924.
                bp->ctx->bossLocX = 0;
                bp->ctx->bossLocY = -2924;
                placeCarBesideBoss(*bp, 0, [bp, alive] {
                    if (!alive()) return;
                    if (bp->pig) bp->ctx->tween(bp->pig, Tween(1000, "pause").alpha(1));
                    engine::physics::World::current().start();
                    stopCar(*bp->ctx);
                    bp->ctx->timer(1000, [bp, alive] {
                        if (!alive()) return;
                        if (bp->pig) {
                            bp->pig->setSequence("death");
                            bp->pig->play();
                        }
                        bp->ctx->timer(4000, [bp, alive] {
                            if (!alive()) return;
                            levelEighteenDefeat(*bp);
                            bp->ctx->prevFrameTime = nowMs();
                            bp->ctx->gameIsActive = RaceActivity::Running;
                            showBattleWords(*bp, "You Saved Her", 2000, true);
                        });
                    });
                });
            });
        });
    });
}

// A door ball the car touched, once the chain wheel is in: tie it on. Monsters it rolls into die.
void doorTouch(BossBattle& b, int door, const engine::physics::CollisionEvent& e) {
    if (e.phase != engine::physics::CollisionPhase::Began || !b.ctx->redWheelCollected) return;
    const std::string& t = objType(e.other);
    bool& started = door == 1 ? b.doorStarted1 : b.doorStarted2;
    const bool touching = door == 1 ? b.ctx->touchingBallDoor : b.ctx->touchingBallDoor2;
    BossBattle* bp = &b;
    // Runs 5 ms after the touch, because Box2D allows no new bodies or joints while it is
    // stepping. The ball is looked up again then, as it may be gone. The joined flag is set only
    // if makeRope accepted, and the frame listener relies on it to know the car is dragging this
    // ball.
    auto tie = [bp, door] {
        if (bossBattle() != bp) return;
        ObjPtr ball = door == 1 ? bp->ballDoor : bp->ballDoor2;
        if (ball && makeRope(*bp, ball, 0))
            (door == 1 ? bp->ctx->carJoinedGoldBall1 : bp->ctx->carJoinedGoldBall2) = true;
    };
    if (t == "carBody" || t == "backWheel" || t == "frontWheel") {
        started = true;
        b.ctx->fireBallTimer = b.ctx->timer(5, tie);
    } else if (touching && !started) {
        started = true;
        b.ctx->fireBallTimer = b.ctx->timer(5, tie);
    } else if (t == "enemySkull" || t == "enemyGhost" || t == "enemyBats") {
        setObjType(*e.other, "enemyDead");
        e.other->removeSelf();
    }
}

// The frame listener keeps calling this while the car is too far away, so several timers can be
// queued during the 100 ms wait. The first one empties the battle's pointer and the later ones
// stop at the null check.
void deleteDoorBall(BossBattle& b, int door) {
    BossBattle* bp = &b;
    b.ctx->timer(100, [bp, door] {
        if (bossBattle() != bp) return;
        ObjPtr& ball = door == 1 ? bp->ballDoor : bp->ballDoor2;
        if (!ball) return;
        // During the 3000 ms fade the ball still exists. The changed type keeps it from being
        // taken for a door ball, and the local `gone` holds it once the battle's pointer is
        // cleared.
        setObjType(*ball, "ballDoorGone");
        ObjPtr gone = ball;
        ball.reset();
        bp->ctx->tween(gone, Tween(3000, "pause").alpha(0).then([bp, door](engine::DisplayObject& o) {
            o.removeSelf();
            if (bossBattle() != bp) return;
            (door == 1 ? bp->ctx->touchingBallDoor : bp->ctx->touchingBallDoor2) = false;
        }));
        if (bp->rope) bp->rope->removeSelf();
        bp->rope.reset();
        bp->ropedBall.reset();
        chainWheels(*bp->ctx, false);
        (door == 1 ? bp->ctx->carJoinedGoldBall1 : bp->ctx->carJoinedGoldBall2) = false;
        // makeRope refuses while this is set, so clearing it is what allows the next rope, to the
        // other door ball for instance.
        bp->ctx->jointMade = false;
    });
}

}  // namespace

namespace {

// The arena's switch shows the gravity now on.
void showGravitySwitch(RaceContext& ctx, const char* sequence) {
    // A race without switches, or without the gravity switch's sprite, simply shows nothing.
    const Switches* o = ctx.kind<Switches>();
    if (!o || !o->gravitySwitchSprite) return;
    o->gravitySwitchSprite->setSequence(sequence);
    o->gravitySwitchSprite->play();
}

// The controls and the world's gravity follow the gravity mode, as at a gravity zone.
void rebuildControls() {
    if (Drive* d = currentDrive()) {
        // The old boost control is removed from the display first, since controllerSetup builds
        // the controls anew and the old one would be left on screen.
        if (d->gasBoost) d->gasBoost->removeSelf(), d->gasBoost.reset();
        d->controllerSetup();
        d->attachControls();
    }
}

}  // namespace

// The switch's look and the gravity mode are tested separately, so each is corrected only if it is
// out of step. A second call changes nothing and plays no sound, which lets the form change and
// the victory call it without asking for the present state. The mode must be set before the
// controls are rebuilt, because they follow it.
void switchArenaGravityOff(BossBattle& b) {
    RaceContext& ctx = *b.ctx;
    if (ctx.gravitySwitchOn) {
        showGravitySwitch(ctx, "gravityOff");
        playOn(ctx.sounds.gravityUpSound, 3);
        ctx.gravitySwitchOn = false;
    }
    if (ctx.gravityMode == "norm") {
        playOn(ctx.sounds.gravSensorIn, 26);
        ctx.gravityMode = "zeroGravity";
        ctx.gasBoost.reset();
        rebuildControls();
    }
}

void switchArenaGravityOn(BossBattle& b) {
    RaceContext& ctx = *b.ctx;
    if (!ctx.gravitySwitchOn) {
        showGravitySwitch(ctx, "gravityOn");
        playOn(ctx.sounds.gravityDownSound, 4);
        ctx.gravitySwitchOn = true;
    }
    if (ctx.gravityMode == "zeroGravity") {
        playOn(ctx.sounds.gravSensorOut, 27);
        ctx.gravityMode = "norm";
        // Normal gravity drops the gold ball's rope.
        if (b.rope && b.ropedBall == b.goldBall) {
            b.rope->removeSelf();
            b.rope.reset();
            b.ropedBall.reset();
            chainWheels(ctx, false);
        }
        ctx.jointMade = ctx.goldBallJoined = ctx.touchingGoldFireBall = false;
        ctx.gasBoost.reset();
        rebuildControls();
    }
}

// Glides the car to 200 px left of the stored boss position, standing on end, then calls `done`.
// The call comes when the body's tween completes, so `done` never runs if there is no body group
// or the battle ends first. Both callers stop physics beforehand and start it again in `done`.
void placeCarBesideBoss(BossBattle& b, double waitMs, std::function<void()> done) {
    RaceContext& ctx = *b.ctx;
    if (!ctx.bodyGroup) return;
    BossBattle* bp = &b;
    // Bring the body's turn into -360..360, one step every 10 ms.
    auto unwind = std::make_shared<std::function<void()>>();
    *unwind = [bp, w = std::weak_ptr<std::function<void()>>(unwind)] {
        if (bossBattle() != bp) return;
        auto& r = bp->ctx->bodyGroup->rotation;
        if (r <= 360 && r >= -360) return;
        r += r > 360 ? -360 : 360;
        bp->ctx->timer(10, [w] {
            if (auto f = w.lock()) (*f)();
        });
    };
    (*unwind)();
    ctx.timer(waitMs, [bp, unwind, done = std::move(done)] {
        if (bossBattle() != bp) return;
        RaceContext& c = *bp->ctx;
        const double x = c.bossLocX - 200, y = c.bossLocY;
        // Turned by 90 degrees, the car has its length along y. So both wheels get the body's x,
        // and each wheel's offset along the body is added to y instead.
        c.tween(c.frontWheel, Tween(1500, "pause").x(x).y(y + c.frontWheelOffsetX));
        c.tween(c.backWheel, Tween(1500, "pause").x(x).y(y + c.backWheelOffsetX));
        c.tween(c.bodyGroup, Tween(1500, "pause").x(x).y(y).rotation(90).then([done](engine::DisplayObject&) {
            if (done) done();
        }));
    });
}

namespace {
constexpr double kRopeLinkDensity = 0.02;
}  // namespace

// Lays 30 links on the car's centre and joins them in a chain from car body to ball. A refusal
// returns before anything has changed, so callers may ask on every touch.
bool makeRope(BossBattle& b, const ObjPtr& ball, double jointDelayMs) {
    RaceContext& ctx = *b.ctx;
    if (ctx.jointMade || ctx.pigHit == 5 || ctx.gravityMode != "zeroGravity" || !ball || !ctx.bodyPhys)
        return false;
    // Set at once, although the joints may come later, so that another touch in between cannot
    // start a second rope.
    ctx.jointMade = true;
    chainWheels(ctx, true);
    auto& world = engine::physics::World::current();
    b.rope = engine::display::newGroup(ctx.levelObjectsFront.get());
    b.rope->name = "rope";
    b.ropedBall = ball;
    std::vector<ObjPtr> links;
    for (int i = 0; i < 30; ++i) {
        auto link = engine::display::newImageRect(b.rope.get(), "levels/level18/steelBall.png", 12, 12);
        link->x = ctx.bodyGroup->x;
        link->y = ctx.bodyGroup->y;
        // A sensor that touches nothing: with a mask of none Box2D makes no contact pairs for it, where
        // 30 stacked sensors would pair with each other and with all they pass through every step.
        auto fixture = engine::physics::FixtureDef::bounds().sensor();
        // Light links: at the engine's default density the 30 links weighed 4.8 kg against the car's 1.1, so
        // a roped car crawled at 100-180 px/s and could neither swing the ball nor leave the boss's fire.
        // At 0.02 the rope weighs 0.1 kg; it keeps its length, and it still drags and swings the ball.
        fixture.density = kRopeLinkDensity;
        fixture.filter.maskBits = 0;
        world.addBody(*link, engine::physics::BodyType::Dynamic, {fixture});
        links.push_back(link);
    }
    // With a delay, the rope or ball may be removed before the joints are made. Weak pointers let
    // the function notice this, and a rope without a parent has already been taken off the
    // display.
    std::weak_ptr<engine::Group> wr = b.rope;
    std::weak_ptr<engine::DisplayObject> wb = ball;
    RaceContext* c = &ctx;
    auto joints = [c, wr, wb, links] {
        auto rope = wr.lock();
        auto ballObj = wb.lock();
        if (!rope || !ballObj || !rope->parent() || !c->bodyPhys) return;
        auto& w = engine::physics::World::current();
        auto join = [&](const engine::physics::BodyPtr& a, const engine::physics::BodyPtr& bb,
                        engine::Vec2 pa, engine::Vec2 pb) {
            if (!a || !bb) return;
            engine::physics::DistanceJointDef d;
            d.bodyA = a;
            d.bodyB = bb;
            d.anchorA = pa;
            d.anchorB = pb;
            // The links start on one spot, so a length taken from the distance between anchors
            // would be 0. With 30 links there are 31 joints, one to the car, 29 between links and
            // one to the ball, giving a rope of about 310 px from centre to centre.
            d.length = 10;
            w.newDistanceJoint(d);
        };
        join(c->bodyPhys, w.bodyOf(*links[0]), {c->bodyGroup->x, c->bodyGroup->y},
             {links[0]->x, links[0]->y});
        for (std::size_t k = 1; k < links.size(); ++k)
            join(w.bodyOf(*links[k]), w.bodyOf(*links[k - 1]), {links[k]->x, links[k]->y},
                 {links[k - 1]->x, links[k - 1]->y});
        join(w.bodyOf(*links.back()), w.bodyOf(*ballObj), {links.back()->x, links.back()->y},
             {ballObj->x, ballObj->y});
    };
    if (jointDelayMs > 0)
        ctx.timer(jointDelayMs, joints);
    else
        joints();
    // The rope and its ball lie on top of the front layer, so the gold ball swings over the arena's
    // furniture like the door balls, instead of behind it in the back layer it rested in.
    ctx.levelObjectsFront->insert(b.rope);
    ctx.levelObjectsFront->insert(ball);
    return true;
}

// Takes effect 100 ms later, so goldBallHit can call it in the middle of a collision. A rope tied
// to a door ball stays. After the fifth hit the gold ball needs 1500 ms to fade, so it is still
// there when this timer fires.
void dropRope(BossBattle& b) {
    BossBattle* bp = &b;
    b.ctx->timer(100, [bp] {
        if (bossBattle() != bp || !bp->goldBall) return;
        if (bp->rope && bp->ropedBall == bp->goldBall) {
            bp->rope->removeSelf();
            bp->rope.reset();
            bp->ropedBall.reset();
        }
        chainWheels(*bp->ctx, false);
        bp->ctx->touchingGoldFireBall = bp->ctx->goldBallJoined = bp->ctx->jointMade = false;
        bp->ctx->fireBallTimer = {};
    });
}

// A hit counts only with the ball on its rope and `enemyContact` set. The first four raise
// `pigHit` from 0 to 4, drop the rope and send the boss on; the fifth finds 4, sets 5 and starts
// the defeat.
void goldBallHit(BossBattle& b, engine::physics::Contact* contact) {
    RaceContext& ctx = *b.ctx;
    if (!ctx.jointMade || !ctx.enemyContact || !b.pig) return;
    playOn(ctx.sounds.punchSound, 30);
    if (contact) contact->setBounce(3);
    engine::audio::stop(24);
    b.pig->setSequence("hurt");
    b.pig->play();
    playOn(ctx.sounds.pigSquealSound, 24);
    // Closed at once, since one swing can touch the boss several times and would otherwise count
    // more than once.
    ctx.enemyContact = false;
    BossBattle* bp = &b;
    if (ctx.pigHit < 4) {
        ctx.pigHit += 1;
        const double tint = 0.7 - 0.1 * ctx.pigHit;  // 0.6, 0.5, 0.4, 0.3
        b.pig->setFillColor(1, tint, tint);
        dropRope(b);
        // The wait equals the single 1500 ms run of the "hurt" sequence, so the boss vanishes and
        // hops when that pose has ended.
        ctx.timer(1500, [bp] {
            if (bossBattle() != bp || !bp->pig) return;
            bp->pig->alpha = 0;
            bp->hop();
            if (bp->ctx->delayContact) bp->ctx->delayContact();
        });
        return;
    }
    // The value 5 also makes makeRope refuse from now on, so the fading ball cannot be tied again.
    ctx.pigHit = 5;
    // A hop or movement still under way would carry the beaten boss off before its defeat begins.
    engine::transition::cancel("pigMove");
    engine::timer::cancel(b.moveTimer);
    b.pig->setFillColor(1, 0.2, 0.2);
    ctx.timer(1500, [bp] {
        if (bossBattle() == bp) bossFormTwoDefeated(*bp);
    });
    dropRope(b);
    if (b.goldBall)
        ctx.tween(b.goldBall, Tween(1500, "pause").alpha(0).then([bp](engine::DisplayObject& o) {
            o.removeSelf();
            if (bossBattle() == bp) bp->goldBall.reset();
        }));
}

// Hooks the level's callbacks to the battle and builds the anchor, the gold ball and the two door
// balls. The callbacks capture the raw battle pointer, so each compares it with the current battle
// before using it.
void buildLevelEighteen(RaceContext& ctx, BossBattle& b) {
    BossBattle* bp = &b;
    ctx.pigDestroyed = [bp] {
        if (bossBattle() != bp) return;
        if (bp->ctx->bossForm == 1)
            changeOfForm(*bp);
        else
            levelEighteenDefeat(*bp);
    };
    ctx.deleteFireBall3 = [bp] {
        if (bossBattle() == bp) dropRope(*bp);
    };
    auto& world = engine::physics::World::current();
    // The rope anchor the gold ball rests in; a second-form fireball sets it alight and it burns away.
    auto anchor =
        engine::display::newImageRect(ctx.levelObjectsBack.get(), "levels/level18/ballRope.png", 240, 120);
    anchor->x = 680;
    anchor->y = -3470;
    anchor->name = "ballRope";
    std::vector<engine::physics::FixtureDef> shape;
    // The level's physics data gives each part as a circle when it has a radius, else as a
    // polygon. If there is no entry, a plain box stands in, so the anchor still has a body.
    for (const Fixture& f : ctx.levelPhysics.get("ballRope"))
        shape.push_back((f.radius ? engine::physics::FixtureDef::circle(*f.radius)
                                  : engine::physics::FixtureDef::polygon(f.shape))
                            .material(2, 3, 0));
    if (shape.empty()) shape.push_back(engine::physics::FixtureDef::box(120, 40).material(2, 3, 0));
    world.addBody(*anchor, engine::physics::BodyType::Static, shape);
    setObjType(*anchor, "ballRope");
    b.ballRope = anchor;
    world.addCollisionListener(*anchor, [bp](const engine::physics::CollisionEvent& e) {
        if (bossBattle() != bp || e.phase != engine::physics::CollisionPhase::Began) return false;
        if (objType(e.other) != "fireBall" || bp->ctx->bossForm != 2 || !bp->ballRope) return false;
        auto& c = *bp->ctx;
        auto sheet =
            engine::display::newImageSheet("images/fireBallSprite.png", frames(256, 256, 32, 2048, 1024));
        auto flame =
            engine::display::newSprite(c.levelObjectsFront.get(), sheet, {seq("fireBall", 1, 32, 1500, 0)});
        flame->x = e.x;
        flame->y = e.y - 4;
        flame->xScale = flame->yScale = 0.15;
        flame->name = "ropeFire";
        flame->setSequence("fireBall");
        flame->play();
        c.tween(flame, Tween(2500, "pause").y(flame->y - 15).xScale(0.4).yScale(0.4));
        std::weak_ptr<engine::Sprite> wf = flame;
        // The flame grows for 2500 ms and goes at 3000, taking the anchor with it. Several
        // fireballs may light the anchor in that time; the first timer removes it and the later
        // ones remove just their own flame.
        c.timer(3000, [bp, wf] {
            if (auto f = wf.lock()) f->removeSelf();
            if (bossBattle() != bp || !bp->ballRope) return;
            bp->ballRope->removeSelf();
            bp->ballRope.reset();
        });
        return false;
    });
    // If either flag is already set, no gold ball is built and `goldBall` stays null; dropRope
    // then returns early and makeRope refuses.
    if (!ctx.goldBallMade) {
        ctx.goldBallMade = true;
        if (!ctx.fireBallMade) {
            ctx.fireBallMade = true;
            b.goldBall = makeBall(ctx, ctx.levelObjectsBack.get(), 196, 680, -3528, 100, "goldFireBall");
            // A car touch schedules a tie each time, and extra ones are refused by makeRope. Other
            // contacts tie only in zero gravity while the touching flag is set, and
            // `goldBallJoined` is raised right away so that the next such contact does not
            // schedule another.
            world.addCollisionListener(*b.goldBall, [bp](const engine::physics::CollisionEvent& e) {
                if (bossBattle() != bp || e.phase != engine::physics::CollisionPhase::Began) return true;
                const std::string& t = objType(e.other);
                auto tie = [bp] {
                    if (bossBattle() == bp) makeRope(*bp, bp->goldBall, 10);
                };
                if (t == "carBody" || t == "backWheel" || t == "frontWheel") {
                    bp->ctx->fireBallTimer = bp->ctx->timer(5, tie);
                } else if (bp->ctx->touchingGoldFireBall && bp->ctx->gravityMode == "zeroGravity" &&
                           !bp->ctx->jointMade && !bp->ctx->goldBallJoined) {
                    bp->ctx->goldBallJoined = true;
                    bp->ctx->fireBallTimer = bp->ctx->timer(5, tie);
                }
                return true;
            });
        }
    }
    b.ballDoor = makeBall(ctx, ctx.levelObjectsFront.get(), 182, 2068, -2102, 91, "ballDoor");
    b.ballDoor2 = makeBall(ctx, ctx.levelObjectsFront.get(), 180, -2718, -2102, 90.5, "ballDoor2");
    // Each pass places one invisible sensor and gives the door ball of the same number its
    // collision listener, which passes that number on to doorTouch.
    for (auto [x, door] : {std::pair{2350.0, 1}, std::pair{-2445.0, 2}}) {
        auto sensor = engine::display::newRect(ctx.levelObjectsBack.get(), x, -2102, 50, 400);
        sensor->alpha = 0;
        addStaticSensor(*sensor, "doorBallSensor");
        world.addCollisionListener(door == 1 ? *b.ballDoor : *b.ballDoor2,
                                   [bp, door](const engine::physics::CollisionEvent& e) {
                                       if (bossBattle() == bp) doorTouch(*bp, door, e);
                                       return true;
                                   });
    }
    ctx.deleteGoldBall = [bp] {
        if (bossBattle() == bp) deleteDoorBall(*bp, 1);
    };
    ctx.deleteGoldBall2 = [bp] {
        if (bossBattle() == bp) deleteDoorBall(*bp, 2);
    };
    // A door ball fades once the car is more than 400 px from it.
    ctx.addFrameListener([bp](const engine::FrameEvent&) {
        if (bossBattle() != bp || !bp->ctx->bodyGroup) return;
        for (int door : {1, 2}) {
            const bool joined = door == 1 ? bp->ctx->carJoinedGoldBall1 : bp->ctx->carJoinedGoldBall2;
            const ObjPtr& ball = door == 1 ? bp->ballDoor : bp->ballDoor2;
            if (!joined || !ball) continue;
            // Straight-line distance from car body to ball: 300 px across and 280 px down make
            // about 410, which is over the limit, so the ball's delete callback is called.
            const double d = std::hypot(bp->ctx->bodyGroup->x - ball->x, bp->ctx->bodyGroup->y - ball->y);
            if (d > 400) (door == 1 ? bp->ctx->deleteGoldBall : bp->ctx->deleteGoldBall2)();
        }
    });
}

}  // namespace qv::race
