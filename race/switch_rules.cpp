// The switch family and the boss levels' items: what a switch does when the body or a wheel touches it,
// what the red wheel, chain wheel and gauntlets open, and the reset of the secret switch at a lap's end.
#include <algorithm>
#include <vector>

#include "app/shell/shell_state.hpp"
#include "levels/level_facts.hpp"
#include "race/driving.hpp"
#include "race/level_objects.hpp"
#include "race/level_rules.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

using Phase = engine::physics::CollisionPhase;

// Contacts and name lookups give plain pointers, while tweens take shared ones. Null stays null,
// which the helpers below accept.
ObjPtr shared(engine::DisplayObject* o) {
    return o ? o->shared_from_this() : nullptr;
}

// A value left empty leaves that property as it is, so one helper serves moves along one axis,
// moves on both, and moves that also turn. The "pause" tag goes on every tween made here.
engine::TransitionDef tweenTo(double ms, std::optional<double> x, std::optional<double> y,
                              std::optional<double> rotation = {}) {
    engine::TransitionDef d;
    d.props.x = x;
    d.props.y = y;
    d.props.rotation = rotation;
    d.time = ms;
    d.tag = "pause";
    return d;
}

void fade(RaceContext& ctx, const ObjPtr& o, double alpha, double ms) {
    if (!o) return;
    engine::TransitionDef d;
    d.props.alpha = alpha;
    d.time = ms;
    d.tag = "pause";
    ctx.tween(o, d);
}

void notice(const std::string& text) {
    // With no drive running the text is dropped, so rules may call this without checking.
    if (Drive* d = currentDrive()) d->displayNotice(text);
}

// The switch sprite that acted: shows "switchOn" and takes `type`, so no rule answers it again.
void spend(RaceContext& ctx, engine::DisplayObject* sw, const char* type) {
    // Without a switch nothing is played either, but the callers still go on to open their blocks.
    // The new tag is set before the sound and the picture.
    if (!sw) return;
    setObjType(*sw, type);
    secretSound(ctx);
    switchOn(sw);
}

// Tweens `block` to its record's open place; without the record's open angle the body's rule leaves it,
// the wheel's moves it keeping its angle.
void openLockBlock(RaceContext& ctx, const ImagePtr& block, const LockBlock* r, bool needRotation) {
    if (!block || !r) return;
    if (needRotation && !r->blockTransRotation) return;
    ctx.tween(block, tweenTo(r->blockTransTime, r->blockTransX, r->blockTransY, r->blockTransRotation));
}

// Null when the level lists no lock block. The result points into the level record, so use it at
// once and do not store it.
const LockBlock* firstLock(const RaceContext& ctx) {
    return ctx.levelLoad->lockBlockTable.empty() ? nullptr : &ctx.levelLoad->lockBlockTable.front();
}
const LockBlock* firstLock2(const RaceContext& ctx) {
    const auto& t = ctx.levelLoad->lockBlockTable2;
    return t && !t->empty() ? &t->front() : nullptr;
}

// `i` counts from 0 like the inPoints table, while entry() counts from 1: index 4 gives entry 5
// and index 6 gives entry 7.
ObjPtr portalSprite(const RaceContext& ctx, std::size_t i) {
    const Portals* p = ctx.kind<Portals>();
    return p ? p->entry(static_cast<int>(i) + 1) : nullptr;
}

// "Invisible Maze Unlocked!" for 3000 ms, 10 ms after the switch.
void mazeText(RaceContext& ctx) {
    RaceContext* c = &ctx;
    ctx.timer(10, [c] {
        engine::TextDef def;
        def.text = "Invisible Maze Unlocked!";
        def.font = shell::kDisplayFont;
        def.fontSize = 15;
        def.align = engine::TextAlign::Center;
        def.color = {0.8, 0.8, 0.8, 1};
        auto t = engine::display::newText(c->hudGroup.get(), def, 0.5 * c->W, 0.325 * c->H);
        t->name = "mazeText";
        // Held weakly, so the removal does nothing if the text has already gone before the 3000 ms
        // are over.
        std::weak_ptr<engine::Text> w = t;
        c->timer(3000, [w] {
            if (auto t = w.lock()) t->removeSelf();
        });
    });
}

