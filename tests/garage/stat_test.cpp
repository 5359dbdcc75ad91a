// Stat levels and prices over every car and stat, and the Surge Tank fills.
#include <cmath>

#include "tests/garage/garage_fixture.hpp"

namespace qv::garagetest {
namespace {

using garage::kCarCount;
using garage::kStatCount;
using garage::Stat;

// Taps the garage's stat buttons on all cars and checks the shown level, the price, the working
// balance and the stored value against each other. enterWithEveryCar brings the cars into one
// known state with car 1 shown, and forEachCarAndStat then walks them from there. raw and max read
// the car tables in globals(), which change at the tap, while the money stays in garageCurrency()
// until Submit. The Surge Tank tests rest on the same split, and the grid test at the end needs no
// scene.
class GarageStats : public GarageTest {
  protected:
    // Runs `fn` on every car from car 1 on, switching with Up.
    void forEachCarAndStat(const std::function<void(int car, Stat stat, const std::string& key)>& fn) {
        // Up moves on from whatever car is shown, so the walk has to begin at car 1. A failed
        // ASSERT here ends this helper but not the test that called it, whose closing checks still
        // run.
        for (int car = 1; car <= kCarCount; ++car) {
            ASSERT_EQ(garage().selectedCar(), car);
            for (int s = 0; s < kStatCount; ++s) {
                auto stat = static_cast<Stat>(s);
                SCOPED_TRACE("car " + std::to_string(car) + " " + garage::statInfo(stat).title);
                fn(car, stat, garage::statInfo(stat).key);
            }
            ASSERT_TRUE(h->tap("upButton"));
            h->advance(300);
        }
    }
    // Enters with every car open, each stat at `level` with maximum `maximum`, car 1 shown (where
    // forEachCarAndStat starts) and `currency` Rezur.
    void enterWithEveryCar(int level, int maximum, long long currency) {
        enter([=](Globals& g) {
            allCars(g, level, maximum);
            g.CAR_SELECTION = 1;
            g.CURRENCY = currency;
        });
    }
    // Reads the live table and not the label, so a step that changes just the text is caught. The
    // field must hold a value, since it is dereferenced without a test.
    double raw(int car, Stat stat) { return *garage::rawField(globals().carTable(car), stat); }
    int max(int car, Stat stat) { return *garage::maxField(globals().carTable(car), stat); }
};

TEST_F(GarageStats, PaidStepRaisesTheMaximumAndShowsTheNextTier) {
    enterWithEveryCar(4, 4, 100 * kCarCount * kStatCount);
    // 5 cars x 5 stats x 100 = 2500, one paid step for each pair, so the purse ends at exactly 0
    // and a single wrong charge shows.
    long long balance = 100 * kCarCount * kStatCount;
    forEachCarAndStat([&](int car, Stat stat, const std::string& key) {
        EXPECT_EQ(textOf(key + "CostText"), "Cost: 100");
        EXPECT_TRUE(tapSounds(key + "PlusButton"));
        balance -= 100;
        EXPECT_EQ(textOf(key + "LevelText"), "5");
        EXPECT_EQ(max(car, stat), 5);
        EXPECT_EQ(textOf(key + "CostText"), "Cost: 150");
        EXPECT_EQ(garage().garageCurrency(), balance);
        EXPECT_EQ(textOf("balanceText"), " " + std::to_string(balance));
        EXPECT_NEAR(raw(car, stat), garage::rawAtLevel(car, stat, 5), 1e-12);
    });
    EXPECT_EQ(balance, 0);
    EXPECT_EQ(globals().CURRENCY, 100 * kCarCount * kStatCount) << "paid only on Submit";
}

TEST_F(GarageStats, StepAboveTheMaximumWithoutTheRezurIsRefusedSilently) {
    // 99 is one short of the cheapest step, which catches a price check that is off by one.
    enterWithEveryCar(4, 4, 99);
    forEachCarAndStat([&](int car, Stat stat, const std::string& key) {
        const double before = raw(car, stat);
        EXPECT_FALSE(tapSounds(key + "PlusButton"));
        EXPECT_EQ(textOf(key + "LevelText"), "4");
        EXPECT_EQ(max(car, stat), 4);
        EXPECT_EQ(raw(car, stat), before);
        EXPECT_EQ(garage().garageCurrency(), 99);
    });
}

TEST_F(GarageStats, StepsBelowTheMaximumAreFreeAndTheNextPaidOneCostsTheTier) {
    enterWithEveryCar(12, 12, 200 * kCarCount * kStatCount);
    long long balance = 200 * kCarCount * kStatCount;
    forEachCarAndStat([&](int car, Stat stat, const std::string& key) {
        h->tap(key + "MinusButton");
        h->tap(key + "MinusButton");
        EXPECT_EQ(textOf(key + "LevelText"), "10");
        // The price goes by the maximum, not the level. With a maximum of 12 the steps from 10 and
        // from 11 are free, and at 12 the text turns to the 200 for level 13.
        EXPECT_EQ(textOf(key + "CostText"), "Free");
        h->tap(key + "PlusButton");
        EXPECT_EQ(textOf(key + "CostText"), "Free");
        h->tap(key + "PlusButton");
        EXPECT_EQ(textOf(key + "CostText"), "Cost: 200");
        EXPECT_EQ(garage().garageCurrency(), balance) << "the way back up is free";
        h->tap(key + "PlusButton");
        balance -= 200;
        EXPECT_EQ(garage().garageCurrency(), balance);
        EXPECT_EQ(max(car, stat), 13);
        EXPECT_EQ(textOf(key + "LevelText"), "13");
    });
}

TEST_F(GarageStats, MaximumOf25ShowsMaxedAtEveryLevelAndTheWayBackIsFree) {
    enterWithEveryCar(25, 25, 0);
    forEachCarAndStat([&](int car, Stat stat, const std::string& key) {
        // A maximum of 25 leaves nothing to buy, so the text stays Maxed at level 22 too, where a
        // lower maximum would read Free.
        EXPECT_EQ(textOf(key + "CostText"), "Maxed");
        for (int i = 0; i < 3; ++i) h->tap(key + "MinusButton");
        EXPECT_EQ(textOf(key + "LevelText"), "22");
        EXPECT_EQ(textOf(key + "CostText"), "Maxed");
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(tapSounds(key + "PlusButton"));
        EXPECT_EQ(textOf(key + "LevelText"), "25");
        EXPECT_EQ(textOf(key + "CostText"), "Maxed");
        EXPECT_NEAR(raw(car, stat), garage::rawAtLevel(car, stat, 25), 1e-12);
    });
    EXPECT_EQ(garage().garageCurrency(), 0);
}

TEST_F(GarageStats, LevelsStopAt1And25ForEveryCarAndStat) {
    // Car 1's Speed would read level 26 from a value one step past its bound; the level holds it at 25.
    enterWithEveryCar(1, 1, 1000000);
    // A full climb costs 4900 for one stat, 122500 for all 25, so 1000000 cannot run out here and
    // a refused plus tap comes from the bound, not from the price.
    forEachCarAndStat([&](int car, Stat stat, const std::string& key) {
        const double one = raw(car, stat);
        EXPECT_FALSE(tapSounds(key + "MinusButton"));
        EXPECT_EQ(raw(car, stat), one);
        EXPECT_EQ(textOf(key + "LevelText"), "1");
        for (int i = 0; i < 24; ++i) h->tap(key + "PlusButton");
        const double top = raw(car, stat);
        EXPECT_NEAR(top, garage::rawAtLevel(car, stat, 25), 1e-12);
        EXPECT_FALSE(tapSounds(key + "PlusButton"));
        EXPECT_EQ(raw(car, stat), top);
        EXPECT_EQ(max(car, stat), 25);
        EXPECT_EQ(textOf(key + "LevelText"), "25");
        EXPECT_EQ(garage::levelFromRaw(car, stat, top), 25) << "the formula reads the top of the grid as 25";
    });
    EXPECT_EQ(raw(1, garage::Speed), 2450);
    EXPECT_EQ(max(1, garage::Speed), 25);
}

TEST_F(GarageStats, TwentyFourStepsFromTheDefaultsReachLevel25OnTheGrid) {
    enter([](Globals& g) {
        for (int car = 1; car <= kCarCount; ++car) g.carTable(car) = defaultCarTable(car);
        g.collectTable.car1Unlock = g.collectTable.car3Unlock = g.collectTable.car5Unlock = 1;
        g.CAR_SELECTION = 1;
        g.CURRENCY = 4900 * kStatCount * kCarCount;  // 4 x 100 + 5 x (150 + 200 + 250 + 300) per stat
    });
    // Pounds at level 1 and at level 25: 24 steps of 50 take off 1200, as in 2500 - 1200 = 1300.
    const char* lbs[kCarCount][2] = {{"2500 lbs", "1300 lbs"},
                                     {"2550 lbs", "1350 lbs"},
                                     {"2600 lbs", "1400 lbs"},
                                     {"2550 lbs", "1350 lbs"},
                                     {"2650 lbs", "1450 lbs"}};
    forEachCarAndStat([&](int car, Stat stat, const std::string& key) {
        EXPECT_EQ(textOf(key + "LevelText"), "1");
        if (stat == garage::Weight) {
            EXPECT_EQ(textOf("weightLbsText"), lbs[car - 1][0]);
        }
        // The purse holds the exact price of all the climbs. A tier charged too high makes a later
        // tap fail, and one charged too low leaves money over at the end.
        for (int i = 0; i < 24; ++i) EXPECT_TRUE(tapSounds(key + "PlusButton")) << i;
        EXPECT_EQ(textOf(key + "LevelText"), "25");
        EXPECT_EQ(textOf(key + "CostText"), "Maxed");
        if (stat == garage::Weight) {
            EXPECT_EQ(textOf("weightLbsText"), lbs[car - 1][1]);
        }
    });
    EXPECT_EQ(garage().garageCurrency(), 0);
    const CarStats& c1 = globals().car1Table;
    // Plain numbers that do not go through rawAtLevel, so a change to the grid itself shows here.
    // The margins allow for rounding.
    EXPECT_NEAR(*c1.TOP_SPEED, 2450, 1e-9);
    EXPECT_NEAR(*c1.JUMP_POWER, 1.594, 1e-12);
    EXPECT_NEAR(*c1.WHEEL_STICKY, 0.5158, 1e-12);
    EXPECT_NEAR(*c1.CAR_WEIGHT, 0.208, 1e-12);
    EXPECT_NEAR(*c1.ACCEL_RATE, 0.53, 1e-12);
}

TEST_F(GarageStats, CarWeightStepShowsTheWeightInPounds) {
    enter([](Globals& g) {
        g.car1Table = defaultCarTable(1);
        g.collectTable.car1Unlock = 1;
        g.CAR_SELECTION = 1;
    });
    EXPECT_EQ(textOf("weightLbsText"), "2500 lbs");
    h->tap("weightPlusButton");
    EXPECT_EQ(textOf("weightLbsText"), "2450 lbs");
    h->tap("weightMinusButton");
    EXPECT_EQ(textOf("weightLbsText"), "2500 lbs");
}

TEST_F(GarageStats, GripMaximumAbove25IsHeldTo25) {
    // 26 is one past the top level. No button is pressed: entering the garage is enough to write
    // 25 into the table.
    enter([](Globals& g) { g.car2Table.GRIP_MAX = 26; });
    EXPECT_EQ(textOf("gripCostText"), "Maxed");
    EXPECT_EQ(globals().car2Table.GRIP_MAX, 25);
}

TEST_F(GarageStats, OffGridValueGoesOnTheGridAtItsFirstStep) {
    // The old defaults: car 2's Speed 300 reads below level 1.
    enter([](Globals& g) { g.car2Table.TOP_SPEED = 300; });
    // 300 lies far below car 2's level 1 of 1370, yet the level shown is held at 1. The first step
    // writes level 2's own value, 1370 + 40 = 1410, and not 300 + 40.
    EXPECT_EQ(textOf("speedLevelText"), "1");
    h->tap("speedPlusButton");
    EXPECT_EQ(textOf("speedLevelText"), "2");
    EXPECT_EQ(*globals().car2Table.TOP_SPEED, 1410);
}

class GarageSurgeTank : public GarageTest {};

TEST_F(GarageSurgeTank, FillsUpToTheCapacityFor100Each) {
    enter([](Globals& g) {
        g.car2Table.NITRO_TANK = 3;
        g.car2Table.NITRO_FILL = 1;
        g.CURRENCY = 250;
    });
    EXPECT_EQ(textOf("nitroCostText"), "Cost: 100");
    EXPECT_EQ(textOf("nitroCapacityText"), "3");
    EXPECT_TRUE(tapSounds("nitroFillBuy"));
    EXPECT_TRUE(tapSounds("nitroFillBuy"));
    EXPECT_EQ(textOf("nitroLevelText"), "3");
    EXPECT_EQ(globals().car2Table.NITRO_FILL, 3);
    EXPECT_EQ(garage().garageCurrency(), 50);
    EXPECT_EQ(textOf("balanceText"), " 50");
    EXPECT_EQ(textOf("nitroCostText"), "Full");
    EXPECT_FALSE(tapSounds("nitroFillBuy"));
    EXPECT_EQ(globals().car2Table.NITRO_FILL, 3);
}

TEST_F(GarageSurgeTank, SellGives100BackAndAnEmptyTankIsInert) {
    enter([](Globals& g) {
        g.car2Table.NITRO_TANK = 2;
        g.car2Table.NITRO_FILL = 2;
        // A fill of 0 in a tank of 0 counts as full, so there is nothing to buy.
        g.car4Table.NITRO_TANK = 0;
        g.car4Table.NITRO_FILL = 0;
        g.CURRENCY = 0;
    });
    EXPECT_EQ(textOf("nitroCostText"), "Full");
    EXPECT_TRUE(tapSounds("nitroFillSell"));
    EXPECT_EQ(garage().garageCurrency(), 100);
    EXPECT_EQ(textOf("nitroCostText"), "Cost: 100");
    EXPECT_EQ(globals().car2Table.NITRO_FILL, 1);

    // Up twice leads from car 2 past car 3 to car 4. The 100 from the sale comes along and would
    // pay for a fill, so the refused buy below is down to the tank and not to the purse.
    h->tap("upButton");
    h->tap("upButton");
    ASSERT_EQ(garage().selectedCar(), 4);
    EXPECT_EQ(textOf("nitroCostText"), "Full");
    EXPECT_EQ(textOf("nitroLevelText"), "0");
    EXPECT_FALSE(tapSounds("nitroFillBuy"));
    EXPECT_FALSE(tapSounds("nitroFillSell"));
    EXPECT_EQ(garage().garageCurrency(), 100);
}

}  // namespace
}  // namespace qv::garagetest

namespace qv::garagetest {
namespace {

// A save's physics values are held to these bands on read; every value the garage can set lies inside.
TEST(GarageGrids, EveryCarsGridLiesInsideTheBandsASaveIsHeldTo) {
    // The order must follow the Stat enum: s is both the index here and the stat passed to
    // rawAtLevel, and swapped entries would hold one stat to another's band.
    const StatBand bands[garage::kStatCount] = {kTopSpeedBand, kJumpPowerBand, kCarWeightBand, kAccelRateBand,
                                                kWheelStickyBand};
    for (int car = 1; car <= garage::kCarCount; ++car)
        for (int s = 0; s < garage::kStatCount; ++s)
            for (int level = garage::kMinLevel; level <= garage::kMaxLevel; ++level) {
                const double v = garage::rawAtLevel(car, static_cast<garage::Stat>(s), level);
                EXPECT_GE(v, bands[s].low - 1e-9) << "car " << car << " stat " << s << " level " << level;
                EXPECT_LE(v, bands[s].high + 1e-9) << "car " << car << " stat " << s << " level " << level;
            }
}

}  // namespace
}  // namespace qv::garagetest
