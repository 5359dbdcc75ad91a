// Every level's committed data loads, with the values the catalogue fixes.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <set>

#include "levels/level_library.hpp"

namespace {

// The shared library over the committed data; a level that fails to load fails the test that asks.
struct Library {
    // Sizes written relative to the content size resolve against 480 x 320 here, so expectations
    // about them hold for that size only.
    qv::LevelLibrary lib{std::filesystem::path(QUORVEX_RESOURCE_DIR) / "levels" / "data", {480, 320}};
    // Turns a load error into an exception carrying the error's text. Callers can then use -> on
    // the result without checking it first, and gtest reports the exception as a failure of the
    // test that asked.
    qv::Loaded<qv::LevelLoad> levelLoad(int n) {
        auto l = lib.levelLoad(n);
        if (!l) throw std::runtime_error(l.error->text());
        return l;
    }
    qv::Loaded<const qv::LevelShape> level(int n) {
        auto l = lib.level(n);
        if (!l) throw std::runtime_error(l.error->text());
        return l;
    }
};

// A function-local static, built on first use and shared by the tests here. Layouts come back as
// one writable instance per level, so these tests must only read them: a write in one test would
// show up in the next.
Library& library() {
    static Library lib;
    return lib;
}

// Goes through lib directly instead of the throwing wrappers, so that a failed load prints its own
// error text through ASSERT_TRUE.
TEST(AllLevels, EveryShapeAndLayoutLoads) {
    for (int n = 1; n <= qv::kLevelCount; ++n) {
        auto shape = library().lib.level(n);
        ASSERT_TRUE(shape) << shape.error->text();
        auto layout = library().lib.levelLoad(n);
        ASSERT_TRUE(layout) << layout.error->text();
        qv::LevelPhysics p = shape->physicsData(1);
        for (const char* body : {"levelGround", "levelCeiling", "levelWalls"})
            EXPECT_FALSE(p.get(body).empty()) << n << body;
    }
}

// The expected words come from defaultGravityType, whose own list of levels is pinned by
// LevelDefaults in the layout tests.
TEST(AllLevels, LoadedGravityIsZeroExactlyOnLevels4_8_13_17) {
    for (int n = 1; n <= qv::kLevelCount; ++n) {
        auto layout = library().levelLoad(n);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->gravityType, qv::defaultGravityType(n)) << "level " << n;
    }
}

TEST(AllLevels, TrackFrictionIsIceOnLevel6Only) {
    for (int n = 1; n <= qv::kLevelCount; ++n) {
        qv::LevelPhysics p = library().level(n)->physicsData();
        // Looking up a body the level lacks gives an empty list, so the inner loop checks nothing
        // for it and a level without a blue path still passes.
        for (const char* body : {"levelGround", "levelCeiling", "bluePathGround", "bluePath"})
            for (const auto& f : p.get(body)) {
                // Level 6 must give 0.15 and level 7, like the rest, 3. ASSERT stops at the first
                // wrong fixture, which keeps one bad level from flooding the log.
                ASSERT_DOUBLE_EQ(f.friction, n == 6 ? 0.15 : 3) << "level " << n << " " << body;
                ASSERT_DOUBLE_EQ(f.density, 2);
                ASSERT_DOUBLE_EQ(f.bounce, 0);
            }
    }
}

TEST(AllLevels, RaceRulesOfLevels2_11_13) {
    auto l2 = library().levelLoad(2);
    EXPECT_EQ(l2->numLaps, 2);
    EXPECT_EQ(l2->carScale, -1);
    auto l13 = library().levelLoad(13);
    EXPECT_EQ(l13->numLaps, 1);
    EXPECT_EQ(l13->lapCounterAlpha, 0);
    EXPECT_EQ(l13->stopLightType, "round");
    auto l11 = library().levelLoad(11);
    EXPECT_EQ(l11->numLaps, 2);
    // Exit 4 stands on exit 2's spot, unseen, and still belongs to entry 4 by position.
    ASSERT_GE(l11->portalsOut.size(), 5u);
    // Indices count from 0, so [3] is exit 4 and [1] is exit 2. The size assertion must come
    // first, since reading beyond the end of the list is undefined.
    EXPECT_EQ(l11->portalsOut[3].x, l11->portalsOut[1].x);
    EXPECT_EQ(l11->portalsOut[3].y, l11->portalsOut[1].y);
    EXPECT_EQ(l11->portalsOut[3].alpha, 0);
    // The fourth exit carries number 2, so portalNum cannot stand in for the position in the list.
    EXPECT_EQ(l11->portalsOut[3].portalNum, 2);
}

