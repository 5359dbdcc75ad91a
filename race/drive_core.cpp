// The race's run from the show to the finish: the "driving" extension, the start light and countdown,
// the activation with the replay of the ghost and the holo rivals, the drive loop, the clock with the ghost
// recording, and the moving obstacles.
#include <algorithm>
#include <cmath>

#include "app/shell/shell_state.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/fx/emitter.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/physics/world.hpp"
#include "engine/scene/scene.hpp"
#include "engine/time/transition.hpp"
#include "levels/level_facts.hpp"
#include "race/driving.hpp"
#include "race/objects/level_object.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

namespace audio = engine::audio;

// True when a boss level is raced as a battle. activateGame uses it to start the enemies, and
// moveAlongFrame uses it to leave the ghost's map dot alone.
bool bossBattle(const RaceContext& ctx) {
    const Globals& g = globals();
    return isBossLevel(ctx.level) && g.bossLevel && !g.developerRace;
}

// Zeroes the caller's id as well as removing the listener, so a second call with the same id does
// nothing. The teardown relies on this, since onHide runs again from onDestroy.
void removeFrame(engine::ListenerId& id) {
    if (id) engine::runtime::removeEnterFrame(id);
    id = 0;
}

}  // namespace

// Null when there is no race or its drive has been reset. Replay tweens compare the result with
// the drive they captured before touching that drive's state.
Drive* currentDrive() {
    RaceContext* c = currentRace();
    return c ? c->drive.get() : nullptr;
}

// Milliseconds. The countdown and wholeTimer compare this value with the time of frame events, so
// both must come from the same clock.
double Drive::now() const {
    return engine::Engine::current().clock().nowMs();
}

// ---------------------------------------------------------------- replay rules

double replayLead(const GhostRun& run) {
    // The lead is the mean gap between samples divided by 3.2. A run of 100 samples ending at 32
    // has a mean gap of 0.32 and a lead of 0.1. An empty run gives 0, which also avoids dividing
    // by zero.
    const auto n = run.samples.size();
    return n ? run.samples.back().t / static_cast<double>(n) / 3.2 : 0;
}

// The gap between two rows, corrected by how far the clock plus the lead has passed the target
// row, in milliseconds. With Tk 2.0, Tprev 1.9, a clock of 1.9 and a lead of 0.03125 it gives
// 168.75 ms. The race clock gains 0.00059 per millisecond, so it moves on by about 0.1 in that
// time and the replay stays level. The result is negative when the replay is far behind;
// replayStep clamps it.
double replayDuration(double Tk, double Tprev, double clock, double lead) {
    return (Tk - Tprev - (clock + lead - Tk)) * 1000;
}

double replayTarget(double p, double q, int& turns) {
    // Counts whole turns so that a tween crosses the 0/360 seam the short way. Going from 350 to
    // 10 raises turns by one and gives 370, a turn of 20 degrees rather than 340 backwards. Going
    // from 10 to 350 lowers it and gives -10. The count carries over from step to step, so later
    // targets stay on the same turn.
    if (p > 0 && p < 90 && q > 270 && q < 360)
        --turns;
    else if (p > 270 && p < 360 && q > 0 && q < 90)
        ++turns;
    return q + 360.0 * turns;
}

double foldCarRotation(double r) {
    // Brings an angle into 0 to 360: 750 becomes 30 and -90 becomes 270. Both ends are kept as
    // they are, so 0 and 360 can both come out for the same heading.
    if (r >= 0 && r <= 360) return r;
    if (r > 360) return r - 360 * std::floor(r / 360);
    return r + 360 * std::ceil(r / -360);
}

// ---------------------------------------------------------------- start

bool Drive::startControlHeld() const {
    const Globals& g = globals();
    if (ctx->gasPressed == 1) return true;
    // The pedal that counts as the start control swaps when the car faces the other way or the
    // level is mirrored. With carScale 1 and no mirror it is the gas, with one of the two changed
    // it is the brake, and with both changed it is the gas again.
    const bool gasIsStart = (ctx->carScale == 1) != g.mirrorLevel;
    return gasIsStart ? ctx->gasPressed1 == 1 : ctx->brakePressed1 == 1;
}

