// Whole boss battles driven through the zero-gravity stick by a per-frame script driver: won, lost to the
// countdown and lost to fireballs, on both boss levels, each to the results scene.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/shell/shell_state.hpp"
#include "engine/core/engine.hpp"
#include "engine/display/stage.hpp"
#include "engine/physics/world.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/script_driver.hpp"
#include "race/boss_battle.hpp"
#include "race/level_objects.hpp"
#include "race/text_sensors.hpp"
#include "tests/race/race_fixture.hpp"

namespace qv::racetest {
namespace {

using engine::TouchPhase;
using engine::testing::ScriptRecorder;
using launch::RaceKind;

class StubResults : public engine::Scene {};

// Flies the car with the zero-gravity controls: the stick turns the car to its angle, the gas pushes it
// that way. Under thrust the wheels trail, so the pilot turns the car round before it arrives and coasts
// in wheels first.
class Pilot {
  public:
    explicit Pilot(race::RaceContext& r) : r_(r) {}

    // Flies at `target` to touch it with the wheels; `reach` is about where contact happens.
    void ram(ScriptRecorder& rec, engine::Vec2 target, double reach) {
        const auto p = pos(), v = vel();
        const double dx = target.x - p.x, dy = target.y - p.y, dist = std::hypot(dx, dy);
        if (dist < 1) return gas(rec, false);
        const double ux = dx / dist, uy = dy / dist;
        const double along = v.x * ux + v.y * uy;
        const double sideX = v.x - along * ux, sideY = v.y - along * uy;
        if (dist > reach + 250) {
            // Far: steer the velocity onto the line, up to 450 px/s.
            const double want = std::min(450.0, 1.5 * dist);
            aimVelocity(rec, ux * want, uy * want);
            return;
        }
        // Near: wheels towards the target, braking above 400 px/s, a push below 40 (the car turns
        // round for it), and the drift across the line taken out on the way.
        if (along < 40) {
            steer(rec, ux - 0.01 * sideX, uy - 0.01 * sideY);
            gas(rec, true);
        } else {
            steer(rec, -ux - 0.01 * sideX, -uy - 0.01 * sideY);
            gas(rec, along > 400);
        }
    }

    // Flies the car to `spot` and holds it there.
    void hover(ScriptRecorder& rec, engine::Vec2 spot, double topSpeed = 300) {
        const auto p = pos();
        const double dx = spot.x - p.x, dy = spot.y - p.y, dist = std::hypot(dx, dy);
        const double want = std::min(topSpeed, dist);
        aimVelocity(rec, dist > 1 ? dx / dist * want : 0, dist > 1 ? dy / dist * want : 0);
    }

    // The gas pedal of the normal-gravity controls (the car drives right).
    void drive(ScriptRecorder& rec, bool on) { gas(rec, on); }
    // Holds the normal-gravity controls' jump button while `on`.
    void jumpAt(ScriptRecorder& rec, bool on) {
        if (on == jumpHeld_) return;
        if (rec.touch("jumpButton", on ? TouchPhase::Began : TouchPhase::Ended, kJump)) jumpHeld_ = on;
    }

    void letGo(ScriptRecorder& rec) {
        gas(rec, false);
        if (stickHeld_) rec.touchAt(stick().x, stick().y, TouchPhase::Ended, kStick);
        stickHeld_ = false;
    }

    engine::Vec2 pos() const { return {r_.bodyGroup->x, r_.bodyGroup->y}; }
    engine::Vec2 vel() const { return r_.bodyPhys ? r_.bodyPhys->linearVelocity() : engine::Vec2{0, 0}; }

  private:
    static constexpr int kStick = 3, kGas = 4, kJump = 5;

    engine::Vec2 stick() const {
        auto g = r_.MyStick.lock();
        return g ? g->localToContent({0, 0}) : engine::Vec2{0, 0};
    }

    void aimVelocity(ScriptRecorder& rec, double vx, double vy) {
        const auto v = vel();
        const double ex = vx - v.x, ey = vy - v.y, e = std::hypot(ex, ey);
        if (e < 30) return gas(rec, false);
        steer(rec, ex / e, ey / e);
        gas(rec, true);
    }