// The secret switch ("secretSwitchOff"). The body's rule; `wheel` gives the wheels' form of it on the
// levels where it differs (level 2 whatever the timed gate says, the block moved without its open angle).
void secretSwitchRule(RaceContext& ctx, engine::DisplayObject* touched, bool wheel) {
    // Relies on the level's Switches being built. `last` is the switch the context remembers and
    // `touched` the object in this contact; the branches differ in which of the two they spend.
    Switches& o = *ctx.kind<Switches>();
    auto last = ctx.secretSwitch.lock();
    const int level = ctx.level;
    if (level == 5) {
        spend(ctx, last.get(), "secretSwitchOn");
        // Level 5 keeps each block's own angle.
        if (const LockBlock* r = firstLock(ctx); r && o.lockBlock)
            ctx.tween(o.lockBlock, tweenTo(r->blockTransTime, r->blockTransX, r->blockTransY));
        if (const LockBlock* r = firstLock2(ctx); r && o.lockBlock2)
            ctx.tween(o.lockBlock2, tweenTo(r->blockTransTime, r->blockTransX, r->blockTransY));
        // The two backgrounds change places in 10 ms; lapEndReset swaps them back.
        fade(ctx, o.addedBg, 0, 10);
        fade(ctx, o.addedBg2, 1, 10);
    } else if (level == 11) {
        // The tag becomes "secretSwitch5", which switchRules does not answer, so this branch runs
        // once. It moves no block and leaves a flag for other rules to read.
        spend(ctx, touched, "secretSwitch5");
        ctx.level11PortalsMet = true;
    } else if (level == 15) {
        // Lap 2 only, and again at every contact event there: the switch keeps its kind.
        if (ctx.lapCount != 2) return;
        secretSound(ctx);
        // The y targets are absolute, so repeated contacts send the bridges to the same places and
        // not further each time. The x is left empty and stays as it is.
        if (const Bridges* b = ctx.kind<Bridges>(); b && b->bridgeRelease1)
            ctx.tween(b->bridgeRelease1, tweenTo(500, {}, -4652));
        if (const Bridges* b = ctx.kind<Bridges>(); b && b->bridgeRelease4)
            ctx.tween(b->bridgeRelease4, tweenTo(500, {}, -1640));
        mazeText(ctx);
    } else if (level == 16) {
        spend(ctx, last.get(), "secretSwitchOn");
        auto& out = ctx.kind<Portals>()->outPoints;
        // The first exit takes the fourth one's coordinates, so whatever reads exit 1 from this
        // table now gets exit 4's place. With fewer than four exits the table stays as it was.
        if (out.size() >= 4) out[0].x = out[3].x, out[0].y = out[3].y;
    } else if (level == 10) {
        spend(ctx, touched, "secretSwitchOn");
        // switchRules passes `wheel` as false on level 10, so a record without an open angle
        // leaves the block shut for body and wheels alike.
        openLockBlock(ctx, o.lockBlock, firstLock(ctx), !wheel);
    } else {
        // Once the timed gate has run out, the body can no longer open level 2's block.
        // lapEndReset clears timerComplete after lap 1, which gives the switch another chance.
        if (level == 2 && !wheel && ctx.timerComplete) return;
        spend(ctx, last.get(), "secretSwitchOn");
        openLockBlock(ctx, o.lockBlock, firstLock(ctx), !wheel);
    }
}

// "secretSwitch1" and "secretSwitch2" outside level 13 (its chain is the pickups'). False: no rule here.
bool numberedSwitch(RaceContext& ctx, engine::DisplayObject* touched, int n) {
    Globals& g = globals();
    Switches& o = *ctx.kind<Switches>();
    const int level = ctx.level;
    // Flag and sensor get the same target and the same 1000 ms, so they travel together and the
    // flag can still be picked up where it is seen. Without a flag the sensor stays put too.
    auto flagTo = [&](const ImagePtr& flag, const ObjPtr& sensor, double x, double y) {
        if (!flag) return;
        ctx.tween(flag, tweenTo(1000, x, y));
        if (sensor) ctx.tween(sensor, tweenTo(1000, x, y));
    };
    const Checkpoints* cp = ctx.kind<Checkpoints>();
    if (n == 1 && level == 17) {
        spend(ctx, touched, "secretSwitch5");
        if (cp) flagTo(cp->blueFlagColl, cp->blueFlagSensor, 1000, 596);
    } else if (n == 1 && level == 18) {
        // In a developer race the touch counts as answered but changes nothing, and the switch
        // stays armed.
        if (g.developerRace) return true;
        spend(ctx, ctx.secretSwitch.lock().get(), "secretSwitchOn");
        openLockBlock(ctx, o.lockBlock, firstLock(ctx), true);
        notice("The Gold Gauntlets are uncaged");
    } else if (n == 2 && level == 10) {
        spend(ctx, touched, "secretSwitch5");
        ctx.nineOClock = true;
        // The last argument is false, so the second block moves even when its record has no open
        // angle and then keeps the one it has.
        openLockBlock(ctx, o.lockBlock2, firstLock2(ctx), false);
    } else if (n == 2 && level == 15) {
        // The switch is not spent here; a repeated contact sets the same flag again.
        ctx.partBubbles = true;
    } else if (n == 2 && level == 17) {
        spend(ctx, touched, "secretSwitch5");
        if (cp) flagTo(cp->yellowFlagColl, cp->yellowFlagSensor, -1000, -796);
    } else {
        return false;
    }
    return true;
}