void Drive::removeStartListeners() {
    removeFrame(preStartBoostSound);
    removeFrame(lightSlide);
    removeFrame(earlyPressCheck);
    removeFrame(yellowPressCheck);
    removeFrame(goPressCheck);
}

void Drive::startCountdown() {
    // A value of 0 or more also tells the start wall hook that the countdown has begun, so a car
    // built again after this point gets no new walls.
    countdownStartedAt = now();
    Drive* d = this;
    RaceContext& c = *ctx;
    // Each stage sets the timer for the next one: the plate after 300 ms, the first count 100 ms
    // later, then red, yellow and green at steps of 1000 ms. GO therefore comes 3400 ms after this
    // call.
    c.timer(300, [d] {
        RaceContext& c = *d->ctx;
        Globals& g = globals();
        // A boss level raced without its battle takes the arrow light, whatever type was set
        // before. This must come before round is read, because the lamp helper captures that value
        // for all the later stages.
        if (isBossLevel(c.level) && (!g.bossLevel || g.developerRace)) c.stopLightType = "arrow";
        const bool round = c.stopLightType == "round";
        d->stopLightGroup = engine::display::newGroup(c.gameScene ? &c.gameScene->view() : nullptr);
        d->stopLightGroup->name = "stopLightGroup";
        d->slideY = 0;
        // Every lamp goes into the one group at the same place, so a later lamp covers the one
        // before it and nothing has to be removed between stages. Sliding or removing the group
        // moves or clears them all.
        auto lamp = [d, round](const char* roundName, const char* arrowName) {
            const RaceContext& c = *d->ctx;
            auto img = engine::display::newImageRect(d->stopLightGroup.get(), round ? roundName : arrowName,
                                                     100, 59);
            img->x = c.W / 2;
            img->y = c.gravityMode == "norm" ? 0.5 * c.H : 0.2 * c.H;
            img->xScale = c.carScale * (globals().mirrorLevel ? -1 : 1);
            return img;
        };
        lamp("images/stopLightBackRound.png", "images/stopLightBack.png")->name = "stopLightPlate";
        c.timer(100, [d, lamp] {
            RaceContext& c = *d->ctx;
            c.sounds.count3Channel = playOn(c.sounds.count3Sound, 22);
            // Holding the start control at any frame before yellow marks a jumped start. The mark
            // stays after the control is released, and the yellow stage decides what becomes of
            // it.
            d->earlyPressCheck = c.addFrameListener([d](const engine::FrameEvent&) {
                if (d->startControlHeld()) d->ctx->started = kJumped;
            });
            c.timer(1000, [d, lamp] {
                RaceContext& c = *d->ctx;
                // onHide resets the group, so a race that was left stops here: the later timers
                // are never set and GO does not come.
                if (!d->stopLightGroup) return;
                lamp("images/stopLightRedRound.png", "images/stopLightRed.png")->name = "stopLightRed";
                c.sounds.count2Channel = playOn(c.sounds.count2Sound, 21);
                c.timer(1000, [d, lamp] {
                    RaceContext& c = *d->ctx;
                    if (!d->stopLightGroup) return;
                    lamp("images/stopLightYellowRound.png", "images/stopLightYellow.png")->name =
                        "stopLightYellow";
                    c.sounds.count1Channel = playOn(c.sounds.count1Sound, 20);
                    // The early check must be gone before the yellow one starts, or a first press
                    // during yellow would be marked as a jump.
                    removeFrame(d->earlyPressCheck);
                    // A first press within the first 500 ms of yellow earns a perfect start, while
                    // a control held in that window after a jump earns a wipe-out. Both are only
                    // due here; the check after GO grants them. A first press later in yellow
                    // leaves kNoStart and earns neither.
                    d->yellowPressCheck = c.addFrameListener([d](const engine::FrameEvent&) {
                        if (!d->startControlHeld()) return;
                        if (d->ctx->started == kNoStart)
                            d->ctx->started = kPerfectDue;
                        else if (d->ctx->started == kJumped)
                            d->ctx->started = kWipeOutDue;
                    });
                    c.timer(500, [d] { removeFrame(d->yellowPressCheck); });
                    c.timer(1000, [d, lamp] {
                        RaceContext& c = *d->ctx;
                        // The walls hold the car in place during the countdown and must go at GO
                        // so that it can drive off.
                        for (auto* w : {&d->startWallA, &d->startWallB})
                            if (*w) (*w)->removeSelf(), w->reset();
                        const double goAt = d->now();
                        // Stays on until the first frame with the start control held, then settles
                        // the start and removes itself. A driver who was due nothing gets no flag,
                        // but the listener still ends the same way.
                        d->goPressCheck = c.addFrameListener([d, goAt](const engine::FrameEvent& e) {
                            if (e.time <= goAt) return;  // from the frame after GO
                            if (d->startControlHeld()) {
                                if (d->ctx->started == kPerfectDue)
                                    d->ctx->perfectStart = true;
                                else if (d->ctx->started == kWipeOutDue)
                                    d->ctx->wipeOutStart = true;
                                removeFrame(d->goPressCheck);
                            }
                            // Hands the boost sound over from the listener used before the start
                            // to moveAlongFrame. Clearing the flag lets that loop start the sound
                            // afresh if the gas is still down.
                            if (d->ctx->gravityMode == "zeroGravity" && d->ctx->boostSoundActive) {
                                d->ctx->boostSoundActive = false;
                                audio::stop(7);
                            }
                            removeFrame(d->preStartBoostSound);
                        });
                        if (d->stopLightGroup)
                            lamp("images/stopLightGreenRound.png", "images/stopLightGreen.png")->name =
                                "stopLightGreen";
                        c.sounds.countGoChannel = playOn(c.sounds.countGoSound, 19);
                        // Must be set before activateGame, which returns at once unless the race
                        // is running. The first replay steps it starts would also end their
                        // replays on any other state.
                        c.gameIsActive = RaceActivity::Running;
                        d->activateGame();
                        c.timer(1000, [d] {
                            if (d->stopLightGroup) d->stopLightGroup->removeSelf();
                            d->stopLightGroup.reset();
                        });
                        d->wholeTimer();
                    });
                });
            });
        });
        if (c.gravityMode == "norm") {
            // With normal gravity the light drifts 12 units a frame towards the side that gravity
            // and the inverted level select. At H 320 the limit is 96, reached in 8 frames. The
            // lamps start at half the height, so the light stays roughly between 0.2 and 0.8 of
            // the screen.
            d->lightSlide = c.addFrameListener([d](const engine::FrameEvent&) {
                if (!d->stopLightGroup) return removeFrame(d->lightSlide);
                const Globals& g = globals();
                const double lim = 0.3 * d->ctx->H;
                const bool up = d->ctx->gravityOn != g.invertLevel;
                if (up && d->slideY > -lim)
                    d->slideY -= 12;
                else if (!up && d->slideY < lim)
                    d->slideY += 12;
                d->stopLightGroup->y = d->slideY;
            });
        }
    });
}