    void steer(ScriptRecorder& rec, double ux, double uy) {
        const double n = std::hypot(ux, uy);
        if (n < 1e-9) return;
        const auto c = stick();
        if (!stickHeld_) {
            if (!rec.touch("stickThumb", TouchPhase::Began, kStick)) return;
            stickHeld_ = true;
        }
        rec.touchAt(c.x + 70 * ux / n, c.y + 70 * uy / n, TouchPhase::Moved, kStick);
    }

    void gas(ScriptRecorder& rec, bool on) {
        if (on == gasHeld_) return;
        if (rec.touch("gasButton", on ? TouchPhase::Began : TouchPhase::Ended, kGas)) gasHeld_ = on;
    }

    race::RaceContext& r_;
    bool stickHeld_ = false, gasHeld_ = false, jumpHeld_ = false;
};

class ScriptedBattleTest : public RaceTest {
  protected:
    ScriptedBattleTest() {
        engine::SceneManager::current().registerScene("raceFinished",
                                                      [this] { return std::make_unique<StubResults>(); });
    }

    // Every race of these tests is entered as `--boss-fight` enters it.
    void enterFighting(launch::RaceSetup s) {
        s.battle.fightAtOnce = true;
        enter(s);
    }

    // Enters the battle the way `--boss-fight` does and runs until the fight is on and the stick steers.
    race::BossBattle& fight(int level, int circuit) {
        enterFighting({.level = level, .kind = RaceKind::Battle, .circuit = circuit, .seed = 11});
        for (int i = 0; i < 60 * 30; ++i) {
            h->frames(1);
            if (race().bossFightStarted && race().gameIsActive == RaceActivity::Running &&
                !race().MyStick.expired())
                break;
        }
        auto* b = race::bossBattle();
        if (!b || !race().bossFightStarted) throw std::runtime_error("no fight");
        return *b;
    }

    // Sets the car down at a point, turned to `rotation` (0: wheels down), moving at `velocity`.
    void setDown(engine::Vec2 at, double rotation = 0, engine::Vec2 velocity = {0, 0}) {
        auto& r = race();
        const double turn = (rotation - r.bodyGroup->rotation) * M_PI / 180, c = std::cos(turn),
                     sn = std::sin(turn);
        for (const race::GroupPtr& wheel : {r.backWheel, r.frontWheel}) {
            const double ox = wheel->x - r.bodyGroup->x, oy = wheel->y - r.bodyGroup->y;
            wheel->x = at.x + c * ox - sn * oy;
            wheel->y = at.y + sn * ox + c * oy;
        }
        r.bodyGroup->x = at.x;
        r.bodyGroup->y = at.y;
        r.bodyGroup->rotation = rotation;
        for (auto* p : {&r.bodyPhys, &r.backWheelPhys, &r.frontWheelPhys})
            if (*p) (*p)->setLinearVelocity(velocity.x, velocity.y), (*p)->setAngularVelocity(0);
        h->frames(1);
    }

    // Moves the car, its rope and the roped ball together so that the car stands at `at`, all still.
    void shiftWithRope(race::BossBattle& b, engine::Vec2 at) {
        auto& r = race();
        const double dx = at.x - r.bodyGroup->x, dy = at.y - r.bodyGroup->y;
        std::vector<engine::DisplayObject*> parts{r.bodyGroup.get(), r.backWheel.get(), r.frontWheel.get()};
        if (b.rope)
            for (const auto& link : b.rope->children()) parts.push_back(link.get());
        if (b.ropedBall) parts.push_back(b.ropedBall.get());
        auto& world = engine::physics::World::current();
        for (auto* o : parts) {
            o->x += dx;
            o->y += dy;
            if (auto body = world.bodyOf(*o)) body->setLinearVelocity(0, 0), body->setAngularVelocity(0);
        }
        h->frames(1);
    }

