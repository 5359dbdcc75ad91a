// Laps, checkpoints and the finish line from the car body's contacts; the notice line; the race end and
// its hand-over to the results scene (or, after the tutorial, to the menu).
#include <cstdio>

#include "app/shell/shell_state.hpp"
#include "app/state/seconds_text.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/physics/world.hpp"
#include "engine/scene/scene_manager.hpp"
#include "levels/level_facts.hpp"
#include "race/driving.hpp"
#include "race/objects/checkpoints.hpp"
#include "race/objects/finish.hpp"
#include "race/text_sensors.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

namespace audio = engine::audio;

// The finish timers call this after a delay, so it takes all it needs as arguments and reads
// nothing from the race.
void goTo(const char* scene, const char* effect, double ms) {
    engine::SceneOptions o;
    o.effect = effect;
    o.time = ms;
    engine::composer::gotoScene(scene, o);
}

// lapLine(2, 3) gives "Lap 2 of 3".
std::string lapLine(int lap, int laps) {
    return "Lap " + std::to_string(lap) + " of " + std::to_string(laps);
}

// The target height is worked out from the flag's position at the moment of the call: a flag at y
// 200 glides to 140 in a fifth of a second. A null flag is ignored.
void rise(RaceContext& c, const ImagePtr& flag) {
    if (!flag) return;
    engine::TransitionDef d;
    d.props.y = flag->y - 60;
    d.time = 200;
    d.tag = "pause";
    c.tween(flag, d);
}

}  // namespace

// The notice lives for 4.5 s: one second fading in, 2.5 s at full strength, one second fading out,
// and then it removes itself. The two fades are chained, the second being started by the first
// one's completion.
void Drive::displayNotice(const std::string& text) {
    RaceContext& c = *ctx;
    // With no control scheme stored, scheme 1 is assumed, which puts the notice in the upper part
    // of the screen. Scheme 2 and those from 5 up put it lower: on a height of 320 that is y 216
    // instead of 104.
    const int scheme = globals().collectTable.currentControls.value_or(1);
    engine::TextDef def;
    def.text = text;
    def.font = shell::kDisplayFont;
    def.fontSize = 15;
    def.align = engine::TextAlign::Center;
    def.color = {0.8, 0.8, 0.8, 1};
    auto t = engine::display::newText(c.hudGroup.get(), def, 0.5 * c.W,
                                      (scheme == 2 || scheme >= 5 ? 0.675 : 0.325) * c.H);
    t->alpha = 0;
    t->name = "notice";
    engine::TransitionDef in;
    in.props.alpha = 1;
    in.time = 1000;
    // The callback runs after this function has returned, so it keeps a copy of the pointer; the
    // race context has to outlive the fade-in.
    RaceContext* cp = &c;
    in.onComplete = [cp](engine::DisplayObject& o) {
        // The callback gets a plain reference while the tween call takes an owning pointer, hence
        // the detour through shared_from_this and the cast.
        auto self = o.shared_from_this();
        engine::TransitionDef out;
        out.props.alpha = 0;
        out.time = 1000;
        out.delay = 2500;
        out.onComplete = [](engine::DisplayObject& o) { o.removeSelf(); };
        cp->tween(std::static_pointer_cast<engine::DisplayObject>(self), out);
    };
    c.tween(t, in);
}