TEST(AllLevels, Level9HasNoBillboardsAndNoBackground_Level11NoBackground) {
    auto l9 = library().levelLoad(9);
    EXPECT_FALSE(l9->ads);
    EXPECT_TRUE(l9->bgTable.empty());
    EXPECT_TRUE(library().levelLoad(11)->bgTable.empty());
    for (int n = 1; n <= qv::kLevelCount; ++n)
        if (n != 9) {
            EXPECT_TRUE(library().levelLoad(n)->ads) << n;
        }
}

TEST(AllLevels, PortalEntriesHaveExitsAndPathBlocksNameShapeBodies) {
    for (int n = 1; n <= qv::kLevelCount; ++n) {
        auto l = library().levelLoad(n);
        // Entries pair with exits by position, so each entry's index needs an exit; spare exits
        // are allowed. Three entries with two exits would fail.
        EXPECT_GE(l->portalsOut.size(), l->portalsIn.size()) << n;
        qv::LevelPhysics p = library().level(n)->physicsData();
        for (const auto* list : {&l->levelBlockGround, &l->levelBlockCeiling})
            for (const auto& b : *list)
                if (auto* name = std::get_if<std::string>(&b.physBody)) {
                    // physBody can hold other kinds of value than a name; only names are looked
                    // up. A misspelt name gives an empty list rather than an error, which is why
                    // emptiness is the test.
                    EXPECT_FALSE(p.get(*name).empty()) << n << *name;
                }
    }
}

// Comparing has_value() with the condition catches both faults: a field missing from its level and
// one present where it does not belong. Level 18, for example, needs all of these except
// tutorialSensor.
TEST(AllLevels, LevelOnlyFieldsOnTheirLevels) {
    for (int n = 1; n <= qv::kLevelCount; ++n) {
        auto l = library().levelLoad(n);
        EXPECT_EQ(l->tutorialSensor.has_value(), n == 1) << n;
        EXPECT_EQ(l->lockBlockTable2.has_value(), n == 5 || n == 10 || n == 18) << n;
        EXPECT_EQ(l->enemyLoad.has_value(), n == 9 || n == 18) << n;
        EXPECT_EQ(l->gravitySwitch.has_value(), n == 18) << n;
    }
}

}  // namespace

namespace {

// Width and height from a PNG file's header; {0, 0} when the file is missing or not a PNG.
std::array<unsigned, 2> pngSize(const std::string& relative) {
    std::ifstream in(std::filesystem::path(QUORVEX_RESOURCE_DIR) / relative, std::ios::binary);
    // A PNG opens with an 8-byte signature, then the first chunk's 4-byte length and 4-byte type,
    // which puts width at byte 16 and height at byte 20; 24 bytes cover both.
    unsigned char h[24] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G')
        return {0, 0};
    // PNG numbers are stored high byte first: bytes 0, 0, 1, 224 give 256 + 224 = 480. Widening to
    // unsigned before the shift keeps a high top byte from overflowing a signed int.
    auto be = [&](int at) {
        return (unsigned{h[at]} << 24) | (unsigned{h[at + 1]} << 16) | (unsigned{h[at + 2]} << 8) | h[at + 3];
    };
    return {be(16), be(20)};
}

// Pictures the race names itself: the boss levels' path overlay is laid over the minimap at its size, so
// it must have the minimap picture's shape; level 5's two backdrops swap in place and cover 5600 x 3200.
TEST(AllLevels, PicturesTheRaceNamesFitWhatTheyOverlay) {
    for (int n : {9, 18}) {
        auto layout = library().levelLoad(n);
        const auto map = pngSize(layout->miniMapTable.image);
        // Must come before the comparison: two missing files would both give {0, 0} and pass as
        // equal.
        ASSERT_NE(map[0], 0u) << n;
        EXPECT_EQ(pngSize("levels/level" + std::to_string(n) + "/miniMapPath.png"), map) << n;
    }
    const auto bg1 = pngSize("levels/level5/addedBg1.png");
    ASSERT_NE(bg1[0], 0u);
    EXPECT_EQ(pngSize("levels/level5/addedBg2.png"), bg1);
    // Cross-multiplied to compare the proportions without division or rounding. A 1400 x 800
    // picture passes, as both sides come to 4480000.
    EXPECT_EQ(bg1[0] * 3200, bg1[1] * 5600u);
    auto five = library().levelLoad(5);
    ASSERT_TRUE(five->miniMapTable.image2);
    const auto thumb = pngSize(*five->miniMapTable.image2);
    EXPECT_EQ(thumb[0], static_cast<unsigned>(*five->miniMapTable.image2W));
    EXPECT_EQ(thumb[1], static_cast<unsigned>(*five->miniMapTable.image2H));
}

}  // namespace