    std::string countText() {
        auto* t = dynamic_cast<engine::Text*>(engine::Stage::current().find("countDownText"));
        return t ? t->text() : "<none>";
    }
    std::string scene() { return engine::SceneManager::current().currentName(); }
    int wheelHits(race::BossBattle& b, Pilot& pilot, ScriptRecorder& rec, int hitsWanted, int frames);
    void trace(race::BossBattle& b, Pilot& pilot, int f);
    void driveToTheFinish();
    void leaveTheArena(race::BossBattle& b, Pilot& pilot);
    void closingLine();

    // Runs frames until the results scene shows (or `ms` pass).
    bool untilResults(double ms) {
        for (int i = 0; i < ms / 1000 * 60 && scene() != "raceFinished"; ++i) h->frames(1);
        return scene() == "raceFinished";
    }
};

// Level 18's arena gravity switch, on the arena deck.
constexpr engine::Vec2 kGravitySwitch{0, -2857};

// Where the car waits in each arena while the boss is hidden.
engine::Vec2 arena(int level) {
    return level == 9 ? engine::Vec2{-3790, -2650} : engine::Vec2{0, -3300};
}

// Wheel hits on the boss until `hitsWanted` are counted in the current form (or the frames run out): when
// the boss lands on a spot the car is set down 140 px above it coasting down at it wheels first; the pilot
// keeps the wheels leading and the pace, and waits in the arena while the boss is hidden.
int ScriptedBattleTest::wheelHits(race::BossBattle& b, Pilot& pilot, ScriptRecorder& rec, int hitsWanted,
                                  int frames) {
    int spot = -1, setDowns = 0;
    const int level = race().level;
    rec.run(frames, [&](int f, ScriptRecorder& r) {
        trace(b, pilot, f);
        if (race().pigHit >= hitsWanted || globals().bossBattleWon || race().bossTransforming) return false;
        if (b.pig && race().enemyContact && b.bossSpot != spot) {
            spot = b.bossSpot;
            setDown({b.pig->x, b.pig->y - (level == 9 ? 140 : 190)}, 0, {0, 350});
            ++setDowns;
        }
        if (b.pig && race().enemyContact)
            pilot.ram(r, {b.pig->x, b.pig->y + (level == 9 ? 0 : 15)}, 60);
        else
            pilot.hover(r, arena(level));
        return true;
    });
    pilot.letGo(rec);
    return setDowns;
}

void ScriptedBattleTest::trace(race::BossBattle& b, Pilot& pilot, int f) {
    if (f % 30 || !std::getenv("PILOT_TRACE")) return;
    auto v = pilot.vel();
    std::printf(
        "f%d car %.0f,%.0f v %.0f,%.0f rot %.0f boss %.0f,%.0f spot %d c%d a%d hit%d form%d rez%d %s\n", f,
        pilot.pos().x, pilot.pos().y, v.x, v.y, race().bodyGroup->rotation, b.pig ? b.pig->x : 0,
        b.pig ? b.pig->y : 0, b.bossSpot, race().enemyContact, static_cast<int>(race().gameIsActive),
        race().pigHit, race().bossForm, globals().coinsCollected, countText().c_str());
}

// After a won battle the race goes on: the car is set down on checkpoint 1, checkpoint 2 and the finish,
// lap after lap, until the race ends.
void ScriptedBattleTest::driveToTheFinish() {
    auto& r = race();
    for (int lap = 0; lap < 4 && race().gameIsActive != RaceActivity::Over; ++lap) {
        for (const auto& cp : r.kind<race::Checkpoints>()->checkPointSensors) {
            setDown({cp->x, cp->y});
            h->frames(3);
        }
        setDown({r.kind<race::Finish>()->finishSensor->x, r.kind<race::Finish>()->finishSensor->y});
        h->frames(3);
        if (race().gameIsActive == RaceActivity::Over) return;
        setDown(arena(r.level));
        h->advance(500);
    }
}

// The door of each arena: the block the fight slammed shut, and the way out past it.
struct ArenaDoor {
    engine::Vec2 shut, open;       // the block's places: closed by the fight, opened by the win
    engine::Vec2 inside, outside;  // where the car starts and where it flies to
};
ArenaDoor doorOf(int level) {
    if (level == 9) return {{-3420, -2240}, {-3300, 6000}, {-3600, -2250}, {-3150, -2250}};
    return {{1450, -3070}, {1400, -3400}, {1250, -3000}, {1700, -3000}};
}

// After the win the door block has gone to its open place, and the car flies from inside the arena
// through the doorway it shut.
void ScriptedBattleTest::leaveTheArena(race::BossBattle& b, Pilot& pilot) {
    const int level = race().level;
    const ArenaDoor d = doorOf(level);
    auto* o = race().kind<race::Switches>();
    ASSERT_TRUE(o);
    const race::ImagePtr& block = level == 9 ? o->lockBlock : o->lockBlock2;
    ASSERT_TRUE(block);
    EXPECT_DOUBLE_EQ(block->x, d.open.x) << level;
    EXPECT_DOUBLE_EQ(block->y, d.open.y) << level;
    setDown(d.inside);
    bool out = false;
    ScriptRecorder rec(*h);
    rec.run(60 * 10, [&](int f, ScriptRecorder& r) {
        trace(b, pilot, f);
        out = pilot.pos().x > d.shut.x + 60;
        if (out) return false;
        pilot.hover(r, d.outside);
        return true;
    });
    pilot.letGo(rec);
    EXPECT_TRUE(out) << level << ": the car stays in the arena at " << pilot.pos().x << ", " << pilot.pos().y;
}

// Just after the finish: the closing line typed beside the standing car, a character every 50 ms (level
// 18's from 3000 ms on), in white, then the results 6000 ms after the finish.
void ScriptedBattleTest::closingLine() {
    const int level = race().level;
    ASSERT_EQ(race().gameIsActive, RaceActivity::Over);
    auto* typed = race::typedTextGroup();
    ASSERT_TRUE(typed);
    const std::size_t before = typed->numChildren();
    const std::string line =
        level == 9 ? "Quor, she is in another castle. We were too late. Please help find and rescue her!"
                   : "Son?!?";
    const double x = race().bodyGroup->x + (level == 9 ? -400 : 20), y = race().bodyGroup->y - 100;
    if (level == 18) {
        h->advance(2900);
        EXPECT_EQ(typed->numChildren(), before) << "level 18 waits 3000 ms";
        h->advance(500);
    } else {
        h->advance(4200);
    }
    // Level 9's first character may have come in the frames that saw the finish.
    ASSERT_GE(typed->numChildren(), line.size());
    const std::size_t first = typed->numChildren() - line.size();
    EXPECT_LE(before, first + 1) << level;
    h->advance(500);
    EXPECT_EQ(typed->numChildren(), first + line.size()) << level << ": the line ends there";
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        auto* t = dynamic_cast<engine::Text*>(typed->child(first + i));
        ASSERT_TRUE(t);
        text += t->text();
        EXPECT_NEAR(t->x, x + 10.0 * static_cast<double>(i + 1), 1e-6) << i;
        EXPECT_NEAR(t->y, y, 1e-6) << i;
        EXPECT_FLOAT_EQ(t->def().color.g, 1) << "white";
    }
    EXPECT_EQ(text, line);
    EXPECT_TRUE(race().typingChannel) << "the typing sound played";
    EXPECT_NE(scene(), "raceFinished");
}

// `--boss-fight` as a player sees it: the preview and the stop light first, then the cut-scene and the
// fight, which GO no longer interrupts.
TEST_F(ScriptedBattleTest, TheFightStartWaitsForGo) {
    enterFighting({.level = 9, .kind = RaceKind::Battle, .circuit = 1, .seed = 11});
    bool early = false;
    int frames = 0;
    for (; frames < 60 * 30; ++frames) {
        h->frames(1);
        if (engine::Stage::current().find("stopLightGreen")) break;
        early = early || race().bossFightStarted || race().inPortal;
    }
    ASSERT_LT(frames, 60 * 30) << "no GO";
    EXPECT_FALSE(early) << "the fight started before GO";
    EXPECT_GT(frames, 60 * 12) << "the preview and the countdown run first";
    h->frames(1);
    EXPECT_TRUE(race().bossFightStarted);
    EXPECT_TRUE(race().inPortal) << "the cut-scene holds the car";
    for (int i = 0; i < 60 * 20 && (race().inPortal || race().gameIsActive != RaceActivity::Running); ++i)
        h->frames(1);
    ASSERT_EQ(race().gameIsActive, RaceActivity::Running);
    EXPECT_EQ(countText(), "90") << "the countdown starts with the fight";
    EXPECT_NEAR(race().bodyGroup->x, -3790, 60) << "in the arena";
    globals().coinsCollected = 100000;  // the car stands in the boss's fire
    h->advance(3000);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Running);
    EXPECT_EQ(countText(), "87");
}