// Handles both the start and the end of a contact, for element 1 of the body only, and returns
// true on every path. The finish box is tested first because it applies to every lap; the rest
// depends on whether this is lap 1. Once the race is finished, contacts change nothing.
bool Drive::carBodyCollision(const engine::physics::CollisionEvent& e) {
    if (e.selfElement != 1 || !e.other || finished) return true;
    const std::string& type = objType(e.other);
    const bool began = e.phase == engine::physics::CollisionPhase::Began;
    RaceContext& c = *ctx;
    if (type == "finishBox") {
        finishRule();
        return true;
    }
    // Flags and boss pickups belong to the first lap; later laps use the short counting rule at
    // the bottom.
    if (c.lapCount == 1) {
        // Level 17's flags on its checkpoints and its finish overlays (none elsewhere, or when not built).
        ImagePtr redFlag, greenFlag, blueFlag, yellowFlag, redLine, greenLine, blueLine, yellowLine;
        if (c.level == 17) {
            if (const auto* cp = c.kind<Checkpoints>())
                redFlag = cp->redFlagColl, greenFlag = cp->greenFlagColl, blueFlag = cp->blueFlagColl,
                yellowFlag = cp->yellowFlagColl;
            if (const auto* f = c.kind<Finish>())
                redLine = f->finishLineRed, greenLine = f->finishLineGreen, blueLine = f->finishLineBlue,
                yellowLine = f->finishLineYellow;
        }
        if (!began) {
            // Level 17: a flag taken flies into the heads-up display beside the speed readout.
            if (c.level != 17) return true;
            // Each row ties a checkpoint to its flag, its finish overlay and its slot. A contact
            // matches on either type name, and offset is the distance right of the speed readout,
            // in steps of 20, so a flag's place doesn't depend on the order of collection.
            struct Row {
                const char* a;
                const char* b;
                ImagePtr flag, overlay;
                int count;
                double offset;
            };
            const Row rows[] = {
                {"checkPoint1Box", "", redFlag, redLine, c.checkPoint1Count, 88},
                {"checkPoint2Box", "", greenFlag, greenLine, c.checkPoint2Count, 108},
                {"checkPoint3Box", "blueFlag", blueFlag, blueLine, c.checkPoint3Count, 128},
                {"checkPoint4Box", "yellowFlag", yellowFlag, yellowLine, c.checkPoint4Count, 148}};
            for (const Row& r : rows) {
                if (type != r.a && type != r.b) continue;
                // A flag that is missing or not yet taken ends the search, as no other row is
                // meant for this contact.
                if (!r.flag || r.count == 0) break;
                if (r.overlay) r.overlay->alpha = 0.5;
                // The flag changes group before the tween starts, because its target is taken from
                // the speed readout: the red one ends at x + 88, y - 9, shrunk to 0.18.
                c.hudGroup->insert(r.flag);
                engine::TransitionDef d;
                d.props.x = c.speedText->x + r.offset;
                d.props.y = c.speedText->y - 9;
                d.props.xScale = d.props.yScale = 0.18;
                d.time = 200;
                d.tag = "pause";
                c.tween(r.flag, d);
                break;
            }
            return true;
        }
        if (type == "checkPoint1Box") {
            if (c.level == 17) {
                // A flag that was never built leaves its checkpoint uncounted.
                if (c.checkPoint1Count == 0 && redFlag) {
                    // Setting the count here is what keeps the sound and the rise from repeating
                    // on the next contact.
                    c.checkPoint1Count = 1;
                    c.sounds.itemCollectChannel = playOn(c.sounds.itemCollectSound, 23);
                    rise(c, redFlag);
                }
            } else {
                // There is no test for an earlier pass: touching the checkpoint again just stores
                // 1 once more.
                c.checkPoint1Count = 1;
                if (isBossLevel(c.level)) c.redWheelCollected = true;
            }
        } else if (type == "checkPoint2Box") {
            if (c.level == 17) {
                // Unlike on other levels, checkpoint 1 need not come first here; the flags can be
                // taken in any order.
                if (c.checkPoint2Count == 0 && greenFlag) {
                    c.checkPoint2Count = 1;
                    c.sounds.itemCollectChannel = playOn(c.sounds.itemCollectSound, 23);
                    rise(c, greenFlag);
                }
            } else if (c.checkPoint1Count > 0) {
                // Reached only after checkpoint 1, so a car that meets this checkpoint first must
                // come back to it.
                c.checkPoint2Count = 1;
                if (isBossLevel(c.level)) c.silverArrowCollected = true;
            }
        } else if (c.level == 17 && (type == "checkPoint3Box" || type == "blueFlag")) {
            if (c.checkPoint3Count == 0 && blueFlag) {
                c.checkPoint3Count = 1;
                c.sounds.itemCollectChannel = playOn(c.sounds.itemCollectSound, 23);
                rise(c, blueFlag);
            }
        } else if (c.level == 17 && (type == "checkPoint4Box" || type == "yellowFlag")) {
            if (c.checkPoint4Count == 0 && yellowFlag) {
                c.checkPoint4Count = 1;
                c.sounds.itemCollectChannel = playOn(c.sounds.itemCollectSound, 23);
                rise(c, yellowFlag);
            }
        }
        return true;
    }
    // No phase test here: the end of a contact counts as well as its start. Checkpoint 2 still
    // needs checkpoint 1 before it.
    if (type == "checkPoint1Box")
        c.checkPoint1Count = 1;
    else if (type == "checkPoint2Box" && c.checkPoint1Count > 0)
        c.checkPoint2Count = 1;
    return true;
}