// ---------------------------------------------------------------- activation and replay

void Drive::startReplay(Replay& r, const GhostRun& run, double scale) {
    // The run is kept by pointer, not copied, so it must outlive the replay. k counts rows from 1
    // and names the row the replay is moving towards.
    r.run = &run;
    r.scale = scale;
    r.k = 1;
    r.prevT = 0;
    r.turns = 0;
    r.alpha = 1;
    r.lead = replayLead(run);
    r.running = true;
    replayStep(r);
}

void Drive::replayStep(Replay& r) {
    const Globals& g = globals();
    // Checked at the start of every step. An empty run ends at once because k starts at 1, and a
    // step that finds the race not running ends the replay for good, with no retry.
    if (!r.run || ctx->gameIsActive != RaceActivity::Running ||
        r.k > static_cast<int>(r.run->samples.size())) {
        r.running = false;
        r.ended = true;
        return;
    }
    // The two sample lists are read in parallel by the same index, and only the length of the
    // first is checked, so they must be equally long.
    const GhostSample& row = r.run->samples[r.k - 1];
    const GhostSample2& row2 = r.run->samples2[r.k - 1];
    const double Tk = row.t * r.scale;
    const double D = replayDuration(Tk, r.prevT, ctx->roundedTime, r.lead);
    r.alpha = row2.a;
    if (r.body3) {
        const char* seq = nullptr;
        if (ctx->gravityMode == "norm") {
            if (row.j == 1) {
                // The picture depends on gravity and on the car's pose together. With g below 1,
                // an upright car plays boostNorm and one on its roof plays boostRev; with g at 1
                // the two swap. Without a recorded jump, seq stays null and the running sequence
                // is left alone.
                const bool upright = row2.r > -90 && row2.r < 90;
                seq = (row.g < 1) == upright ? "boostNorm" : "boostRev";
            }
        } else {
            seq = row2.m == 1 ? "boosting" : "noBoost";
        }
        if (seq) r.body3->setSequence(seq), r.body3->play();
    }
    // The emitter follows the body's recorded angle, turned half way round when the row was
    // recorded under flipped gravity.
    if (r.emitter && ctx->gravityMode == "norm" && !g.developerRace)
        r.emitter->rotation = row.g < 1 ? row2.r : row2.r - 180;
    double target = 0;
    // Compares the recorded angles of two neighbouring rows, not the angle on screen. The first
    // row has no predecessor, so the body turns to 0 in that step.
    if (r.k > 1) target = replayTarget(r.run->samples2[r.k - 2].r, row2.r, r.turns);
    // A late replay gives a negative duration. With Tk 2.0, Tprev 1.9, a clock of 2.2 and a lead
    // of 0.03 it would be -130 ms; a length of 0 moves the replay on without delay so it can catch
    // up.
    const double ms = std::max(D, 0.0);
    auto tw = [&](const ObjPtr& o, engine::TweenProps p, std::function<void(engine::DisplayObject&)> done) {
        if (!o) return;
        engine::TransitionDef def;
        def.props = p;
        def.time = ms;
        def.tag = "pause";
        def.onComplete = std::move(done);
        ctx->tween(o, def);
    };
    engine::TweenProps wb, wf, body;
    wb.rotation = row2.b, wb.alpha = row2.a;
    wf.rotation = row2.f, wf.alpha = row2.a;
    body.rotation = target, body.x = row.x, body.y = row.y, body.alpha = row2.a;
    tw(r.back, wb, nullptr);
    tw(r.front, wf, nullptr);
    Drive* d = this;
    Replay* rp = &r;
    const bool last = r.k == static_cast<int>(r.run->samples.size());
    // Only the body's tween carries the completion call, so it alone drives the chain to the next
    // row; the wheels run beside it with the same length. Without a group no tween starts and the
    // replay stays on this row.
    tw(r.group, body, [d, rp, last, Tk](engine::DisplayObject&) {
        // The replay state belongs to the drive, so this test has to come before any use of rp. It
        // compares the captured pointer without reading through it, which makes it work for a
        // drive that has since gone.
        if (currentDrive() != d) return;
        if (last) {
            rp->running = false, rp->ended = true;
            return;
        }
        rp->prevT = Tk;
        ++rp->k;
        d->replayStep(*rp);
    });
}

