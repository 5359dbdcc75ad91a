// Shape modules: fresh scaled records per call, body lookup, and rejection of broken polygons.
#include <gtest/gtest.h>

#include "levels/level_layout_read.hpp"
#include "levels/level_library.hpp"
#include "tests/support/case_name.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using testsupport::TempDir;

// Polygons are flat x, y lists, clockwise with y pointing down. levelGround has two fixtures, so
// order and indices can be checked, and spinnerBody has only a circle, so radius and empty shape
// can. A filter lists category, mask and group in that order.
const char* kShape = R"({"bodies": [
  {"name": "levelGround", "density": 2, "friction": 3, "bounce": 0, "filter": [1, 65535, 0],
   "polygons": [[0, 0, 100, 0, 100, 50, 0, 50], [100, 0, 200, 20, 150, 60]]},
  {"name": "levelCeiling", "density": 2, "friction": 3, "bounce": 0, "filter": [1, 65535, 0],
   "polygons": [[-10, -10, 10, -10, 0, 10]]},
  {"name": "spinnerBody", "density": 1, "friction": 0.5, "bounce": 1, "filter": [2, 3, -1],
   "polygons": [], "circles": [12.5]}
]})";

// Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a function
// that returns one. After a failed read the caller gets an empty shape, and its own checks must
// cope with that.
qv::LevelShape load(const TempDir& dir, const std::string& text) {
    auto file = qv::readShapeFile(dir.write("level1.json", text));
    EXPECT_TRUE(file.value) << (file.error ? file.error->text() : "");
    return file.value ? *file.value : qv::LevelShape{};
}

TEST(LevelShape, DefaultScaleIsOneAndEveryCallIsFresh) {
    TempDir dir;
    qv::LevelShape shape = load(dir, kShape);
    qv::LevelPhysics a = shape.physicsData();
    qv::LevelPhysics b = shape.physicsData(1);
    ASSERT_EQ(a.get("levelGround").size(), 2u);
    // Leaving the scale out must give the same numbers as passing 1.
    EXPECT_EQ(a.get("levelGround")[0].shape, b.get("levelGround")[0].shape);

    qv::LevelPhysics twice = shape.physicsData(2);
    // Each coordinate is multiplied by the scale: the triangle 100, 0, 200, 20, 150, 60 doubles to
    // these values. The circle's radius scales too, from 12.5 to 25.
    EXPECT_EQ(twice.get("levelGround")[1].shape, (std::vector<double>{200, 0, 400, 40, 300, 120}));
    EXPECT_DOUBLE_EQ(*twice.get("spinnerBody")[0].radius, 25);

    // Changing one result, or scaling, leaves the module's numbers alone.
    a.data["levelGround"][0].shape[0] = 999;
    // Taken after one result was overwritten and another scaled by 2. Had physicsData handed out
    // its stored records, the 999 or the doubled numbers would show up here.
    qv::LevelPhysics again = shape.physicsData(1);
    EXPECT_EQ(again.get("levelGround")[0].shape, (std::vector<double>{0, 0, 100, 0, 100, 50, 0, 50}));
    EXPECT_DOUBLE_EQ(*again.get("spinnerBody")[0].radius, 12.5);
}

TEST(LevelShape, GetReturnsTheBodysFixturesInOrderWithTheirMaterials) {
    TempDir dir;
    qv::LevelPhysics p = load(dir, kShape).physicsData();
    const auto& ground = p.get("levelGround");
    ASSERT_EQ(ground.size(), 2u);
    // Counts numbers, not vertices: the rectangle's four corners make 8 and the triangle's three
    // make 6.
    EXPECT_EQ(ground[0].shape.size(), 8u);
    EXPECT_EQ(ground[1].shape.size(), 6u);
    EXPECT_EQ(p.get("levelCeiling").size(), 1u);
    const auto& spinner = p.get("spinnerBody")[0];
    EXPECT_TRUE(spinner.shape.empty());
    EXPECT_DOUBLE_EQ(spinner.friction, 0.5);
    EXPECT_EQ(spinner.filter.categoryBits, 2);
    EXPECT_EQ(spinner.filter.groupIndex, -1);
    // A body the level does not define yields nothing and is no error.
    EXPECT_TRUE(p.get("levelWalls").empty());
    // Checked after the lookup of levelWalls: a missed lookup must not add an empty entry, as
    // operator[] on a map would.
    EXPECT_EQ(p.data.size(), 3u);
}

TEST(LevelShape, FixtureIdsAreEmptyTexts) {
    TempDir dir;
    qv::LevelPhysics p = load(dir, kShape).physicsData();
    // A fixture without an id, an index past the end and an unknown body give the same empty text,
    // so a caller cannot tell them apart by the answer.
    EXPECT_EQ(p.getFixtureId("levelGround", 1), "");
    EXPECT_EQ(p.getFixtureId("levelGround", 3), "");
    EXPECT_EQ(p.getFixtureId("noSuchBody", 1), "");
}

