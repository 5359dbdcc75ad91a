// Effects put on display objects, drawn by the headless renderer: the pixels that reach the screen.
#include "engine/fx/paints.hpp"

#include <gtest/gtest.h>

#include "engine/display/display.hpp"
#include "engine/testing/harness.hpp"
#include "tests/engine_fx/fx_test_util.hpp"

using namespace engine;
using fxtest::at;
using fxtest::fixture;
using fxtest::Px;

namespace {

// The harness draws 2 output pixels per content unit.
PixelImage drawn(engine::testing::Harness& h) {
    h.engine().render();
    return h.engine().renderer().readPixels();
}

bool near(Px a, Px b, int tolerance = 2) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

}  // namespace

TEST(FxPaints, InvertOnAnImageShowsTheInvertedQuarters) {
    engine::testing::Harness h;
    // quad.png: red, green / blue, white quarters; 40 x 40 content at (100, 100) covers pixels 160..240.
    auto img = display::newImageRect(nullptr, fixture("quad.png"), 40, 40);
    img->x = img->y = 100;
    ASSERT_TRUE(fx::setFilter(*img, fx::Filter::invert()));
    PixelImage out = drawn(h);
    EXPECT_TRUE(near(at(out, 180, 180), Px{0, 255, 255, 255}));
    EXPECT_TRUE(near(at(out, 220, 180), Px{255, 0, 255, 255}));
    EXPECT_TRUE(near(at(out, 180, 220), Px{255, 255, 0, 255}));
    EXPECT_TRUE(near(at(out, 220, 220), Px{0, 0, 0, 255}));
    fx::clearEffect(*img);
    out = drawn(h);
    EXPECT_TRUE(near(at(out, 180, 180), Px{255, 0, 0, 255}));
}

TEST(FxPaints, PixelateBlocksAreInTheObjectsContentUnits) {
    engine::testing::Harness h;
    auto img = display::newImageRect(nullptr, fixture("quad.png"), 40, 40);
    img->x = img->y = 100;
    // Blocks of 20 units on a 40-unit image of 4 pixels: 2-pixel blocks, the quarters stay as they are.
    fx::setFilter(*img, fx::Filter::pixelate(20));
    PixelImage out = drawn(h);
    EXPECT_TRUE(near(at(out, 170, 170), Px{255, 0, 0, 255}));
    EXPECT_TRUE(near(at(out, 230, 230), Px{255, 255, 255, 255}));
    // Blocks of 40 units: one block, the mean of the four quarters everywhere.
    fx::setFilter(*img, fx::Filter::pixelate(40));
    out = drawn(h);
    for (auto [x, y] : {std::pair{170, 170}, {230, 170}, {170, 230}, {230, 230}})
        EXPECT_TRUE(near(at(out, x, y), Px{128, 128, 128, 255})) << x << "," << y;
}

TEST(FxPaints, GreyscaleAndTintChainInOrder) {
    engine::testing::Harness h;
    auto img = display::newImageRect(nullptr, fixture("quad.png"), 40, 40);
    img->x = img->y = 100;
    fx::setFilter(*img, {fx::Filter::greyscale(), fx::Filter::tint(Color{1, 0, 0, 1})});
    PixelImage out = drawn(h);
    EXPECT_TRUE(near(at(out, 180, 180), Px{76, 0, 0, 255}));   // red's luma, then only red kept
    EXPECT_TRUE(near(at(out, 220, 220), Px{255, 0, 0, 255}));  // white
}

TEST(FxPaints, VividLightCompositeOfTwoFilesAtAnAlpha) {
    engine::testing::Harness h;
    auto img = display::newImageRect(nullptr, fixture("base.png"), 40, 40);
    img->x = img->y = 100;
    fx::setComposite(*img, fixture("base.png"), fixture("pattern.png"), 0.8);
    PixelImage out = drawn(h);
    EXPECT_TRUE(near(at(out, 200, 200), Px{194, 224, 61, 255}, 1));
    // The same inputs share one texture.
    std::size_t textures = h.engine().renderer().cachedCount();
    auto second = display::newImageRect(nullptr, fixture("base.png"), 10, 10);
    fx::setComposite(*second, fixture("base.png"), fixture("pattern.png"), 0.8);
    drawn(h);
    EXPECT_EQ(h.engine().renderer().cachedCount(), textures);
}