void Drive::activateGame() {
    Globals& g = globals();
    // The activated flag makes this a one-time step for each drive, so a repeated call cannot
    // start the replays and listeners twice.
    if (ctx->gameIsActive != RaceActivity::Running || activated) return;
    activated = true;
    RaceContext& c = *ctx;
    const bool nineOr18 = isBossLevel(c.level);
    if (c.gravityMode == "norm") {
        if (nineOr18 && (g.developerRace || !g.bossLevel)) {
            if (c.zoomOutSmall) c.zoomOutSmall();
        } else if (c.zoomInSmall) {
            c.zoomInSmall();
        }
    } else if (c.zoomOutSmall) {
        c.zoomOutSmall();
    }
    if (nineOr18 && g.rotationLevel) c.special2 = 1;
    if (g.rotationLevel) startRotate();
    if (bossBattle(c) && c.startEnemies) c.startEnemies();
    if (c.level == 17) {
        Drive* d = this;
        c.timer(1000, [d] {
            RaceContext& c = *d->ctx;
            engine::TextDef def;
            def.text = "Collect the 4 Colored Tokens to build the Finish Line.";
            def.font = shell::kDisplayFont;
            def.fontSize = 15;
            def.align = engine::TextAlign::Center;
            def.color = {0.8, 0.8, 0.8, 1};
            auto t = engine::display::newText(c.hudGroup.get(), def, 0.5 * c.W, 0.325 * c.H);
            t->name = "level17Notice";
            // A weak reference, so the later timer does not keep the text alive and does nothing
            // if it has already been released.
            std::weak_ptr<engine::Text> w = t;
            c.timer(3000, [w] {
                if (auto t = w.lock()) t->removeSelf();
            });
        });
    }
    // The ghost's scale: a friend's challenge and the own record keep their recorded times.
    const double extreme = g.collectTable.extremeMode.value_or(1.0);
    if (c.ghostRun && c.ghostCar.group) {
        ghostReplay.group = c.ghostCar.group;
        ghostReplay.back = c.ghostCar.backWheel;
        ghostReplay.front = c.ghostCar.frontWheel;
        ghostReplay.body3 = c.ghostCar.body3;
        ghostReplay.emitter = c.ghostCar.emitter;
        ghostReplay.dot = c.ghostMiniMe;
        // The scale stretches the recorded times: at 1.5, a row recorded at 2.0 is due at 3.0. The
        // holo rivals below take the extreme factor without the exemption used here.
        startReplay(ghostReplay, *c.ghostRun, g.challengeRace || g.ghostLevel ? 1.0 : extreme);
    }
    if (g.holoRace) {
        for (int k = 0; k < 3; ++k) {
            if (!c.holoRun[k] || !c.holo[k].group) continue;
            Replay& r = holoReplay[k];
            r.group = c.holo[k].group;
            r.back = c.holo[k].backWheel;
            r.front = c.holo[k].frontWheel;
            r.body3 = c.holo[k].body3;
            r.dot = holoMiniMe[k];
            startReplay(r, *c.holoRun[k], extreme);
        }
    }
    c.zeroGBoostChannel = 0;
    Drive* d = this;
    moveAlong = c.addFrameListener([d](const engine::FrameEvent&) { d->moveAlongFrame(); });
    // The friction, ball-pit and wheel contact listeners are the contact rules' (they hook in at carBuilt).
}

