// "The Choice" raced through its gravity gates: every level that offers the choice has two gates, and the
// car flying through one takes the gravity of the side it comes out on.
#include <cmath>

#include "app/launch/race_setup.hpp"
#include "engine/physics/world.hpp"
#include "levels/level_library.hpp"
#include "race/level_objects.hpp"
#include "tests/race/race_fixture.hpp"

namespace qv::racetest {
namespace {

class ChoiceGates : public RaceTest {
  protected:
    ~ChoiceGates() override {
        // The layouts are shared by every race of the process: put the level's own gravity back.
        for (int n = 1; n <= kLevelCount; ++n) LevelLibrary::shared().restoreGravity(n);
    }
    // A race with the gravity against the level's own, as the popup writes it.
    void enterAgainstOwnGravity(int level) {
        launch::applyRaceSetup({.level = level}, globals());
        LevelLibrary::shared().chooseGravity(level, defaultGravityType(level) == "zero" ? "norm" : "zero");
        globals().playingOpp = true;
        engine::composer::gotoScene("game");
        h->advance(1100);  // the car's timed build
    }
    // Sets the car down, its middle at (x, y), flying at `vx` px/s, and runs until it has gone 200 px past
    // `until` (or a second and a half).
    void flyThrough(double x, double y, double vx, double until) {
        carryCar(x, y, vx, until + (vx > 0 ? 200 : -200), 90);
    }
    std::string mode() {
        const bool still = engine::physics::World::current().gravity().y == 0;
        EXPECT_EQ(still, race().gravityMode == "zeroGravity") << "the world's gravity follows the mode";
        EXPECT_EQ(still, !race().MyStick.expired()) << "the stick is built in zero gravity only";
        return race().gravityMode;
    }
};

// Between its two gates a level runs in the gravity the race does not start in; the gate nearer the
// start (in x) and the farther one each switch whichever way the car crosses them.
TEST_F(ChoiceGates, CrossingAGateSwitchesToTheGravityOfTheSideTheCarComesOutOn) {
    struct Case {
        int level;
        const char* outside;  // the race's starting gravity, outside the two gates
        const char* between;
    };
    const char *zero = "zeroGravity", *norm = "norm";
    for (const Case& c :
         {Case{1, zero, norm}, Case{2, zero, norm}, Case{3, zero, norm}, Case{4, norm, zero},
          Case{5, zero, norm}, Case{6, zero, norm}, Case{7, norm, zero}, Case{8, norm, zero},
          Case{10, zero, norm}, Case{11, zero, norm}, Case{12, zero, norm}, Case{13, norm, zero},
          Case{14, norm, zero}, Case{15, norm, zero}, Case{16, zero, norm}, Case{17, norm, zero}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        enterAgainstOwnGravity(c.level);
        const auto& gates = (*race().kind<race::Gates>()).gravityGates;
        ASSERT_EQ(gates.size(), 2u) << "two gates in a race against the level's own gravity";
        const auto& low = gates[0]->x < gates[1]->x ? gates[0] : gates[1];
        const auto& high = gates[0]->x < gates[1]->x ? gates[1] : gates[0];
        EXPECT_TRUE(race().bodyGroup->x < low->x || race().bodyGroup->x > high->x) << "the start is outside";
        EXPECT_EQ(mode(), c.outside);
        flyThrough(low->x - 150, low->y, 700, low->x);
        EXPECT_EQ(mode(), c.between) << "into the stretch between the gates";
        flyThrough(low->x + 150, low->y, -700, low->x);
        EXPECT_EQ(mode(), c.outside) << "back out the way it came";
        flyThrough(high->x + 150, high->y, -700, high->x);
        EXPECT_EQ(mode(), c.between) << "in by the far gate";
        flyThrough(high->x - 150, high->y, 700, high->x);
        EXPECT_EQ(mode(), c.outside) << "out by the far gate";
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
}

}  // namespace
}  // namespace qv::racetest
