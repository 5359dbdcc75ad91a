// Catalogue sizes, the finishes' base tints and the image paths.
#include <gtest/gtest.h>

#include "app/state/globals.hpp"

namespace qv {
namespace {

// Builds the paint, wheel, decal, rank and letter tables, checks their sizes, chosen entries and
// image paths, and then checks that two set functions put them into a Globals. Colour entries are
// numbered from 1 while the vectors are indexed from 0, so entry 20 is read from element 19.
TEST(Catalogues, SizesMatchTheCountsThatIndexThem) {
    EXPECT_EQ(makeColorTable().size(), 25u);
    EXPECT_EQ(makeWheelTable().size(), 20u);
    EXPECT_EQ(makeDecalTable().size(), 20u);
    EXPECT_EQ(makeRankTable().size(), 20u);
}

TEST(Catalogues, ColourEntries) {
    auto c = makeColorTable();
    struct Case {
        int entry;
        Rgb rgb;
    };
    for (Case k : {Case{1, {1, 1, 1}}, Case{7, {0.039, 0.57, 0}}, Case{12, {0.83, 0.69, 0.22}},
                   Case{19, {0.72, 0.27, 0.07}}, Case{21, {1, 0, 0}}, Case{22, {0, 0, 0.78}}})
        EXPECT_EQ(c[k.entry - 1], k.rgb) << k.entry;
    // Finishes drawn specially start from white.
    for (int entry : {20, 23, 24, 25}) EXPECT_EQ(c[entry - 1], (Rgb{1, 1, 1})) << entry;
}

TEST(Catalogues, PathsAndLetterRows) {
    EXPECT_EQ(makeWheelTable().front(), "images/cars/wheels/wheel1.png");
    EXPECT_EQ(makeWheelTable().back(), "images/cars/wheels/wheel20.png");
    // Element 4 is the fifth pattern: the number in the path is the index plus one.
    EXPECT_EQ(makeDecalTable()[4], "images/cars/decals/pattern5.png");
    EXPECT_EQ(makeRankTable().back(), "images/ranks/rank20.png");

    auto letters = makeLetterTable();
    // Stops the test on a wrong size, since indexing past the end of a vector is undefined.
    ASSERT_EQ(letters.size(), 3u);
    EXPECT_EQ(letters[2], (std::vector<std::string>{"Q", "U", "O", "R", "B", "A", "L", "L"}));
    auto prize = makeLetterTable2();
    ASSERT_EQ(prize.size(), 3u);
    EXPECT_EQ(prize[0], (std::vector<std::string>{"5", "0", "0", "0", "P", "H", "Y", "R", "E"}));
}

TEST(Catalogues, MenuLoadSetsThemOnTheTable) {
    Globals g;
    EXPECT_TRUE(g.colorTable.empty());
    // The colour table was empty just above, so its 25 entries can only come from these calls.
    setPaintCatalogues(g);
    setRankAndLetterCatalogues(g);
    EXPECT_EQ(g.colorTable.size(), 25u);
    EXPECT_EQ(g.decalTable.size(), 20u);
    EXPECT_EQ(g.rankTable.size(), 20u);
    EXPECT_EQ(g.letterTable2.size(), 3u);
}

}  // namespace
}  // namespace qv
