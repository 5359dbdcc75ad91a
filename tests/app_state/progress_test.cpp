// Forms and range rules of the progress records.
#include <gtest/gtest.h>

#include "app/state/globals.hpp"

namespace qv {
namespace {

// Checks the saved progress records in two ways: that they go to JSON and back without loss, and
// that the hold and fill functions bring values into range. Fields are optionals, so a key missing
// from an older save stays empty and is not written out again. The range functions change a record
// in place, except holdRank, which returns the held value.
TEST(CollectTable, DefaultsRoundTripWithExactKeys) {
    CollectTable t = defaultCollectTable();
    Json j = toJson(t);
    for (const char* key : {"musicVolume",
                            "FXVolume",
                            "currentControls",
                            "firstTimeDeveloper",
                            "trek1RedUnlock",
                            "trek4WhiteUnlock",
                            "level18BlueUnlock",
                            "red9AllComplete",
                            "white18BossBattleFirst",
                            "redGP1",
                            "whiteGP4",
                            "blueGP3First",
                            "red1GPComplete",
                            "white4GPCompleteTemp",
                            "colorsUnlocked",
                            "permWheels",
                            "car5Unlock",
                            "AiLossRecord",
                            "extremeMode",
                            "collectAll2",
                            "quorBallUnlocked",
                            "onlineAccount",
                            "calcPercent",
                            "recordStars",
                            "playerTable"})
        EXPECT_TRUE(j.contains(key)) << key;
    // Compares the whole object, so an extra or missing letter fails as well as a wrong value.
    EXPECT_EQ(j["redGP2"],
              (Json{{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 0}, {"f", 0}, {"g", 0}, {"h", 0}}));
    EXPECT_EQ(j["recordStars"].size(), 18u);
    // Reading the written form back and writing it again must give the same JSON, which fails if a
    // key is written under one name and read under another.
    EXPECT_EQ(toJson(recordFromJson<CollectTable>(j)), j);
}

TEST(CollectTable, OlderRecordLeavesNewerFieldsEmpty) {
    auto t = recordFromJson<CollectTable>(Json{{"musicVolume", 0.25}, {"firstTimeGarage", true}});
    EXPECT_EQ(t.musicVolume, 0.25);
    EXPECT_EQ(t.firstTimeGarage, true);
    EXPECT_FALSE(t.firstTimeDeveloper.has_value());
    EXPECT_FALSE(toJson(t).contains("firstTimeDeveloper"));
}

TEST(CollectTable, DevicePlayerEntryKeepsItsForm) {
    // The second account has only its email. Its other fields must stay absent, since writing them
    // as empty text or null would change the stored list.
    Json list =
        Json::array({{{"e", "a@b.c"}, {"p", "$argon2id$x"}, {"n", "Ann"}, {"u", "true"}}, {{"e", "d@e.f"}}});
    auto t = recordFromJson<CollectTable>(Json{{"playerTable", list}});
    ASSERT_TRUE(t.playerTable);
    ASSERT_EQ(t.playerTable->size(), 2u);
    EXPECT_EQ((*t.playerTable)[0].u, "true");
    EXPECT_FALSE((*t.playerTable)[1].p.has_value());
    EXPECT_EQ(toJson(t)["playerTable"], list);
}

TEST(NitroRange, FillNeverAboveTankTankAtMostSix) {
    struct Case {
        int tank, fill, wantTank, wantFill;
    };
    // The tank is held to 0 to 6 first and the fill then to the held tank. With 8/7 the fill ends
    // at 6; measured against the old tank of 8 it would have stayed at 7. Negative values, as in
    // -1/-3, both become 0.
    for (Case c :
         {Case{8, 7, 6, 6}, Case{3, 5, 3, 3}, Case{6, 6, 6, 6}, Case{2, 1, 2, 1}, Case{-1, -3, 0, 0}}) {
        CarStats car;
        car.NITRO_TANK = c.tank;
        car.NITRO_FILL = c.fill;
        holdNitroRange(car);
        EXPECT_EQ(car.NITRO_TANK, c.wantTank) << c.tank << "/" << c.fill;
        EXPECT_EQ(car.NITRO_FILL, c.wantFill) << c.tank << "/" << c.fill;
    }
}

TEST(Rank, HeldToOneToTwenty) {
    EXPECT_EQ(holdRank(23), 20);
    EXPECT_EQ(holdRank(20), 20);
    EXPECT_EQ(holdRank(0), 1);
    EXPECT_EQ(holdRank(7), 7);
}

TEST(BestTimes, MissingAndZeroTimesBecomePlaceholders) {
    BestTimes t;
    // Zero counts as no time and is replaced just like the unset c, d and e, while the real time
    // in b is kept. Each field has its own placeholder, from 999.111 for a to 999.555 for e.
    t.a = 0.0;
    t.b = 41.5;
    fillTimePlaceholders(t);
    EXPECT_DOUBLE_EQ(*t.a, 999.111);
    EXPECT_DOUBLE_EQ(*t.b, 41.5);
    EXPECT_DOUBLE_EQ(*t.c, 999.333);
    EXPECT_DOUBLE_EQ(*t.d, 999.444);
    EXPECT_DOUBLE_EQ(*t.e, 999.555);
    EXPECT_TRUE(isTimePlaceholder(*t.e));
    EXPECT_FALSE(isTimePlaceholder(41.5));
}

TEST(FriendsList, TextAndEmptyListReadTheSame) {
    // The same list may arrive as JSON text or as a real array; both must give an empty list,
    // which differs from the empty optional of a failed read.
    auto fromText = friendsFromJson(Json("[]"));
    auto fromList = friendsFromJson(Json::array());
    ASSERT_TRUE(fromText && fromList);
    EXPECT_TRUE(fromText->empty());
    EXPECT_TRUE(fromList->empty());

    auto one =
        friendsFromJson(Json("[{\"friendsObjectId\":\"u1\",\"name\":\"Bo\",\"rank\":4,\"xtremeLevel\":0}]"));
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ((*one)[0].name, "Bo");
    EXPECT_EQ((*one)[0].rank, 4);
}

}  // namespace
}  // namespace qv
