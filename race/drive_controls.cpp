// The on-screen controls: the six schemes and the zero-gravity layout, the gravity button, the pedals with
// their ramp, the jump, the surge, the stick's per-frame push, and keys in a window as extra fingers.
#include <algorithm>
#include <cmath>

#include "app/shell/shell_state.hpp"
#include "engine/core/engine.hpp"
#include "engine/display/stage.hpp"
#include "engine/input/input.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/physics/world.hpp"
#include "engine/scene/scene.hpp"
#include "levels/level_facts.hpp"
#include "race/driving.hpp"
#include "race/level_objects.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

namespace audio = engine::audio;

// The share of TOP_SPEED reached at each ramp step, in rounded twelfths. rampStep counts from 1,
// so lookups use rampStep - 1, and step 12 is full speed. pressPedal also compares the car's speed
// with these shares to choose where the ramp begins.
constexpr double kRamp[12] = {0.083, 0.166, 0.249, 0.332, 0.415, 0.498, 0.581, 0.664, 0.747, 0.83, 0.913, 1};

// Ties a finger's later phases to one control, so a press that slides off it still ends there; a
// null object lets the finger go. Without an engine it does nothing.
void focus(engine::DisplayObject* o, int finger) {
    if (engine::Engine::exists()) engine::Engine::current().stage().setFocus(o, finger);
}

// Clearing the id makes a second call harmless, which matters because both the setup and the
// change back to normal gravity remove the stick's frame listener.
void removeFrame(engine::ListenerId& id) {
    if (id) engine::runtime::removeEnterFrame(id);
    id = 0;
}

// Fingers the keys press with, clear of any real finger's id.
enum KeyFinger { kGasKey = 1001, kBrakeKey, kJumpKey, kGravityKey, kBoostKey, kStickKey };

}  // namespace

namespace {

ImagePtr zoneImage(engine::Group* parent, const std::string& path, const Zone& z, const char* name,
                   bool touchable) {
    // Zones start fully transparent yet can take touches through isHitTestable; the press handlers
    // raise alpha to 0.1 as feedback. Arrows and other pictures pass false, so a finger on them
    // reaches the zone beneath.
    auto img = engine::display::newImageRect(parent, path, z.w, z.h);
    img->x = z.x, img->y = z.y;
    img->xScale = z.xScale, img->yScale = z.yScale;
    img->alpha = 0;
    img->isHitTestable = touchable;
    img->name = name;
    return img;
}

TextPtr label(engine::Group* parent, const std::string& text, double size, double x, double y, double alpha) {
    engine::TextDef def;
    def.text = text;
    def.font = shell::kDisplayFont;
    def.fontSize = size;
    def.align = engine::TextAlign::Center;
    auto t = engine::display::newText(parent, def, x, y);
    t->alpha = alpha;
    return t;
}

}  // namespace

// ---------------------------------------------------------------- controllerSetup

