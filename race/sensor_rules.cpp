// The tutorial's lessons (sensors, path blocks, zero-gravity gates), the story lines typed on the boss
// levels, the level-6 ice bridge, the map and compass of the boss levels and the sound sensors.
#include "race/sensor_rules.hpp"

#include <memory>

#include "engine/audio/audio.hpp"
#include "engine/physics/world.hpp"
#include "engine/time/transition.hpp"
#include "levels/level_facts.hpp"
#include "race/boss_battle.hpp"
#include "race/driving.hpp"
#include "race/level_objects.hpp"
#include "race/text_sensors.hpp"
#include "race/world.hpp"

namespace qv::race {

// This race's state of these rules (`RaceContext::sensors`).
struct SensorState {
    std::vector<ObjPtr> pathBlock;  // the tutorial's, in table order (empty outside it)
    int bridgeRound = 0;  // a rebuild starts a new round: the steps of an earlier collapse do nothing
    std::vector<engine::audio::SoundHandle> fightSounds;  // loaded by the fight start, released with the race
};

namespace {

namespace audio = engine::audio;
namespace phys = engine::physics;
using objects_detail::pauseTween;

// Null until the race extension has made the state and again after the destroy hook resets it, so
// callers test the result.
SensorState* state(RaceContext& ctx) {
    return ctx.sensors.get();
}

void talk(const std::string& text) {
    if (globals().displayTalk) globals().displayTalk("Tutorial", text);
}

void notice(const std::string& text) {
    if (Drive* d = currentDrive()) d->displayNotice(text);
}

// The comma keeps both calls under the one if. Setup has to come before attaching, and
// tutorialGate writes gravityMode before calling this.
void rebuildControls() {
    if (Drive* d = currentDrive()) d->controllerSetup(), d->attachControls();
}

// The slot is emptied but not erased, so the later blocks keep their indices. An index out of
// range or a block already gone does nothing, which makes a repeated call harmless.
void removePathBlock(SensorState& s, std::size_t i) {
    if (i >= s.pathBlock.size() || !s.pathBlock[i]) return;
    s.pathBlock[i]->removeSelf();
    s.pathBlock[i].reset();
}

// The list is cleared before the tutorial test, so outside the tutorial it stays empty and
// removePathBlock finds nothing to remove.
void buildPathBlocks(RaceContext& ctx, SensorState& s) {
    s.pathBlock.clear();
    if (!globals().tutorialOn) return;
    for (const PathBlock& b : pathBlocks()) {
        auto img =
            engine::display::newImageRect(ctx.levelObjectsFront.get(), "images/pathBlock.png", b.w, b.h);
        img->x = b.x;
        img->y = b.y;
        img->rotation = b.rotation;
        img->name = b.name;
        phys::World::current().addBody(*img, phys::BodyType::Static,
                                       {phys::FixtureDef::bounds().material(2, 3, 0)});
        setObjType(*img, "ground");
        s.pathBlock.push_back(img);
    }
}

// ---------------------------------------------------------------- tutorial

void tutorialSensor(RaceContext& ctx, SensorState& s, const std::string& type, bool began) {
    // The first lessons form a chain: leaving tutSense1 sets firstSensorHit, leaving tutSense2
    // after that sets secondSensorHit, and touching tutSense1 again then opens block 0 and
    // announces the gravity button. Most messages come when a contact begins, while progress in
    // these first two steps is recorded when it ends.
    Globals& g = globals();
    if (type == "tutSense1") {
        if (!began) {
            g.firstSensorHit = true;
        } else if (g.secondSensorHit && !g.gravityButtonHit) {
            g.gravityButtonHit = true;
            removePathBlock(s, 0);
            talk(
                "\n\nGood! Now for the Important Part!!!\n\n\nYour Gravity Button has been activated.\n\nTap "
                "the Gravity "
                "Button to invert gravity.  Tap again to invert back.");
        } else if (!g.firstSensorHit) {
            // Until the car has left this sensor once, each new contact shows the message again.
            talk(
                "Nice Job!\n\n\nNow press and hold the Arrow on the left side of the screen to go back over "
                "to the left.");
        }
    } else if (type == "tutSense2") {
        if (!began) {
            // Leaving this sensor counts only once the first lesson is done; otherwise the player
            // could skip ahead by reaching it early.
            if (g.firstSensorHit) g.secondSensorHit = true;
        } else if (g.firstSensorHit && !g.secondSensorHit) {
            talk("Very Nice!\n\nNow let's go back over to the right.");
        }
    } else if (type == "tutSense3") {
        if (!began) {
            // Leaving tutSense3 lifts the hold on tutSense4, so its check can run at the next
            // contact without waiting for the reminder's timer.
            g.fourthSensorHit = false;
        } else if (!g.thirdSensorHit) {
            g.thirdSensorHit = true;
            g.sendAMess = true;  // its follow-up grants the first surge
            talk("Great Job!\n\n\nLearning to control Gravity is key.");
        }
    } else if (type == "tutSense4") {
        // Two flags guard this lesson: fourthSensorHitCert means it is passed for good, while
        // fourthSensorHit only holds back repeats for a while.
        if (!began || g.fourthSensorHitCert || g.fourthSensorHit) return;
        g.fourthSensorHit = true;
        // The lesson is passed only with no surge left, meaning the one granted after tutSense3
        // has been spent. Otherwise block 1 stays and the reminder is shown.
        if (ctx.nitroLeft == 0) {
            removePathBlock(s, 1);
            g.fourthSensorHitCert = true;
            talk("\n\nFantastic!\n\nYou're catching on!\n\n\nLet\u2019s keep going.");
        } else {
            // The reminder at most once per 1500 ms of contacts.
            ctx.timer(1500, [] { globals().fourthSensorHit = false; });
            talk("To continue, Double Tap the Right or Left arrow to Surge Right or Left.");
        }
    } else if (type == "tutSense5") {
        if (!began || g.fifthSensorHit) return;
        g.fifthSensorHit = true;
        g.sendAMess2 = true;
        talk(
            "\n\n\nJust in front of you sits a Secret Switch.\n\nThere is some sort of shortcut in every "
            "level.\n\nSome are "
            "obvious, some aren't, but all of them help improve your time.");
    } else if (type == "tutSense6") {
        if (!began || g.sixthSensorHit) return;
        g.sixthSensorHit = true;
        talk(
            "\n\n\nYou found a portal.\n\nThis thing will teleport you to another place on the map.  Some "
            "levels have "
            "multiple portals.");
    } else if (type == "tutSense7") {
        if (!began || g.seventhSensorHit) return;
        g.seventhSensorHit = true;
        talk(
            "\n\n\nFind and locate your Boost Button.\n\nTap it to Jump and double tap it to Double "
            "Jump.\n\nWhen "
            "mastered, it will help maximize your control.");
    }
}

void tutorialGate(RaceContext& ctx, bool zero) {
    Globals& g = globals();
    // Both the start and the end of a contact arrive here. Testing the current mode makes the gate
    // act only on a change, so a second event from the same gate does nothing.
    if (zero && ctx.gravityMode == "norm") {
        ctx.sounds.gravInChannel = playOn(ctx.sounds.gravSensorIn, 26);
        ctx.gravityMode = "zeroGravity";
        rebuildControls();
        // Sound, mode and controls change at every crossing into the area; only the explanation is
        // limited to one showing.
        if (g.gravSensorHit) return;
        RaceContext* c = &ctx;
        ctx.timer(1000, [c] {
            Globals& g = globals();
            // Once per race, however often the gate was crossed meanwhile.
            if (currentRace() != c || g.gravSensorHit) return;
            talk(
                "\n\n\nYou just entered a Zero Gravity Area.\n\nCertain levels have no gravity and a "
                "different Controls "
                "Setup.\n\nThese levels have an Analog Stick on the left for direction and the Boost Button "
                "on the right "
                "to move.");
            g.sendAMess3 = true;  // its follow-up grants a surge
            g.gravSensorHit = true;
        });
    } else if (!zero && ctx.gravityMode == "zeroGravity") {
        ctx.sounds.gravOutChannel = playOn(ctx.sounds.gravSensorOut, 27);
        ctx.gravityMode = "norm";
        ctx.boostSoundActive = false;
        audio::stop(7);
        // Zero means that no channel has been stored yet, so it is not passed on to stop.
        if (ctx.zeroGBoostChannel) audio::stop(ctx.zeroGBoostChannel);
        rebuildControls();
    }
}

// ---------------------------------------------------------------- map and compass

void secretSound(RaceContext& ctx) {
    // Cuts off a secret sound that is still playing, so that picking up the map and the compass in
    // quick succession does not overlay two of them.
    if (ctx.secretSoundChannel && audio::isChannelPlaying(ctx.secretSoundChannel))
        audio::stop(ctx.secretSoundChannel);
    ctx.secretSoundChannel = playOn(ctx.sounds.secretSound, 13);
}

// The item is removed only when the 400 ms tween ends, so until then it is still in the world and
// can report contacts.
void spinAway(RaceContext& ctx, const ImagePtr& item) {
    if (!item) return;
    engine::TweenProps p;
    p.rotation = -360;
    p.alpha = 0;
    pauseTween(ctx, item, p, 400, [](engine::DisplayObject& o) { o.removeSelf(); });
}

// The Furniture pointer is used without a test here and in compassItem, because sensorRules checks
// it before calling either.
void mapItem(RaceContext& ctx) {
    Furniture& o = *ctx.kind<Furniture>();
    ctx.mapCollected = true;
    notice("Map acquired");
    if (ctx.miniMap) ctx.miniMap->isVisible = true, ctx.miniMap->alpha = 0.5;
    secretSound(ctx);
    spinAway(ctx, o.mapItem);
}

void compassItem(RaceContext& ctx) {
    Furniture& o = *ctx.kind<Furniture>();
    if (o.miniMapCompass) o.miniMapCompass->alpha = 1;
    // The second and third marks appear only while their pickups are still to be collected, so the
    // compass never points out something already taken.
    if (o.miniMapCompass2 && !ctx.redWheelCollected) o.miniMapCompass2->alpha = 1;
    if (o.miniMapCompass3 && !ctx.silverArrowCollected) o.miniMapCompass3->alpha = 1;
    notice("Compass acquired");
    secretSound(ctx);
    spinAway(ctx, o.compassItem);
    if (ctx.level != 18) return;
    // The lookup gives a plain pointer but the tween needs an owning one, hence shared_from_this.
    // The lock is whisked away in 10 ms, and a scene without it is left as it is.
    if (auto* lock = ctx.sceneView->find("doorLock5")) {
        engine::TweenProps p;
        p.x = -476;
        p.y = -7000;
        pauseTween(ctx, lock->shared_from_this(), p, 10);
    }
}

// ---------------------------------------------------------------- sound sensors

void soundSensor(RaceContext& ctx, const std::string& type) {
    // Outside boss mode each contact event plays the squeal and calls the ambient loop if one is
    // installed. In boss mode the sensor starts the fight instead, and only once per race.
    if (!ctx.bossMode) {
        ctx.pigSquealChannel = playOn(ctx.sounds.pigSquealSound, 24);
        if (ctx.playPigSound) ctx.playPigSound();
        return;
    }
    if (ctx.bossFightStarted) return;
    // Set before the fight starts, so that further contact events, including the end of this one,
    // return above.
    ctx.bossFightStarted = true;
    startBossFight(ctx, type);
}

bool isTextSensor(const std::string& t) {
    return t.size() == 11 && t.rfind("textSensor", 0) == 0 && t[10] >= '1' && t[10] <= '4';
}

}  // namespace

std::vector<PathBlock> pathBlocks() {
    // The table is the levels' (level 1's shape is made round it): 1 all but shuts the tunnel, 2 hangs from
    // the ceiling over the loop, 3 stands on the floor after it, 4 hangs under the rock shelf of the
    // zero-gravity stretch and 5 from the high road over that shelf.
    std::vector<PathBlock> out;
    // The table's order must be kept, because tutorialSensor removes blocks by position: index 0
    // for the gravity lesson and index 1 for the surge lesson.
    for (const TutorialPathBlock& b : kTutorialPathBlocks)
        out.push_back({b.name, b.w, b.h, b.x, b.y, b.rotation});
    return out;
}

// Drops the bridge piece by piece, then fades both rows and parks them far away. It works on laps
// 1 and 2 and only once until rebuildIceBridge clears bridgeDestroyed.
void collapseIceBridge(RaceContext& ctx) {
    SensorState* s = state(ctx);
    if (!s || ctx.level != 6 || ctx.bridgeDestroyed || ctx.lapCount > 2) return;
    Bridges& o = *ctx.kind<Bridges>();
    ctx.bridgeDestroyed = true;
    // With ten pieces on lap 1 the first falls after 100 ms and the last after 1000; the fade
    // begins at 2000 and ends at 3000. On lap 2 the last falls at 1500 and the fade ends at 3500.
    const double step = ctx.lapCount == 1 ? 100 : 150;
    const int round = s->bridgeRound;
    RaceContext* c = &ctx;
    // Each delayed step asks this first. The race pointer is compared before it is followed, and
    // the round was copied at the collapse, so steps left over from before a rebuild or from an
    // ended race do nothing.
    auto live = [c, round] {
        SensorState* st = currentRace() == c ? state(*c) : nullptr;
        return st && st->bridgeRound == round;
    };
    // The shorter row sets the count, so index k is valid in both rows. The fade further down
    // walks each row in full.
    const std::size_t n = std::min(o.bridgeTable.size(), o.bridgeTable2.size());
    for (std::size_t k = 0; k < n; ++k) {
        ctx.timer(step * static_cast<double>(k + 1), [c, k, n, live] {
            if (!live()) return;
            Bridges& lo = *c->kind<Bridges>();
            auto& world = phys::World::current();
            // The second row gets a gravity scale of -1, so its pieces fall the opposite way to
            // the first row's.
            for (auto [row, scale] : {std::pair{&lo.bridgeTable, 1.0}, std::pair{&lo.bridgeTable2, -1.0}})
                if (auto body = world.bodyOf(*(*row)[k])) {
                    body->setType(phys::BodyType::Dynamic);
                    body->setGravityScale(scale);
                }
            // Only the timer of the last piece goes on to schedule the fade; the others end here.
            if (k + 1 != n) return;
            c->timer(1000, [c, live] {
                if (!live()) return;
                Bridges& lo = *c->kind<Bridges>();
                for (auto* row : {&lo.bridgeTable, &lo.bridgeTable2}) {
                    for (std::size_t i = 0; i < row->size(); ++i) {
                        engine::TweenProps p;
                        p.alpha = 0;
                        // All the fades last equally long, so the last piece's completion stands
                        // for its whole row and the row is parked once, not once per piece.
                        const bool last = i + 1 == row->size();
                        pauseTween(*c, (*row)[i], p, 1000, [c, row, last, live](engine::DisplayObject&) {
                            if (!last || !live()) return;
                            // The row leaves play: static again, far away, upright.
                            for (const ObjPtr& b : *row) {
                                if (auto body = phys::World::current().bodyOf(*b))
                                    body->setType(phys::BodyType::Static);
                                engine::TweenProps away;
                                away.x = 10000;
                                away.y = 1000;
                                away.rotation = 0;
                                pauseTween(*c, b, away, 1);
                            }
                        });
                    }
                }
            });
        });
    }
}

// Puts the bridge back whether it is whole, falling, fading or parked. Raising the round first
// disarms the pending collapse steps, and clearing bridgeDestroyed lets the bridge fall again on
// lap 2.
void rebuildIceBridge(RaceContext& ctx) {
    SensorState* s = state(ctx);
    if (!s || ctx.level != 6) return;
    ++s->bridgeRound;
    ctx.bridgeDestroyed = false;
    Bridges& o = *ctx.kind<Bridges>();
    auto& world = phys::World::current();
    for (auto [row, y] : {std::pair{&o.bridgeTable, 3283.0}, std::pair{&o.bridgeTable2, 3063.0}})
        for (std::size_t k = 0; k < row->size(); ++k) {
            const ObjPtr& b = (*row)[k];
            // A fade or a move to the parking place may still be running, and would work against
            // the tween that sets the piece back.
            engine::transition::cancel(b.get());
            if (auto body = world.bodyOf(*b)) {
                body->setType(phys::BodyType::Static);
                // Clears the speed and spin left from the fall, so the piece rests where it is
                // put.
                body->setLinearVelocity(0, 0);
                body->setAngularVelocity(0);
            }
            b->alpha = 1;
            engine::TweenProps p;
            // Pieces stand 100 apart: the first at x -425, the second at -325. Both rows share
            // these x values and differ only in y, 3283 and 3063.
            p.x = -525 + 100.0 * static_cast<double>(k + 1);
            p.y = y;
            p.rotation = 0;
            p.alpha = 1;
            pauseTween(ctx, b, p, 1);
        }
}

// Hands sounds to the race's state, whose destroy hook disposes of them. Empty handles are
// skipped, and without a state nothing is kept.
void keepForTheRace(RaceContext& ctx, std::initializer_list<engine::audio::SoundHandle> sounds) {
    if (SensorState* s = state(ctx))
        for (const auto& h : sounds)
            if (h) s->fightSounds.push_back(h);
}

void sensorRules(RaceContext& ctx, const engine::physics::CollisionEvent& e) {
    SensorState* s = state(ctx);
    // Only contacts of the car's element 1 count, so other elements touching the same sensor don't
    // trigger its rule again.
    if (!s || !e.other || e.selfElement != 1) return;
    const Globals& g = globals();
    const std::string& type = objType(e.other);
    const bool began = e.phase == engine::physics::CollisionPhase::Began;
    // Tested ahead of the lap check because the bridge may also fall on lap 2, while the rules
    // below belong to lap 1.
    if (type == "bridgeSensor") {
        collapseIceBridge(ctx);
        return;
    }
    if (ctx.lapCount != 1) return;
    if (g.tutorialOn) {
        // Nine characters are the eight of tutSense and one digit. Both phases are passed on,
        // since some lessons record progress when a contact ends.
        if (type.size() == 9 && type.rfind("tutSense", 0) == 0) return tutorialSensor(ctx, *s, type, began);
        if (type == "gravityZero" || type == "gravityNorm") return tutorialGate(ctx, type == "gravityZero");
    }
    if (isTextSensor(type)) {
        // Only in boss mode do the speakers stand there.
        if (ctx.bossMode) typeLine(ctx, type[10] - '0');
    } else if (type == "map" || type == "compass") {
        // Until the item is gone every contact event repeats it; its removal ends the contact silently.
        if (e.other->isRemoved() || !isBossLevel(ctx.level) || !ctx.kind<Furniture>()) return;
        if (type == "map")
            mapItem(ctx);
        else
            compassItem(ctx);
    } else if ((type == "soundSensor" || type == "soundSensor2") && isBossLevel(ctx.level)) {
        if (!e.other->isRemoved()) soundSensor(ctx, type);
    }
}

void installSensorRules() {
    addRaceExtension("sensorRules", [](RaceContext& c) {
        // Made first, because the hooks and the listener below reach their data through it.
        c.sensors = std::make_shared<SensorState>();
        Globals& g = globals();
        // The tutorial's progress belongs to one race: a second tutorial starts its lessons afresh.
        g.firstSensorHit = g.secondSensorHit = g.thirdSensorHit = g.fourthSensorHit = false;
        g.fourthSensorHitCert = g.fifthSensorHit = g.sixthSensorHit = g.seventhSensorHit = false;
        g.gravSensorHit = false;
        c.textSensor1Hit = c.textSensor2Hit = c.textSensor3Hit = c.textSensor4Hit = false;
        c.bridgeDestroyed = false;
        c.bossFightStarted = false;
        c.mapCollected = false;
        if (c.bossMode)
            c.cyclePig = [] {
                // The battle is looked up at each call, not captured, so the function does nothing
                // while no battle exists or it has no cyclePig.
                if (BossBattle* b = bossBattle(); b && b->cyclePig) b->cyclePig();
            };
        c.hooks.levelObjects.push_back([](RaceContext& r) {
            if (SensorState* s = state(r)) buildPathBlocks(r, *s);
        });
        // Ahead of the lap rules, whose listener ends the event's dispatch.
        auto listen = [](RaceContext& r) {
            RaceContext* rp = &r;
            phys::World::current().addCollisionListener(*r.bodyGroup, [rp](const phys::CollisionEvent& e) {
                // Compares the pointer before using it, so an event arriving after the race has
                // been replaced is ignored. The false result lets the listeners behind this one
                // still see the event.
                if (currentRace() == rp) sensorRules(*rp, e);
                return false;
            });
            // The end of lap 1 puts the ice bridge back.
            if (r.level == 6)
                if (Drive* d = currentDrive())
                    d->lapEndRules.push_back([rp](int lap) {
                        if (lap == 1 && currentRace() == rp) rebuildIceBridge(*rp);
                    });
        };
        // If the car's body already exists the listener is added at once. Otherwise it waits for
        // the world, at the front of the queue so that it runs before hooks already placed there.
        if (c.bodyGroup)
            listen(c);
        else
            c.hooks.afterWorld.insert(c.hooks.afterWorld.begin(), listen);
        c.hooks.destroy.push_back([](RaceContext& r) {
            // The opening's card sounds, when the race went before their timers released them.
            for (audio::SoundHandle* h : {&r.bossSound, &r.flameOnSound})
                if (*h) audio::dispose(*h), *h = {};
            // The fight sounds must be disposed of before the state is reset below, since it holds
            // their handles. After the reset state() gives null, and the rules that test it return
            // early.
            if (SensorState* s = state(r))
                for (auto& h : s->fightSounds) audio::dispose(h);
            r.doorSlamSound = r.bossIntroSound = r.bossFightSound = r.bossFightSound2 = r.bossGrowSound = {};
            r.sensors.reset();
        });
    });
}

}  // namespace qv::race