// ---------------------------------------------------------------- drive loop

void Drive::moveAlongFrame() {
    Globals& g = globals();
    RaceContext& c = *ctx;
    // Copies a replay's position onto the small map. The dot shows at half strength while the car
    // is visible at all and takes the car's own alpha once that reaches 0, so both vanish
    // together.
    auto placeDot = [&](const Replay& r) {
        if (!r.dot || !r.group) return;
        const auto p = miniMapDot(c, r.group->x, r.group->y);
        r.dot->x = p.x;
        r.dot->y = p.y;
        r.dot->alpha = r.alpha > 0 ? 0.5 : r.alpha;
    };
    if (c.gameIsActive == RaceActivity::Running) {
        if (c.ghostRun && !bossBattle(c)) placeDot(ghostReplay);
        if (g.holoRace)
            for (const auto& r : holoReplay) placeDot(r);
    }
    if (c.carReady) {
        // Keeps the gas pushing the right way as the view is mirrored or gravity flips: the sign
        // is 1 when exactly one of the two is set and -1 otherwise. If both pedals are held, the
        // brake is applied second and its speed is the one that stands.
        const int sign = (c.currentMirror != 0) == c.gravityOn ? -1 : 1;
        auto drive = [&](double speed) {
            if (c.backWheelJoint) c.backWheelJoint->setMotorEnabled(true);
            if (c.frontWheelJoint) c.frontWheelJoint->setMotorEnabled(true);
            if (c.setSpeed) c.setSpeed(speed);
        };
        if (c.gasPressed1 == 1) drive(sign * c.moveSpeed);
        if (c.brakePressed1 == 1) drive(-sign * c.moveSpeed);
    }
    if (c.gravityMode == "zeroGravity") {
        // The flag makes the sound start once per press rather than on every frame. A portal
        // silences it, and it starts again on leaving if the gas is still held.
        if (c.gasPressed == 1 && !c.boostSoundActive && !c.inPortal) {
            c.boostSoundActive = true;
            c.zeroGBoostChannel = playOn(c.sounds.zeroGBoostSound, 7, -1);
        } else if ((c.gasPressed == 0 || c.inPortal) && c.boostSoundActive) {
            c.boostSoundActive = false;
            audio::stop(7);
        }
    }
    if (c.carReady) c.carRotation = foldCarRotation(c.bodyGroup->rotation);
    // Cuts the link to a ball more than 400 units from the car. Offsets of 240 and 320 give
    // exactly 400 and still hold. A ball that no longer exists fails the lock and is skipped.
    auto rope = [&](bool joined, const ObjectRef& ball, const Fn& cut) {
        auto b = ball.lock();
        if (!joined || !b || !cut || !c.carReady) return;
        const double dx = c.bodyGroup->x - b->x, dy = c.bodyGroup->y - b->y;
        if (std::sqrt(dx * dx + dy * dy) > 400) cut();
    };
    rope(c.carJoinedGoldBall1, c.ballDoor, c.deleteGoldBall);
    rope(c.carJoinedGoldBall2, c.ballDoor2, c.deleteGoldBall2);
}