void Drive::controllerSetup() {
    // Builds the controls for the current gravityMode; attachControls must follow, since it adds
    // the pedal, jump and boost listeners and hands held fingers on. Held touches are lifted
    // first, while the members still point at the old buttons they rest on.
    liftHeld();
    RaceContext& c = *ctx;
    Globals& g = globals();
    // A stored ratio that is zero or negative is replaced by one worked out from the screen.
    const double W = c.W, H = c.H, ratio = g.ratio > 0 ? g.ratio : H / W;
    engine::Group* hud = c.hudGroup.get();
    // Inserts the HUD bars, texts and timers again after the new zones, so that they are drawn
    // over the controls. Absent elements are skipped.
    auto restack = [&] {
        for (const ObjPtr& o :
             std::initializer_list<ObjPtr>{c.hudBarTop, c.hudBarBottom, c.rezurText, c.speedText, c.nitroText,
                                           c.nitroTank, c.hudSpareGroup})
            if (o) hud->insert(o);
        if (c.timersGroup) {
            if (c.lapText) c.timersGroup->insert(c.lapText);
            if (c.lastLapText) c.timersGroup->insert(c.lastLapText);
            hud->insert(c.timersGroup);
        }
    };
    if (c.gravityMode == "norm") {
        if (c.directionArrow) c.directionArrow->alpha = 0;
        if (c.buttonGrid) c.buttonGrid->alpha = 0.4;
        if (c.buttonGridZG) c.buttonGridZG->alpha = 0;
        setWheelDamping(c, 0.1);
        if (gasBoost) gasBoost->removeSelf(), gasBoost.reset();
        if (gasBoostLabel) gasBoostLabel->alpha = 0;
        // The surge listener belongs to zero gravity, where it sits over the gas zone; here the
        // pedals' double taps do its work.
        if (surgeButton && surgeTouch) surgeButton->removeTouchListener(surgeTouch), surgeTouch = 0;
        // Without a chosen scheme the race uses scheme 1.
        const SchemeLayout L = schemeLayout(g.collectTable.currentControls.value_or(1), W, H, ratio);
        gravity = zoneImage(hud, L.gravityImage, L.gravity, "gravity", true);
        c.gravity = 1;
        gravityArrow = zoneImage(hud, "images/gravityArrow.png", L.gravityArrow, "gravityArrow", false);
        gravityArrow->xScale = gravityArrow->yScale = 1;
        gravityArrow->alpha = 0.2;
        if (c.flips) c.flips->gravityArrow = gravityArrow;  // the invert flips turn it with the view
        gravityLabel = label(hud, "Gravity", L.labelSize, L.gravityArrow.x, L.gravityArrow.y, 0.2);
        gravityLabel->name = "gravityLabel";
        jumpButton = zoneImage(hud, L.gravityImage, L.jump, "jumpButton", true);
        boostLabel = label(hud, "Boost", L.labelSize, L.boostLabel.x, L.boostLabel.y, 0.2);
        boostLabel->name = "boostLabel";
        gasButton = zoneImage(hud, L.pedalImage, L.gas, "gasButton", true);
        gasArrow = zoneImage(hud, "images/gasArrow.png", L.gasArrow, "gasArrow", false);
        gasArrow->xScale = gasArrow->yScale = 1;
        gasArrow->alpha = 0.6;
        brakeButton = zoneImage(hud, L.pedalImage, L.brake, "brakeButton", true);
        reverseArrow = zoneImage(hud, "images/reverseArrow.png", L.reverseArrow, "reverseArrow", false);
        reverseArrow->xScale = reverseArrow->yScale = 1;
        reverseArrow->alpha = 0.6;
        // A rebuild may come while gravity is flipped, so the arrow's direction is worked out from
        // state. Flipped gives side -1, and an inverted view negates it to 1, matching what
        // flipGravity sets for the same pair.
        const double side = c.gravityFlipped ? -1 : 1;
        gravityArrow->yScale = c.currentInvert ? -side : side;
        // The order decides who gets a touch where zones overlap: the pedals come after gravity
        // and jump, so they lie in front.
        for (const ObjPtr& o :
             std::initializer_list<ObjPtr>{gravity, jumpButton, gasButton, brakeButton, boostLabel,
                                           gravityLabel, c.lapText, gravityArrow, gasArrow, reverseArrow})
            if (o) hud->insert(o);
        restack();
        Drive* d = this;
        // The button acts on the press, not the release. It stays inert until attachControls has
        // set cameFromNorm, when gravityButtonHit is off, and once the race is over, but it still
        // consumes the touch.
        gravityTouch = gravity->addTouchListener([d](const engine::TouchEvent& e) {
            Globals& g = globals();
            if (!g.gravityButtonHit || d->ctx->gameIsActive == RaceActivity::Over || !d->ctx->cameFromNorm)
                return true;
            if (e.phase == engine::TouchPhase::Began) {
                focus(d->gravity.get(), e.id);
                d->flipGravity();
            } else if (e.phase != engine::TouchPhase::Moved) {
                focus(nullptr, e.id);
            }
            return true;
        });
        return;
    }
    // zero gravity
    if (c.buttonGrid) c.buttonGrid->alpha = 0;
    if (c.buttonGridZG) c.buttonGridZG->alpha = 0.4;
    setWheelDamping(c, 1);
    // The old gravity button is silenced before the member is pointed at a new image below, while
    // its listener can still be reached. This relies on cameFromNorm still being set;
    // attachControls clears it afterwards.
    if (c.cameFromNorm && gravity) {
        gravity->alpha = 0;
        if (gravityTouch) gravity->removeTouchListener(gravityTouch);
        gravity->isHitTestable = false;
        gravityTouch = 0;
    }
    if (c.directionArrow) c.directionArrow->alpha = 0.5;
    const ZeroGLayout L = zeroGLayout(W, H, ratio);
    // In zero gravity this zone cannot be touched, so there is nothing to flip.
    gravity = zoneImage(hud, "images/upDownButton.png", L.gravity, "gravity", false);
    gasButton = zoneImage(hud, "images/rightLeftButton.png", L.gas, "gasButton", true);
    // Covers exactly the gas zone and is created after it, so it sees each press first. Its
    // listener returns false on every path, which lets the same press go on to the gas button and
    // start the boost.
    surgeButton = zoneImage(hud, "images/rightLeftButton.png", L.gas, "surgeButton", true);
    surgeTapCount = 0;
    Drive* d = this;
    surgeTouch = surgeButton->addTouchListener([d](const engine::TouchEvent& e) {
        Globals& g = globals();
        if (e.phase != engine::TouchPhase::Began || d->ctx->gameIsActive != RaceActivity::Running ||
            d->ctx->nitroLeft <= 0)
            return false;
        // Two presses within 300 ms make a surge: presses at 0 and 200 ms reach a count of 2,
        // while at 0 and 350 ms the count has been cleared and starts again at 1. A third quick
        // press gives 3 and does nothing.
        ++d->surgeTapCount;
        if (d->surgeTapCount == 2 && d->ctx->boosted == 1) {
            RaceContext& c = *d->ctx;
            c.sounds.nitroBoostChannel = playOn(c.sounds.nitroBoostSound, 17);
            c.boosted = 0;
            --c.nitroLeft;
            c.nitroText->setText("= " + std::to_string(c.nitroLeft));
            ++g.nitrosUsed;
            // Pushes along the thrust direction that joyStickFrame last stored, so the surge
            // follows the car's facing.
            for (const auto& w : {c.backWheelPhys, c.frontWheelPhys})
                if (w) w->applyLinearImpulse(d->xDirection, d->yDirection, w->position().x, w->position().y);
            // boosted is 1 when a surge may start; holding it at 0 for a second keeps surges from
            // overlapping. The capture refers to the race context itself, which must outlive the
            // timer.
            c.timer(1000, [&c] { c.boosted = 1; });
        }
        d->ctx->timer(300, [d] { d->surgeTapCount = 0; });
        return false;
    });
    // The previous stick is removed first, so a rebuild within zero gravity does not leave two on
    // screen.
    if (stick) stick->remove();
    StickParams sp;
    sp.x = L.stick.x, sp.y = L.stick.y, sp.thumbSize = 40, sp.borderSize = 80, sp.snapBackSpeed = 0.2;
    sp.R = 25, sp.G = 255, sp.B = 255;
    stick = ThumbDial::create(c.gameScene ? &c.gameScene->view() : nullptr, sp);
    c.MyStick = stick->groupPtr();
    crossHair = zoneImage(hud, "images/crossHair.png", L.crossHair, "crossHair", false);
    crossHair->alpha = 0.6;
    gasBoost = zoneImage(hud, "images/boostArrow.png", L.gasBoost, "gasBoost", false);
    gasBoost->xScale = 1;
    gasBoost->alpha = 0.3;
    gasBoostLabel = label(hud, "Boost", 12, L.gasBoostLabel.x, L.gasBoostLabel.y, 0.3);
    gasBoostLabel->name = "gasBoostLabel";
    // The view rotation at the last aim starts at zero; joyStickFrame measures the view's turn
    // from it while the stick rests.
    aimViewRotation = 0;
    // Dropping the old listener first keeps a single joyStickFrame per frame; two would push the
    // car twice.
    removeFrame(joyStick);
    joyStick = c.addFrameListener([d](const engine::FrameEvent&) { d->joyStickFrame(); });
    restack();
}

