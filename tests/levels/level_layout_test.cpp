// Layout modules: every field present, sizes from the content size, one shared instance per level, and
// faults reported by file and field.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "levels/level_library.hpp"
#include "tests/support/case_name.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using testsupport::TempDir;

using nlohmann::json;

const std::filesystem::path kData = std::filesystem::path(QUORVEX_RESOURCE_DIR) / "levels" / "data";

// A file that cannot be opened leaves the text empty, and json::parse throws on empty text, so the
// calling test fails instead of going on with an empty document.
json committed(int level) {
    std::ifstream in(kData / ("levelLoad" + std::to_string(level) + ".json"));
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
}

// A working copy of level 1's layout in its own folder, to be broken by each test.
struct Fixture {
    TempDir dir;
    json doc = committed(1);
    // Writes doc out afresh on each call, over the previous copy, so a test can edit doc, read,
    // edit again and read again. The level number picks the file name and is also handed to the
    // reader, since some fields are required on certain levels only.
    qv::LayoutFile read(int level = 1, qv::ContentSize size = {}) {
        return qv::readLayoutFile(dir.write("levelLoad" + std::to_string(level) + ".json", doc.dump()), level,
                                  size);
    }
};

TEST(LevelLayout, CommittedLayoutLoads) {
    Fixture f;
    auto file = f.read();
    ASSERT_TRUE(file.value) << file.error->text();
    EXPECT_EQ(file.value->numLaps, 2);
    ASSERT_TRUE(file.value->tutorialSensor);
    EXPECT_EQ(file.value->tutorialSensor->size(), 7u);
}

// The two fields count differently: JSON pointers number list entries from 0, error fields from 1.
// Removing /coinTableHorz/1/n must therefore be reported as coinTableHorz[2].n.
struct MissingField {
    const char* pointer;  // JSON pointer of the removed value
    const char* field;    // the field the error must name
};

class RejectsMissingField : public testing::TestWithParam<MissingField> {};

TEST_P(RejectsMissingField, NamingFileAndField) {
    Fixture f;
    json::json_pointer ptr(GetParam().pointer);
    // Erases by key from the enclosing object, so each case's pointer must end in a member name.
    // One ending in a list index would make erase throw.
    f.doc[ptr.parent_pointer()].erase(ptr.back());
    auto file = f.read();
    ASSERT_FALSE(file.value);
    EXPECT_EQ(file.error->field, GetParam().field);
    EXPECT_NE(file.error->file.find("levelLoad1.json"), std::string::npos);
    EXPECT_NE(file.error->text().find(GetParam().field), std::string::npos);
}

// Test names are made from the field, and gtest refuses duplicate names in a suite, so each case
// needs a field of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectsMissingField,
    testing::Values(MissingField{"/bgSound", "bgSound"},
                    MissingField{"/finishLine/yadjust", "finishLine.yadjust"},
                    MissingField{"/coinTableHorz/1/n", "coinTableHorz[2].n"},
                    MissingField{"/ballPit", "ballPit"},  // an empty list is still required
                    MissingField{"/miniMapTable/xScale", "miniMapTable.xScale"},
                    MissingField{"/tutorialSensor", "tutorialSensor"},  // level-only, but level 1 needs it
                    MissingField{"/levelBlockGround/0/physBody", "levelBlockGround[1].physBody"}),
    [](const auto& info) { return testsupport::caseName(info.param.field); });

TEST(LevelLayout, RejectsWrongKindsAndValues) {
    struct Case {
        const char* pointer;
        json value;
        const char* field;
    };
    // Each case breaks one value of an otherwise valid layout: a number out of range, an unknown
    // word, text for a number, a fraction for a count, a row of the wrong form. 1e300 has no
    // fraction but fits no integer type, so it must be refused before conversion.
    const Case cases[] = {{"/numLaps", 4, "numLaps"},
                          {"/carScale", 0, "carScale"},
                          {"/gravityType", "low", "gravityType"},
                          {"/checkPoints/0/x", "left", "checkPoints[1].x"},
                          {"/coinTableHorz/0/n", 2.5, "coinTableHorz[1].n"},
                          {"/coinTableHorz/0/n", 1e300, "coinTableHorz[1].n"},
                          {"/collTable/0", json::array({1}), "collTable[1]"},
                          {"/portalsOut", json::array(), "portalsOut"}};  // an entry without its exit
    for (const auto& c : cases) {
        Fixture f;
        f.doc[json::json_pointer(c.pointer)] = c.value;
        auto file = f.read();
        ASSERT_FALSE(file.value) << c.pointer;
        EXPECT_EQ(file.error->field, c.field);
    }
}

