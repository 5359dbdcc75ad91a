// The fill effects' pixel operations on small images of known values.
#include "engine/fx/pixels.hpp"

#include <gtest/gtest.h>

#include "engine/fx/generators.hpp"
#include "tests/engine_fx/fx_test_util.hpp"

using namespace engine;
using fxtest::at;
using fxtest::image;
using fxtest::Px;

// Runs the fill effects on images of a few pixels whose results can be worked out by hand, then
// checks the gradient and sunbeam generators. Inputs are listed row by row as RGBA values from 0
// to 255, and at() reads one pixel back. The operations return new images, and a result of width 0
// stands for input that could not be used.
TEST(FxPixels, InvertTurnsColourOverAndKeepsAlpha) {
    PixelImage img = image(2, 1, {{255, 0, 10, 255}, {100, 200, 30, 40}});
    PixelImage out = fx::invert(img);
    // The parentheses around Px{...} are needed: the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ(at(out, 0, 0), (Px{0, 255, 245, 255}));
    EXPECT_EQ(at(out, 1, 0), (Px{155, 55, 225, 40}));
}

TEST(FxPixels, GreyscaleUsesLumaWeights) {
    PixelImage out = fx::greyscale(image(3, 1, {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}}));
    EXPECT_EQ(at(out, 0, 0), (Px{76, 76, 76, 255}));     // 0.299
    // 0.587 x 255 is 149.7, so 150 shows that the result is rounded, not cut. Alpha passes
    // through, and even the fully transparent blue pixel gets its grey.
    EXPECT_EQ(at(out, 1, 0), (Px{150, 150, 150, 128}));  // 0.587
    EXPECT_EQ(at(out, 2, 0), (Px{29, 29, 29, 0}));       // 0.114
}

TEST(FxPixels, TintMultipliesEveryChannel) {
    PixelImage out = fx::tint(image(1, 1, {{200, 100, 50, 255}}), Color{0.5f, 1.0f, 0.0f, 0.2f});
    // Each channel is scaled by its own factor, alpha included: 200 x 0.5 = 100, 100 x 1 = 100, 50
    // x 0 = 0 and 255 x 0.2 = 51.
    EXPECT_EQ(at(out, 0, 0), (Px{100, 100, 0, 51}));
}

TEST(FxPixels, PixelateAveragesBlocksFromTheTopLeft) {
    // 3 x 3 in blocks of 2: a full block, two edge strips and a corner pixel.
    PixelImage img = image(3, 3,
                           {{0, 0, 0, 255},
                            {40, 0, 0, 255},
                            {90, 9, 9, 255},
                            {80, 0, 0, 255},
                            {120, 0, 0, 255},
                            {10, 9, 9, 255},
                            {0, 60, 0, 255},
                            {0, 20, 0, 255},
                            {7, 7, 7, 255}});
    // Each block is divided by the pixels it really has. Red in the full block is (0 + 40 + 80 +
    // 120) / 4 = 60, in the right strip (90 + 10) / 2 = 50, and green in the bottom strip (60 +
    // 20) / 2 = 40.
    PixelImage out = fx::pixelate(img, 2);
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
        EXPECT_EQ(at(out, x, y), (Px{60, 0, 0, 255}));
    EXPECT_EQ(at(out, 2, 0), (Px{50, 9, 9, 255}));
    EXPECT_EQ(at(out, 2, 1), (Px{50, 9, 9, 255}));
    EXPECT_EQ(at(out, 0, 2), (Px{0, 40, 0, 255}));
    EXPECT_EQ(at(out, 1, 2), (Px{0, 40, 0, 255}));
    EXPECT_EQ(at(out, 2, 2), (Px{7, 7, 7, 255}));
}