void Drive::flipGravity() {
    // Toggles the pull by giving the car's three bodies a gravity scale of 1 or -1. The world's
    // own gravity stays as attachControls set it, so other bodies are unaffected. gravityFlipped
    // changes along with it because jump and the arrow's direction depend on it.
    RaceContext& c = *ctx;
    double scale;
    if (c.gravityOn) {
        c.gravityOn = false;
        c.gravityFlipped = 1;
        if (gravityArrow) gravityArrow->yScale = c.currentInvert ? 1 : -1;
        if (c.sounds.gravityUpChannel) audio::stop(c.sounds.gravityUpChannel);
        c.sounds.gravityUpChannel = playOn(c.sounds.gravityUpSound, 3);
        scale = -1;
    } else {
        c.gravityOn = true;
        c.gravityFlipped = 0;
        if (gravityArrow) gravityArrow->yScale = c.currentInvert ? -1 : 1;
        if (c.sounds.gravityDownChannel) audio::stop(c.sounds.gravityDownChannel);
        c.sounds.gravityDownChannel = playOn(c.sounds.gravityDownSound, 4);
        scale = 1;
    }
    for (const auto& b : {c.bodyPhys, c.backWheelPhys, c.frontWheelPhys})
        if (b) b->setGravityScale(scale);
}

// ---------------------------------------------------------------- attachControls

