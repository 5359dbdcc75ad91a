// Content size from the device's pixel size, and the letterbox mapping between screen and content.
#include "engine/display/content_area.hpp"

#include <gtest/gtest.h>

#include "engine/display/display.hpp"
#include "engine/testing/harness.hpp"

using namespace engine;

TEST(ContentArea, SizeFromPixelSize) {
    struct Case {
        double pw, ph, w, h;
    };
    const Case cases[] = {
        {320, 480, 320, 480},
        {480, 800, 320, 533.333333333},
        {600, 1024, 320, 546.133333333},
        {720, 1280, 360, 640},
        {1080, 1920, 360, 640},
        {1440, 3040, 360, 760},
        {1536, 2048, 360, 540},
        {240, 320, 360, 540},
        {740, 1000, 370, 500},   // ratio exactly 0.74 is not squarish: step 2 stands
        {200, 400, 320, 640},    // smaller than 320 x 480: step 1, scaled up
        {640, 960, 320, 480},    // step 2 exactly
        {1200, 1920, 400, 640},  // step 3
    };
    for (const auto& c : cases) {
        ContentSize s = chooseContentSize(c.pw, c.ph);
        EXPECT_NEAR(s.width, c.w, 1e-6) << c.pw << "x" << c.ph;
        EXPECT_NEAR(s.height, c.h, 1e-6) << c.pw << "x" << c.ph;
        EXPECT_GE(s.width, 320) << c.pw << "x" << c.ph;
        EXPECT_GE(s.height, 480) << c.pw << "x" << c.ph;
    }
}

TEST(ContentArea, LandscapeLetterboxAndScreenMapping) {
    ContentArea a;
    a.configure(1280, 720);  // a 16:9 phone held sideways
    EXPECT_DOUBLE_EQ(a.width(), 640);
    EXPECT_DOUBLE_EQ(a.height(), 360);
    EXPECT_DOUBLE_EQ(a.scale(), 2);
    a.fit(1600, 720);  // a wider window: bars at the sides
    EXPECT_DOUBLE_EQ(a.scale(), 2);
    EXPECT_DOUBLE_EQ(a.offsetX(), 160);
    EXPECT_DOUBLE_EQ(a.offsetY(), 0);
    EXPECT_DOUBLE_EQ(a.screenOriginX(), -80);
    Vec2 c = a.screenToContent({160, 0});
    EXPECT_DOUBLE_EQ(c.x, 0);
    Vec2 back = a.contentToScreen(a.screenToContent({777, 333}));
    EXPECT_DOUBLE_EQ(back.x, 777);
    EXPECT_DOUBLE_EQ(back.y, 333);
}

TEST(ContentArea, HarnessScreenGivesContentWAndH) {
    engine::testing::HarnessOptions o;
    o.pixelWidth = 2048;
    o.pixelHeight = 1536;  // 4:3
    engine::testing::Harness h(o);
    EXPECT_DOUBLE_EQ(display::contentWidth(), 540);
    EXPECT_DOUBLE_EQ(display::contentHeight(), 360);
}
