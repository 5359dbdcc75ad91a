// The race loop through the real race: moving obstacles and the Xtreme speed-up, the background parallax,
// the rivals' minimap dots in each view, the motors' signs by view and gravity, and level 17's notice.
#include <cmath>
#include <string>

#include "engine/physics/joint.hpp"
#include "race/driving.hpp"
#include "race/level_objects.hpp"
#include "tests/race/race_fixture.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::racetest {

namespace {

using engine::TouchPhase;
using launch::RaceStyleKind;

class RaceLoop : public RaceTest {
  protected:
    RaceLoop() { placeholder::registerPlaceholderScenes(); }
    void toGo() {
        for (int i = 0; i < 2000 && race().gameIsActive != RaceActivity::Running; ++i) h->frames(1);
        ASSERT_EQ(race().gameIsActive, RaceActivity::Running);
    }
    void leave() {
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
};

// Sets the Xtreme factor straight after the race's load works it out.
struct Xtreme {
    explicit Xtreme(double f) {
        race::addRaceExtension("xtremeProbe",
                               [f](race::RaceContext&) { globals().collectTable.extremeMode = f; });
    }
    ~Xtreme() { race::removeRaceExtension("xtremeProbe"); }
};

}  // namespace

// Each obstacle moves its amount per 60-fps frame, times the frame factor over the Xtreme factor.
TEST_F(RaceLoop, ObstaclesMoveTheirAmountAndXtremeSpeedsThemUp) {
    struct Case {
        const char* what;
        int level;
        double perFrame;  // degrees or pixels per 60-fps frame at factor 1
        double (*read)(race::RaceContext&);
    };
    const Case cases[] = {
        {"level 3's spin block turns", 3, 1,
         [](race::RaceContext& r) { return r.kind<race::Bridges>()->spinBlock.at(0)->rotation; }},
        {"level 10's spinner turns", 10, 0.2,
         [](race::RaceContext& r) { return r.kind<race::Furniture>()->spinner.at(0)->rotation; }},
        {"level 15's spinner turns", 15, 3,
         [](race::RaceContext& r) { return r.kind<race::Furniture>()->spinner.at(0)->rotation; }},
        {"level 7's platform rises", 7, -0.4,
         [](race::RaceContext& r) { return r.kind<race::Furniture>()->upDown.at(0)->y; }},
    };
    for (const Case& k : cases)
        for (double xtreme : {1.0, 0.8}) {
            SCOPED_TRACE(std::string(k.what) + " at Xtreme " + std::to_string(xtreme));
            Xtreme x(xtreme);
            enter(k.level);
            auto& o = race();
            const double before = k.read(o);
            h->frames(60);
            EXPECT_DOUBLE_EQ(k.read(o), before) << "nothing moves before GO";
            toGo();
            h->frames(5);
            const double from = k.read(o), t0 = h->now();
            h->frames(60);
            const double frames = (h->now() - t0) / (1000.0 / 60);
            EXPECT_NEAR(k.read(o) - from, k.perFrame * frames / xtreme, std::abs(k.perFrame) * 0.02 * frames);
            leave();
        }
}

// The four background layers follow the car by their own shares, on every level.
TEST_F(RaceLoop, BackgroundLayersFollowTheCarByTheirFactors) {
    for (int level : {1, 2, 14}) {
        SCOPED_TRACE(level);
        enter(level);
        toGo();
        ASSERT_TRUE(h->touch("gasButton", TouchPhase::Began, 1));
        h->frames(90);
        auto& r = race();
        // The car's place the camera followed this frame.
        const double bx = 0.5 * r.W - r.camera->x, by = 0.5 * r.H - r.camera->y;
        const std::pair<race::GroupPtr, double> layers[] = {{r.backgroundGroup, 0.75},
                                                            {r.midgroundGroup, 0.73},
                                                            {r.midground2Group, 0.71},
                                                            {r.midground3Group, 0.61}};
        for (const auto& [layer, p] : layers) {
            EXPECT_NEAR(layer->x, p * bx - 0.5 * r.H, 1e-6) << p;
            EXPECT_NEAR(layer->y, p * by - 0.5 * r.H, 1e-6) << p;
        }
        leave();
    }
}

// The rivals' dots stand at their start places at 0.95 until GO, then follow their cars at 0.5, reflected
// about the map's centre line in a mirrored view and about its middle height in an inverted one.
TEST_F(RaceLoop, RivalDotsFollowTheirCarsInEachView) {
    for (const char* kind : {"normalRed", "mirror", "invert"})
        for (int n = 1; n <= 6; ++n) writeRun(11, kind, n, runText(100.0 * n, -300, 40, 30));
    for (auto style : {RaceStyleKind::Normal, RaceStyleKind::Mirror, RaceStyleKind::Invert}) {
        SCOPED_TRACE(static_cast<int>(style));
        enter({.level = 11, .style = style, .kind = launch::RaceKind::Holo, .circuit = 1});
        auto& r = race();
        const auto& m = r.levelLoad->miniMapTable;
        const double w = r.miniMap->width(), hgt = r.miniMap->height();
        const double L = r.miniMapX - w / 2, R = r.miniMapX + w / 2, C = r.miniMapY - hgt / 2;
        auto expected = [&](double X, double Y) {
            if (style == RaceStyleKind::Mirror)
                return engine::Vec2{R + m.xStart - X * m.xScale, C + m.yStart + Y * m.yScale};
            if (style == RaceStyleKind::Invert)
                return engine::Vec2{L - m.xStart + X * m.xScale, C - m.yStart - Y * m.yScale};
            return engine::Vec2{L - m.xStart + X * m.xScale, C + m.yStart + Y * m.yScale};
        };
        for (int k = 1; k <= 3; ++k) {
            auto* dot = h->find("holo" + std::to_string(k) + "MiniMe");
            ASSERT_TRUE(dot) << k;
            EXPECT_DOUBLE_EQ(dot->alpha, 0.95);
        }
        toGo();
        h->frames(120);
        // Placed from each car's place at the frame's start, before its replay tween moved it on.
        for (int k = 1; k <= 3; ++k) {
            auto* dot = h->find("holo" + std::to_string(k) + "MiniMe");
            const auto& car = *r.holo[k - 1].group;
            const engine::Vec2 want = expected(car.x, car.y);
            EXPECT_NEAR(dot->x, want.x, 0.3) << k;
            EXPECT_NEAR(dot->y, want.y, 0.3) << k;
            EXPECT_DOUBLE_EQ(dot->alpha, 0.5) << k;
        }
        // The dots lie above the minimap, the player's on top.
        auto& hud = *r.hudGroup;
        const engine::DisplayObject* top = nullptr;
        for (std::size_t i = 0; i < hud.numChildren(); ++i)
            if (hud.child(i)->name.find("MiniMe") != std::string::npos) top = hud.child(i);
        ASSERT_TRUE(top);
        EXPECT_EQ(top->name, "playerMiniMe");
        leave();
    }
}

// A rival left out for want of its run has no car on the course and no dot on the map.
TEST_F(RaceLoop, ALeftOutRivalHasNoDot) {
    for (int n = 1; n <= 3; ++n) writeRun(11, "normalRed", n, runText(100.0 * n, -300, 40, 30));  // of six
    enter({.level = 11, .kind = launch::RaceKind::Holo, .circuit = 1, .seed = 3});
    int present = 0;
    for (int k = 1; k <= 3; ++k) {
        const bool raced = race().holoRun[k - 1].has_value();
        present += raced;
        EXPECT_EQ(h->find("holo" + std::to_string(k) + "MiniMe") != nullptr, raced) << k;
    }
    EXPECT_GT(present, 0);
    EXPECT_LT(present, 3) << "this seed picks a missing run for at least one rival";
}

// The motors turn by pedal, gravity side and view: mirrored with gravity flipped the gas turns them
// forward again; with both pedals held the brake's speed stands.
TEST_F(RaceLoop, MotorSignsByViewGravityAndPedal) {
    struct Case {
        bool mirror, flipped;
        int gasSign, brakeSign;
    };
    const Case cases[] = {
        {false, false, 1, -1}, {false, true, -1, 1}, {true, false, -1, 1}, {true, true, 1, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.mirror ? "mirrored" : "plain") + (k.flipped ? ", ceiling" : ", floor"));
        enter({.level = 3, .style = k.mirror ? RaceStyleKind::Mirror : RaceStyleKind::Normal});
        toGo();
        if (k.flipped) {
            ASSERT_TRUE(h->tap("gravity", 3));
        }
        ASSERT_EQ(race().gravityOn, !k.flipped);
        auto& joint = *race().backWheelJoint;
        ASSERT_TRUE(h->touch("gasButton", TouchPhase::Began, 1));
        h->frames(3);
        ASSERT_GT(race().moveSpeed, 0);
        EXPECT_TRUE(joint.isMotorEnabled());
        EXPECT_EQ(joint.motorSpeed() > 0 ? 1 : -1, k.gasSign);
        ASSERT_TRUE(h->touch("brakeButton", TouchPhase::Began, 2));
        h->frames(3);
        EXPECT_EQ(joint.motorSpeed() > 0 ? 1 : -1, k.brakeSign) << "both held: the brake's";
        leave();
    }
}