void Drive::attachControls() {
    // Second half of a control change, after controllerSetup has built the buttons: it sets the
    // physics for the mode, adds the listeners and records which mode the race came from, so that
    // the next change knows what to take down.
    RaceContext& c = *ctx;
    Globals& g = globals();
    auto& world = engine::physics::World::current();
    auto damp = [&](double wheels, double body, double linear) {
        for (const auto& w : {c.backWheelPhys, c.frontWheelPhys})
            if (w) w->setAngularDamping(wheels), w->setLinearDamping(linear);
        if (c.bodyPhys) c.bodyPhys->setAngularDamping(body), c.bodyPhys->setLinearDamping(linear);
    };
    Drive* d = this;
    if (c.gravityMode == "norm") {
        c.cameFromNorm = true;
        if (c.cameFromZero) {
            // The frame listener goes before the stick it reads is dropped.
            removeFrame(joyStick);
            if (stick) stick->remove(), stick.reset();
            c.MyStick.reset();
            if (crossHair) crossHair->removeSelf(), crossHair.reset();
            c.cameFromZero = false;
        }
        // Both pedals start released; a finger still held is pressed again by handOnHeld at the
        // end.
        c.gasPressed1 = c.brakePressed1 = 0;
        // A double tap on a pedal is the surge, so the pedals carry this tap listener beside the
        // touch listener that drives them.
        nitroBoost = gasButton->addTapListener([d](const engine::TapEvent& e) {
            d->surge(true, e.numTaps);
            return true;
        });
        nitroBoost2 = brakeButton->addTapListener([d](const engine::TapEvent& e) {
            d->surge(false, e.numTaps);
            return true;
        });
        if (gasArrow) gasArrow->alpha = 0.6;
        if (reverseArrow) reverseArrow->alpha = 0.6;
        if (c.directionArrow) c.directionArrow->alpha = 0;
        // The camera zooms here only while the race is running, so building the controls before
        // the start leaves the view alone.
        if (c.gameIsActive == RaceActivity::Running) {
            if (isBossLevel(c.level) && !g.bossLevel) {
                if (c.zoomOutSmall) c.zoomOutSmall();
            } else if (c.zoomInSmall) {
                c.zoomInSmall();
            }
        }
        // Positive y points down the screen. Flipped gravity is not handled here: it lives in the
        // bodies' gravity scale, so a scale of -1 turns this 15 into an upward pull.
        world.setGravity(0, 15);
        if (gravityArrow) gravityArrow->alpha = 0.2;
        if (gravityLabel) gravityLabel->setText("Gravity");
        if (boostLabel) boostLabel->setText("Boost");
        if (c.bodyPhys) c.bodyPhys->setFixedRotation(false);
        // The arguments are wheel angular, body angular and linear damping. Linear is 0 here, so
        // the car coasts freely, against 0.75 in zero gravity.
        damp(1, 100, 0);
        if (c.body3) c.body3->setSequence("noBoost"), c.body3->play();
        rampStep = 1;
        overTopSpeed = false;
        // ACCEL_RATE stretches the delay, so a larger value accelerates more slowly: at 1.5 a step
        // takes 150 ms, and the eleven delays from step 1 to step 12 take 1.65 s.
        stepDelay = 100 * c.playerCarTable.ACCEL_RATE.value_or(1);
        // Builds the same listener for either pedal. Any phase but Began and Moved counts as a
        // release, so a cancelled touch also lets the pedal go.
        auto pedal = [d](bool gas) {
            return [d, gas](const engine::TouchEvent& e) {
                if (e.phase == engine::TouchPhase::Began) {
                    d->pressPedal(gas);
                    focus(gas ? d->gasButton.get() : d->brakeButton.get(), e.id);
                } else if (e.phase != engine::TouchPhase::Moved) {
                    d->releasePedal(gas);
                    focus(nullptr, e.id);
                }
                return true;
            };
        };
        // The jump fires on the press; the release merely hides the highlight and frees the
        // finger.
        jumpTouch = jumpButton->addTouchListener([d](const engine::TouchEvent& e) {
            if (e.phase == engine::TouchPhase::Began) {
                d->jumpButton->alpha = 0.1;
                focus(d->jumpButton.get(), e.id);
                d->jump();
            } else if (e.phase != engine::TouchPhase::Moved) {
                d->jumpButton->alpha = 0;
                focus(nullptr, e.id);
            }
            return true;
        });
        gasTouch = gasButton->addTouchListener(pedal(true));
        brakeTouch = brakeButton->addTouchListener(pedal(false));
        // Must come after the listeners are added: it dispatches fresh presses, which would
        // otherwise reach nobody.
        handOnHeld();
        return;
    }
    c.cameFromZero = true;
    if (c.cameFromNorm) {
        if (jumpButton && jumpTouch) jumpButton->removeTouchListener(jumpTouch);
        if (gasButton && gasTouch) gasButton->removeTouchListener(gasTouch);
        if (brakeButton && brakeTouch) brakeButton->removeTouchListener(brakeTouch);
        jumpTouch = gasTouch = brakeTouch = 0;
        c.cameFromNorm = false;
    }
    if (c.gameIsActive == RaceActivity::Running && c.zoomOutSmall) c.zoomOutSmall();
    // With no world gravity the car moves by the boost, surges and collisions. joyStickFrame
    // supplies the boost, so the wheel motors are switched off below.
    world.setGravity(0, 0);
    c.gasPressed1 = c.brakePressed1 = 0;
    // Linear damping of 0.75 makes the car drift to a stop when nothing pushes it. joyStickFrame
    // restores this same number after a failed start, so the two must stay equal.
    damp(20, 100, 0.75);
    if (c.backWheelJoint) c.backWheelJoint->setMotorEnabled(false);
    if (c.frontWheelJoint) c.frontWheelJoint->setMotorEnabled(false);
    for (const ObjPtr& o :
         std::initializer_list<ObjPtr>{reverseArrow, gravityArrow, gasArrow, gravityLabel, boostLabel})
        if (o) o->alpha = 0;
    // The touch just records that the boost is held; joyStickFrame reads gasPressed each frame and
    // does the pushing, so holding the finger still keeps the thrust going.
    boostTouch = gasButton->addTouchListener([d](const engine::TouchEvent& e) {
        if (e.phase == engine::TouchPhase::Began) {
            d->gasButton->alpha = 0.1;
            focus(d->gasButton.get(), e.id);
            d->ctx->gasPressed = 1;
        } else if (e.phase != engine::TouchPhase::Moved) {
            d->gasButton->alpha = 0;
            focus(nullptr, e.id);
            d->ctx->gasPressed = 0;
        }
        return true;
    });
    handOnHeld();
}

// ---------------------------------------------------------------- touches held through a rebuild

void Drive::liftHeld() {
    // Ends the touches resting on the old controls and remembers them for handOnHeld. While
    // rebuilding is set, pressing and releasing a pedal skip the engine sounds, and a press gives
    // no kick in the air.
    heldThroughRebuild.clear();
    // The first build has nothing under a finger to hand on from.
    rebuilding = gasButton != nullptr;
    if (!rebuilding || !engine::Engine::exists()) return;
    auto& eng = engine::Engine::current();
    for (const auto& f : eng.input().heldFingers()) {
        const engine::DisplayObject* on = eng.stage().focus(f.id);
        if (!on) continue;  // on no control
        // The codes stored for handOnHeld: 0 gas, 1 brake, 2 the stick's thumb, -1 anything else.
        int control = -1;
        if (on == gasButton.get())
            control = 0;
        else if (on == brakeButton.get())
            control = 1;
        else if (stick && on == stick->thumb())
            control = 2;
        // Key fingers are cancelled like real ones but not recorded, because keyHeld already says
        // which keys to press again.
        const bool key = f.id >= kGasKey && f.id <= kStickKey;
        // The jump and the gravity button act as they are pressed: a finger kept on one presses nothing more.
        if (control < 0 && !key) continue;
        // Cancelled, not ended: lifting for the rebuild is no tap, so it cannot count toward a surge.
        eng.input().dispatch(engine::RawTouch{engine::TouchPhase::Cancelled, f.x, f.y, f.id});
        if (!key) heldThroughRebuild.push_back({f.id, f.x, f.y, control});
    }
    // No key has a live touch now. A key released before it is pressed again therefore finds
    // nothing to end in sendKey.
    keyTouchDown.fill(false);
    stickKeyDown_ = false;
}

