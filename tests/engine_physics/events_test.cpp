// Collision and pre-collision events: elements, phases, contact overrides and changes made inside events.
#include "tests/engine_physics/physics_fixture.hpp"

namespace {

struct Seen {
    physics::CollisionPhase phase;
    engine::DisplayObject* self;
    engine::DisplayObject* other;
    int selfElement, otherElement;
    Vec2 at;
};

// Three side-by-side boxes make one static body; a ball dropped on the third reports elements 3 and 1.
TEST_F(PhysicsTest, CollisionReportsBothElementsToBothObjectsAndGlobally) {
    auto floor = rect(0, 300, 1, 1);
    physics::BodyDef def;
    def.type = physics::BodyType::Static;
    def.fixtures = {physics::FixtureDef::box(100, 20, {-100, 0}), physics::FixtureDef::box(100, 20, {0, 0}),
                    physics::FixtureDef::box(100, 20, {100, 0})};
    world.addBody(*floor, def);
    auto ball = circle(100, 250, 10);
    world.addBody(*ball, dynamic(physics::FixtureDef::circle(10)));

    std::vector<Seen> onFloor, onBall, global;
    auto record = [](std::vector<Seen>& into) {
        return [&into](const physics::CollisionEvent& e) {
            into.push_back({e.phase, e.self, e.other, e.selfElement, e.otherElement, {e.x, e.y}});
            return true;
        };
    };
    world.addCollisionListener(*floor, record(onFloor));
    world.addCollisionListener(*ball, record(onBall));
    world.addCollisionListener(record(global));
    frames(60);

    ASSERT_FALSE(onFloor.empty());
    EXPECT_EQ(onFloor[0].phase, physics::CollisionPhase::Began);
    EXPECT_EQ(onFloor[0].self, floor.get());
    EXPECT_EQ(onFloor[0].other, ball.get());
    EXPECT_EQ(onFloor[0].selfElement, 3);
    EXPECT_EQ(onFloor[0].otherElement, 1);
    EXPECT_NEAR(onFloor[0].at.x, 100, 1);
    EXPECT_NEAR(onFloor[0].at.y, 290, 1);
    ASSERT_FALSE(onBall.empty());
    EXPECT_EQ(onBall[0].self, ball.get());
    EXPECT_EQ(onBall[0].selfElement, 1);
    EXPECT_EQ(onBall[0].otherElement, 3);
    ASSERT_FALSE(global.empty());
    EXPECT_EQ(global[0].selfElement + global[0].otherElement, 4);
}

TEST_F(PhysicsTest, EndedFollowsWhenTheBodiesPart) {
    ground(300);
    auto box = rect(0, 270, 20, 20);
    auto body = world.addBody(*box, dynamic());
    std::vector<physics::CollisionPhase> phases;
    world.addCollisionListener(*box, [&](const physics::CollisionEvent& e) {
        phases.push_back(e.phase);
        EXPECT_STREQ(e.phaseName(), e.phase == physics::CollisionPhase::Began ? "began" : "ended");
        return true;
    });
    frames(30);
    body->setLinearVelocity(0, -600);
    frames(10);
    ASSERT_EQ(phases.size(), 2u);
    EXPECT_EQ(phases[0], physics::CollisionPhase::Began);
    EXPECT_EQ(phases[1], physics::CollisionPhase::Ended);
}

TEST_F(PhysicsTest, SensorReportsButDoesNotStop) {
    auto zone = rect(0, 200, 200, 50);
    physics::BodyDef def;
    def.type = physics::BodyType::Static;
    def.fixtures = {physics::FixtureDef::bounds().material(0, 0, 0).sensor()};
    world.addBody(*zone, def);
    auto box = rect(0, 100, 20, 20);
    world.addBody(*box, dynamic());
    int began = 0, ended = 0;
    Vec2 at;
    world.addCollisionListener(*zone, [&](const physics::CollisionEvent& e) {
        (e.phase == physics::CollisionPhase::Began ? began : ended)++;
        if (e.phase == physics::CollisionPhase::Began) at = {e.x, e.y};
        return true;
    });
    frames(90);
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_GT(box->y, 300);
    EXPECT_NEAR(at.x, 0, 1);
}

TEST_F(PhysicsTest, RemovingAnObjectInsideItsOwnCollisionEventIsSafe) {
    ground(300);
    std::vector<std::shared_ptr<engine::Rect>> coins;
    for (int i = 0; i < 5; ++i) {
        auto coin = rect(-100 + 50 * i, 250, 20, 20);
        world.addBody(*coin, dynamic());
        world.addCollisionListener(*coin, [&, c = coin.get()](const physics::CollisionEvent& e) {
            if (e.phase == physics::CollisionPhase::Began) c->removeSelf();
            return true;
        });
        coins.push_back(coin);
    }
    int groundEnded = 0;
    world.addCollisionListener([&](const physics::CollisionEvent& e) {
        if (e.phase == physics::CollisionPhase::Ended) ++groundEnded;
        return false;
    });
    frames(60);
    EXPECT_EQ(world.bodyCount(), 1u);
    for (auto& c : coins) EXPECT_TRUE(c->isRemoved());
    EXPECT_EQ(groundEnded, 0);  // a removed object takes part in no global event
}

TEST_F(PhysicsTest, TheOtherSideLearnsThatAContactEndedByRemoval) {
    auto floor = rect(0, 300, 400, 40);
    physics::BodyDef def;
    def.type = physics::BodyType::Static;
    world.addBody(*floor, def);
    auto box = rect(0, 270, 20, 20);
    world.addBody(*box, dynamic());
    std::vector<physics::CollisionPhase> boxPhases;
    world.addCollisionListener(*box, [&](const physics::CollisionEvent& e) {
        boxPhases.push_back(e.phase);
        if (e.phase == physics::CollisionPhase::Ended) {
            EXPECT_EQ(e.contact, nullptr);  // it went with the floor
        }
        return true;
    });
    frames(20);
    floor->removeSelf();
    frames(1);  // told at the next settling point, not from inside the display tree's removal
    ASSERT_EQ(boxPhases.size(), 2u);
    EXPECT_EQ(boxPhases[1], physics::CollisionPhase::Ended);
}

TEST_F(PhysicsTest, BodiesAddedInsideAnEventAppearRightAfterTheStep) {
    ground(300);
    auto box = rect(0, 250, 20, 20);
    world.addBody(*box, dynamic());
    physics::BodyPtr spawned;
    std::shared_ptr<engine::Rect> piece;
    world.addCollisionListener(*box, [&](const physics::CollisionEvent& e) {
        if (e.phase != physics::CollisionPhase::Began || spawned) return true;
        EXPECT_TRUE(world.isLocked());
        piece = rect(0, 0, 10, 10);
        spawned = world.addBody(*piece, dynamic());
        spawned->setLinearVelocity(0, -300);
        box->y = 0;  // a teleport asked inside the event
        return true;
    });
    frames(40);
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(world.bodyOf(*piece), spawned);
    EXPECT_GT(spawned->mass(), 0);
    EXPECT_FALSE(world.isLocked());
    EXPECT_LT(box->y, 250);  // the teleport took
}

TEST_F(PhysicsTest, PreCollisionFrictionOverrideChangesTheSlide) {
    auto slide = [&](bool frictionless) {
        physics::World w(worldDef());
        w.start();
        auto g = ground(w, 300, 1);
        auto box = rect(0, 270, 20, 20);
        physics::BodyDef bd;
        bd.fixtures = {physics::FixtureDef::bounds().material(1, 1, 0)};
        auto body = w.addBody(*box, bd);
        int calls = 0;
        w.addPreCollisionListener(*g, [&](const physics::PreCollisionEvent& e) {
            ++calls;
            EXPECT_EQ(e.self, g.get());
            if (frictionless) e.contact->setFriction(0);
            return true;
        });
        frames(w, 10);
        body->setLinearVelocity(300, 0);
        frames(w, 60);
        EXPECT_GT(calls, 0);
        return box->x;
    };
    double rough = slide(false), smooth = slide(true);
    EXPECT_LT(rough, 150);  // friction 1 stops 10 m/s in about 3.3 m (100 px)
    EXPECT_NEAR(smooth, 300, 15);
}

TEST_F(PhysicsTest, PreCollisionOverrideLastsOneStepOnly) {
    ground(300, 0.4);
    auto box = rect(0, 270, 20, 20);
    physics::BodyDef bd;
    bd.fixtures = {physics::FixtureDef::bounds().material(1, 0.9, 0)};
    world.addBody(*box, bd);
    int step = 0;
    std::vector<double> seen;
    world.addPreCollisionListener(*box, [&](const physics::PreCollisionEvent& e) {
        seen.push_back(e.contact->friction());
        if (step == 0) e.contact->setFriction(0);
        return true;
    });
    for (; step < 3; ++step) frames(10);
    ASSERT_FALSE(seen.empty());
    // Every step starts from the mixed friction, sqrt(0.4 * 0.9) = 0.6, even after a step that set 0.
    for (double f : seen) EXPECT_NEAR(f, 0.6, 1e-5);
}

TEST_F(PhysicsTest, BounceSetInBeganActsOnThatImpact) {
    auto drop = [&](bool bouncy) {
        physics::World w(worldDef());
        w.start();
        ground(w, 300, 0.3, 400);
        auto ball = circle(0, 100, 10);
        w.addBody(*ball, dynamic(physics::FixtureDef::circle(10).material(1, 0.3, 0)));
        w.addCollisionListener(*ball, [&](const physics::CollisionEvent& e) {
            if (bouncy && e.phase == physics::CollisionPhase::Began) e.contact->setBounce(1);
            return true;
        });
        double highest = 1e9;
        bool landed = false;
        for (int i = 0; i < 120; ++i) {
            w.step(engine::Clock::kFrameMs);
            w.sync();
            if (ball->y > 262) landed = true;
            if (landed) highest = std::min(highest, ball->y);
        }
        return highest;  // the top of the first rebound
    };
    EXPECT_GT(drop(false), 255);  // no rebound to speak of
    EXPECT_LT(drop(true), 150);
}

TEST_F(PhysicsTest, DisabledContactLetsBodiesPass) {
    ground(300);
    auto box = rect(0, 250, 20, 20);
    world.addBody(*box, dynamic());
    world.addPreCollisionListener(*box, [](const physics::PreCollisionEvent& e) {
        e.contact->setEnabled(false);
        return true;
    });
    frames(60);
    EXPECT_GT(box->y, 330);
}

TEST_F(PhysicsTest, ListenersGoWithTheirObject) {
    ground(300);
    auto box = rect(0, 270, 20, 20);  // resting on the ground from the start: one contact
    int calls = 0;
    world.addCollisionListener(*box, [&](const physics::CollisionEvent&) { return ++calls > 0; });
    world.addBody(*box, dynamic());  // a listener may come before the body
    frames(30);
    EXPECT_EQ(calls, 1);
    auto id = world.addCollisionListener(*box, [&](const physics::CollisionEvent&) { return ++calls > 0; });
    world.removeCollisionListener(*box, id);
    box->removeSelf();
    EXPECT_EQ(world.addCollisionListener(*box, [](const physics::CollisionEvent&) { return true; }), 0u);
}

// Removing a group removes its children's bodies one by one; the listeners told of the ended contacts
// must not run in the middle of that, where changing the tree would pull it from under the removal.
TEST_F(PhysicsTest, RemovingAGroupOfTouchingBodiesTellsTheEndsAfterwards) {
    auto floor = rect(0, 300, 1000, 40);
    world.addBody(*floor, physics::BodyType::Static);
    auto pile = engine::Group::create();
    layer->insert(pile);
    for (int i = 0; i < 3; ++i) {
        auto box = engine::Rect::create(20, 20);
        box->x = -100 + 100.0 * i;
        box->y = 270;
        pile->insert(box);
        world.addBody(*box, dynamic());
    }
    int ended = 0;
    world.addCollisionListener(*floor, [&](const physics::CollisionEvent& e) {
        if (e.phase != physics::CollisionPhase::Ended) return true;
        ++ended;
        EXPECT_TRUE(e.other->isRemoved());  // the removal is complete by now, and the object still there
        layer->insert(engine::Rect::create(5, 5));
        return true;
    });
    frames(20);
    pile->removeSelf();
    EXPECT_EQ(ended, 0);
    frames(1);
    EXPECT_EQ(ended, 3);
}

}  // namespace

