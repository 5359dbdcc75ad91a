// Emitters on the frame clock: bounded counts, start/stop/pause, removal, and where their particles are
// drawn.
#include "engine/fx/emitter.hpp"

#include <gtest/gtest.h>

#include "engine/display/display.hpp"
#include "engine/fx/emitter_clock.hpp"
#include "engine/testing/harness.hpp"
#include "tests/engine_fx/fx_test_util.hpp"

using namespace engine;
using fxtest::fixture;

namespace {

class FxEmitter : public ::testing::Test {
  protected:
    void SetUp() override { fx::forgetPexFiles(); }
    void TearDown() override { fx::forgetPexFiles(); }
};

// A thin stream of white additive dots, straight up in the file's axes, with no randomness.
std::shared_ptr<const fx::EmitterDef> stream() {
    fx::EmitterDef d;
    d.texturePath = fixture("dot.png");
    d.speed = 100;
    d.angle = 90;
    d.lifespan = 0.5;
    d.maxParticles = 10;
    d.startSize = d.finishSize = 4;
    d.startColor = d.finishColor = Color{1, 1, 1, 1};
    d.blendFuncDestination = 1;
    return std::make_shared<const fx::EmitterDef>(d);
}

// The centre of the lit pixels, in output pixels (the harness draws 2 per content unit).
Vec2 litCentre(engine::testing::Harness& h, int* lit = nullptr, int* brightest = nullptr) {
    h.engine().render();
    PixelImage img = h.engine().renderer().readPixels();
    double sx = 0, sy = 0;
    int n = 0, top = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            int v = img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
            top = std::max(top, v);
            if (v > 20) sx += x, sy += y, ++n;
        }
    if (lit) *lit = n;
    if (brightest) *brightest = top;
    return n ? Vec2{sx / n, sy / n} : Vec2{-1, -1};
}

}  // namespace

TEST_F(FxEmitter, TheCountNeverPassesMaxParticles) {
    engine::testing::Harness h;
    auto e = fx::newEmitter(nullptr, fixture("spark.pex"), "", 100, 100);
    ASSERT_TRUE(e->def());
    std::size_t most = 0;
    for (int frame = 0; frame < 240; ++frame) {
        h.frames(1);
        ASSERT_LE(e->particleCount(), 60u) << "frame " << frame;
        most = std::max(most, e->particleCount());
    }
    EXPECT_EQ(most, 60u);  // 120 a second living half a second fills it
    // One huge step (a stalled frame) is no burst past the limit either.
    e->advance(10000);
    EXPECT_LE(e->particleCount(), 60u);
}

TEST_F(FxEmitter, StopLetsTheParticlesRunOutAndStartEmitsAgain) {
    engine::testing::Harness h;
    auto e = fx::newEmitter(nullptr, fixture("spark.pex"));
    h.advance(300);
    ASSERT_GT(e->particleCount(), 0u);
    e->stop();
    EXPECT_EQ(e->state(), Emitter::State::Stopped);
    std::size_t before = e->particleCount();
    h.frames(1);
    EXPECT_LE(e->particleCount(), before);
    h.advance(700);  // past the longest life, 0.6 s
    EXPECT_EQ(e->particleCount(), 0u);
    e->start();
    h.frames(3);
    EXPECT_GT(e->particleCount(), 0u);
}

TEST_F(FxEmitter, PauseFreezesTheParticles) {
    engine::testing::Harness h;
    auto e = fx::newEmitter(nullptr, fixture("spark.pex"));
    h.advance(200);
    e->pause();
    Bounds b = e->localBounds();
    std::size_t n = e->particleCount();
    h.advance(1000);
    EXPECT_EQ(e->particleCount(), n);
    EXPECT_DOUBLE_EQ(e->localBounds().yMin, b.yMin);
    e->start();
    h.frames(2);
    EXPECT_NE(e->localBounds().yMin, b.yMin);
}

TEST_F(FxEmitter, ADurationEndsTheEmission) {
    engine::testing::Harness h;
    auto e = fx::newEmitter(nullptr, fixture("orbit.pex"));  // 1.5 s of emission, 2 s lives
    h.advance(1000);
    EXPECT_EQ(e->state(), Emitter::State::Playing);
    h.advance(600);
    EXPECT_EQ(e->state(), Emitter::State::Stopped);
    EXPECT_GT(e->particleCount(), 0u);
    h.advance(2100);
    EXPECT_EQ(e->particleCount(), 0u);
}

TEST_F(FxEmitter, RadialParticlesCircleWithinTheirRadius) {
    engine::testing::Harness h;
    auto e = fx::newEmitter(nullptr, fixture("orbit.pex"));
    for (int i = 0; i < 60; ++i) {
        h.frames(1);
        Bounds b = e->localBounds();
        // maxRadius 40 + variance 4, plus half a particle (size 6).
        ASSERT_GE(b.xMin, -47.01);
        ASSERT_LE(b.xMax, 47.01);
        ASSERT_GE(b.yMin, -47.01);
        ASSERT_LE(b.yMax, 47.01);
    }
    EXPECT_GT(e->localBounds().width(), 40);  // spread all round, not in a clump
}

TEST_F(FxEmitter, GravityPullsDownTheFilesYAxis) {
    engine::testing::Harness h;
    fx::EmitterDef d = *stream();
    d.speed = 0;
    d.gravity = {0, -200};  // down, in the file's axes
    auto e = Emitter::create(std::make_shared<const fx::EmitterDef>(d));
    display::place(nullptr, e);
    h.advance(300);
    ASSERT_GT(e->particleCount(), 2u);
    EXPECT_GT(e->localBounds().yMax, 5);      // fell below the source on screen
    EXPECT_GE(e->localBounds().yMin, -2.01);  // and nothing rose
}

