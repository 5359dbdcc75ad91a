// The five car records and where their wheels sit.
#include "levels/cars.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Cars, FiveRecordsByNumber) {
    ASSERT_EQ(qv::cars().size(), 5u);
    const char* names[] = {"quorPod", "tumbler", "silhouette", "mcQuor", "vuzer"};
    for (int n = 1; n <= 5; ++n) {
        const auto& c = qv::car(n);
        // Car numbers count from 1 and the array from 0, so car 2 is checked against names[1],
        // "tumbler".
        EXPECT_EQ(c.name, names[n - 1]);
        EXPECT_EQ(c.carAccelSound, "sounds/engineStart" + std::to_string(n) + ".ogg");
        EXPECT_EQ(c.carDecelSound, "sounds/engineStop" + std::to_string(n) + ".ogg");
        EXPECT_EQ(c.carCruiseSound, "sounds/engineCruise" + std::to_string(n) + ".ogg");
        EXPECT_EQ(c.carBody3Image, "images/playerSpriteBlank.png");
        EXPECT_EQ(c.wheelAlpha, 1);
        EXPECT_EQ(c.carBodyWidth, c.carBody2Width);
        EXPECT_EQ(c.carBodyHeight, c.carBody2Height);
    }
    // A car number out of range still gives a car to race.
    EXPECT_EQ(qv::car(0).name, "quorPod");
    // 0 and 6 are the nearest numbers outside 1 to 5, and both fall back to the first car.
    EXPECT_EQ(qv::car(6).name, "quorPod");
}

TEST(Cars, TumblerGoldLayers) {
    const auto& c = qv::car(2);
    EXPECT_EQ(c.carBodyImageGold, "images/cars/tumblerBody1Gold.png");
    EXPECT_EQ(c.carBody2ImageGold, "images/cars/tumblerBody2Gold.png");
    EXPECT_EQ(c.carBodyWidth, 56);
    EXPECT_EQ(c.carBodyHeight, 28);
}

// Mirroring negates each offset and swaps the two, so left.back is -right.front = -39 and
// left.front is -right.back = 41. Negating without swapping would put the back wheel at 41.
TEST(Cars, WheelsSwapSidesWhenRacingLeftwards) {
    const auto& c = qv::car(3);
    qv::WheelOffsets right = qv::wheelOffsets(c, 1);
    EXPECT_EQ(right.back, -41);
    EXPECT_EQ(right.front, 39);
    qv::WheelOffsets left = qv::wheelOffsets(c, -1);
    EXPECT_EQ(left.back, -39);  // 39 behind the body's centre
    EXPECT_EQ(left.front, 41);  // 41 ahead
}

TEST(Cars, BodyHeightAboveTheAxle) {
    EXPECT_EQ(qv::car(4).bodyGroupOrg, 2);
    EXPECT_EQ(qv::car(2).bodyGroupOrg, 0);
    EXPECT_EQ(qv::car(1).bodyGroupOrg, -1);
}

TEST(Cars, BodyOutlineAndItsHull) {
    const auto& c = qv::car(5);
    const std::array<double, 12> shape = {27.5, 9.75, -27.5, 9.75, -27.5, -6, -15, -5, 15, -5, 27.5, -6};
    EXPECT_EQ(c.carShape, shape);
    // The outline is six x, y pairs. The hull keeps the four outer corners and drops (-15, -5) and
    // (15, -5), which lie inside the edge at y -6. The comparison is exact, so the starting corner
    // and the order count too.
    const std::array<double, 8> hull = {-27.5, -6, 27.5, -6, 27.5, 9.75, -27.5, 9.75};
    EXPECT_EQ(qv::carHullShape(c), hull);
}

TEST(Cars, BoostOverlaySheetAndSequences) {
    for (const auto& c : qv::cars()) {
        EXPECT_EQ(c.spriteLayout1.width, 50);
        EXPECT_EQ(c.spriteLayout1.height, 42.5);
        // The numbers must agree: 150 / 50 gives 3 columns and 255 / 42.5 gives 6 rows, which
        // makes 18 frames.
        EXPECT_EQ(c.spriteLayout1.numFrames, 18);
        EXPECT_EQ(c.spriteLayout1.sheetContentWidth, 150);
        EXPECT_EQ(c.spriteLayout1.sheetContentHeight, 255);
        ASSERT_EQ(c.spriteSequence1.size(), 4u);
        // Sequences are read by position here, so the size check above has to stop the test before
        // a shorter list is indexed.
        const auto& boosting = c.spriteSequence1[3];
        EXPECT_EQ(boosting.name, "boosting");
        EXPECT_EQ(boosting.start, 5);
        EXPECT_EQ(boosting.count, 3);
        EXPECT_EQ(boosting.time, 500);
        EXPECT_EQ(boosting.loopCount, 0);
        EXPECT_EQ(c.spriteSequence1[2].name, "noBoost");
        EXPECT_EQ(c.spriteSequence1[2].start, 9);
    }
    EXPECT_EQ(qv::car(4).carBody3Width, 52);
}

}  // namespace