// Sizes may be texts that multiply _W or _H, the content width and height, by a factor. At 480 x
// 320, "_W*0.25" gives 120 and "_H*0.55" gives 176; at a width of 570 the first gives 142.5.
TEST(LevelLayout, SizesFollowTheContentSizeOfTheLoad) {
    Fixture f;
    f.doc["checkPoints"][0]["width"] = "_W*0.25";
    f.doc["checkPoints"][0]["height"] = "_H*0.55";
    auto small = f.read(1, {480, 320});
    ASSERT_TRUE(small.value);
    EXPECT_DOUBLE_EQ(small.value->checkPoints[0].width, 120);
    EXPECT_DOUBLE_EQ(small.value->checkPoints[0].height, 176);
    auto big = f.read(1, {570, 360});
    EXPECT_DOUBLE_EQ(big.value->checkPoints[0].width, 142.5);

    // A factor that is not a number must fail the load under the field's name, not pass as some
    // default size.
    f.doc["checkPoints"][0]["width"] = "_W*abc";
    auto bad = f.read();
    ASSERT_FALSE(bad.value);
    EXPECT_EQ(bad.error->field, "checkPoints[1].width");
}

TEST(LevelLayout, EmptyTimeOfAPathMoveMeansLeaveTheBlock) {
    Fixture f;
    ASSERT_GE(f.doc["transitionBackTable"].size(), 2u);
    // Only the first move is emptied; the second keeps its committed time and shows that the rule
    // applies entry by entry.
    f.doc["transitionBackTable"][0]["time"] = "";
    auto file = f.read();
    ASSERT_TRUE(file.value);
    EXPECT_FALSE(file.value->transitionBackTable[0].time);
    EXPECT_TRUE(file.value->transitionBackTable[1].time);
}

TEST(LevelLibrary, OneSharedWritableInstancePerLevel) {
    Fixture f;
    f.read();  // writes the copy
    qv::LevelLibrary lib(f.dir.path(), {480, 320});
    auto first = lib.levelLoad(1);
    ASSERT_TRUE(first);
    // Written through the first result and read back through the second. A caller's change to a
    // layout therefore lasts for later loads from the same library.
    first->gravityType = "zero";
    auto second = lib.levelLoad(1);
    EXPECT_EQ(first.value, second.value);
    EXPECT_EQ(second->gravityType, "zero");
}

TEST(LevelLibrary, SizesKeepTheContentSizeOfTheFirstLoad) {
    Fixture f;
    f.doc["checkPoints"][0]["width"] = "_W*0.05";
    f.read();
    qv::LevelLibrary lib(f.dir.path(), {480, 320});
    EXPECT_DOUBLE_EQ(lib.levelLoad(1)->checkPoints[0].width, 24);
    // Asked twice on purpose: 480 * 0.05 is 24, and the second load must give 24 again, not a size
    // scaled once more.
    EXPECT_DOUBLE_EQ(lib.levelLoad(1)->checkPoints[0].width, 24);
}

TEST(LevelLibrary, BadNumbersAndBrokenFilesAreErrorsNotCrashes) {
    TempDir dir;
    // The folder is still empty. Building the library on it must succeed, with the trouble showing
    // only when a level is asked for.
    qv::LevelLibrary lib(dir.path(), {});
    // 0 and 19 sit just outside the valid 1 to 18, and -3 covers a negative number.
    for (int n : {0, 19, -3}) {
        EXPECT_FALSE(lib.levelLoad(n));
        EXPECT_FALSE(lib.level(n));
    }
    auto absent = lib.levelLoad(4);
    ASSERT_FALSE(absent);
    EXPECT_NE(absent.error->text().find("levelLoad4.json"), std::string::npos);
    // Once the file is there, a later load succeeds.
    dir.write("levelLoad1.json", committed(1).dump());
    // The same library finds a file written after it was built, so files are read on request, not
    // at construction.
    EXPECT_TRUE(lib.levelLoad(1));
}

// Spells the levels out instead of reading them from the data, which gives the committed-data
// gravity test a fixed reference.
TEST(LevelDefaults, ZeroGravityExactlyOnLevels4_8_13_17) {
    for (int n = 1; n <= 18; ++n)
        EXPECT_EQ(qv::defaultGravityType(n), (n == 4 || n == 8 || n == 13 || n == 17) ? "zero" : "norm") << n;
}

}  // namespace