TEST(FxPixels, PixelateKeepsTransparentColourOutOfABlock) {
    // One opaque red pixel among transparent black ones stays red, at a quarter of the opacity.
    PixelImage out =
        fx::pixelate(image(2, 2, {{255, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}), 2);
    // Colour is weighted by alpha, so the transparent pixels add no black; a plain mean would give
    // a red of 64. Alpha itself is a plain mean: 255 / 4, rounded to 64.
    EXPECT_EQ(at(out, 1, 1), (Px{255, 0, 0, 64}));
}

TEST(FxPixels, PixelateOfOneOrLessLeavesTheImage) {
    PixelImage img = image(2, 1, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    EXPECT_EQ(fx::pixelate(img, 1).rgba, img.rgba);
    EXPECT_EQ(fx::pixelate(img, 0).rgba, img.rgba);
    // A block larger than the image covers all of it, so 100 gives the same single block as 2.
    EXPECT_EQ(fx::pixelate(img, 100).rgba, fx::pixelate(img, 2).rgba);
}

TEST(FxPixels, VividLightBurnsBelowHalfAndDodgesAbove) {
    struct Case {
        double base, blend, expected;
    };
    // Up to one half the result is 1 - (1 - base) / (2 x blend): 0.8 with 0.4 gives 1 - 0.2 / 0.8
    // = 0.75. Above it is base / (2 x (1 - blend)): 0.2 with 0.6 gives 0.2 / 0.8 = 0.25. Blends of
    // 0 and 1 would divide by zero, so their results are pinned separately.
    for (const Case& c : {Case{0.8, 0.4, 0.75}, Case{0.4, 0.8, 1.0}, Case{0.2, 0.6, 0.25},
                          Case{0.6, 0.3, 1.0 / 3}, Case{0.5, 0.5, 0.5},  // one half is neutral
                          Case{1.0, 0.0, 1.0}, Case{0.3, 0.0, 0.0}, Case{0.0, 1.0, 0.0}, Case{0.3, 1.0, 1.0},
                          Case{0.1, 0.1, 0.0}})  // a burn past black stays black
        EXPECT_NEAR(fx::vividLight(c.base, c.blend), c.expected, 1e-9) << c.base << " / " << c.blend;
}

TEST(FxPixels, VividLightCompositeMixesAtAlphaAndKeepsTheBaseOutline) {
    PixelImage base = image(2, 1, {{204, 102, 51, 255}, {204, 102, 51, 0}});
    PixelImage blend = image(2, 1, {{102, 204, 153, 255}, {102, 204, 153, 255}});
    PixelImage full = fx::vividLightComposite(base, blend, 1.0);
    EXPECT_EQ(at(full, 0, 0), (Px{191, 255, 64, 255}));
    EXPECT_EQ(at(full, 1, 0)[3], 0);  // transparent base stays transparent
    PixelImage part = fx::vividLightComposite(base, blend, 0.8);
    // Alpha mixes the base with the full result before rounding: red is 204 x 0.2 + 191.25 x 0.8 =
    // 193.8, so 194.
    EXPECT_EQ(at(part, 0, 0), (Px{194, 224, 61, 255}));
    EXPECT_EQ(fx::vividLightComposite(base, blend, 0.0).rgba, base.rgba);
}

TEST(FxPixels, CompositeStretchesTheBlendAndIgnoresItsTransparentParts) {
    PixelImage base =
        image(4, 1, {{204, 102, 51, 255}, {204, 102, 51, 255}, {204, 102, 51, 255}, {204, 102, 51, 255}});
    // Left half transparent, right half opaque, stretched to four pixels.
    PixelImage blend = image(2, 1, {{102, 204, 153, 0}, {102, 204, 153, 255}});
    PixelImage out = fx::vividLightComposite(base, blend, 1.0);
    // Where the blend is transparent the base shows unchanged, even at alpha 1. Only the two end
    // pixels are checked, so the test doesn't fix how the middle is sampled.
    EXPECT_EQ(at(out, 0, 0), (Px{204, 102, 51, 255}));
    EXPECT_EQ(at(out, 3, 0), (Px{191, 255, 64, 255}));
}

TEST(FxPixels, BrokenImagesGiveEmptyResults) {
    // 2 x 2 pixels need 16 bytes, but only 4 are given, so the size and the data disagree.
    PixelImage wrongSize = image(2, 2, {{1, 2, 3, 4}});
    EXPECT_EQ(fx::invert(wrongSize).width, 0);
    EXPECT_EQ(fx::pixelate(PixelImage{}, 4).width, 0);
    PixelImage ok = image(1, 1, {{9, 9, 9, 9}});
    EXPECT_EQ(fx::vividLightComposite(ok, wrongSize, 1).rgba, ok.rgba);  // a broken blend leaves the base
}

TEST(FxGenerators, RadialGradientRunsFromTheInnerToTheOuterColour) {
    fx::RadialGradientDef def;
    def.color1 = Color{0, 0, 0, 1};
    def.color2 = Color{1, 1, 1, 1};
    def.outerRadius = 0.4;
    def.innerRadius = 0.1;
    PixelImage img = fx::radialGradient(100, 100, def);
    EXPECT_EQ(at(img, 50, 50), (Px{255, 255, 255, 255}));  // inside the second radius
    EXPECT_EQ(at(img, 2, 2), (Px{0, 0, 0, 255}));          // past the first
    // Half way between the radii: (0.25 - 0.1) / 0.3 of the way to colour 1.
    Px mid = at(img, 75, 50);
    // The pixel's centre is at 75.5 / 100, which is 0.255 from the middle. That is about 0.52 of
    // the way from colour 2 (white) to colour 1 (black), so roughly 123.
    EXPECT_NEAR(mid[0], 255 * (1 - (0.255 - 0.1) / 0.3), 2);
}

TEST(FxGenerators, SunbeamsAreRepeatableAndFadeToNothingAtTheEdge) {
    fx::SunbeamsDef def;
    def.seed = 50;
    PixelImage a = fx::sunbeams(64, 64, def), b = fx::sunbeams(64, 64, def);
    // The same seed must give the same bytes, or a redrawn effect would change its look; another
    // seed must give a different picture.
    EXPECT_EQ(a.rgba, b.rgba);
    EXPECT_GT(at(a, 32, 32)[3], 230);  // the bright core
    EXPECT_EQ(at(a, 0, 0)[3], 0);      // the corners lie outside the rays
    def.seed = 100;
    EXPECT_NE(fx::sunbeams(64, 64, def).rgba, a.rgba);
}
