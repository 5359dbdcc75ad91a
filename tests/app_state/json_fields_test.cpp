// Records keep exact key names, unknown keys and wrongly typed values, and write empty fields as absent.
#include "app/state/json_fields.hpp"

#include <gtest/gtest.h>

#include "app/state/progress.hpp"

namespace qv {
namespace {

TEST(JsonRecord, KeepsUnknownKeysAndWritesEmptyFieldsAsAbsent) {
    Json stored = {
        {"TOP_SPEED", 310.5}, {"NITRO_TANK", 3}, {"futureStat", {{"x", 1}}}, {"CAR_COLOR", nullptr}};
    auto car = recordFromJson<CarStats>(stored);
    EXPECT_EQ(car.TOP_SPEED, 310.5);
    EXPECT_EQ(car.NITRO_TANK, 3);
    EXPECT_FALSE(car.CAR_COLOR.has_value());
    EXPECT_FALSE(car.WHEEL.has_value());

    Json out = toJson(car);
    EXPECT_EQ(out, (Json{{"TOP_SPEED", 310.5}, {"NITRO_TANK", 3}, {"futureStat", {{"x", 1}}}}));
}

TEST(JsonRecord, WronglyTypedKnownValueSurvivesARoundTrip) {
    Json stored = {{"NITRO_FILL", "lots"}, {"WHEEL", 4}};
    auto car = recordFromJson<CarStats>(stored);
    EXPECT_FALSE(car.NITRO_FILL.has_value());
    EXPECT_EQ(toJson(car), stored);

    // Once the game sets the field, its value wins.
    car.NITRO_FILL = 2;
    EXPECT_EQ(toJson(car)["NITRO_FILL"], 2);
}

TEST(JsonRecord, WholeNumbersStoredAsFloatsRead) {
    auto car = recordFromJson<CarStats>(Json{{"SPEED_MAX", 7.0}, {"JUMP_MAX", 7.5}});
    EXPECT_EQ(car.SPEED_MAX, 7);
    EXPECT_FALSE(car.JUMP_MAX.has_value());  // not whole: kept as stored
    EXPECT_EQ(toJson(car)["JUMP_MAX"], 7.5);
}

TEST(JsonRecord, RecordsAndListsReadFromJsonText) {
    // The backend's user record holds records as JSON text.
    auto car = json_fields::Codec<CarStats>::read(Json("{\"WHEEL\":9}"));
    ASSERT_TRUE(car);
    EXPECT_EQ(car->WHEEL, 9);
    auto locks = listFromJson<LockRecord>(Json("[{\"a\":true},{\"b\":false}]"));
    ASSERT_TRUE(locks);
    ASSERT_EQ(locks->size(), 2u);
    EXPECT_EQ((*locks)[0].a, true);
    EXPECT_FALSE(listFromJson<LockRecord>(Json("not json")).has_value());
}

TEST(JsonRecord, ListWithABadElementIsNotHalfRead) {
    EXPECT_FALSE(listFromJson<BestTimes>(Json::array({Json{{"a", 1}}, 5})).has_value());
}

}  // namespace
}  // namespace qv