// Static sensors drifted by code a fraction of a pixel a frame (bobbing coins) with nothing near them, and
// a body teleported so that it overlaps one sensor's place now, by a pixel, but not where that sensor
// stood a few frames before: the contact begins in that very step. Also while a body elsewhere is moved by
// code every frame, which has every drifting sensor follow in place, and for longer than the broad phase's
// margin, so that the drift must move the sensor's broad-phase box on the way.
TEST_F(PhysicsTest, ABodyTeleportedOntoADriftingSensorMeetsItWhereItIsNow) {
    for (const int drift : {11, 60}) {
        for (const bool moverEveryFrame : {false, true}) {
            SCOPED_TRACE(std::to_string(drift) +
                         " frames, a mover every frame: " + std::to_string(moverEveryFrame));
            physics::World w([] {
                physics::WorldDef d = worldDef();
                d.gravity = {0, 0};
                return d;
            }());
            w.start();
            physics::BodyDef still;
            still.type = physics::BodyType::Static;
            still.fixtures = {physics::FixtureDef::bounds().sensor()};
            std::vector<std::shared_ptr<engine::Rect>> coins;
            for (int i = 0; i < 3; ++i) {
                coins.push_back(rect(100 + 200 * i, 0, 20, 20));
                w.addBody(*coins.back(), still);
            }
            const auto sensor = coins.back();
            auto box = rect(-500, 0, 10, 10);
            w.addBody(*box, dynamic());
            auto mover = rect(-900, 0, 10, 10);
            w.addBody(*mover, dynamic());
            int began = 0;
            w.addCollisionListener(*box, [&](const physics::CollisionEvent& e) {
                if (e.phase == physics::CollisionPhase::Began && e.other == sensor.get()) ++began;
                return true;
            });
            for (int i = 0; i < drift; ++i) {
                for (auto& c : coins) c->x += 0.25;
                if (moverEveryFrame) mover->y += 1;
                frames(w, 1);
            }
            ASSERT_EQ(began, 0);
            // its left edge a pixel inside the sensor's right edge, ahead of its drift
            box->x = sensor->x + 10 + 5 - 1;
            frames(w, 1);
            EXPECT_EQ(began, 1);
        }
    }
}