// ---------------------------------------------------------------- clock and ghost

GhostState Drive::ghostState() const {
    const RaceContext& c = *ctx;
    GhostState s;
    s.t = c.roundedTime;
    if (c.carReady) {
        s.x = c.bodyGroup->x, s.y = c.bodyGroup->y, s.r = c.bodyGroup->rotation;
        // The zero-gravity stick turns the body's picture before physics has moved the body there (its
        // next step does, pushing a corner that turned into rock back out): the row holds the pose the
        // body last stood in, so its x, y and r are of one moment.
        if (c.bodyPhys) {
            const engine::Vec2 p = c.bodyPhys->position();
            s.x = p.x, s.y = p.y, s.r = c.bodyPhys->angle();
        }
        s.b = c.backWheel->rotation, s.f = c.frontWheel->rotation;
        s.a = c.bodyGroup->alpha;
    }
    // These three are inputs rather than pose. replayStep reads j to pick the jump picture, g to
    // turn the emitter and m to show the boost in zero gravity.
    s.j = c.singleJump;
    s.g = c.gravityFlipped;
    s.m = c.gasPressed;
    return s;
}

void Drive::wholeTimer() {
    accumulated = 0;
    lastDelta = 0;
    for (const auto& kind : ctx->objectKinds) kind->clockStarted(*ctx);
    removeSandBalls();
    Drive* d = this;
    auto& s = shell::shellState();
    // The clock's listener id lives in the shell state, outside the race, so one left over is
    // removed first. Otherwise two clocks would run at once.
    if (s.myTimer) engine::runtime::removeEnterFrame(s.myTimer);
    const double from = now();
    // On from the next frame: the frame that called wholeTimer is not counted.
    s.myTimer = ctx->addFrameListener([d, from](const engine::FrameEvent& e) {
        if (e.time > from) d->myTimerFrame(e.time);
    });
    clockOn = true;
    // Recording starts afresh with the clock, so the rows kept belong to this run alone.
    ghost.clear();
}

// The length of a frame in units of a sixtieth of a second: 33.3 ms gives about 2. When firstFrame
// is false there is no usable earlier time, so the factor is 1 and the flag is set.
double Drive::frameFactor(double t) {
    if (!ctx->firstFrame) {
        ctx->firstFrame = true;
        lastFactorTime = t;
        return 1;
    }
    const double f = (t - lastFactorTime) / 16.666666666666668;
    lastFactorTime = t;
    return f;
}

void Drive::resumeRace() {
    // Both time marks are renewed so that the pause counts neither for the clock nor for the
    // obstacles. With the old mark, a pause of 5 seconds would add 2.95 to the race time in a
    // single frame.
    ctx->prevFrameTime = now();
    ctx->firstFrame = false;
    ctx->gameIsActive = RaceActivity::Running;
}

void Drive::myTimerFrame(double t) {
    Globals& g = globals();
    RaceContext& c = *ctx;
    // Returns without moving prevFrameTime on, which is why a race has to be continued through
    // resumeRace.
    if (c.gameIsActive != RaceActivity::Running) return;
    if (c.bodyPhys) {
        const auto v = c.bodyPhys->linearVelocity();
        // The length of the velocity times 0.3, rounded to the nearest whole number: (300, 400)
        // has length 500 and shows 150.
        c.speedText->setText(
            std::to_string(static_cast<long long>(std::floor(std::sqrt(v.x * v.x + v.y * v.y) * 0.3 + 0.5))));
    }
    // The tutorial shows the speed but has no clock, moving obstacles or ghost recording.
    if (g.tutorialOn) return;
    const double factor = frameFactor(t);
    // On the first frame there is no earlier time, so lastDelta is still the 0 set by wholeTimer
    // and the clock does not jump.
    if (c.prevFrameTime) lastDelta = t - *c.prevFrameTime;
    c.prevFrameTime = t;
    accumulated += lastDelta;
    // Race time runs slower than real time: 10000 ms show as 5.90. The sum itself stays unrounded,
    // so rounding errors do not build up over the frames.
    c.roundedTime = roundTwo(accumulated * 0.00059);
    char buf[48];
    std::snprintf(buf, sizeof buf, "Time: %.2f", c.roundedTime);
    c.timeText->setText(buf);
    // Obstacles move by elapsed time, not by frame count, and the extreme factor slows them: a
    // frame of 33.3 ms at 1.5 gives about 1.33.
    moveObstacles(factor / g.collectTable.extremeMode.value_or(1.0));
    // Comes after the clock update so that the row carries this frame's time.
    ghost.sample(ghostState());
}