TEST_F(FxEmitter, AnEmitterInAGroupFollowsTheGroupAndTurnsWithItsRotation) {
    engine::testing::Harness h;
    auto group = display::newGroup();
    group->x = 100;
    group->y = 100;
    auto e = Emitter::create(stream());
    group->insert(e);
    h.advance(300);
    // Up the screen from the group's place: about 15 units above it on average.
    Vec2 c = litCentre(h);
    EXPECT_NEAR(c.x, 200, 3);
    EXPECT_NEAR(c.y, 200 - 2 * 15, 8);
    group->x = 300;
    group->y = 200;
    c = litCentre(h);
    EXPECT_NEAR(c.x, 600, 3);
    EXPECT_NEAR(c.y, 400 - 2 * 15, 8);
    // Turned a quarter clockwise, the stream points right.
    e->rotation = 90;
    c = litCentre(h);
    EXPECT_NEAR(c.x, 600 + 2 * 15, 8);
    EXPECT_NEAR(c.y, 400, 3);
}

TEST_F(FxEmitter, AlphaDimsTheAddedLight) {
    engine::testing::Harness h;
    auto e = Emitter::create(stream());
    display::place(nullptr, e);
    e->x = e->y = 100;
    h.advance(300);
    int full = 0, half = 0, lit = 0;
    litCentre(h, nullptr, &full);
    e->alpha = 0.5;
    litCentre(h, nullptr, &half);
    EXPECT_GT(full, 240);
    EXPECT_NEAR(half, full / 2, 12);
    e->alpha = 0;
    litCentre(h, &lit);
    EXPECT_EQ(lit, 0);
}

TEST_F(FxEmitter, OverlappingAddedParticlesSumAndTheObjectsBlendModeWins) {
    engine::testing::Harness h;
    fx::EmitterDef d = *stream();
    d.speed = 0;  // every particle on the same spot
    d.startColor = d.finishColor = Color{0.3f, 0.3f, 0.3f, 1};
    auto e = Emitter::create(std::make_shared<const fx::EmitterDef>(d));
    display::place(nullptr, e);
    e->x = e->y = 100;
    h.advance(300);
    ASSERT_GE(e->particleCount(), 4u);
    int added = 0, multiplied = 0;
    litCentre(h, nullptr, &added);
    EXPECT_GT(added, 200);               // four or more times 0.3 of white
    e->blendMode = BlendMode::Multiply;  // over the black background nothing shows
    litCentre(h, nullptr, &multiplied);
    EXPECT_LT(multiplied, 20);
}

TEST_F(FxEmitter, RemovingAnEmitterDropsItFromTheClock) {
    engine::testing::Harness h;
    auto e = fx::newEmitter(nullptr, fixture("spark.pex"));
    h.advance(200);
    std::size_t watched = EmitterClock::instance().watched();
    e->removeSelf();
    EXPECT_EQ(e->particleCount(), 0u);
    h.frames(1);
    EXPECT_EQ(EmitterClock::instance().watched(), watched - 1);
    // Still safe to touch.
    e->start();
    e->advance(100);
    e->alpha = 0.3;
    EXPECT_EQ(e->particleCount(), 0u);
}

TEST_F(FxEmitter, TheGamesFlamesRiseAndTheGhostCircles) {
    fxtest::Warnings w;
    engine::testing::Harness h;
    auto flame = fx::newEmitter(nullptr, "Fire1.pex", "", 120, 200);
    auto ghost = fx::newEmitter(nullptr, "emitters/jellyfish.pex", "emitters/jellyfish.png", 360, 160);
    h.advance(1000);
    Bounds f = flame->localBounds(), g = ghost->localBounds();
    EXPECT_LT((f.yMin + f.yMax) / 2, -10);                 // the flame's mass is above its source
    EXPECT_NEAR((g.xMin + g.xMax) / 2, 0, g.width() / 4);  // the ghost's is round it
    EXPECT_GT(g.width(), 20);
    int lit = 0;
    litCentre(h, &lit);
    EXPECT_GT(lit, 500);
    EXPECT_TRUE(w.lines.empty()) << w.lines.front();
}

TEST_F(FxEmitter, TheSameSceneGivesTheSameParticles) {
    auto run = [] {
        engine::testing::Harness h;
        auto a = fx::newEmitter(nullptr, fixture("spark.pex"), "", 100, 100);
        auto b = fx::newEmitter(nullptr, fixture("spark.pex"), "", 200, 100);
        h.advance(400);
        return std::pair{a->localBounds(), b->localBounds()};
    };
    auto first = run(), second = run();
    EXPECT_DOUBLE_EQ(first.first.xMin, second.first.xMin);
    EXPECT_DOUBLE_EQ(first.first.yMin, second.first.yMin);
    EXPECT_DOUBLE_EQ(first.second.xMax, second.second.xMax);
    EXPECT_NE(first.first.xMin, first.second.xMin);  // yet two emitters differ
}

TEST_F(FxEmitter, TheTreeDumpShowsEmitters) {
    engine::testing::Harness h;
    auto e = fx::newEmitter(nullptr, fixture("spark.pex"));
    e->name = "flame";
    h.advance(100);
    std::string dump = h.dump();
    EXPECT_NE(dump.find("emitter"), std::string::npos);
    EXPECT_NE(dump.find("state=playing"), std::string::npos);
}