// How the rest of a world moves does not depend on whether a sensor far away drifts by a fraction of a
// pixel a frame (and may stay where Box2D has it) or jumps every frame: here a box resting on the ground is
// turned from static to dynamic while only the sensor moves.
TEST_F(PhysicsTest, ADriftingSensorFarAwayLeavesTheRestOfTheWorldAsItWouldBe) {
    auto run = [&](double sensorStep) {
        physics::World w(worldDef());
        w.start();
        ground(w, 300, 0.3);
        auto coin = rect(-1000, 0, 20, 20);
        physics::BodyDef still;
        still.type = physics::BodyType::Static;
        still.fixtures = {physics::FixtureDef::bounds().sensor()};
        w.addBody(*coin, still);
        auto box = rect(0, 270, 20, 20);
        physics::BodyDef held = still;
        held.fixtures = {physics::FixtureDef::bounds()};
        auto body = w.addBody(*box, held);
        std::vector<double> ys;
        for (int i = 0; i < 30; ++i) {
            coin->x += i % 2 ? sensorStep : -sensorStep;
            if (i == 5) body->setType(physics::BodyType::Dynamic);
            frames(w, 1);
            ys.push_back(box->y);
        }
        return ys;
    };
    EXPECT_EQ(run(0.25), run(40));
}