void Drive::handOnHeld() {
    // Gives each remembered finger to the control that takes its place in the new mode, then does
    // the same for held keys. It does nothing on a first build.
    if (!rebuilding) return;
    if (!engine::Engine::exists()) return void(rebuilding = false);
    auto& eng = engine::Engine::current();
    const bool norm = ctx->gravityMode == "norm";
    for (const HeldTouch& h : heldThroughRebuild) {
        engine::DisplayObject* to = nullptr;
        // Gas passes to gas in both modes, becoming the boost in zero gravity. The brake has a
        // successor in normal gravity alone and the stick in zero gravity alone; a finger without
        // one is dropped.
        if (h.control == 0)
            to = gasButton.get();
        else if (h.control == 1 && norm)
            to = brakeButton.get();
        else if (h.control == 2 && !norm && stick)
            to = stick->thumb();
        if (!to) continue;
        // The touch goes to the successor wherever the finger lies on the new layout.
        eng.stage().setFocus(to, h.id);
        if (h.control == 2) {
            // The stick pushes from where it was pressed: pressed at its middle, moved to the finger.
            const engine::Vec2 c = stick->group()->localToContent({0, 0});
            eng.input().dispatch(engine::RawTouch{engine::TouchPhase::Began, c.x, c.y, h.id});
            eng.input().dispatch(engine::RawTouch{engine::TouchPhase::Moved, h.x, h.y, h.id});
        } else {
            eng.input().dispatch(engine::RawTouch{engine::TouchPhase::Began, h.x, h.y, h.id});
        }
    }
    heldThroughRebuild.clear();
    // Held keys press what they press in the new controls, but for the jump and the gravity button.
    if (norm) {
        // Indices 0 and 1 are the right and left keys, the gas and the brake.
        for (int idx : {0, 1})
            if (keyHeld[static_cast<std::size_t>(idx)]) sendKey(idx, true);
    } else {
        // Index 3 is the space key, the boost in zero gravity; pushStick then reads the held arrow
        // keys itself.
        if (keyHeld[3]) sendKey(3, true);
        pushStick();
    }
    // Cleared last, because the presses dispatched above rely on the flag to be treated as
    // continued rather than new.
    rebuilding = false;
}

// ---------------------------------------------------------------- pedals, jump, surge

void Drive::pressPedal(bool gas) {
    // Starts the drive at the ramp step that suits the car's present speed, so pressing again
    // while rolling does not drop it back to step 1. accelStep then keeps the ramp going.
    RaceContext& c = *ctx;
    (gas ? gasButton : brakeButton)->alpha = 0.1;
    if (auto& a = gas ? gasArrow : reverseArrow) a->alpha = 0.3;
    (gas ? c.gasPressed1 : c.brakePressed1) = 1;
    overTopSpeed = false;
    // The first step is due now, so the next one falls a full step delay later.
    rampDue = now();
    double s = 0;
    if (c.bodyPhys) {
        const auto v = c.bodyPhys->linearVelocity();
        s = std::abs(v.x) + std::abs(v.y);
    }
    // Speed is the sum of both axes, compared with TOP_SPEED x 0.26. With TOP_SPEED 100 the limit
    // is 26: a speed of 10 is not under step 4's 8.63 but is under step 5's 10.79, so the ramp
    // starts at 5. From 0.913 of the limit up to the limit it starts at 12, and above the limit
    // overTopSpeed is set.
    const double T = c.playerCarTable.TOP_SPEED.value_or(0) * 0.26;
    rampStep = 12;
    if (s > T)
        overTopSpeed = true;
    else
        for (int k = 1; k <= 11; ++k)
            if (s < kRamp[k - 1] * T) {
                rampStep = k;
                break;
            }
    accelStep();
    // A pedal handed on through a rebuild was never let go: the engine does not start again, and a car in
    // the air gets no press's kick.
    if (rebuilding) return;
    if (c.gameIsActive != RaceActivity::Over) {
        // Channels 11 and 6 carry the engine's stop and start sounds; both are silenced so that
        // quick taps do not layer them.
        audio::stop(11);
        audio::stop(6);
        if (!c.inPortal) c.sounds.engineStartChannel = playOn(c.sounds.engineStartSound, 6);
    }
    // With neither wheel able to jump, the pedals tilt the car instead: gas turns it one way and
    // brake the other.
    if (c.bodyPhys && ctx->backCanJump == 0 && ctx->frontCanJump == 0)
        c.bodyPhys->applyTorque(gas ? -25 : 25);
}

void Drive::releasePedal(bool gas) {
    RaceContext& c = *ctx;
    (gas ? gasButton : brakeButton)->alpha = 0;
    if (gasArrow) gasArrow->alpha = 0.1;
    if (reverseArrow) reverseArrow->alpha = 0.1;
    (gas ? c.gasPressed1 : c.brakePressed1) = 0;
    // Both motors go off whichever pedal was released. The acceleration timers need no cancelling,
    // since accelStep schedules nothing more once it finds neither pedal held.
    if (c.backWheelJoint) c.backWheelJoint->setMotorEnabled(false);
    if (c.frontWheelJoint) c.frontWheelJoint->setMotorEnabled(false);
    if (c.gameIsActive != RaceActivity::Over && !rebuilding) {
        audio::stop(11);
        audio::stop(6);
        if (!c.inPortal) c.sounds.engineStopChannel = playOn(c.sounds.engineStopSound, 11);
    }
}