void Drive::moveObstacles(double k) {
    RaceContext& c = *ctx;
    // The sand counts frames and is not scaled.
    if (c.level == 10) sandBallsFrame();
    // Then each kind's moving parts, in build order (boulders, spin blocks, spinners, platforms).
    for (const auto& kind : c.objectKinds) kind->frame(c, k);
}

// ---------------------------------------------------------------- the extension

void installDriving() {
    addRaceExtension("driving", [](RaceContext& c) {
        // A fresh solver for every race, so a script plays the same race whatever ran before it.
        if (!engine::physics::World::current().renew())
            engine::log::warn(
                "race: physics bodies of an earlier scene remain; this race may not repeat exactly");
        // The race and its hooks share ownership of the drive, while the frame and collision
        // listeners hold a plain pointer to it. The frame listeners therefore have to be removed
        // before the last owner lets go.
        auto d = std::make_shared<Drive>();
        d->ctx = &c;
        c.drive = d;
        c.started = kNoStart;
        c.prevFrameTime.reset();
        d->raceTopSpeed = c.playerCarTable.TOP_SPEED.value_or(0);
        c.special2 = 0;             // for this race only: the activation sets it on levels 9 and 18
        c.rotationupYRightX = -10;  // the unturned view's pair: a gas surge pushes (15, 0)
        c.rotationupXRightY = 0;
        c.hooks.afterWorld.push_back([d](RaceContext& c) {
            // The holo rivals' dots, under the player's.
            static const char* dots[] = {"images/orangeDot.png", "images/yellowDot.png",
                                         "images/greenDot.png"};
            if (globals().holoRace) {
                for (int k = 0; k < 3; ++k) {
                    // A rival left out (its run missing or refused) has no car on the course, so no dot.
                    if (!c.holo[k].group || !c.holoRun[k]) continue;
                    auto dot = engine::display::newImageRect(c.hudGroup.get(), dots[k], 10, 10);
                    dot->alpha = 0.95;
                    dot->name = "holo" + std::to_string(k + 1) + "MiniMe";
                    const auto p = miniMapDot(c, c.holo[k].group->x, c.holo[k].group->y);
                    dot->x = p.x, dot->y = p.y;
                    d->holoMiniMe[k] = dot;
                }
                // Inserting the player's dot again moves it to the end of the group, above the
                // dots just added.
                if (c.playerMiniMe) c.hudGroup->insert(c.playerMiniMe);
            }
            Drive* dp = d.get();
            engine::physics::World::current().addCollisionListener(
                *c.bodyGroup,
                [dp](const engine::physics::CollisionEvent& e) { return dp->carBodyCollision(e); });
        });
        c.hooks.showDid.push_back([d](RaceContext& c) {
            Globals& g = globals();
            c.firstFrame = false;
            d->controllerSetup();
            d->attachControls();
            d->installKeys();
            Drive* dp = d.get();
            if (g.rotationLevel) c.addFrameListener([dp](const engine::FrameEvent&) { dp->rotationFrame(); });
            // Follows the same rule as the boost sound in moveAlongFrame, which does not run until
            // activation, so the engine can already be heard during the countdown.
            d->preStartBoostSound = c.addFrameListener([dp](const engine::FrameEvent&) {
                if (dp->ctx->gravityMode != "zeroGravity") return;
                if (dp->ctx->gasPressed == 1 && !dp->ctx->boostSoundActive && !dp->ctx->inPortal) {
                    dp->ctx->boostSoundActive = true;
                    dp->ctx->zeroGBoostChannel = playOn(dp->ctx->sounds.zeroGBoostSound, 7, -1);
                } else if ((dp->ctx->gasPressed == 0 || dp->ctx->inPortal) && dp->ctx->boostSoundActive) {
                    dp->ctx->boostSoundActive = false;
                    audio::stop(7);
                }
            });
            // The title card starts the countdown; the tutorial starts with its intro dialogs (cards.cpp).
        });
        // Hooked to both the show and the building of the car, because it needs both and either
        // may come last. The test for startWallA keeps the second call from building another pair.
        auto walls = [d](RaceContext& c) {
            if (!c.shown || !c.carReady || globals().tutorialOn || d->startWallA ||
                d->countdownStartedAt >= 0)
                return;
            auto& world = engine::physics::World::current();
            for (auto* w : {&d->startWallA, &d->startWallB}) {
                // A wall never overlaps (and shoves) a wheel of a long car before GO: it then stands just
                // clear of it, on its own side of the car.
                double x = c.frontWheel->x + (w == &d->startWallA ? 80 : -90);
                // Half of the wall's width of 40, a share of the height for the wheel, and 1 to
                // spare: 36 at H 320. If the rear wheel stands 100 behind the front one, the wall
                // at -90 is just 10 from it and moves to 136 behind the front wheel.
                const double clear = 20 + 0.046875 * c.H + 1;
                for (const GroupPtr& wheel : {c.backWheel, c.frontWheel})
                    if (std::abs(x - wheel->x) < clear) x = wheel->x + (x < c.bodyGroup->x ? -clear : clear);
                *w = engine::display::newRect(c.loopObjects.get(), x, c.frontWheel->y - 350, 40, 800);
                (*w)->alpha = 0;
                (*w)->name = "startWall";
                engine::physics::BodyDef def;
                def.type = engine::physics::BodyType::Static;
                def.fixtures.push_back(engine::physics::FixtureDef::box(40, 800).material(2, 0, 0));
                world.addBody(**w, def);
            }
        };
        c.hooks.showDid.push_back(walls);
        c.hooks.carBuilt.push_back(walls);
        c.hooks.hide.push_back([d](RaceContext&) { d->onHide(); });
        c.hooks.destroy.push_back([d](RaceContext& r) {
            d->onDestroy();
            if (r.drive == d) r.drive.reset();  // the later destroy hooks see the race without its drive
        });
    });
}