TEST(FxPaints, ACompositeWithAMissingDecalWarnsOnceAndShowsTheBase) {
    fxtest::Warnings w;
    engine::testing::Harness h;
    auto img = display::newImageRect(nullptr, fixture("base.png"), 40, 40);
    img->x = img->y = 100;
    fx::setComposite(*img, fixture("base.png"), fixture("no-such-decal.png"), 0.8);
    drawn(h);
    PixelImage out = drawn(h);
    EXPECT_TRUE(near(at(out, 200, 200), Px{204, 102, 51, 255}, 1));
    EXPECT_EQ(w.count("no-such-decal"), 1);
}

TEST(FxPaints, AFilterNeedsAnImage) {
    fxtest::Warnings w;
    engine::testing::Harness h;
    auto rect = display::newRect(nullptr, 100, 100, 20, 20);
    rect->name = "plain";
    EXPECT_FALSE(fx::setFilter(*rect, fx::Filter::invert()));
    EXPECT_FALSE(rect->fill.source);
    EXPECT_EQ(w.count("plain"), 1);
    // A shape with an image fill takes it.
    rect->fill = Paint::imageFill(fixture("quad.png"));
    EXPECT_TRUE(fx::setFilter(*rect, fx::Filter::invert()));
}

TEST(FxPaints, ARadialGradientRedrawnOnChangeKeepsOneTexture) {
    engine::testing::Harness h;
    auto rect = display::newRect(nullptr, 100, 100, 60, 60);
    fx::RadialGradientDef def;
    def.color1 = Color{0, 0, 0, 1};
    def.color2 = Color{1, 1, 1, 1};
    def.outerRadius = 0.375;
    def.innerRadius = 0.1;
    auto paint = fx::setRadialGradient(*rect, def);
    drawn(h);
    std::size_t textures = h.engine().renderer().cachedCount();
    Px before = at(drawn(h), 200 + 30, 200);  // a quarter of the way out from the centre
    for (int step = 0; step < 23; ++step) {
        def.outerRadius += 0.01;
        paint->set(def);
        drawn(h);
    }
    EXPECT_EQ(h.engine().renderer().cachedCount(), textures);
    Px after = at(drawn(h), 230, 200);
    EXPECT_GT(after[0], before[0] + 10);  // a wider glow: brighter at the same spot
}

TEST(FxPaints, AGradientMadeAgainLetsTheOldTextureGo) {
    engine::testing::Harness h;
    fx::RadialGradientDef def;
    auto first = display::newRect(nullptr, 100, 100, 60, 60);
    fx::setRadialGradient(*first, def);
    drawn(h);
    std::size_t textures = h.engine().renderer().cachedCount();
    // A scene built again: the old rectangle goes, a new one with its own gradient comes.
    for (int visit = 0; visit < 3; ++visit) {
        first->removeSelf();
        first.reset();
        first = display::newRect(nullptr, 100, 100, 60, 60);
        fx::setRadialGradient(*first, def);
        drawn(h);
        EXPECT_EQ(h.engine().renderer().cachedCount(), textures);
    }
}

TEST(FxPaints, SunbeamsFillTheObjectsBox) {
    engine::testing::Harness h;
    auto img = display::newImageRect(nullptr, fixture("quad.png"), 40, 40);
    img->x = img->y = 100;
    fx::setSunbeams(*img, fx::SunbeamsDef{0.5, 0.5, 1, 0});
    PixelImage out = drawn(h);
    Px centre = at(out, 200, 200), corner = at(out, 162, 162);
    EXPECT_GT(centre[0], 200);  // the bright core over the black background
    EXPECT_LT(corner[0], 30);   // the quad's own red quarter is gone: the fill replaces it
}