// Outside boss mode (here a holo race) even `--boss-fight` starts nothing: the boss sits in its cage and the
// arena's sound sensor, met by the car body, only sets off the squeals.
TEST_F(ScriptedBattleTest, OutsideBossModeTheBossStaysCagedAndNoFightStarts) {
    for (int level : {9, 18}) {
        enterFighting({.level = level, .kind = RaceKind::Holo, .seed = 11});
        for (int i = 0; i < 60 * 20 && !engine::Stage::current().find("stopLightGreen"); ++i) h->frames(1);
        h->advance(1000);
        ASSERT_EQ(race().gameIsActive, RaceActivity::Running) << level;
        EXPECT_FALSE(race::bossBattle());
        EXPECT_FALSE(race().bossFightStarted) << level;
        EXPECT_TRUE(engine::Stage::current().find("cagedBoss")) << level;
        auto sensor = (*race().kind<race::Furniture>()).soundSensor;  // kept: the squeals take it away
        ASSERT_TRUE(sensor) << level;
        EXPECT_FALSE(engine::audio::channelInfo(24).active) << level;
        setDown({sensor->x, sensor->y});
        h->frames(3);
        EXPECT_TRUE(engine::audio::channelInfo(24).active) << level << ": the squeal";
        EXPECT_FALSE(race().bossFightStarted) << level;
        EXPECT_FALSE(race().inPortal) << level;
        EXPECT_EQ(race().gameIsActive, RaceActivity::Running) << level;
        EXPECT_FALSE(engine::Stage::current().find("countDownText")) << level;
        EXPECT_TRUE(engine::Stage::current().find("cagedBoss")) << level;
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
}

TEST_F(ScriptedBattleTest, LevelNineWonByFiveWheelHits) {
    auto& b = fight(9, 1);
    globals().coinsCollected = 5000;  // enough to take the fire for a while
    Pilot pilot(race());
    ScriptRecorder rec(*h);
    const int setDowns = wheelHits(b, pilot, rec, 5, 60 * 80);
    ASSERT_TRUE(globals().bossBattleWon) << race().pigHit << " hits, " << setDowns << " set-downs";
    h->advance(1100);
    EXPECT_EQ(countText(), "You Saved Them");
    EXPECT_EQ(race().gameIsActive, RaceActivity::Running) << "the race goes on";
    leaveTheArena(b, pilot);
    driveToTheFinish();
    closingLine();
    ASSERT_TRUE(untilResults(3000));
    EXPECT_TRUE(globals().bossBattleWon);
    EXPECT_FALSE(globals().bossBattleLost);
    EXPECT_TRUE(globals().bossBattleFirst);
    ASSERT_TRUE(globals().levelTime);
    EXPECT_GT(*globals().levelTime, 0);
    EXPECT_FALSE(rec.script().empty());
}

// The first form falls to five wheel hits; the second to five gold-ball hits: the pilot flies into the gold
// ball, which ties it on, and then at the boss, the ball swinging behind.
TEST_F(ScriptedBattleTest, LevelEighteenWonWithTheGoldBall) {
    auto& b = fight(18, 1);
    globals().coinsCollected = 20000;
    Pilot pilot(race());
    ScriptRecorder rec(*h);
    const int setDowns = wheelHits(b, pilot, rec, 5, 60 * 120);
    ASSERT_TRUE(race().bossTransforming) << race().pigHit << " first-form hits, " << setDowns << " set-downs";
    for (int i = 0; i < 60 * 8 && (race().bossForm != 2 || race().gameIsActive != RaceActivity::Running); ++i)
        h->frames(1);
    ASSERT_EQ(race().bossForm, 2);
    int ropes = 0, spot = -1, ropedFor = 0, switchRuns = 0, stillFor = 0;
    std::string modeSeen = race().gravityMode;
    bool wasRoped = false, onTheDeck = false;
    rec.run(60 * 220, [&](int f, ScriptRecorder& r) {
        trace(b, pilot, f);
        if (race().pigHit == 5 || globals().bossBattleWon) return false;
        // At a change of gravity the pilot lifts its fingers and presses again, as the players' driver does.
        if (race().gravityMode != modeSeen) modeSeen = race().gravityMode, pilot.letGo(r);
        // Spot 3 turned the arena's gravity on: once the boss has left it the car is set down on the arena
        // deck before the gravity switch and drives into it, which turns zero gravity back on.
        if (race().gravityMode == "norm") {
            if (b.bossSpot == 3) return true;
            if (!onTheDeck) {
                pilot.letGo(r);
                setDown({kGravitySwitch.x - 150, kGravitySwitch.y - 10});
                onTheDeck = true;
                ++switchRuns;
            }
            pilot.drive(r, true);
            // The switch hangs just over the car's roof on the deck: a jump below it takes it.
            pilot.jumpAt(r, pilot.pos().x > kGravitySwitch.x - 60);
            return true;
        }
        if (onTheDeck) pilot.drive(r, false), pilot.jumpAt(r, false), onTheDeck = false;
        ropes += race().jointMade && !wasRoped;
        wasRoped = race().jointMade;
        if (!race().jointMade) {
            if (!b.goldBall) return true;
            // A dropped ball drifts off: the car is set down beside it when it is far, or when the car has
            // hung still for a second against what the ball rests on.
            const bool far = std::hypot(b.goldBall->x - pilot.pos().x, b.goldBall->y - pilot.pos().y) > 600;
            stillFor = std::hypot(pilot.vel().x, pilot.vel().y) < 5 ? stillFor + 1 : 0;
            if (far || stillFor > 60) {
                setDown({b.goldBall->x + (b.goldBall->x > 0 ? -250 : 250), b.goldBall->y});
                stillFor = 0;
            }
            pilot.hover(r, {b.goldBall->x, b.goldBall->y});
        } else if (b.pig && race().enemyContact) {
            if (b.bossSpot != spot || ropes != ropedFor) {
                ropedFor = ropes;
                // The boss has landed on its next spot: the car is set down 350 px off it, towards the
                // arena's middle and on the boss's side of the arena deck, with the ball it drags.
                spot = b.bossSpot;
                shiftWithRope(b, {b.pig->x + (b.pig->x > 0 ? -350 : 350), b.pig->y});
            }
            // The rope pulls the ball straight at the car: the car goes round the boss's box to its far
            // side from the ball, and the pull drags the ball through the box.
            const double bx = b.pig->x, by = b.pig->y + 65;
            const double ax = bx - b.ropedBall->x, ay = by - b.ropedBall->y, al = std::hypot(ax, ay);
            const double ux = al > 0 ? ax / al : 1,
                         uy = al > 0 ? ay / al : 0;  // from the ball across the box
            const engine::Vec2 p = pilot.pos();
            const double side = (p.x - bx) * -uy + (p.y - by) * ux;
            const double sign = side >= 0 ? 1 : -1;
            if ((p.x - bx) * ux + (p.y - by) * uy > 100)
                pilot.hover(r, {bx + ux * 360, by + uy * 360}, 400);
            else
                pilot.hover(r, {bx - uy * 260 * sign, by + ux * 260 * sign}, 400);
        } else {
            pilot.hover(r, arena(18));
        }
        return true;
    });
    pilot.letGo(rec);
    ASSERT_EQ(race().pigHit, 5) << ropes << " ropes, " << switchRuns << " drives to the gravity switch";
    EXPECT_GT(switchRuns, 0) << "the boss's spot 3 turned gravity on at least once";
    for (int i = 0; i < 60 * 20 && countText() != "You Saved Her"; ++i) h->frames(1);
    EXPECT_EQ(countText(), "You Saved Her");
    EXPECT_TRUE(globals().bossBattleWon);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Running);
    h->advance(600);  // the door's 500 ms
    leaveTheArena(b, pilot);
    driveToTheFinish();
    closingLine();
    ASSERT_TRUE(untilResults(3000));
    EXPECT_TRUE(globals().bossBattleWon);
    EXPECT_FALSE(globals().bossBattleLost);
}