// Decides what a touch of the finish box means: nothing, the next lap or the end of the race. The
// lap-end rules run before lapCount moves on, so they are given the lap being completed, and only
// for laps 1 and 2.
void Drive::finishRule() {
    Globals& g = globals();
    RaceContext& c = *ctx;
    // Also absorbs repeated contacts with the box: next() zeroes both counts, and finishRace()
    // leaves the Running state.
    if (c.checkPoint1Count <= 0 || c.checkPoint2Count <= 0 || c.gameIsActive != RaceActivity::Running) return;
    const int laps = c.numLaps;
    // The first colour goes to finishLapText, the second to lapText. Either text may be absent.
    auto setLap = [&](const std::string& text, double r, double gg, double b, double r2, double g2,
                      double b2) {
        if (c.finishLapText) c.finishLapText->setText(text), c.finishLapText->setFillColor(r, gg, b);
        if (c.lapText) c.lapText->setText(text), c.lapText->setFillColor(r2, g2, b2);
    };
    auto finish = [&](double last) {
        setLap("Finished", 0, 1, 0, 0, 1, 0);
        if (c.lastLapText) c.lastLapText->setText("Last Lap:  " + secondsText(last));
        finishRace();
    };
    // Zeroing both counts makes the car pass both checkpoints again before the finish box
    // responds.
    auto next = [&](int lap, double last) {
        c.sounds.lapCompleteChannel = playOn(c.sounds.lapComplete, 21);
        c.lapCount = lap;
        c.checkPoint1Count = c.checkPoint2Count = 0;
        setLap(lapLine(lap, laps), 1, 0, 0, 1, 1, 0);
        if (c.lastLapText) c.lastLapText->setText("Last Lap:  " + secondsText(last));
    };
    // The switch resets, the level-6 bridge and the lock blocks go with the level objects' rules.
    if (c.lapCount <= 2)
        for (const auto& rule : lapEndRules) rule(c.lapCount);
    // roundedTime runs on through the whole race, so a lap's time is the total less the laps
    // before it: crossings at 30, 62 and 95 give laps of 30, 32 and 33.
    if (c.lapCount == 1) {
        if (laps == 1) {
            // Level 17 needs all four checkpoints; returning here stores no time and keeps the lap
            // open for a later crossing.
            if (c.level == 17 && (c.checkPoint3Count <= 0 || c.checkPoint4Count <= 0)) return;
            g.lap1Time = c.roundedTime;
            finish(g.lap1Time);
        } else {
            g.lap1Time = c.roundedTime;
            next(2, g.lap1Time);
        }
    } else if (c.lapCount == 2) {
        g.lap2Time = c.roundedTime - g.lap1Time;
        if (laps == 2)
            finish(g.lap2Time);
        else
            next(3, g.lap2Time);
    } else {
        // Any lap past the second ends the race, whatever numLaps says, so three laps is the most
        // this rule can run.
        g.lap3Time = c.roundedTime - g.lap1Time - g.lap2Time;
        finish(g.lap3Time);
    }
}