// Level 17 tells the player about its tokens from 1000 to 4000 ms after GO; no other level does.
TEST_F(RaceLoop, LevelSeventeenNoticeAfterGo) {
    const std::string notice = "Collect the 4 Colored Tokens to build the Finish Line.";
    struct Case {
        int level;
        double atMs;
        bool shown;
    };
    for (const Case& k : {Case{17, 900, false}, Case{17, 1100, true}, Case{17, 3900, true},
                          Case{17, 4100, false}, Case{16, 1100, false}}) {
        SCOPED_TRACE(std::to_string(k.level) + " at " + std::to_string(k.atMs));
        enter(k.level);
        toGo();
        const double go = h->now();
        while (h->now() < go + k.atMs) h->frames(1);
        EXPECT_EQ(h->showsText(notice), k.shown);
        if (k.shown) {
            engine::Vec2 at;
            for (std::size_t i = 0; i < race().hudGroup->numChildren(); ++i)
                if (auto* t = dynamic_cast<engine::Text*>(race().hudGroup->child(i));
                    t && t->text() == notice)
                    at = t->localToContent({0, 0});
            EXPECT_NEAR(at.x, 0.5 * race().W, 1);
            EXPECT_NEAR(at.y, 0.325 * race().H, 1);
        }
        leave();
    }
}

}  // namespace qv::racetest
