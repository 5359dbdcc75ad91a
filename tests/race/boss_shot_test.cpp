// Headless screenshots of a level-9 battle and of level 18's second form, held to what a player must see:
// the countdown, the boss drawn at its spot, the monsters inside their boxes.
#include <cmath>
#include <cstdlib>

#include "engine/display/image.hpp"
#include "engine/display/renderer.hpp"
#include "engine/display/stage.hpp"
#include "engine/scene/scene_manager.hpp"
#include "race/boss_battle.hpp"
#include "tests/race/race_fixture.hpp"

namespace qv::racetest {
namespace {

using launch::RaceKind;

class StubResults : public engine::Scene {};

class BattleShotTest : public RaceTest {
  protected:
    BattleShotTest() {
        engine::SceneManager::current().registerScene("raceFinished",
                                                      [] { return std::make_unique<StubResults>(); });
    }

    // The battle as `--boss-fight` starts it: the fight start's cut-scene carries the car into the arena, so
    // the camera looks at it once the fight runs.
    race::BossBattle& fight(int level, bool secondForm = false) {
        enter({.level = level,
               .kind = RaceKind::Battle,
               .circuit = 1,
               .seed = 3,
               .battle = {.fightAtOnce = true, .secondForm = secondForm}});
        for (int i = 0; i < 60 * 30; ++i) {
            h->frames(1);
            if (race().bossFightStarted && !race().inPortal && race().gameIsActive == RaceActivity::Running)
                break;
        }
        auto* b = race::bossBattle();
        if (!b || !race().bossFightStarted) throw std::runtime_error("no fight");
        globals().coinsCollected = 100000;
        return *b;
    }

    // The picture's pixels inside a content rectangle (content units scale to the picture's pixels).
    struct Shot {
        engine::PixelImage p;
        double scale = 1;
        const std::uint8_t* at(double cx, double cy) const {
            const int x = std::clamp(static_cast<int>(cx * scale), 0, p.width - 1);
            const int y = std::clamp(static_cast<int>(cy * scale), 0, p.height - 1);
            return &p.rgba[static_cast<std::size_t>(4 * (y * p.width + x))];
        }
    };
    Shot shoot(const std::string& name) {
        const std::string file = h->dataDir() + "/" + name;
        EXPECT_TRUE(h->screenshot(file));
        if (const char* keep = std::getenv("BOSS_SHOT_DIR")) h->screenshot(std::string(keep) + "/" + name);
        Shot s;
        s.p = engine::loadImagePixels(file);
        s.scale = s.p.width / race().W;
        return s;
    }

    // Pixels of a content rectangle that differ between two pictures.
    static int differing(const Shot& a, const Shot& b, const engine::Bounds& r) {
        int n = 0;
        for (double y = r.yMin; y < r.yMax; y += 1)
            for (double x = r.xMin; x < r.xMax; x += 1) {
                const auto *pa = a.at(x, y), *pb = b.at(x, y);
                if (std::abs(pa[0] - pb[0]) + std::abs(pa[1] - pb[1]) + std::abs(pa[2] - pb[2]) > 30) ++n;
            }
        return n;
    }

    // The count is shown in the countdown's blue-grey (0.7, 0.7, 1) where its text stands.
    void expectCountdownDrawn(const Shot& s, const std::string& count) {
        auto* t = dynamic_cast<engine::Text*>(engine::Stage::current().find("countDownText"));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->text(), count);
        const auto r = t->contentBounds();
        EXPECT_NEAR((r.xMin + r.xMax) / 2, 0.5 * race().W, 1) << "centred across";
        EXPECT_NEAR((r.yMin + r.yMax) / 2, 0.15 * race().H, 1);
        int inked = 0;
        for (double y = r.yMin; y < r.yMax; y += 1)
            for (double x = r.xMin; x < r.xMax; x += 1) {
                const auto* px = s.at(x, y);
                if (px[2] > 230 && std::abs(px[0] - 179) < 30 && std::abs(px[1] - 179) < 30) ++inked;
            }
        EXPECT_GT(inked, 20) << "the count's digits are drawn";
    }

    // The boss stands at its spot, on screen, and the picture shows it there: hiding it changes those pixels.
    void expectBossDrawnAtItsSpot(race::BossBattle& b, const Shot& withBoss, int level) {
        const auto spot = race::bossSpotPoint(level, b.bossSpot);
        EXPECT_NEAR(b.pig->x, spot.x, 1e-6);
        EXPECT_NEAR(b.pig->y, spot.y, 1e-6);
        const auto r = b.pig->contentBounds();
        const engine::Vec2 c = b.pig->localToContent({0, 0});
        EXPECT_TRUE(c.x > 0 && c.x < race().W && c.y > 0 && c.y < race().H)
            << "on screen at " << c.x << ", " << c.y;
        b.pig->alpha = 0;
        const Shot without = shoot("noBoss.png");
        b.pig->alpha = 1;
        EXPECT_GT(differing(withBoss, without, r), r.width() * r.height() / 10)
            << "the boss is drawn where it stands";
    }

    void expectMonstersInTheirBoxes() {
        int n = 0;
        for (const auto& e : race().kind<race::BossEnemies>()->enemyTable) {
            auto m = e.enemy.lock();
            if (!m || !m->parent()) continue;
            EXPECT_LE(std::abs(m->x - e.x), e.xMax + 1e-6);
            EXPECT_LE(std::abs(m->y - e.y), e.yMax + 1e-6);
            ++n;
        }
        EXPECT_GT(n, 10);
    }
};

TEST_F(BattleShotTest, ALevelNineBattle) {
    auto& b = fight(9);
    // The monsters wandering, the boss shown on a spot the camera sees (the view follows the car).
    auto shown = [&] {
        if (!b.pig || b.pig->alpha < 1 || !race().enemyContact) return false;
        const engine::Vec2 c = b.pig->localToContent({0, 0});
        return c.x > 50 && c.x < race().W - 50 && c.y > 50 && c.y < race().H - 50;
    };
    h->advance(400);
    for (int i = 0; i < 60 * 15 && !shown(); ++i) h->frames(1);
    ASSERT_TRUE(shown());
    auto* t = dynamic_cast<engine::Text*>(engine::Stage::current().find("countDownText"));
    ASSERT_TRUE(t);
    const std::string count = t->text();
    EXPECT_EQ(count.size(), 2u);
    EXPECT_GE(std::stoi(count), 75);
    const Shot s = shoot("level9Battle.png");
    expectCountdownDrawn(s, count);
    expectBossDrawnAtItsSpot(b, s, 9);
    expectMonstersInTheirBoxes();
}

TEST_F(BattleShotTest, LevelEighteensSecondForm) {
    auto& b = fight(18, true);  // as `--boss-second-form`: the first form takes its five hits at once
    for (int i = 0; i < 60 && !race().bossTransforming; ++i) h->frames(1);  // the five hits, 50 ms apart
    ASSERT_TRUE(race().bossTransforming);
    h->advance(5200);  // grown where the first form fell, the car set down beside it
    ASSERT_EQ(race().bossForm, 2);
    ASSERT_NEAR(b.pig->xScale, 1, 1e-9);
    auto* t = dynamic_cast<engine::Text*>(engine::Stage::current().find("countDownText"));
    ASSERT_TRUE(t);
    const std::string count = t->text();
    const Shot s = shoot("level18SecondForm.png");
    expectCountdownDrawn(s, count);
    expectBossDrawnAtItsSpot(b, s, 18);
    expectMonstersInTheirBoxes();
}

}  // namespace
}  // namespace qv::racetest