// Time runs out while the car keeps away from the boss's fire at the arena's door.
TEST_F(ScriptedBattleTest, LevelNineLostToTheCountdownOnTheWhiteCircuit) {
    auto& b = fight(9, 3);
    Pilot pilot(race());
    ScriptRecorder rec(*h);
    const engine::Vec2 away{-2400, -2700};
    setDown(away);
    rec.run(60 * 40, [&](int f, ScriptRecorder& r) {
        trace(b, pilot, f);
        if (race().gameIsActive == RaceActivity::Over) return false;
        pilot.hover(r, away);
        return true;
    });
    EXPECT_EQ(countText(), "They're Gone");
    EXPECT_TRUE(globals().bossBattleLost);
    EXPECT_FALSE(globals().bossBattleWon);
    ASSERT_TRUE(untilResults(5000));
    EXPECT_TRUE(globals().bossBattleLost);
    EXPECT_FALSE(globals().bossBattleFirst);
}

// The car hovers in the boss's line of fire until the fireballs have taken its last Rezur.
TEST_F(ScriptedBattleTest, LevelNineLostToFireballs) {
    auto& b = fight(9, 1);
    globals().coinsCollected = 100;
    Pilot pilot(race());
    ScriptRecorder rec(*h);
    bool depleted = false;
    rec.run(60 * 60, [&](int f, ScriptRecorder& r) {
        trace(b, pilot, f);
        depleted = depleted || countText() == "Rezur Depleted";
        if (race().gameIsActive == RaceActivity::Over) return false;
        pilot.hover(r, {-3790, -2520});
        return true;
    });
    EXPECT_TRUE(depleted || countText() == "Rezur Depleted");
    EXPECT_EQ(globals().coinsCollected, 0);
    EXPECT_TRUE(globals().bossBattleLost);
    EXPECT_NE(countText(), "They're Gone");
    ASSERT_TRUE(untilResults(5000));
    EXPECT_TRUE(globals().bossBattleLost);
}