// The files hold no ids, so a module made with them shows that each index finds its own fixture's.
TEST(LevelShape, GetFixtureIdAnswersTheNumberedFixturesOwnId) {
    qv::Fixture first, second, third;
    first.pe_fixture_id = "groundA";
    second.pe_fixture_id = "groundB";
    third.pe_fixture_id = "ceiling";
    qv::LevelShape shape({{"levelGround", {first, second}}, {"levelCeiling", {third}}},
                         {"levelGround", "levelCeiling"});
    // Scaled by 2 to show that ids are carried over to the scaled records unchanged.
    qv::LevelPhysics p = shape.physicsData(2);
    EXPECT_EQ(p.getFixtureId("levelGround", 1), "groundA");
    EXPECT_EQ(p.getFixtureId("levelGround", 2), "groundB");
    EXPECT_EQ(p.getFixtureId("levelCeiling", 1), "ceiling");
    // levelGround has indices 1 and 2, so 0 and 3 test the nearest values on either side.
    EXPECT_EQ(p.getFixtureId("levelGround", 0), "") << "indices count from 1";
    EXPECT_EQ(p.getFixtureId("levelGround", 3), "");
    EXPECT_EQ(p.getFixtureId("levelWalls", 1), "");
}

// One faulty polygon: what names the test, polygon is JSON text spliced into a file, and complaint
// is a word the error message must contain.
struct BrokenPolygon {
    const char* what;
    const char* polygon;
    const char* complaint;
};

class RejectsBrokenPolygon : public testing::TestWithParam<BrokenPolygon> {};

TEST_P(RejectsBrokenPolygon, NamingFileAndField) {
    TempDir dir;
    std::string text =
        std::string(R"({"bodies": [{"name": "levelGround", "density": 2, "friction": 3, "bounce": 0,
        "filter": [1, 65535, 0], "polygons": [[0, 0, 10, 0, 10, 10], )") +
        GetParam().polygon + "]}]}";
    auto file = qv::readShapeFile(dir.write("level7.json", text));
    ASSERT_FALSE(file.value) << GetParam().what;
    // The broken polygon follows a good triangle, and error fields count from 1, hence
    // polygons[2]. This also shows that checking goes on beyond the first polygon.
    EXPECT_EQ(file.error->field, "bodies[1].polygons[2]");
    EXPECT_NE(file.error->text().find("level7.json"), std::string::npos);
    // Looks for the particular complaint, so a polygon turned down for a different reason still
    // fails the test.
    EXPECT_NE(file.error->message.find(GetParam().complaint), std::string::npos) << file.error->message;
}

// Each polygon should have one fault only. The nine-vertex one is convex and clockwise, its edge
// slopes rising steadily from 0 to 0.7, so just the count is wrong. The concave one turns back at
// (5, 2). The repeated vertex makes an edge of no length, and five numbers leave an x without its
// y.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectsBrokenPolygon,
    testing::Values(BrokenPolygon{"two vertices", "[0, 0, 10, 0]", "vertices"},
                    BrokenPolygon{"nine vertices",
                                  "[0,0, 1,0, 2,0.1, 3,0.3, 4,0.6, 5,1, 6,1.5, 7,2.1, 8,2.8]", "vertices"},
                    BrokenPolygon{"anticlockwise on screen", "[0, 0, 0, 10, 10, 10, 10, 0]", "clockwise"},
                    BrokenPolygon{"concave", "[0, 0, 10, 0, 5, 2, 10, 10, 0, 10]", "convex"},
                    BrokenPolygon{"repeated vertex", "[0, 0, 10, 0, 10, 0, 10, 10]", "edge"},
                    BrokenPolygon{"odd count", "[0, 0, 10, 0, 10]", "odd"},
                    BrokenPolygon{"text in place of a number", "[0, 0, \"a\", 0, 10, 10]", "numbers"}),
    [](const auto& info) { return testsupport::caseName(info.param.what); });

TEST(LevelShape, RejectsBodyWithoutMaterialNamingIt) {
    TempDir dir;
    // Friction is the one thing left out. The empty polygon list keeps a polygon fault from being
    // reported in its place.
    auto file = qv::readShapeFile(dir.write(
        "level2.json",
        R"({"bodies": [{"name": "levelGround", "density": 2, "bounce": 0, "filter": [1, 65535, 0], "polygons": []}]})"));
    ASSERT_FALSE(file.value);
    EXPECT_EQ(file.error->field, "bodies[1].friction");
    EXPECT_EQ(file.error->message, "missing");
}

TEST(LevelShape, UnreadableAndMalformedFilesAreReported) {
    TempDir dir;
    auto missing = qv::readShapeFile(dir.path() / "absent.json");
    ASSERT_FALSE(missing.value);
    EXPECT_NE(missing.error->text().find("absent.json"), std::string::npos);
    // The text stops inside the list, so the parser fails; that failure must come back as an error
    // value and not escape as an exception.
    auto malformed = qv::readShapeFile(dir.write("level3.json", "{\"bodies\": [ "));
    ASSERT_FALSE(malformed.value);
    EXPECT_NE(malformed.error->message.find("JSON"), std::string::npos);
}

}  // namespace