void wheelSwitch(RaceContext& ctx) {
    // Stays armed: every contact event repeats the sound and the notice.
    secretSound(ctx);
    // The target is absolute, so the repeats send the door to the same place.
    moveAway(ctx, namedObject(ctx, "doorLock3"), -476, -7000);
    switchOn(ctx.kind<Switches>()->wheelSwitchSprite.get());
    notice("The path to the Chain Wheel is open");
}

void superSecretSwitch(RaceContext& ctx, engine::DisplayObject* touched) {
    setObjType(*touched, "superSecretSwitchOn");
    switchOn(ctx.kind<Switches>()->superSecretSwitchSprite.get());
    secretSound(ctx);
    // bossItems reads this flag when the chain wheel is collected in boss mode: doorLock2 moves
    // away at that moment if this switch was thrown earlier.
    ctx.superSecretSwitchActivated = true;
    moveAway(ctx, namedObject(ctx, "doorLock4"), -9000, -6568, 90);
    notice("The way forward is unlocked");
}

void superDuperSecretSwitch(RaceContext& ctx, engine::DisplayObject* touched) {
    setObjType(*touched, "superDuperSecretSwitchOn");
    switchOn(ctx.kind<Switches>()->superDuperSecretSwitchSprite.get());
    // The tag and the picture are set on any call, but the sound, the wall and the portals follow
    // the first one alone, even if the tag should be set back.
    if (ctx.superDuperSecretSwitchActivated) return;
    ctx.superDuperSecretSwitchActivated = true;
    secretSound(ctx);
    moveAway(ctx, ctx.kind<Furniture>()->hiddenPathWall, -9000, -6568, 90);
    notice("A hidden Path is open");
    // Entry 7 takes entry 5's place on the hidden path; entry 5 goes out of play.
    auto& in = ctx.kind<Portals>()->inPoints;
    // The indices are one below the entry numbers: in[6] is entry 7 and in[4] is entry 5. The
    // shorter table of a level without seven entries is left alone.
    if (in.size() < 7) return;
    // The point table and the sprites are separate, so both are changed: the coordinates here, the
    // pictures below. Changing one alone would leave the portal drawn away from its recorded
    // place.
    in[6].x = in[4].x;
    in[6].y = in[4].y;
    moveAway(ctx, portalSprite(ctx, 4), -3445, -9000, {}, 0);
    moveAway(ctx, portalSprite(ctx, 6), in[4].x, in[4].y, {}, 1);
}

void gravitySwitch(RaceContext& ctx) {
    // Works once: the flag is cleared on the first touch, whatever the gravity mode is.
    if (!ctx.gravitySwitchOn) return;
    switchOn(ctx.kind<Switches>()->gravitySwitchSprite.get(), "gravityOff");
    playOn(ctx.sounds.gravityUpSound, 3);
    ctx.gravitySwitchOn = false;
    // Outside "norm" the switch is used up with its sound and picture, but gravity and controls
    // stay as they are.
    if (ctx.gravityMode != "norm") return;
    playOn(ctx.sounds.gravSensorIn, 26);
    // The mode is set before the controls are rebuilt. currentGrip compares this exact string, so
    // from the next contact ground and ceiling grip at 0.15.
    ctx.gravityMode = "zeroGravity";
    if (Drive* d = currentDrive()) {
        // The boost control is taken off the screen and its pointer cleared before the controls
        // are set up again, so the old one does not remain beside the new set.
        if (d->gasBoost) d->gasBoost->removeSelf(), d->gasBoost.reset();
        d->controllerSetup();
        d->attachControls();
    }
}