// Runs from the hide hook and again from onDestroy, so each step has to bear repeating: ids are
// set to 0 and pointers are reset once their object is removed.
void Drive::onHide() {
    removeStartListeners();
    removeSandBalls();
    removeFrame(moveAlong);
    removeFrame(joyStick);
    if (keys) engine::runtime::removeKey(keys);
    keys = 0;
    if (stick) stick->remove(), stick.reset();
    ctx->MyStick.reset();
    if (crossHair) crossHair->removeSelf(), crossHair.reset();
    if (stopLightGroup) stopLightGroup->removeSelf(), stopLightGroup.reset();
    auto& s = shell::shellState();
    if (s.myTimer) engine::runtime::removeEnterFrame(s.myTimer);
    s.myTimer = 0;
    clockOn = false;
}

void Drive::onDestroy() {
    onHide();
    // The finished-race loop may still play on channel 2 in the results scene: its sounds go to the shared
    // table, and the results scene releases them.
    Globals& g = globals();
    // Hands the three result sounds over. An older shared sound is disposed of first, unless it is
    // the same one, which must live on. Clearing the race's own handle then leaves one owner, and
    // a sound that was not loaded leaves the shared entry as it is.
    for (auto [mine, shared] : {std::pair{&ctx->sounds.raceFinishedSound, &g.raceFinishedSound},
                                std::pair{&ctx->sounds.raceFinishedSoundLoss, &g.raceFinishedSoundLoss},
                                std::pair{&ctx->sounds.silverArrowSound, &g.silverArrowSound}}) {
        if (!*mine) continue;
        if (*shared && *shared != *mine) engine::audio::dispose(*shared);
        *shared = *mine;
        *mine = {};
    }
    // The music streams are the scene's to release; bgSound and bgSound2 go with the other sounds.
}

}  // namespace qv::race
