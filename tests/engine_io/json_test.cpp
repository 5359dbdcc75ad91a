// JSON helpers: bad text becomes an error, JSON text inside a field is decoded once more.
#include <gtest/gtest.h>

#include "engine/store/json.hpp"
#include "tests/engine_io/temp_dir.hpp"

using namespace engine::store;

TEST(IoJson, ParseRefusesBadTextWithoutThrowing) {
    for (std::string bad : {"", "{", "[1,]", "nul", "{\"a\":1} x"}) EXPECT_FALSE(parseJson(bad).ok()) << bad;
    EXPECT_EQ(parseJson(R"({"a":[1,"b"]})").value()["a"][1], "b");
}

TEST(IoJson, FieldHoldingJsonText) {
    Json record = {{"ghostTable", "[[1,2],[3,4]]"}, {"nested", Json::array({1})}, {"bad", "[1,"}, {"n", 3}};
    auto ghost = parseJsonField(record, "ghostTable");
    ASSERT_TRUE(ghost.ok());
    EXPECT_EQ(ghost.value()[1][0], 3);
    EXPECT_EQ(parseJsonField(record, "nested").value(), Json::array({1}));
    EXPECT_FALSE(parseJsonField(record, "bad").ok());
    EXPECT_FALSE(parseJsonField(record, "n").ok());
    EXPECT_FALSE(parseJsonField(record, "absent").ok());
    EXPECT_FALSE(parseJsonField(Json::array(), "ghostTable").ok());
}

TEST(IoJson, DumpSurvivesInvalidUtf8AndValueOrNeverThrows) {
    Json j = {{"name", std::string("bad\xff")}};
    // The bad byte becomes U+FFFD; the text around it and valid UTF-8 stay as they are.
    EXPECT_EQ(dumpJson(j), "{\"name\":\"bad\xEF\xBF\xBD\"}");
    EXPECT_EQ(dumpJson(Json{{"name", "caf\xC3\xA9"}}), "{\"name\":\"caf\xC3\xA9\"}");
    Json rec = {{"rank", 5}, {"name", "x"}};
    EXPECT_EQ(jsonValueOr(rec, "rank", 1), 5);
    EXPECT_EQ(jsonValueOr(rec, "name", 1), 1);
    EXPECT_EQ(jsonValueOr(rec, "none", std::string("d")), "d");
    EXPECT_EQ(jsonValueOr(Json("text"), "rank", 2), 2);
}

TEST(IoJson, FileRoundTrip) {
    iotest::TempDir dir;
    Json value = {{"k", "it's \"quoted\""}, {"list", {1, 2.5, nullptr}}};
    ASSERT_TRUE(writeJsonFile(dir / "a.json", value).ok());
    EXPECT_EQ(readJsonFile(dir / "a.json").value(), value);
    EXPECT_FALSE(readJsonFile(dir / "missing.json").ok());
}
