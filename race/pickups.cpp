// Pickups and the wheels' contact rules. The body and the wheels run the same operations, so a coin or
// the letter tile that two parts start touching in one step is still taken once.
#include "race/pickups.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/shell/shell_state.hpp"
#include "engine/audio/audio.hpp"
#include "engine/display/sprite/sprite.hpp"
#include "engine/physics/world.hpp"
#include "race/driving.hpp"
#include "race/level_rules.hpp"
#include "race/objects/coins.hpp"
#include "race/objects/portals.hpp"
#include "race/race_context.hpp"
#include "race/world.hpp"

namespace qv::race {

// Per race (`RaceContext::pickups`): what was taken (kept alive, so a removed object's address is never
// reused within the race).
struct PickupState {
    std::vector<ObjPtr> taken;
    // Set when a sensor has acted, so each of the two works once a race. A touch refused for the
    // lap count leaves its flag false, and the sensor can still work later.
    bool canonSensor1Hit = false, canonSensor3Hit = false;
};

namespace {

// Null until the extension has made the state and again once the destroy hook has dropped it;
// pickupRules ignores contacts then.
PickupState* state(RaceContext& ctx) {
    return ctx.pickups.get();
}

// True only for the first call with a given object, since later calls find its address in the
// list. The call itself marks the object as taken, so a caller must test the phase first, as in
// `began && take(...)`; the other way round, a contact's end would use the object up.
bool take(PickupState& s, engine::DisplayObject* o) {
    for (const ObjPtr& t : s.taken)
        if (t.get() == o) return false;
    auto keep = o->shared_from_this();
    s.taken.push_back(keep);
    return true;
}

// Swaps the touched coin for a loose image that shrinks as it flies to the car. The coin is
// counted when that flight ends, half a second after the touch.
void coinPickup(RaceContext& ctx, engine::DisplayObject* coin) {
    // All coins share channel 12, so the last coin's sound is cut before the next one starts
    // there. The stored channel is 0 when nothing was played.
    if (ctx.sounds.tileCollectChannel) engine::audio::stop(12);
    ctx.sounds.tileCollectChannel = playOn(ctx.sounds.tileCollectSound, 12);
    auto flying = engine::display::newImageRect(ctx.levelObjectsBack.get(), "images/coin.png", 35, 33);
    flying->x = coin->x;
    flying->y = coin->y;
    flying->name = "flyingCoin";
    coin->removeSelf();
    engine::TransitionDef d;
    d.props.xScale = d.props.yScale = 0.05;
    // The target is read once: the image flies to where the body is now and does not follow the
    // car.
    d.props.x = ctx.bodyGroup->x;
    d.props.y = ctx.bodyGroup->y;
    d.time = 500;
    d.tag = "pause";
    RaceContext* c = &ctx;
    d.onComplete = [c](engine::DisplayObject& o) {
        o.removeSelf();
        Globals& g = globals();
        ++g.coinsCollected;
        if (c->rezurText) c->rezurText->setText("Rezur:  " + std::to_string(g.coinsCollected));
    };
    ctx.tween(flying, d);
}

void tilePickup(RaceContext& ctx) {
    Globals& g = globals();
    playOn(ctx.sounds.secretSound2, 31);
    if (const Coins* k = ctx.kind<Coins>()) {
        if (k->collected) k->collected->removeSelf();
        if (k->collectText) k->collectText->removeSelf();
    }
    g.tileFound = true;
    auto& t = g.collectTable;
    t.firstTileCollected = true;
    // A player without `gotQuorBall` stored counts as being on the first list. Each list has its
    // own saved word and letter, and the references below make the final writes land in the
    // matching pair.
    const bool second = t.gotQuorBall.value_or(false);
    const auto& list = second ? g.letterTable2 : g.letterTable;
    auto& wordField = second ? t.collectAll2 : t.collectAll;
    auto& letterField = second ? t.collect2 : t.collect;
    // Words count from 1. A saved word 9 in a list of 5 becomes 5; the inner max keeps the upper
    // bound at 1 for an empty list, because std::clamp needs its low bound to be no higher than
    // its high one.
    int word = std::clamp(wordField.value_or(1), 1, std::max(1, static_cast<int>(list.size())));
    int letter = std::max(1, letterField.value_or(1));
    const int len = list.empty() ? 0 : static_cast<int>(list[word - 1].size());
    countLetter(word, letter, static_cast<int>(list.size()), len, g.collectedPrize);
    wordField = word;
    letterField = letter;
}

// Pushes both wheels along x with a force in proportion to the car's top speed, negative for left.
// A TOP_SPEED of 1000 gives 24 to the right or -24 to the left; an unset one gives no force.
void cannonPush(RaceContext& ctx, bool left) {
    playOn(ctx.sounds.boostCanonSound, left ? 16 : 15);
    const double f = (left ? -1 : 1) * 0.024 * ctx.playerCarTable.TOP_SPEED.value_or(0);
    RaceContext* c = &ctx;
    auto push = [c, f] {
        // The wheels are read from the context at each push, so a delayed push skips a wheel that
        // is gone by then.
        for (const auto& w : {c->backWheelPhys, c->frontWheelPhys})
            if (w) {
                const auto p = w->position();
                w->applyForce(f, 0, p.x, p.y);
            }
    };
    push();
    // Ten more pushes follow the first one, from 50 to 500 ms, which makes eleven in all.
    for (int i = 1; i <= 10; ++i) ctx.timer(50.0 * i, push);
}

void cannonSensor(RaceContext& ctx, PickupState& s, bool one) {
    bool& hit = one ? s.canonSensor1Hit : s.canonSensor3Hit;
    if (hit) return;
    // On level 6 sensor 1 answers only while lapCount is 1 and sensor 3 only while it is 2. This
    // must come before `hit` is set, or a touch on the wrong lap would use the sensor up.
    if (ctx.level == 6 && ctx.lapCount != (one ? 1 : 2)) return;
    // The flags set next are not tied to level 6 despite their names: on every level they unlock
    // the Spec1 or Spec3 cannons in pickupRules.
    hit = true;
    (one ? ctx.level6ActivateCanon1 : ctx.level6ActivateCanon3) = true;
    if (ctx.level == 12) (one ? ctx.group1Active : ctx.group2Active) = true;
    secretSound(ctx);
    if (ctx.displayBoosterCanon) ctx.displayBoosterCanon();
}

// The time limit is the length of the sound on channel 10. The start gate plays it, its natural
// end sets `timerComplete`, and the stop gate reads that flag to choose between success and
// failure.
void timerGate(RaceContext& ctx, bool start) {
    if (start) {
        // Crossing the start again neither restarts a running clock nor revives one that has run
        // out.
        if (ctx.timerComplete || engine::audio::isChannelPlaying(10)) return;
        playOn(ctx.sounds.timerSound, 10, [c = &ctx](const engine::audio::CompletionEvent& e) {
            // Only a sound that played to its end counts as time run out. The race is compared by
            // address before `c` is used, since the sound may finish after the race is gone.
            if (e.completed && currentRace() == c) c->timerComplete = true;
        });
        return;
    }
    // The first touch of the stop gate settles the result for the race.
    if (ctx.timerMade) return;
    ctx.timerMade = true;
    // Both are weak references, so either may be null here and is then skipped.
    auto line = ctx.timerGateLine.lock();
    auto sw = ctx.secretSwitch.lock();
    if (!ctx.timerComplete) {
        // In time: the clock's sound is cut, the line turns green and the switch is faded in.
        engine::audio::stop(10);
        playOn(ctx.sounds.correctAnswerSound, 20);
        if (line) line->setStrokeColor(0, 1, 0, 1);
        if (sw) {
            engine::TransitionDef d;
            d.props.alpha = 1;
            d.time = 10;
            ctx.tween(sw, d);
        }
    } else {
        playOn(ctx.sounds.wrongAnswerSound, 20);
        // Too late: the switch gets another type, under which later contacts will look it up, and
        // is not faded in.
        if (sw) setObjType(*sw, "secretSwitchOn");
        if (line) line->setStrokeColor(1, 0, 0, 1);
    }
}

// Called for both phases of a contact. The mode test makes repeats harmless: only a real change
// from `norm` to `zeroGravity` or back gets past the branches.
void gravityZone(RaceContext& ctx, bool entry) {
    Globals& g = globals();
    if (!g.playingOpp) return;
    Drive* d = currentDrive();
    if (entry && ctx.gravityMode == "norm") {
        playOn(ctx.sounds.gravSensorIn, 26);
        ctx.gravityMode = "zeroGravity";
    } else if (!entry && ctx.gravityMode == "zeroGravity") {
        playOn(ctx.sounds.gravSensorOut, 27);
        ctx.gravityMode = "norm";
        ctx.boostSoundActive = false;
        if (ctx.zeroGBoostChannel) engine::audio::stop(ctx.zeroGBoostChannel);
    } else {
        return;
    }
    // The controls are set up again for the new mode, and only then attached.
    if (d) d->controllerSetup(), d->attachControls();
}

// Level 13: each switch works once in any order, but only the order 1-4 moves portal 1 onto the shortcut.
void level13Switch(RaceContext& ctx, engine::DisplayObject* sw, int n) {
    // The new type takes the switch out of use: switch 1 becomes `secretSwitch5`, and pickupRules
    // accepts only the digits 1 to 4.
    setObjType(*sw, "secretSwitch" + std::to_string(n + 4));
    secretSound(ctx);
    switchOn(sw);
    // The count is the last switch pressed in order. With 1, 3, 2, 4 it goes to 1, stays at 1 for
    // switch 3, goes to 2, and switch 4 then fails because it needs 3; as switch 3 is spent, the
    // shortcut stays shut for that race.
    if (ctx.level13SwitchCount != n - 1) return;
    ctx.level13SwitchCount = n;
    if (n != 4) return;
    RaceContext* c = &ctx;
    ctx.timer(1000, [c] {
        secretSound(*c);
        Portals* p = c->kind<Portals>();
        if (!p || p->inPoints.empty()) return;
        auto& rec = p->inPoints.front();
        if (auto sprite = p->entry(1)) {
            engine::TransitionDef d;
            d.props.x = 1505;
            d.props.y = -3025;
            d.time = 500;
            d.tag = "pause";
            c->tween(sprite, d);
        }
        // The record must move along with the sprite: portalTeleport pulls the car to the record's
        // position, so otherwise it would be drawn to the portal's old place.
        rec.x = 1505;
        rec.y = -3025;
        c->checkPoint2Count = 1;
    });
}

}  // namespace

// `letter` is the one just taken. In a word of 4, taking letter 3 gives 4; taking letter 4 sets
// the prize and gives letter 1 of the next word. The prize is only set here, never cleared.
void countLetter(int& word, int& letter, int words, int wordLength, bool& prize) {
    if (letter >= wordLength) {
        // The last word's end still gives its prize; the index then stays on that word.
        prize = true;
        if (word < words) ++word;
        letter = 1;
    } else {
        ++letter;
    }
}

// The first branch that matches ends the search, so the order matters: coins and the letter tile,
// then the level rules for every car part, then rules for the body alone.
void pickupRules(RaceContext& ctx, ContactPart part, const engine::physics::CollisionEvent& e) {
    PickupState* s = state(ctx);
    if (!s || !e.other) return;
    const std::string& type = objType(e.other);
    const bool began = e.phase == engine::physics::CollisionPhase::Began;
    const bool body = part == ContactPart::Body;
    if (type == "coin") {
        if (began && take(*s, e.other)) coinPickup(ctx, e.other);
    } else if (type == "collectible") {
        // The body takes it on either event; a wheel at the start of a contact.
        if ((body || began) && take(*s, e.other)) tilePickup(ctx);
    } else if (levelRules(ctx, part, e)) {
        // switches, the boss levels' items, portals, the mirror zone, loops (level_rules.hpp)
    } else if (!body) {
        return;
    } else if (type == "gravityZero" || type == "gravityNorm") {
        gravityZone(ctx, type == "gravityZero");
    } else if (type == "canonSensor1" || type == "canonSensor3") {
        if (began) cannonSensor(ctx, *s, type == "canonSensor1");
    } else if (type.rfind("boostCanon", 0) == 0) {
        const bool left = type.rfind("boostCanonLeft", 0) == 0;
        const bool spec1 = type.find("Spec1") != std::string::npos,
                   spec3 = type.find("Spec3") != std::string::npos;
        // Spec cannons stay dead until their sensor has been hit; the plain ones need no sensor.
        if ((spec1 && !ctx.level6ActivateCanon1) || (spec3 && !ctx.level6ActivateCanon3)) return;
        if (type == "boostCanonLeft" || type == "boostCanonRight" || spec1 || spec3) cannonPush(ctx, left);
    } else if (type == "timerStart" || type == "timerStop") {
        timerGate(ctx, type == "timerStart");
    } else if (ctx.level == 13 && type.size() == 13 && type.rfind("secretSwitch", 0) == 0 &&
               type[12] >= '1' && type[12] <= '4') {
        // `secretSwitch` has 12 characters, so index 12 is the digit: '3' - '0' gives 3. The
        // length test above keeps out longer types such as `secretSwitchOn`.
        level13Switch(ctx, e.other, type[12] - '0');
    }
}

namespace {

// Handles a wheel's surfaces and doors itself and passes other types on to pickupRules. Ends of
// contacts return early, so the shared rules see only beginnings from a wheel.
bool wheelCollision(RaceContext& ctx, bool back, const engine::physics::CollisionEvent& e) {
    Drive* d = currentDrive();
    if (!d || !d->activated || !e.other) return true;
    int& canJump = back ? ctx.backCanJump : ctx.frontCanJump;
    if (e.phase != engine::physics::CollisionPhase::Began) {
        canJump = 0;
        // Any contact end makes the wheels solid again (the front wheel's also the body), so a hold that
        // lets the world run before its release cannot leave the car falling through the level.
        for (auto* p : {&ctx.backWheelPhys, &ctx.frontWheelPhys})
            if (*p && (*p)->isSensor()) (*p)->setSensor(false);
        if (!back && ctx.bodyPhys && ctx.bodyPhys->isSensor()) ctx.bodyPhys->setSensor(false);
        return true;
    }
    // Beginnings count only for the wheel's element 1, while the ends above are handled for every
    // element.
    if (e.selfElement != 1) return true;
    const std::string& type = objType(e.other);
    // The jump comes back only from the surface that gravity pulls towards: the ground at
    // `gravityFlipped` 0, the ceiling at 1. Touching the other one still sets the touch flags
    // below.
    if ((ctx.gravityFlipped == 0 && type == "ground") || (ctx.gravityFlipped == 1 && type == "ceiling")) {
        canJump = 1;
        ctx.singleJump = 0;
    }
    // Each wheel remembers the last surface it met. Setting one flag clears the other, and the end
    // of a contact changes neither.
    bool& groundTouch = back ? ctx.bwgroundTouch : ctx.fwgroundTouch;
    bool& ceilingTouch = back ? ctx.bwceilingTouch : ctx.fwceilingTouch;
    if (type == "ground")
        groundTouch = true, ceilingTouch = false;
    else if (type == "ceiling")
        ceilingTouch = true, groundTouch = false;
    else if (type == "ballDoor")
        ctx.touchingBallDoor = true;
    else if (type == "ballDoor2")
        ctx.touchingBallDoor2 = true;
    else if (type == "goldFireBall")
        ctx.touchingGoldFireBall = true;
    else
        pickupRules(ctx, back ? ContactPart::BackWheel : ContactPart::FrontWheel, e);
    return true;
}

}  // namespace

bool backWheelCollision(RaceContext& ctx, const engine::physics::CollisionEvent& e) {
    return wheelCollision(ctx, true, e);
}
bool frontWheelCollision(RaceContext& ctx, const engine::physics::CollisionEvent& e) {
    return wheelCollision(ctx, false, e);
}

// Sets up each race in stages, because the parts appear at different times: the state at once, the
// body's listener as soon as there is a body, the wheels' listeners when the car is built.
void installPickups() {
    addRaceExtension("pickups", [](RaceContext& c) {
        c.pickups = std::make_shared<PickupState>();
        installLevelRules(c);
        // On the body ahead of the lap rules (whose listener ends the event's dispatch), whatever order the
        // extensions were registered in.
        auto listenOnBody = [](RaceContext& r) {
            RaceContext* rp = &r;
            engine::physics::World::current().addCollisionListener(
                *r.bodyGroup, [rp](const engine::physics::CollisionEvent& e) {
                    // The race is compared before `rp` is used, so a listener left from an earlier
                    // race does nothing.
                    if (e.selfElement != 1 || currentRace() != rp) return false;
                    pickupRules(*rp, ContactPart::Body, e);
                    loopForward(*rp);
                    return false;
                });
        };
        if (c.bodyGroup)
            listenOnBody(c);
        else
            c.hooks.afterWorld.insert(c.hooks.afterWorld.begin(), listenOnBody);
        c.hooks.carBuilt.push_back([](RaceContext& r) {
            RaceContext* rp = &r;
            auto& world = engine::physics::World::current();
            if (r.backWheel)
                world.addCollisionListener(*r.backWheel, [rp](const engine::physics::CollisionEvent& e) {
                    // Other rules listen on the wheels too: never end the dispatch here.
                    if (currentRace() == rp) backWheelCollision(*rp, e);
                    return false;
                });
            if (r.frontWheel)
                world.addCollisionListener(*r.frontWheel, [rp](const engine::physics::CollisionEvent& e) {
                    if (currentRace() == rp) frontWheelCollision(*rp, e);
                    return false;
                });
        });
        // Lets go of the taken objects, which the list has kept alive until now.
        c.hooks.destroy.push_back([](RaceContext& r) { r.pickups.reset(); });
    });
}

}  // namespace qv::race