// Ends the race once: the flag set at the top turns away later calls and also silences
// carBodyCollision. After that come the sound, the halt of physics and clock, the saved results
// and a delayed change of scene.
void Drive::finishRace() {
    if (finished) return;
    finished = true;
    Globals& g = globals();
    RaceContext& c = *ctx;
    // Must be set before the win or loss test below, which reads it.
    g.levelTime = c.roundedTime;
    const bool boss = isBossLevel(c.level) && g.bossLevel && !g.developerRace;
    if (boss) {
        if (c.zeroGBoostChannel) audio::stop(c.zeroGBoostChannel);
        typeClosingLine(c);
    } else {
        audio::stop(0);
        c.bgMusicChannel = 0;
        if (!g.tutorialOn) {
            const bool opponent = g.bossLevel || g.holoRace || g.ghostLevel || g.challengeRace ||
                                  g.challengeData.recordChallenge;
            // Only a strictly slower time loses, so a tie plays the winning jingle, as does a race
            // with no rival time stored.
            const bool lost = opponent && g.bossTime && *g.levelTime > *g.bossTime;
            auto* sounds = &c.sounds;
            if (lost) {
                // The callback holds just this sound and writes its channel to the globals, so it
                // does not need the race context when the jingle ends.
                const auto loop = sounds->raceFinishedSoundLoss;
                c.raceLoseJingleChannel =
                    playOn(sounds->raceLoseJingle, 9, [loop](const audio::CompletionEvent&) {
                        audio::PlayDef d;
                        d.channel = 2;
                        d.loops = -1;
                        globals().raceFinishedChannel = audio::play(loop, d);
                    });
            } else {
                const auto loop = sounds->raceFinishedSound;
                c.raceWinJingleChannel =
                    playOn(sounds->raceWinJingle, 9, [loop](const audio::CompletionEvent&) {
                        audio::PlayDef d;
                        d.channel = 2;
                        d.loops = -1;
                        globals().raceFinishedChannel = audio::play(loop, d);
                    });
            }
        }
    }
    c.gameIsActive = RaceActivity::Over;
    c.gasPressed1 = c.brakePressed1 = 0;
    engine::physics::World::current().pause();
    if (!g.tutorialOn) {
        // The recording is closed with the final state before its rows are turned into the two
        // tables.
        ghost.close(ghostState());
        g.ghostTable = ghostTableJson(ghost.rows);
        g.ghostTable2 = ghostTable2Json(ghost.rows2);
    }
    auto& s = shell::shellState();
    // The handle is zeroed after removal so that no later code takes the listener for a live one.
    if (s.myTimer) engine::runtime::removeEnterFrame(s.myTimer);
    s.myTimer = 0;
    clockOn = false;
    c.timeText->setText("Time: " + secondsText(c.roundedTime));
    c.moveMiniDot = nullptr;
    if (moveAlong) engine::runtime::removeEnterFrame(moveAlong);
    moveAlong = 0;
    // The tutorial's stats live in the race's copy only: the stored record, surge fill included, is
    // left exactly as it was.
    if (!g.tutorialOn && g.CAR_SELECTION >= 1 && g.CAR_SELECTION <= 5)
        g.carTable(g.CAR_SELECTION).NITRO_FILL = c.nitroLeft;
    if (boss) {
        // A boss race waits 6 s rather than 2.5 s before the results, leaving time for the closing
        // line started above.
        c.timer(6000, [] { goTo("raceFinished", "slideUp", 500); });
    } else if (g.tutorialOn) {
        // No completion callback is given, so no looping music follows the jingle in the tutorial.
        c.raceWinJingleChannel = playOn(c.sounds.raceWinJingle, 9);
        g.collectTable.tutorialComplete = true;
        // The tutorial skips the results scene, so its coins are added here before the menu opens.
        g.CURRENCY += g.coinsCollected;
        g.cameFromMain = false;
        g.cameFromTutorial = true;
        c.timer(2500, [] { goTo("menu", "fade", 1500); });
    } else {
        c.timer(2500, [] { goTo("raceFinished", "slideUp", 500); });
    }
}

}  // namespace qv::race
