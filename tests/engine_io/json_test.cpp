// JSON helpers: bad text becomes an error, JSON text inside a field is decoded once more.
#include "engine/store/json.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/engine_io/temp_dir.hpp"
#include "tests/support/log_capture.hpp"

using namespace engine::store;

// Checks that JSON from outside is turned into a value or into an error, without an exception
// reaching the caller. The tests cover text, fields that hold JSON as a string, writing and files,
// and then the limits on nesting and size. The parsing functions report a refusal in their return
// value, and limit refusals also write a warning, which LogCapture collects so that the tests can
// count it. Nesting has to be judged on the text, since a value that is too deep is already
// dangerous to copy.
TEST(IoJson, ParseRefusesBadTextWithoutThrowing) {
    for (std::string bad : {"", "{", "[1,]", "nul", "{\"a\":1} x"}) EXPECT_FALSE(parseJson(bad).ok()) << bad;
    EXPECT_EQ(parseJson(R"({"a":[1,"b"]})").value()["a"][1], "b");
}

TEST(IoJson, FieldHoldingJsonText) {
    // One field for each kind of content: JSON text, a real array, broken text, and a number that
    // is neither text nor array.
    Json record = {{"ghostTable", "[[1,2],[3,4]]"}, {"nested", Json::array({1})}, {"bad", "[1,"}, {"n", 3}};
    auto ghost = parseJsonField(record, "ghostTable");
    ASSERT_TRUE(ghost.ok());
    EXPECT_EQ(ghost.value()[1][0], 3);
    // A field that already holds an array is returned as it is, so callers need not know which
    // form a record uses.
    EXPECT_EQ(parseJsonField(record, "nested").value(), Json::array({1}));
    EXPECT_FALSE(parseJsonField(record, "bad").ok());
    EXPECT_FALSE(parseJsonField(record, "n").ok());
    EXPECT_FALSE(parseJsonField(record, "absent").ok());
    // A record that is not an object at all gives an error like a missing field does.
    EXPECT_FALSE(parseJsonField(Json::array(), "ghostTable").ok());
}

TEST(IoJson, DumpSurvivesInvalidUtf8AndValueOrNeverThrows) {
    // The byte ff never occurs in UTF-8, and the library's own dump() throws on it by default.
    Json j = {{"name", std::string("bad\xff")}};
    // The bad byte becomes U+FFFD; the text around it and valid UTF-8 stay as they are.
    EXPECT_EQ(dumpJson(j), "{\"name\":\"bad\xEF\xBF\xBD\"}");
    EXPECT_EQ(dumpJson(Json{{"name", "caf\xC3\xA9"}}), "{\"name\":\"caf\xC3\xA9\"}");
    Json rec = {{"rank", 5}, {"name", "x"}};
    EXPECT_EQ(jsonValueOr(rec, "rank", 1), 5);
    // A value of the wrong type gives the fallback, as do a missing key and a record that is not
    // an object.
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

namespace {
// nested(2) gives "[[1]]", so depth is exactly the number of open brackets around the inner text.
std::string nested(std::size_t depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}
// nestedObjects(2) gives {"a":{"a":1}}, the same depth made of objects.
std::string nestedObjects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
    return text + "1" + std::string(depth, '}');
}
}  // namespace

TEST(IoJson, DepthPastTheLimitIsRefusedWithAWarning) {
    // read says whether a value comes back, warned whether the depth warning is logged exactly
    // once. In the string case the escaped quote must not end the string, or the 500 braces after
    // it would count. The lone closers never open a level, so they fail as bad syntax without a
    // warning.
    struct Case {
        const char* what;
        std::string text;
        bool read, warned;
    } cases[] = {
        {"at the limit", nested(128), true, false},
        {"one past it", nested(129), false, true},
        {"objects count as arrays do", nestedObjects(129), false, true},
        {"brackets inside strings do not count",
         "[\"" + std::string(500, '[') + "\\\"" + std::string(500, '{') + "\"]", true, false},
        {"unbalanced closers are only bad syntax", std::string(300, ']'), false, false},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so the count starts from zero.
        testsupport::LogCapture log;
        const Json value = parseJsonText(c.text, "test text");
        EXPECT_EQ(!value.is_discarded(), c.read) << c.what;
        EXPECT_EQ(log.count("JSON refused (test text): nested deeper than 128 levels"), c.warned ? 1 : 0)
            << c.what;
    }
}

// The depth of an opponent's `messages` text: a value this deep overflows the stack at its first copy.
TEST(IoJson, TwoHundredThousandLevelsNeverBecomeAValue) {
    const std::string text = "{\"messages\":" + nested(200000) + ",\"rank\":3}";
    testsupport::LogCapture log;
    auto parsed = parseJson(text, "userData");
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().message, "JSON nested too deeply");
    EXPECT_EQ(log.count("nested deeper than"), 1);
    // A deep text held as a string is only text until someone reads it.
    Json record = {{"messages", nested(200000)}, {"rank", 3}};
    // Copying the record copies one flat string, not 200000 nested values, so it needs no deep
    // recursion. The limit applies once parseJsonField reads that string.
    const Json copy = record;
    EXPECT_FALSE(parseJsonField(copy, "messages").ok());
    EXPECT_EQ(copy["rank"], 3);
}

TEST(IoJson, TextPastTheSizeLimitIsRefused) {
    testsupport::LogCapture log;
    // At most 128 levels and 64 bytes.
    const JsonLimits small{128, 64};
    JsonRefusal why = JsonRefusal::None;
    // 100 letters plus two quotes and two brackets make 104 bytes, the number in the warning
    // below.
    EXPECT_TRUE(parseJsonText("[\"" + std::string(100, 'a') + "\"]", "big", small, &why).is_discarded());
    EXPECT_EQ(why, JsonRefusal::TooLarge);
    EXPECT_EQ(log.count("JSON refused (big): 104 bytes, more than the 64 allowed"), 1);
    EXPECT_FALSE(parseJsonText("[1,2]", "big", small, &why).is_discarded());
    // A success resets the reason, so one variable can be used again and does not keep the earlier
    // TooLarge.
    EXPECT_EQ(why, JsonRefusal::None);
    // Bad syntax is an ordinary refusal, not worth a warning.
    EXPECT_TRUE(parseJsonText("[1,", "big", small, &why).is_discarded());
    EXPECT_EQ(why, JsonRefusal::Syntax);
    // Still the one line from the size refusal; neither the success nor the syntax error added
    // another.
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(IoJson, ADeepFileIsAnError) {
    iotest::TempDir dir;
    // Written as raw bytes because writeJsonFile takes a Json value, and text this deep must never
    // become one.
    std::FILE* f = std::fopen((dir / "deep.json").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string text = nested(300000);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    testsupport::LogCapture log;
    auto value = readJsonFile(dir / "deep.json");
    ASSERT_FALSE(value.ok());
    // Searches for the phrase instead of comparing the whole message, which leaves room for other
    // details around it.
    EXPECT_NE(value.error().message.find("nested too deeply"), std::string::npos);
}