// One tick of the pedal ramp, which schedules the next for as long as a pedal is held. It sets
// moveSpeed and leaves the wheel motors alone.
void Drive::accelStep() {
    RaceContext& c = *ctx;
    const bool held = c.gasPressed1 == 1 || c.brakePressed1 == 1;
    Drive* d = this;
    if (c.gameIsActive == RaceActivity::Running && held) {
        if (c.perfectStart) {
            // The good start is spent on the first tick with a pedal down in a running race.
            // Clearing boosted blocks a surge during the second its push lasts, and the sound's
            // raised pitch is put back with it.
            c.perfectStart = false;
            c.boosted = 0;
            audio::setPitch(17, 2);
            c.sounds.nitroBoostChannel = playOn(c.sounds.nitroBoostSound, 17);
            for (const auto& w : {c.backWheelPhys, c.frontWheelPhys})
                if (w) w->applyLinearImpulse(10.0 * c.carScale, 0, w->position().x, w->position().y);
            c.timer(1000, [&c] {
                audio::setPitch(17, 1);
                c.boosted = 1;
            });
        } else if (c.wipeOutStart) {
            c.wipeOutStart = false;
            audio::setPitch(20, 0.7f);
            c.sounds.wipeoutStartChannel = playOn(c.sounds.wipeoutStartSound, 20);
            // Only the race's copy of the stats slows; the stored car record is never touched.
            c.playerCarTable.TOP_SPEED = raceTopSpeed * 0.1;
            // For two seconds the top speed is a tenth of raceTopSpeed, so 300 becomes 30. The
            // ramp reads TOP_SPEED afresh at each step and therefore picks up both the drop and
            // the recovery.
            c.timer(2000, [d] {
                d->ctx->playerCarTable.TOP_SPEED = d->raceTopSpeed;
                audio::setPitch(20, 1);
            });
        }
        // A car already above its limit keeps its old moveSpeed and is checked every 10 ms until
        // it slows. pressPedal left rampStep at 12 in this case, so the drive then resumes at full
        // speed.
        if (overTopSpeed) {
            double s = 0;
            if (c.bodyPhys) {
                const auto v = c.bodyPhys->linearVelocity();
                s = std::abs(v.x) + std::abs(v.y);
            }
            overTopSpeed = s > c.playerCarTable.TOP_SPEED.value_or(0) * 0.26;
            rampDue = now() + 10;
            c.timer(10, [d] { d->accelStep(); });
        } else {
            c.moveSpeed = kRamp[rampStep - 1] * c.playerCarTable.TOP_SPEED.value_or(0);
            // At step 12 the ticks go on without advancing, which keeps moveSpeed in line with any
            // change of TOP_SPEED.
            if (rampStep < 12) ++rampStep;
            // Steps fall due a step delay after each other, not a step delay after the frame that ran the
            // last one, so the ramp keeps its pace whatever the frame length.
            rampDue = std::max(rampDue, now() - stepDelay) + stepDelay;
            // With a 100 ms delay, a step due at 1000 but run at 1016 puts the next at 1100 and
            // waits 84 ms. If it ran at 1250, the next is due at once: lateness is made up by one
            // step at most, not by a burst.
            c.timer(std::max(0.0, rampDue - now()), [d] { d->accelStep(); });
        }
    } else if (held) {
        // A pedal held while the race is not running is polled every 10 ms, so driving begins
        // without a new press once it runs.
        rampDue = now() + 10;
        c.timer(10, [d] { d->accelStep(); });
    }
}

void Drive::jump() {
    RaceContext& c = *ctx;
    // The counter goes 0, 1, 2, 3 and stays at 3, so two presses jump and later ones do nothing.
    // Nothing here lowers it; the jumps return when it is reset elsewhere.
    const int before = c.singleJump;
    c.singleJump = before == 0 ? 1 : before == 1 ? 2 : 3;
    if (before > 1) return;
    // Negative y is up, so a normal jump is negative and one under flipped gravity positive: away
    // from the surface in both cases.
    const double p = c.playerCarTable.JUMP_POWER.value_or(0) * (c.gravityFlipped ? 1 : -1);
    for (const auto& w : {c.backWheelPhys, c.frontWheelPhys})
        if (w) w->applyLinearImpulse(0, p, w->position().x, w->position().y);
    if (c.sounds.jumpChannel) audio::stop(c.sounds.jumpChannel);
    c.sounds.jumpChannel = playOn(c.sounds.jumpSound, 5);
    const double r = c.carRotation;
    // Upright is judged against the pull: at 180 degrees under flipped gravity the car stands on
    // its wheels and plays "boostNorm", while the same angle under normal gravity plays
    // "boostRev".
    const bool upright = c.gravityFlipped ? (r >= 90 && r <= 270) : (r < 90 || r > 270);
    if (c.body3) c.body3->setSequence(upright ? "boostNorm" : "boostRev"), c.body3->play();
}

void Drive::surge(bool gas, int numTaps) {
    RaceContext& c = *ctx;
    Globals& g = globals();
    // Exactly two taps count, so the third tap of a quick series does not spend another surge. A
    // surge also needs a running race, one left in stock and the previous one finished.
    if (c.gameIsActive != RaceActivity::Running || c.nitroLeft <= 0 || numTaps != 2 || c.boosted != 1) return;
    c.sounds.nitroBoostChannel = playOn(c.sounds.nitroBoostSound, 17);
    c.boosted = 0;
    --c.nitroLeft;
    c.nitroText->setText("= " + std::to_string(c.nitroLeft));
    ++g.nitrosUsed;
    // Gas pushes toward the screen's right, brake toward its left, whatever the race direction.
    double ix = gas ? 15 : -15, iy = 0;
    // A mirrored view swaps the sides, so gas pushes by -15 in the world. In a rotation level the
    // push is built from the two rotation factors: a rotationupYRightX of -10 gives gas 15, as in
    // a plain race.
    if (c.currentMirror)
        ix = -ix;
    else if (g.rotationLevel)
        ix = (gas ? -1.5 : 1.5) * c.rotationupYRightX, iy = (gas ? -1.5 : 1.5) * c.rotationupXRightY;
    for (const auto& w : {c.backWheelPhys, c.frontWheelPhys})
        if (w) w->applyLinearImpulse(ix, iy, w->position().x, w->position().y);
    c.timer(1000, [&c] { c.boosted = 1; });
}