// Lap 1's checkpoint items of levels 9 and 18 (the lap rules count the checkpoints themselves).
void bossItems(RaceContext& ctx, const std::string& type) {
    // Outside boss mode the checkpoints just clear the way and set the collected flags. In boss
    // mode they also change the car's pictures, play sounds, remove the item and show a notice,
    // once for each item.
    Furniture& o = *ctx.kind<Furniture>();
    const bool nine = ctx.level == 9;
    if (type == "checkPoint1Box") {
        if (!ctx.bossMode) {
            if (nine) {
                moveAway(ctx, namedObject(ctx, "redWheelWall"), -476, -7000);
                moveAway(ctx, namedObject(ctx, "portalLock2"), -4815, -7000, {}, 0);
            } else {
                moveAway(ctx, namedObject(ctx, "doorLock1"), 9000, 9000);
            }
            ctx.redWheelCollected = true;
            return;
        }
        if (ctx.redWheelCollected) return;
        // Level 9 shows wheel pair 2 and level 18 pair 3. Level 18 fades out both pairs 1 and 2
        // below, so it does not matter which of them the car was wearing.
        const ImagePtr& on = nine ? ctx.backWheel2 : ctx.backWheel3;
        const ImagePtr& onF = nine ? ctx.frontWheel2 : ctx.frontWheel3;
        fade(ctx, on, 1, 1000);
        fade(ctx, onF, 1, 1000);
        fade(ctx, ctx.backWheel1, 0, 1000);
        fade(ctx, ctx.frontWheel1, 0, 1000);
        if (!nine) fade(ctx, ctx.backWheel2, 0, 1000), fade(ctx, ctx.frontWheel2, 0, 1000);
        if (nine) {
            // The red wheel also halves what creatures take (the enemy rules read the flag).
            moveAway(ctx, namedObject(ctx, "redWheelWall"), -476, -7000);
            moveAway(ctx, namedObject(ctx, "portalLock2"), -4815, -7000, {}, 0);
        } else {
            moveAway(ctx, namedObject(ctx, "doorLock1"), 9000, 9000);
        }
        ctx.sounds.itemCollectChannel = playOn(ctx.sounds.itemCollectSound, 23);
        // The picture is removed but its pointer stays in Checkpoints. The test of
        // redWheelCollected above keeps a second contact from removing it again.
        if (auto* cp = ctx.kind<Checkpoints>(); cp && cp->redWheel) cp->redWheel->removeSelf();
        ctx.redWheelCollected = true;
        notice(nine ? "Red Wheel acquired... Defense Up" : "Chain Wheel acquired... The way forward is open");
        if (o.miniMapCompass2) o.miniMapCompass2->alpha = 0;
        if (!nine && ctx.superSecretSwitchActivated)
            moveAway(ctx, namedObject(ctx, "doorLock2"), -9000, -6568, 90);
        return;
    }
    // checkpoint 2: the gauntlets, never before the wheel
    if (ctx.checkPoint1Count <= 0) return;
    if (!ctx.bossMode) {
        if (nine) moveAway(ctx, namedObject(ctx, "portalLock1"), -5970, -7000, {}, 0);
        ctx.silverArrowCollected = true;
        return;
    }
    // Guards the removal of the gauntlets' picture in the same way as the wheel's flag does.
    if (ctx.silverArrowCollected) return;
    fade(ctx, ctx.silverArrow2, 1, 500);
    if (nine) moveAway(ctx, namedObject(ctx, "portalLock1"), -5970, -7000, {}, 0);
    playOn(ctx.sounds.silverArrowSound, 24);
    if (auto* cp = ctx.kind<Checkpoints>(); cp && cp->silverArrow) cp->silverArrow->removeSelf();
    ctx.silverArrowCollected = true;
    if (o.miniMapCompass3) o.miniMapCompass3->alpha = 0;
    notice(nine ? "Silver Gauntlets acquired... The way forward is open" : "Gold Gauntlets acquired");
}

}  // namespace

void secretSound(RaceContext& ctx) {
    // Channel 13 is stopped first so that a second switch soon after the first starts the sound
    // from its beginning on the channel just freed.
    engine::audio::stop(13);
    ctx.secretSoundChannel = playOn(ctx.sounds.secretSound, 13);
}

void switchOn(engine::DisplayObject* o, const char* sequence) {
    // Null and objects that are not sprites are passed over without a word, so callers hand in
    // whatever the level has.
    if (auto* sp = dynamic_cast<engine::Sprite*>(o)) {
        sp->setSequence(sequence);
        sp->play();
    }
}

ObjPtr namedObject(RaceContext& ctx, const std::string& name) {
    // Looks front, middle, back and takes the first hit, so a name used in two layers means the
    // front one. A missing name gives null, which moveAway ignores.
    for (const GroupPtr& layer : {ctx.levelObjectsFront, ctx.levelObjectsMiddle, ctx.levelObjectsBack})
        if (layer)
            if (auto* o = layer->find(name)) return shared(o);
    return nullptr;
}

