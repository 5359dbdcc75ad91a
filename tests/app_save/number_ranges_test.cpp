// Numbers in a save record or a backend answer: never wrapped, and held to the ranges the game uses.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "app/save/save_record.hpp"
#include "app/state/globals.hpp"

namespace qv {
namespace {

// A record's numbers as text, so that the unsigned and out-of-range forms reach the reader as stored.
Globals readRecord(const std::string& fields) {
    Globals g;
    g.CURRENCY = 500;
    applySaveRecord(g, Json::parse("{" + fields + "}"));
    return g;
}

TEST(NumberRanges, SaveRecordNumbersAreNeverWrappedAndAreHeldToTheirRanges) {
    const struct {
        const char* fields;
        long long currency;
        int speedLevel;
        double topSpeed;
    } cases[] = {
        {R"("CURRENCY": 1500, "car1Table": {"SPEED_MAX": 7, "TOP_SPEED": 1730})", 1500, 7, 1730},
        // 2^64-1 once read as -1.
        {R"("CURRENCY": 18446744073709551615, "car1Table": {"SPEED_MAX": 18446744073709551615})", 500, 1,
         1490},
        {R"("CURRENCY": 9223372036854775808)", 500, 1, 1490},
        {R"("CURRENCY": 9223372036854775807)", kMaxCurrency, 1, 1490},
        {R"("CURRENCY": -20, "car1Table": {"SPEED_MAX": -3, "TOP_SPEED": -1e300})", 0, kMinStatLevel,
         kTopSpeedBand.low},
        {R"("CURRENCY": 1e300, "car1Table": {"SPEED_MAX": 4000000000, "TOP_SPEED": 1e300})", 500, 1,
         kTopSpeedBand.high},
        {R"("CURRENCY": 2.5e9, "car1Table": {"SPEED_MAX": 40})", kMaxCurrency, kMaxStatLevel, 1490},
    };
    for (const auto& c : cases) {
        const Globals g = readRecord(c.fields);
        EXPECT_EQ(g.CURRENCY, c.currency) << c.fields;
        // A refused value leaves its field empty (a stored car table replaces the default one whole).
        EXPECT_EQ(g.car1Table.SPEED_MAX.value_or(1), c.speedLevel) << c.fields;
        EXPECT_DOUBLE_EQ(g.car1Table.TOP_SPEED.value_or(1490), c.topSpeed) << c.fields;
    }
}

TEST(NumberRanges, EveryCarStatIsHeldToItsBand) {
    CarStats car;
    car.TOP_SPEED = 1e9;
    car.JUMP_POWER = -1;
    car.CAR_WEIGHT = 50;
    car.ACCEL_RATE = 0;
    car.WHEEL_STICKY = std::numeric_limits<double>::quiet_NaN();
    car.SPEED_MAX = car.JUMP_MAX = car.GRIP_MAX = car.WEIGHT_MAX = car.ACCEL_MAX = 99;
    car.NITRO_TANK = 1000;
    car.NITRO_FILL = 1000;
    holdCarStatRanges(car);
    EXPECT_EQ(car.TOP_SPEED, kTopSpeedBand.high);
    EXPECT_EQ(car.JUMP_POWER, kJumpPowerBand.low);
    EXPECT_EQ(car.CAR_WEIGHT, kCarWeightBand.high);
    EXPECT_EQ(car.ACCEL_RATE, kAccelRateBand.low);
    EXPECT_FALSE(car.WHEEL_STICKY.has_value());
    for (auto level : {car.SPEED_MAX, car.JUMP_MAX, car.GRIP_MAX, car.WEIGHT_MAX, car.ACCEL_MAX})
        EXPECT_EQ(level, kMaxStatLevel);
    EXPECT_EQ(car.NITRO_TANK, kMaxNitroTank);
    EXPECT_EQ(car.NITRO_FILL, kMaxNitroTank);
}

}  // namespace
}  // namespace qv