// ---------------------------------------------------------------- zero gravity

void Drive::joyStickFrame() {
    // Each frame works out the thrust from the car's facing, then takes one of three paths: boost
    // held, stick aimed, or stick at rest. The start's outcome is handled last because its push
    // uses the direction just computed.
    RaceContext& c = *ctx;
    Globals& g = globals();
    if (c.gameIsActive == RaceActivity::Over || !stick || !c.bodyPhys) return;
    engine::DisplayObject& body = *c.bodyGroup;
    engine::DisplayObject* arrow = gasBoost.get();
    auto turnArrow = [arrow](double r) {
        if (arrow) arrow->rotation = r;
    };
    // A sequence is started only when it changes, so "boosting" loops its flames instead of restarting.
    auto play = [&c](const char* seq) {
        if (!c.body3 || (c.body3->sequence() == seq && c.body3->isPlaying())) return;
        c.body3->setSequence(seq);
        c.body3->play();
    };
    StickView v{c.gameIsActive, c.currentMirror != 0, c.currentInvert != 0, g.rotationLevel, c.rotation};
    const double p = stick->getPercent();
    const double power = c.playerCarTable.JUMP_POWER.value_or(0) * 0.5;
    // The factors reduce to JUMP_POWER / 9, so a power of 9 gives a thrust scale of 1.
    const double k = 0.111111111111111 * 2 * power;
    // The thrust along the body's facing, the same in every view.
    double r = std::isfinite(body.rotation) ? body.rotation : 0;
    // Brings the angle back by a single turn: 370 becomes 10 and -30 becomes 330. A rotation that
    // is not finite was already replaced by 0.
    if (r >= 360)
        r -= 360;
    else if (r <= 0)
        r += 360;
    const engine::Vec2 dir = diamond(r, k);
    // Kept as members because the surge listener uses them between frames.
    xDirection = dir.x, yDirection = dir.y;
    if (c.gasPressed == 1 && !c.inPortal) {
        // Boost held: the car keeps its aim against knocks and is pushed along it.
        c.bodyPhys->setFixedRotation(true);
        play("boosting");
        // The view decides how an aim maps to the body. For an aim of 30 the body turns to -30
        // when mirrored and to 150 when inverted, while the arrow keeps 30 because it is drawn on
        // the HUD.
        if (v.mirror) {
            body.rotation = -c.angle, turnArrow(c.angle);
            stick->boost(c.bodyPhys.get(), xDirection, yDirection, true, power, arrow, v);
        } else if (v.invert) {
            body.rotation = 180 - c.angle, turnArrow(c.angle);
            stick->boost(c.bodyPhys.get(), xDirection, -yDirection, true, power, arrow, v);
        } else if (v.rotationLevel) {
            // The body turns within a rotated view, so the view's rotation is added to show the
            // arrow as the player sees it.
            turnArrow(c.rotation + body.rotation);
            stick->boost(c.bodyPhys.get(), xDirection, yDirection, true, power, nullptr, v);
        } else {
            // With the stick at rest the plain view leaves the body's rotation alone and just
            // pushes along it.
            if (p > 0) body.rotation = c.angle, turnArrow(c.angle);
            stick->boost(c.bodyPhys.get(), xDirection, yDirection, true, power, arrow, v);
        }
    } else if (p > 0) {
        // Aiming without the boost: the car turns to the stick, nothing pushes.
        aimViewRotation = c.rotation;
        c.angle = stick->getAngle();
        // Fixing the rotation lets the stick alone set the car's angle; otherwise a collision
        // would keep spinning it against the aim.
        c.bodyPhys->setFixedRotation(true);
        play("noBoost");
        if (v.mirror)
            body.rotation = -c.angle, turnArrow(c.angle);
        else if (v.invert)
            body.rotation = 180 - c.angle, turnArrow(c.angle);
        else if (v.rotationLevel)
            body.rotation = c.angle - c.rotation, turnArrow(c.angle);
        else
            body.rotation = c.angle, turnArrow(c.angle);
    } else {
        // The stick at rest: the car turns freely and the aim follows it.
        rotateDelta = c.rotation - aimViewRotation;
        // This is how far the view has turned since the last aim, brought into a single turn. From
        // 350 to 10 gives -340, then 20, so in a rotation level a body at 50 means an aim of 70.
        if (rotateDelta < 0)
            rotateDelta += 360;
        else if (rotateDelta > 360)
            rotateDelta -= 360;
        c.bodyPhys->setFixedRotation(false);
        play("noBoost");
        // The aiming formulas run backwards: a body at 150 in an inverted view gives an angle of
        // 30 again. Taking up the stick or the boost therefore continues from where the car
        // points.
        if (v.mirror)
            c.angle = -body.rotation, turnArrow(c.angle);
        else if (v.invert)
            c.angle = 180 - body.rotation, turnArrow(c.angle);
        else if (v.rotationLevel)
            c.angle = body.rotation + rotateDelta, turnArrow(c.rotation + body.rotation);
        else
            c.angle = body.rotation, turnArrow(c.angle);
    }
    // The start's verdict is spent on the first frame after GO's press, boost held or not.
    if (c.perfectStart) {
        // The outcome is used once. The push is three quarters of the current thrust direction,
        // not sideways as in normal gravity, and surges wait until the second is over.
        c.perfectStart = false;
        c.boosted = 0;
        audio::setPitch(17, 2);
        c.sounds.nitroBoostChannel = playOn(c.sounds.nitroBoostSound, 17);
        for (const auto& w : {c.backWheelPhys, c.frontWheelPhys})
            if (w)
                w->applyLinearImpulse(0.75 * xDirection, 0.75 * yDirection, w->position().x, w->position().y);
        c.timer(1000, [&c] {
            audio::setPitch(17, 1);
            c.boosted = 1;
        });
    } else if (c.wipeOutStart) {
        c.wipeOutStart = false;
        audio::setPitch(20, 0.6f);
        c.sounds.wipeoutStartChannel = playOn(c.sounds.wipeoutStartSound, 20);
        // A failed start holds the car back with heavy damping for two seconds, where normal
        // gravity lowers the top speed instead. The timer checks the body again because it may be
        // gone by then.
        c.bodyPhys->setLinearDamping(30);
        RaceContext* cp = &c;
        c.timer(2000, [cp] {
            if (cp->bodyPhys) cp->bodyPhys->setLinearDamping(0.75);
            audio::setPitch(20, 1);
        });
    }
}