void moveAway(RaceContext& ctx, const ObjPtr& o, double x, double y, std::optional<double> rotation,
              std::optional<double> alpha) {
    if (!o) return;
    auto d = tweenTo(10, x, y, rotation);
    d.props.alpha = alpha;
    ctx.tween(o, d);
}

// True means the contact is answered here, false that other rules may still take it. The switch
// branches do not look at the phase; what stops a repeat is the changed tag or a flag, not the
// kind of event.
bool switchRules(RaceContext& ctx, ContactPart part, const engine::physics::CollisionEvent& e) {
    const Globals& g = globals();
    const std::string& type = objType(e.other);
    const bool body = part == ContactPart::Body;
    const bool began = e.phase == Phase::Began;
    const int level = ctx.level;
    if (type == "secretSwitchOff") {
        // The wheel form is left out on levels 5, 10, 11, 15 and 16. A wheel on level 2 passes
        // true, the same wheel on level 10 passes false and gets the body's rule.
        secretSwitchRule(ctx, e.other,
                         !body && level != 5 && level != 10 && level != 11 && level != 15 && level != 16);
        return true;
    }
    if (type == "secretSwitch1" || type == "secretSwitch2") {
        if (level == 13) return false;  // the four-switch chain
        // The last character gives the number: '2' - '0' is 2. A third tag of this form would also
        // need its own entry in the test of levels below.
        const int n = type.back() - '0';
        // The wheels take switch 1 on 17 and 18 and switch 2 on 10, 15 and 17.
        if (!body && !(n == 1 ? level == 17 || level == 18 : level == 10 || level == 15 || level == 17))
            return true;
        // The contact counts as answered whatever numberedSwitch returns, so a touch on a level
        // without a rule for that switch ends here.
        return numberedSwitch(ctx, e.other, n) || true;
    }
    if (type == "superSecretSwitchOff") {
        if (level == 18 && !g.developerRace) superSecretSwitch(ctx, e.other);
        return true;
    }
    if (type == "superDuperSecretSwitchOff" || type == "wheelSwitchOff" || type == "gravitySwitchOff") {
        // The body's alone; a wheel touching them does nothing.
        if (!body || level != 18) return true;
        if (type == "wheelSwitchOff")
            wheelSwitch(ctx);
        else if (type == "gravitySwitchOff")
            gravitySwitch(ctx);
        else if (!g.developerRace)
            superDuperSecretSwitch(ctx, e.other);
        return true;
    }
    // Needs the start of a contact by the body on lap 1, so wheels and later laps collect nothing.
    if (body && began && ctx.lapCount == 1 && isBossLevel(level) &&
        (type == "checkPoint1Box" || type == "checkPoint2Box")) {
        bossItems(ctx, type);
        return false;  // the lap rules count the checkpoint
    }
    return false;
}

void lapEndReset(RaceContext& ctx, int lap) {
    // The levels whose switch stays spent for the race (level 13's chain only for lap 1).
    static const std::vector<int> keep1 = {1, 7, 11, 13, 14, 15, 16, 17}, keep2 = {1, 7, 11, 14, 15, 16, 17};
    Switches& o = *ctx.kind<Switches>();
    auto sw = ctx.secretSwitch.lock();
    const auto& keep = lap == 1 ? keep1 : keep2;
    // Without a live switch the blocks are not sent home either. Laps after the second change
    // nothing, and level 13 is passed over after lap 1 but reset after lap 2.
    if (!sw || lap > 2 || std::find(keep.begin(), keep.end(), ctx.level) != keep.end()) return;
    switchOn(sw.get(), "switchOff");
    setObjType(*sw, "secretSwitchOff");
    if (ctx.level == 2 && lap == 1) {
        ctx.timerComplete = ctx.timerMade = false;
        if (auto line = ctx.timerGateLine.lock()) line->setStrokeColor(0, 1, 0, 1);
        fade(ctx, sw, 0, 10);
    }
    // Uses the opening's own duration with the record's closed place and angle, so closing takes
    // as long as opening did.
    auto home = [&](const ImagePtr& block, const LockBlock* r) {
        if (block && r) ctx.tween(block, tweenTo(r->blockTransTime, r->x, r->y, r->rotation));
    };
    // Level 5 alone has its second block and its backgrounds put back here, the reverse of what
    // secretSwitchRule did to them.
    if (ctx.level == 5) {
        home(o.lockBlock2, firstLock2(ctx));
        fade(ctx, o.addedBg, 1, 10);
        fade(ctx, o.addedBg2, 0, 10);
    }
    home(o.lockBlock, firstLock(ctx));
}

}  // namespace qv::race