TEST_F(ScriptedBattleTest, LevelEighteenLostToTheCountdownOnTheWhiteCircuit) {
    auto& b = fight(18, 3);
    Pilot pilot(race());
    ScriptRecorder rec(*h);
    const engine::Vec2 away{0, -1300};
    setDown(away);
    rec.run(60 * 150, [&](int f, ScriptRecorder& r) {
        trace(b, pilot, f);
        if (race().gameIsActive == RaceActivity::Over) return false;
        pilot.hover(r, away);
        return true;
    });
    EXPECT_EQ(countText(), "She's Gone");
    EXPECT_TRUE(globals().bossBattleLost);
    ASSERT_TRUE(untilResults(5000));
    EXPECT_TRUE(globals().bossBattleLost);
}

TEST_F(ScriptedBattleTest, LevelEighteenLostToFireballs) {
    auto& b = fight(18, 2);
    globals().coinsCollected = 200;
    Pilot pilot(race());
    ScriptRecorder rec(*h);
    rec.run(60 * 120, [&](int f, ScriptRecorder& r) {
        trace(b, pilot, f);
        if (race().gameIsActive == RaceActivity::Over) return false;
        // In front of whichever spot the boss stands on.
        if (b.pig) pilot.hover(r, {b.pig->x + (b.pig->x > 0 ? -350 : 350), b.pig->y});
        return true;
    });
    EXPECT_EQ(globals().coinsCollected, 0);
    EXPECT_TRUE(globals().bossBattleLost);
    EXPECT_NE(countText(), "She's Gone");
    ASSERT_TRUE(untilResults(5000));
}

}  // namespace
}  // namespace qv::racetest