// ---------------------------------------------------------------- keys

void Drive::installKeys() {
    // A second call keeps the listener already installed.
    if (keys) return;
    Drive* d = this;
    keys = engine::runtime::addKey([d](const engine::KeyEvent& e) { return d->onKey(e); });
}

bool Drive::onKey(const engine::KeyEvent& e) {
    // The keys' table (control_schemes.cpp) in its order: right, left, up, space, down, s; Esc is the app's.
    const auto& keyTable = driveKeys();
    // Searches the six race keys and leaves the last entry, "back", unmatched. Returning false
    // then passes that key, like any unknown one, on to the app.
    int idx = -1;
    for (int i = 0; i < 6; ++i)
        if (e.keyName == keyTable[static_cast<std::size_t>(i)].name) idx = i;
    if (idx < 0 || !engine::Engine::exists()) return false;
    const DriveControl control = keyTable[static_cast<std::size_t>(idx)].control;
    const bool down = e.phase == engine::KeyPhase::Down;
    if (down == keyHeld[idx]) return true;  // the window's key repeat
    // Recorded before anything is sent, because pushStick works from the held keys and not from
    // the event.
    keyHeld[idx] = down;
    auto& input = engine::Engine::current().input();
    if (control == DriveControl::Pause) {
        if (down) {
            // The pause key is sent as a shake of the device, so the keyboard and the phone share
            // one way to pause.
            engine::AccelerometerEvent a;
            a.isShake = true;
            input.dispatch(a);
        }
        return true;
    }
    sendKey(idx, down);
    return true;
}

void Drive::sendKey(int idx, bool down) {
    // Turns a key into a touch at the middle of its zone, so keys run the same listeners as
    // fingers. handOnHeld calls it too, to press held keys again in new controls.
    auto& input = engine::Engine::current().input();
    const DriveControl control = driveKeys()[static_cast<std::size_t>(idx)].control;
    auto press = [&](const ObjPtr& zone, int finger) {
        // The finger's distance from kGasKey is its slot, so kJumpKey uses slot 2. The KeyFinger
        // values must stay consecutive for this.
        bool& isDown = keyTouchDown[static_cast<std::size_t>(finger - kGasKey)];
        // A key lifted whose touch a rebuild already took up has nothing left to end.
        if (!zone || (!down && !isDown)) return;
        isDown = down;
        const engine::Vec2 at = zone->localToContent({0, 0});
        input.dispatch(engine::RawTouch{down ? engine::TouchPhase::Began : engine::TouchPhase::Ended, at.x,
                                        at.y, finger});
    };
    if (ctx->gravityMode == "norm") {
        switch (control) {
            case DriveControl::Gas:
                press(gasButton, kGasKey);
                break;
            case DriveControl::Brake:
                press(brakeButton, kBrakeKey);
                break;
            case DriveControl::Jump:
                press(jumpButton, kJumpKey);
                break;
            case DriveControl::Gravity:
                press(gravity, kGravityKey);
                break;
            default:
                break;
        }
        return;
    }
    // In zero gravity space is the boost and any other key that gets here changes the stick.
    if (idx == 3) return press(gasButton, kBoostKey);
    pushStick();
}

void Drive::pushStick() {
    if (!stick) return;
    auto& input = engine::Engine::current().input();
    // The arrows push the stick to its rim: up (2), down (4), left (1), right (0), and the diagonals.
    const double dx = (keyHeld[0] ? 1 : 0) - (keyHeld[1] ? 1 : 0),
                 dy = (keyHeld[4] ? 1 : 0) - (keyHeld[2] ? 1 : 0);
    // The stick's middle is where the key finger presses, so the later move sets both its
    // direction and its distance.
    const engine::Vec2 c = stick->group()->localToContent({0, 0});
    // Opposite arrows cancel out: with right and left both held the stick is released, unless up
    // or down still pushes it.
    const bool any = dx != 0 || dy != 0;
    const bool wasHeld = stickKeyDown_;
    if (any && !wasHeld) input.dispatch(engine::RawTouch{engine::TouchPhase::Began, c.x, c.y, kStickKey});
    if (any) {
        // Dividing by the length gives diagonals the same reach: right alone moves 200 units,
        // right and up about 141 on each axis. The length cannot be 0 here, since an arrow is in
        // effect.
        const double len = std::sqrt(dx * dx + dy * dy);
        input.dispatch(engine::RawTouch{engine::TouchPhase::Moved, c.x + 200 * dx / len, c.y + 200 * dy / len,
                                        kStickKey});
    } else if (wasHeld) {
        input.dispatch(engine::RawTouch{engine::TouchPhase::Ended, c.x, c.y, kStickKey});
    }
    // Remembers whether the key finger is down, so the next change moves it or ends it instead of
    // pressing twice.
    stickKeyDown_ = any;
}

}  // namespace qv::race
