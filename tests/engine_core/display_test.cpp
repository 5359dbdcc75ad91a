// Display tree: ownership and removal, coordinate conversion, bounds, missing images and fonts, drawing.
#include "engine/display/display.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/display/renderer.hpp"
#include "engine/display/sdl/sdl_renderer.hpp"
#include "engine/display/text_cache.hpp"
#include "engine/input/input.hpp"
#include "engine/testing/harness.hpp"
#include "tests/support/log_capture.hpp"

using namespace engine;

namespace {
// Collects warnings and errors while alive.
struct Warnings : testsupport::LogCapture {
    // Tests that count lines make this before their harness, so it outlives the engine and also
    // sees what is logged while the engine starts.
    Warnings() : LogCapture(Keep::WarningsAndErrors) {}
};

// Reads one pixel as red, green, blue, alpha from rows packed without gaps: in a picture 100 wide,
// (3, 2) starts at byte (2 * 100 + 3) * 4 = 812. The coordinates are pixels, not content units,
// and are not range-checked. With the harness's default screen a content point is doubled first,
// so content (100, 115) is read at (200, 230).
std::array<int, 4> pixelAt(const PixelImage& img, int x, int y) {
    const std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}
}  // namespace

TEST(DisplayTree, RemoveSelfDetachesTellsListenersAndIsInert) {
    engine::testing::Harness h;
    auto g = display::newGroup(nullptr);
    auto child = display::newRect(g.get(), 0, 0, 10, 10);
    auto grandchild = display::newGroup(g.get());
    auto leaf = display::newCircle(grandchild.get(), 0, 0, 3);
    std::vector<std::string> removed;
    // The listeners sit on descendants while the group is what gets removed, so removal has to
    // walk down the tree. The expected order follows the child order: child was added to g before
    // grandchild, which holds leaf.
    child->addRemoveListener([&](DisplayObject&) { removed.push_back("child"); });
    leaf->addRemoveListener([&](DisplayObject&) { removed.push_back("leaf"); });
    std::weak_ptr<Rect> weakChild = child;
    child.reset();  // the group still owns it
    ASSERT_FALSE(weakChild.expired());

    g->removeSelf();
    EXPECT_EQ(removed, (std::vector<std::string>{"child", "leaf"}));
    EXPECT_TRUE(weakChild.expired());  // nothing held it but the group
    EXPECT_TRUE(leaf->isRemoved());
    EXPECT_EQ(leaf->parent(), nullptr);
    g->removeSelf();  // twice is harmless
    leaf->x = 5;      // so is touching a removed object
    // Inserting a removed object has to be refused. indexOf gives numChildren for an object that
    // is not in the group, so equality with the count means the leaf is absent.
    h.engine().stage().stageLayer().insert(leaf);
    EXPECT_EQ(h.engine().stage().stageLayer().indexOf(leaf.get()),
              h.engine().stage().stageLayer().numChildren());
    // Still two entries: neither the second removeSelf nor the refused insert told the listeners
    // again.
    EXPECT_EQ(removed.size(), 2u);
}

TEST(DisplayTree, InsertMovesBetweenGroupsAndOrdersChildren) {
    engine::testing::Harness h;
    auto a = display::newGroup(nullptr);
    auto b = display::newGroup(nullptr);
    auto r1 = display::newRect(a.get(), 0, 0, 1, 1);
    auto r2 = display::newRect(a.get(), 0, 0, 1, 1);
    // No removal from the old group comes first. Insert itself takes r1 out of a, whose count
    // drops from 2 to 1, so an object never has two parents.
    b->insert(r1);
    EXPECT_EQ(a->numChildren(), 1u);
    EXPECT_EQ(r1->parent(), b.get());
    b->insert(r2);
    // The front is the highest index and the back is index 0. From [r1, r2], toFront gives [r2,
    // r1] and toBack restores [r1, r2].
    r1->toFront();
    EXPECT_EQ(b->child(1), r1.get());
    r1->toBack();
    EXPECT_EQ(b->child(0), r1.get());
    // Accepting this would make a cycle in the tree, and any walk up the parents or down the
    // children would not end. The call leaves the two children as they were.
    b->insert(b);  // a group cannot hold itself
    EXPECT_EQ(b->numChildren(), 2u);
}

TEST(DisplayTree, ContentAndLocalConversionThroughNestedTransforms) {
    engine::testing::Harness h;
    auto outer = display::newGroup(nullptr);
    outer->x = 100;
    outer->y = 50;
    outer->rotation = 90;
    auto inner = display::newGroup(outer.get());
    inner->x = 10;
    inner->xScale = 2;
    inner->yScale = -1;
    auto r = display::newRect(inner.get(), 5, 5, 10, 10);
    // The rectangle's local origin is its centre, so (0, 0) stands at its x and y, (5, 5). Scale
    // goes before offset: 5 * 2 + 10 = 20 and 5 * -1 + 0 = -5. With y pointing down, a turn of 90
    // takes (x, y) to (-y, x).
    Vec2 c = r->localToContent({0, 0});
    // (5,5) in inner -> (20,-5) in outer -> rotated 90 -> (5, 20) -> (105, 70).
    EXPECT_NEAR(c.x, 105, 1e-9);
    EXPECT_NEAR(c.y, 70, 1e-9);
    Vec2 l = r->contentToLocal({105, 70});
    EXPECT_NEAR(l.x, 0, 1e-9);
    EXPECT_NEAR(l.y, 0, 1e-9);
    // The origin tests little more than where the rectangle stands. A point beside it has to pass
    // through the turn, the doubled width and the mirrored height, and come back through their
    // inverses in the opposite order.
    Vec2 round = r->contentToLocal(r->localToContent({3.5, -2}));
    EXPECT_NEAR(round.x, 3.5, 1e-9);
    EXPECT_NEAR(round.y, -2, 1e-9);
}

TEST(DisplayTree, FindSearchesScenesAndTheStageLayer) {
    engine::testing::Harness h;
    // One object hangs two levels down under the scenes layer, the other is made with a null
    // parent. The search must reach both, and a name nobody has gives null instead of failing.
    auto inScenes = Rect::create(1, 1);
    inScenes->name = "deep";
    auto g = Group::create();
    h.engine().stage().scenesLayer().insert(g);
    g->insert(inScenes);
    auto overlay = display::newRect(nullptr, 0, 0, 1, 1);
    overlay->name = "cover";
    EXPECT_EQ(h.find("deep"), inScenes.get());
    EXPECT_EQ(h.find("cover"), overlay.get());
    EXPECT_EQ(h.find("nothing"), nullptr);
    // The dump writes an object's kind followed by its name in quotes.
    EXPECT_NE(h.dump().find("rect \"cover\""), std::string::npos);
}

TEST(Images, MissingFileWarnsOnceAndDrawsAPlaceholderOfTheAskedSize) {
    Warnings w;
    engine::testing::Harness h;
    auto a = display::newImageRect(nullptr, "images/does-not-exist.png", 40, 30);
    // The second image has the same path on purpose: the failure is reported per file, not per
    // object.
    auto b = display::newImageRect(nullptr, "images/does-not-exist.png", 40, 30);
    a->x = 100;
    a->y = 100;
    b->x = 300;
    b->y = 100;
    EXPECT_FALSE(a->loaded());
    EXPECT_EQ(a->width(), 40);
    EXPECT_EQ(a->height(), 30);
    int warnings = 0;
    // The comparison adds 0 or 1. Matching on the file name keeps unrelated warnings out of the
    // count.
    for (const auto& l : w.lines) warnings += l.find("does-not-exist") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    h.engine().render();
    PixelImage img = h.engine().renderer().readPixels();
    // The placeholder covers 80 x 60 pixels around (200, 200) in magenta and black.
    int magenta = 0, black = 0;
    for (int y = 142; y < 258; y += 2)
        for (int x = 162; x < 238; x += 2) {
            auto p = pixelAt(img, x, y);
            if (p[0] > 200 && p[1] < 50 && p[2] > 200) ++magenta;
            if (p[0] < 50 && p[1] < 50 && p[2] < 50) ++black;
        }
    EXPECT_GT(magenta, 100);
    EXPECT_GT(black, 100);
    EXPECT_EQ(pixelAt(img, 200, 300)[0], 0);  // outside stays the black clear colour
}

TEST(Images, AFileWrittenAfterAFailedLoadIsPickedUp) {
    Warnings w;
    engine::testing::Harness h;
    std::string path = h.dataDir() + "/late.png";  // absolute: not taken from the resource folder
    // This failed load must not settle the matter for the path: the image made below, after the
    // file is written, has to look at the disk again.
    auto before = display::newImage(nullptr, path);
    EXPECT_FALSE(before->loaded());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 20, 10, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    SDL_FreeSurface(s);
    auto after = display::newImage(nullptr, path);
    EXPECT_TRUE(after->loaded());
    // Without an asked size an image takes one content unit per picture pixel, so 20 x 10 stays 20
    // x 10 although the screen has two pixels per unit.
    EXPECT_EQ(after->width(), 20);
    EXPECT_EQ(after->height(), 10);
    h.engine().render();
    // The one line is from the first attempt. The image made before the file existed is still on
    // the stage when the frame is drawn, and it must not add a second warning.
    EXPECT_EQ(w.lines.size(), 1u);
}

// The size comes from the PNG header alone; a file cut after it still takes its size, then draws the
// placeholder with one warning and is not decoded again on every frame.
TEST(Images, APngCutAfterItsHeaderKeepsItsSizeAndDrawsThePlaceholderOnce) {
    Warnings w;
    engine::testing::Harness h;
    std::string path = h.dataDir() + "/cut.png";
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 30, 12, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    SDL_FreeSurface(s);
    // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, checksum 4),
    // 33 in all. At 40 bytes the file ends inside the head of the next chunk, so the size can be
    // read but no pixel can.
    std::filesystem::resize_file(path, 40);  // signature and IHDR stay, the pixels go
    auto img = display::newImage(nullptr, path);
    img->x = 200;
    img->y = 200;
    // Here loaded() means that the size is known. It is true even though decoding will fail, so it
    // is no promise that the picture can be drawn.
    EXPECT_TRUE(img->loaded());
    EXPECT_EQ(img->width(), 30);
    EXPECT_EQ(img->height(), 12);
    // Several frames are needed: a failure that was not remembered would decode and warn again in
    // each, giving three warnings instead of one.
    for (int i = 0; i < 3; ++i) h.engine().render();
    int warnings = 0;
    for (const auto& l : w.lines) warnings += l.find("cut.png") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    PixelImage shot = h.engine().renderer().readPixels();
    int magenta = 0;  // content (200, 200) is pixel (400, 400): the 60 x 24 pixels around it
    // The picture covers x 370 to 430 and y 388 to 412. The loop stays two pixels inside, 56 x 20
    // = 1120 samples, and asks for just over 50 in magenta, so the exact pattern of the
    // placeholder does not matter.
    for (int y = 390; y < 410; ++y)
        for (int x = 372; x < 428; ++x) {
            auto p = pixelAt(shot, x, y);
            magenta += p[0] > 200 && p[1] < 50 && p[2] > 200;
        }
    EXPECT_GT(magenta, 50);
}

TEST(Images, NaturalSizeOfAMissingImageIsABox) {
    engine::testing::Harness h;
    auto a = display::newImage(nullptr, "images/also-missing.png");
    // With neither a file nor an asked size there is nothing to measure, so a fixed 64 x 64 box
    // stands in and the object still has an extent.
    EXPECT_EQ(a->width(), 64);
    EXPECT_EQ(a->height(), 64);
}

TEST(Texts, MissingFontFallsBackAndSizesFollowTheText) {
    Warnings w;
    engine::testing::Harness h;
    TextDef d;
    d.text = "Hello";
    d.fontSize = 20;
    auto plain = display::newText(nullptr, d);
    // Only the font name changes, so equal sizes show that the missing font was replaced by the
    // one an empty name selects.
    d.font = "fonts/none-such.ttf";
    auto fallback = display::newText(nullptr, d);
    EXPECT_GT(plain->width(), 20);
    EXPECT_NEAR(fallback->width(), plain->width(), 1e-9);
    EXPECT_NEAR(fallback->height(), plain->height(), 1e-9);
    bool warned = false;
    for (const auto& l : w.lines) warned |= l.find("none-such") != std::string::npos;
    EXPECT_TRUE(warned);

    // Back to the default font, or the comparison with plain below would rest on the fallback as
    // well.
    d.font.clear();
    d.text = "Hello Hello Hello Hello Hello Hello";
    d.width = 100;
    auto wrapped = display::newText(nullptr, d);
    // A wrapped text reports the width it was given, not that of its longest line. Its height
    // follows the lines, and here it must exceed that of two single ones.
    EXPECT_EQ(wrapped->width(), 100);
    EXPECT_GT(wrapped->height(), 2 * plain->height());
    // Changing the text measures it again. An empty one has no width, so the frame below also
    // covers drawing a text without extent.
    plain->setText("");
    EXPECT_EQ(plain->width(), 0);
    h.engine().render();  // empty and wrapped texts draw without trouble
}

// A single line is measured without being rasterised; the size must be the one its raster has.
TEST(Texts, MeasuredLinesHaveTheSizeOfTheirRaster) {
    // The samples have spaces at the ends, nothing but spaces, descenders and two-byte UTF-8
    // letters, cases where the advance of a line and the extent of its ink differ. The last
    // literal is written in two pieces because the b and e after the hex escape would otherwise be
    // read as more of its digits.
    engine::testing::Harness h;
    // Rasters are measured in screen pixels and texts in content units, so raster sizes are
    // divided by this before they are compared: 91 pixels at density 2 are 45.5 units.
    const double density = h.engine().stage().content().scale();
    for (const char* font : {"", "fonts/DejaVuSans-Bold.ttf", "fonts/DejaVuSansCondensed-BoldOblique.ttf"})
        for (double size : {7.0, 14.0, 23.5, 48.0})
            for (const char* text : {"0:12.34", "Rezur: 1234", "W", " lead ", "   ", "gjpqy",
                                     "\xc3\x9c"
                                     "ber \xc3\x9f"}) {
                // Unwrapped, and wrapped in a width it fits (the race clock) or does not fit.
                for (double wrap : {0.0, 300.0, 20.0}) {
                    TextDef d;
                    d.text = text;
                    d.font = font;
                    d.fontSize = size;
                    d.width = wrap;
                    auto t = display::newText(nullptr, d);
                    // Asks the cache for the raster of the same definition at the stage's density.
                    // Another density would round glyphs differently, and the exact comparison
                    // below would mean nothing.
                    const TextRaster* r = TextCache::instance().raster(d, density, d.color);
                    ASSERT_TRUE(r && r->font);
                    const auto what = std::string(font) + " " + std::to_string(size) + " \"" + text +
                                      "\" in " + std::to_string(wrap);
                    // A wrap width is reported as given even when the line is shorter, while the
                    // height is taken from the raster in both cases. Equality is exact, so
                    // measuring must arrive at the same whole number of pixels as drawing.
                    EXPECT_EQ(t->width(), wrap > 0 ? wrap : r->image.width / density) << what;
                    EXPECT_EQ(t->height(), r->image.height / density) << what;
                }
            }
}

TEST(Drawing, ShapesLandWhereTheirTransformSaysInTheirColour) {
    engine::testing::Harness h;
    auto r = display::newRect(nullptr, 100, 100, 40, 20);
    r->setFillColor(1, 0, 0);
    r->rotation = 90;  // now 20 wide, 40 high
    auto c = display::newCircle(nullptr, 300, 100, 20);
    c->setFillColor(0, 1, 0);
    c->alpha = 0.5;
    h.engine().render();
    PixelImage img = h.engine().renderer().readPixels();
    // The point lies 15 below the centre. Upright the rectangle reaches only 10 down, turned it
    // reaches 20, so red here shows that the turn was applied, and about the centre.
    EXPECT_EQ(pixelAt(img, 200, 230)[0], 255);  // 100,115 in content: inside the turned rectangle
    EXPECT_EQ(pixelAt(img, 240, 200)[0], 0);    // 120,100: outside it now
    auto g = pixelAt(img, 600, 200);
    EXPECT_NEAR(g[1], 128, 2);                          // half-transparent green over black
    // The radius is 40 pixels, and (36, 36) from the centre is about 51 away: inside the bounding
    // box but outside the circle.
    EXPECT_EQ(pixelAt(img, 600 + 36, 200 + 36)[1], 0);  // the circle's corner box is empty
}

TEST(Drawing, TurnedImagesLandWhereTheirTransformSays) {
    engine::testing::Harness h;
    std::string path = h.dataDir() + "/red.png";
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    SDL_FreeSurface(s);
    struct Case {
        double rotation, xScale;
        // Each pair tells the turned shape from the upright one or from a misplaced one. At 45
        // degrees, (8, 8) from the centre is about (11.3, 0) in the image's own axes, within its
        // half size of 20 x 10. (14, -14) becomes about (0, -19.8), beyond the half height of 10.
        Vec2 inside, outside;  // content points
    };
    // A 40 x 20 image at (100, 100): turned a quarter it stands 20 wide and 40 high; flipped it stays put.
    const Case cases[] = {{90, 1, {100, 115}, {115, 100}},
                          {45, 1, {108, 108}, {114, 86}},
                          {0, -1, {115, 100}, {100, 115}},
                          {180, 1, {115, 95}, {100, 115}}};
    for (const auto& c : cases) {
        auto img = display::newImageRect(nullptr, path, 40, 20);
        img->x = 100;
        img->y = 100;
        img->rotation = c.rotation;
        img->xScale = c.xScale;
        h.engine().render();
        PixelImage out = h.engine().renderer().readPixels();
        EXPECT_GT(pixelAt(out, int(c.inside.x * 2), int(c.inside.y * 2))[0], 200) << c.rotation;
        EXPECT_LT(pixelAt(out, int(c.outside.x * 2), int(c.outside.y * 2))[0], 50) << c.rotation;
        // Without this the image would stay on the stage and could cover the outside point of the
        // next case.
        img->removeSelf();
    }
}

TEST(Drawing, ObjectsAtNaNOrInfinityDrawNothingAndHitNothing) {
    engine::testing::Harness h;
    auto g = display::newGroup(nullptr);
    auto c = display::newCircle(g.get(), 100, 100, 20);
    TextDef def;
    def.text = "x";
    auto t = display::newText(g.get(), def, 100, 100);
    auto p = display::newPolygon(g.get(), 100, 100, {{0, 0}, {10, 0}, {0, 10}});
    // Three routes for a bad number: a position, a turn, and a scale on the parent. The last one
    // spoils the polygon too, although its own fields are all finite. NaN compares false with
    // everything, so a check that only rejects what is beyond the edge would let it through.
    c->x = std::numeric_limits<double>::quiet_NaN();
    t->rotation = std::numeric_limits<double>::infinity();
    g->yScale = std::numeric_limits<double>::quiet_NaN();
    h.engine().render();
    // All three objects were made at this point, so with finite values the list would not be
    // empty.
    EXPECT_TRUE(h.engine().input().hitList({100, 100}).empty());
    PixelImage img = h.engine().renderer().readPixels();
    EXPECT_EQ(pixelAt(img, 200, 200)[0], 0);
}

TEST(Drawing, CopiedImagesMatchTextureMappedOnesUnderEveryTurnAndMirror) {
    engine::testing::Harness h;
    // Four quarters of different colours, so any wrong turn or mirror shows.
    std::string path = h.dataDir() + "/quarters.png";
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    const Uint32 colours[4] = {SDL_MapRGBA(s->format, 255, 0, 0, 255), SDL_MapRGBA(s->format, 0, 255, 0, 255),
                               SDL_MapRGBA(s->format, 0, 0, 255, 255),
                               SDL_MapRGBA(s->format, 255, 255, 0, 255)};
    // The index gives column q % 2 and row q / 2, so q = 2 is the lower left quarter, starting at
    // (0, 8).
    for (int q = 0; q < 4; ++q) {
        SDL_Rect r{(q % 2) * 8, (q / 2) * 8, 8, 8};
        SDL_FillRect(s, &r, colours[q]);
    }
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    SDL_FreeSurface(s);
    auto img = display::newImageRect(nullptr, path, 60, 40);
    img->x = 200;
    img->y = 150;
    // Only red is dimmed, and 0.999 of 255 is less than one step, far within the tolerance of 8
    // below. The two frames therefore differ in the way they are drawn, not in how they should
    // look.
    auto frame = [&](float tint) {
        img->fill.color = Color{tint, 1, 1, 1};  // below 1 the quad is texture-mapped, at 1 it is copied
        h.engine().render();
        return h.engine().renderer().readPixels();
    };
    for (double rotation : {0.0, 30.0, 90.0, 180.0, 270.0})
        for (double xs : {1.0, -1.0})
            for (double ys : {1.0, -0.5}) {
                img->rotation = rotation;
                img->xScale = xs;
                img->yScale = ys;
                // The two frames are drawn in the order written, since one declarator is finished
                // before the next begins. Each sets the tint itself and leaves the object's
                // transform alone.
                PixelImage copied = frame(1), mapped = frame(0.999f);
                // Sample the quarters' centres, well inside their edges.
                for (double qx : {-15.0, 15.0})
                    for (double qy : {-10.0, 10.0}) {
                        // The sample point goes through the image's own transform, so it stays on
                        // the same quarter however the image is turned. At 90 degrees and scale 1,
                        // (15, -10) lands at content (210, 165), pixel (420, 330).
                        Vec2 c = img->localToContent({qx, qy});
                        auto a = pixelAt(copied, int(c.x * 2), int(c.y * 2));
                        auto b = pixelAt(mapped, int(c.x * 2), int(c.y * 2));
                        for (int k = 0; k < 3; ++k)
                            EXPECT_NEAR(a[k], b[k], 8)
                                << "rotation " << rotation << " scale " << xs << "," << ys;
                    }
            }
}

namespace {
// A case for the headless quad path: quads about a centre, turned, scaled (negative mirrors), tinted.
struct QuadCase {
    const char* name;
    // Sizes are full extents in pixels. A negative w swaps the left and right corners while the
    // texture coordinates stay, which mirrors the picture, so area and edge sums take its absolute
    // value.
    double degrees, w, h;
    Color tint;
    BlendMode blend;
    // The part of the texture to draw, from 0 to 1 on both axes: {0.5, 0, 1, 0.5} is the upper
    // right quarter, which is 8 x 8 of the 16 x 16 pixels.
    Bounds uv;
    int quads;  // a batch, each one shifted and turned a little more, as an emitter's particles are
    bool clipped;
};

// Returns four vertices per quad in the order top left, top right, bottom right, bottom left, as
// seen before turning. The caller's indices 0, 1, 2 and 0, 2, 3 rely on that order, offset by 4
// for each further quad.
std::vector<Vertex> quadVertices(const QuadCase& c) {
    std::vector<Vertex> out;
    for (int q = 0; q < c.quads; ++q) {
        double rad = (c.degrees + q * 17) * M_PI / 180, cs = std::cos(rad), sn = std::sin(rad);
        // Fractional centres keep edges off whole pixel borders, and the step of (9, 5) is small
        // enough for the quads of a batch to overlap, so the blending order counts too.
        double cx = 100.3 + q * 9, cy = 80.6 + q * 5;
        const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const float us[4] = {float(c.uv.xMin), float(c.uv.xMax), float(c.uv.xMax), float(c.uv.xMin)};
        const float vs[4] = {float(c.uv.yMin), float(c.uv.yMin), float(c.uv.yMax), float(c.uv.yMax)};
        for (int k = 0; k < 4; ++k) {
            // The corner is scaled about the centre first and then turned. Turning first would
            // skew quads whose sides differ.
            double lx = corners[k][0] * c.w / 2, ly = corners[k][1] * c.h / 2;
            out.push_back(
                {float(cx + lx * cs - ly * sn), float(cy + lx * sn + ly * cs), c.tint, us[k], vs[k]});
        }
    }
    return out;
}
}  // namespace

// Headless, textured quads skip SDL's geometry for a rasteriser of our own; it must draw what SDL draws.
TEST(Drawing, QuadsDrawnStraightMatchSdlsGeometry) {
    constexpr int W = 200, H = 160;
    // Quarters of different colours, one half transparent, so turns, mirrors and blending all show.
    PixelImage tex;
    tex.width = tex.height = 16;
    tex.rgba.resize(16 * 16 * 4);
    const std::uint8_t quarter[4][4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 128}, {255, 255, 0, 255}};
    // Each pixel takes the colour of its quarter: (10, 3) gives (3 / 8) * 2 + 10 / 8 = 1, the
    // green one.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            std::memcpy(&tex.rgba[(y * 16 + x) * 4], quarter[(y / 8) * 2 + x / 8], 4);
    // In bytes this is 77, 102, 128 after rounding, the values the reference is cleared with and
    // that the changed test below compares against.
    const Color back{0.3f, 0.4f, 0.5f, 1};
    const ClipRect clip{60, 50, 70, 40};
    const Bounds whole{0, 0, 1, 1};
    // Untinted single images are drawn from their smoothly scaled copies (the test above covers them).
    const QuadCase cases[] = {
        {"tinted upright", 0, 60, 40, {1, 0.5f, 0.25f, 1}, BlendMode::Normal, whole, 1, false},
        {"fading turned", 200, 50, 70, {1, 1, 1, 0.4f}, BlendMode::Normal, whole, 1, false},
        {"mirrored", 75, -60, 40, {0.8f, 0.8f, 1, 0.9f}, BlendMode::Normal, whole, 1, false},
        {"sheet frame", 120, 40, 40, {1, 1, 1, 0.7f}, BlendMode::Normal, {0.5, 0, 1, 0.5}, 1, false},
        {"untinted upright sheet frame",
         0,
         44,
         36,
         {1, 1, 1, 1},
         BlendMode::Normal,
         {0, 0.5, 1, 1},
         1,
         false},
        {"additive batch", 10, 36, 36, {1, 0.7f, 0.2f, 0.8f}, BlendMode::Add, whole, 6, false},
        {"multiplied batch", 45, 30, 30, {0.9f, 0.6f, 0.6f, 1}, BlendMode::Multiply, whole, 3, false},
        {"clipped", 20, 80, 60, {1, 1, 1, 0.6f}, BlendMode::Normal, whole, 2, true},
    };
    SDL_Surface* refSurface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* ref = SDL_CreateSoftwareRenderer(refSurface);
    ASSERT_TRUE(ref);
    SDL_Texture* refTex = SDL_CreateTexture(ref, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 16, 16);
    SDL_UpdateTexture(refTex, nullptr, tex.rgba.data(), 16 * 4);
    auto ours = SdlRenderer::headless(W, H);
    // The texture is made from the pixels the function returns and kept under the given key. Both
    // renderers thus work from the same 16 x 16 picture.
    TexturePtr t = ours->cached("test:quarters", [&] { return tex; });
    for (const QuadCase& c : cases) {
        std::vector<Vertex> v = quadVertices(c);
        std::vector<int> idx;
        std::vector<SDL_Vertex> sv;
        for (int q = 0; q < c.quads; ++q)
            for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(q * 4 + k);
        // SDL wants colours as bytes. Adding a half rounds to the nearest one instead of cutting
        // off: 0.5 * 255 = 127.5 becomes 128.
        for (const Vertex& p : v)
            sv.push_back({{p.x, p.y},
                          {Uint8(p.color.r * 255 + 0.5f), Uint8(p.color.g * 255 + 0.5f),
                           Uint8(p.color.b * 255 + 0.5f), Uint8(p.color.a * 255 + 0.5f)},
                          {p.u, p.v}});
        // Lifts the clip of an earlier case, so that the background is laid over the whole target
        // before the new clip is set.
        ours->setClip(nullptr);
        ours->clear(back);
        if (c.clipped) ours->setClip(&clip);
        ours->drawTriangles(v, idx, t.get(), c.blend);
        PixelImage got = ours->readPixels();

        SDL_RenderSetClipRect(ref, nullptr);
        SDL_SetRenderDrawColor(ref, 77, 102, 128, 255);
        SDL_RenderClear(ref);
        SDL_Rect r{clip.x, clip.y, clip.w, clip.h};
        if (c.clipped) SDL_RenderSetClipRect(ref, &r);
        SDL_SetTextureBlendMode(refTex, c.blend == BlendMode::Add        ? SDL_BLENDMODE_ADD
                                        : c.blend == BlendMode::Multiply ? SDL_BLENDMODE_MUL
                                                                         : SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(ref, refTex, sv.data(), int(sv.size()), idx.data(), int(idx.size()));
        // SDL queues its drawing commands. The pixels are read straight from the surface below, so
        // the queue has to be carried out first.
        SDL_RenderFlush(ref);

        // Edges and the texture's inner borders (3 (w + h) of lines, each touching up to sqrt 2 pixels per
        // unit when turned) may land a pixel apart; everything else must agree.
        int drawn = 0, apart = 0, outside = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Our picture is packed without gaps, while a surface may pad its rows, so the
                // reference is addressed through its pitch in bytes.
                auto a = pixelAt(got, x, y);
                const auto* b =
                    static_cast<const std::uint8_t*>(refSurface->pixels) + y * refSurface->pitch + x * 4;
                int diff = 0;
                for (int k = 0; k < 4; ++k) diff = std::max(diff, std::abs(a[k] - b[k]));
                // Sums the distance from the background over three channels. The slack of 6 keeps
                // rounding of the background from counting as drawn.
                bool changed = std::abs(a[0] - 77) + std::abs(a[1] - 102) + std::abs(a[2] - 128) > 6;
                drawn += changed;
                apart += diff > 12;
                if (changed && c.clipped &&
                    (x < clip.x || y < clip.y || x >= clip.x + clip.w || y >= clip.y + clip.h))
                    ++outside;
            }
        // For the 60 x 40 quad this allows 3 * 100 * 1.414, about 424 pixels, against an area of
        // 2400: room for the borders, but not for a wrong turn or colour.
        const double edges = c.quads * 3 * (std::fabs(c.w) + c.h) * std::sqrt(2.0);
        // At least half of the quad's area must have changed, or half of the clip when there is
        // one (70 * 40 / 2 = 1400), so two blank pictures cannot pass as equal.
        EXPECT_GT(drawn, c.clipped ? clip.w * clip.h / 2 : int(std::fabs(c.w) * c.h / 2)) << c.name;
        EXPECT_LE(apart, edges) << c.name;
        EXPECT_EQ(outside, 0) << c.name;
    }
    // The texture belongs to the renderer and the renderer draws into the surface, so they are
    // released in that order.
    SDL_DestroyTexture(refTex);
    SDL_DestroyRenderer(ref);
    SDL_FreeSurface(refSurface);
}

// Headless, upright untinted copies are blitted by our own run-skipping loop; it must give SDL's blit
// exactly: whole-pixel placement, clipping, see-through pixels over see-through ones, and smoothly scaled
// copies.
TEST(Drawing, UprightCopiesBlittedStraightMatchSdlsBlitExactly) {
    constexpr int W = 160, H = 120, TW = 37, TH = 23;
    // Clear, solid and see-through runs in every row, and columns of every alpha.
    PixelImage tex;
    tex.width = TW;
    tex.height = TH;
    tex.rgba.resize(TW * TH * 4);
    for (int y = 0; y < TH; ++y)
        for (int x = 0; x < TW; ++x) {
            std::uint8_t* p = &tex.rgba[(y * TW + x) * 4];
            // Red may pass 255 and wrap: at x = 36, y = 22 it is 318, stored as 62. That only adds
            // variety, because both sides read the same bytes.
            p[0] = std::uint8_t(x * 7 + y * 3), p[1] = std::uint8_t(200 - x * 5), p[2] = std::uint8_t(y * 11);
            p[3] = x < 5 ? 0 : x < 12 ? 255 : std::uint8_t((x * 37 + y * 53) % 256);
        }
    struct Case {
        const char* name;
        // Top left corner in pixels, with fractions on purpose, some below zero. Both sides have
        // to bring them to the same whole pixel, also where cutting off and rounding down differ,
        // as at -3.6.
        float x, y;
        int w, h;  // drawn size; another than the picture's takes its scaled copy
        bool clipped;
    };
    const Case cases[] = {
        {"own size", 10.7f, 5.2f, TW, TH, false},
        {"past the top left", -3.6f, -7.9f, TW, TH, false},
        {"past the bottom right", 140.5f, 110.5f, TW, TH, false},
        {"scaled up", 20.3f, 30.8f, 90, 61, false},
        {"scaled down", 33.1f, 40.4f, 20, 12, false},
        {"clipped", 45.2f, 35.6f, 80, 50, true},
    };
    const ClipRect clip{60, 50, 30, 25};
    SDL_Surface* refSurface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* ref = SDL_CreateSoftwareRenderer(refSurface);
    ASSERT_TRUE(ref);
    auto ours = SdlRenderer::headless(W, H);
    TexturePtr t = ours->cached("test:runs", [&] { return tex; });
    // This surface borrows the bytes of tex instead of copying them, so tex has to stay alive and
    // unresized until the surface is freed.
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(tex.rgba.data(), TW, TH, 32, TW * 4, SDL_PIXELFORMAT_RGBA32);
    for (const Case& c : cases) {
        // The copy SDL would draw: the picture, or its smooth scaling to the drawn size.
        SDL_Surface* drawn = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_RGBA32);
        // The linear stretch works on 32-bit surfaces of one format, which is why source and
        // target are both RGBA32.
        ASSERT_EQ(SDL_SoftStretchLinear(source, nullptr, drawn, nullptr), 0);
        SDL_Texture* refTex = SDL_CreateTextureFromSurface(ref, drawn);
        SDL_SetTextureBlendMode(refTex, SDL_BLENDMODE_BLEND);
        // An upright quad in plain white over the whole texture, with sides of exactly w and h.
        // Those are the conditions of an untinted copy, so a tint or turn added here would test
        // another way of drawing.
        auto quadAt = [&](float x, float y) {
            const Color white{1, 1, 1, 1};
            return std::vector<Vertex>{{x, y, white, 0, 0},
                                       {x + c.w, y, white, 1, 0},
                                       {x + c.w, y + c.h, white, 1, 1},
                                       {x, y + c.h, white, 0, 1}};
        };
        // A see-through background, then the copy twice a little apart, so see-through lands on see-through.
        ours->setClip(nullptr);
        ours->clear(Color{0.3f, 0.4f, 0.5f, 0.6f});
        if (c.clipped) ours->setClip(&clip);
        ours->drawTriangles(quadAt(c.x, c.y), {0, 1, 2, 0, 2, 3}, t.get(), BlendMode::Normal);
        ours->drawTriangles(quadAt(c.x + 6.5f, c.y + 3.5f), {0, 1, 2, 0, 2, 3}, t.get(), BlendMode::Normal);
        PixelImage got = ours->readPixels();

        SDL_RenderSetClipRect(ref, nullptr);
        SDL_SetRenderDrawBlendMode(ref, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(ref, 77, 102, 128, 153);
        SDL_RenderClear(ref);
        SDL_Rect r{clip.x, clip.y, clip.w, clip.h};
        if (c.clipped) SDL_RenderSetClipRect(ref, &r);
        // The same two places as our quads, including the shift of (6.5, 3.5), which changes the
        // fraction as well as the position.
        SDL_FRect d1{c.x, c.y, float(c.w), float(c.h)}, d2{c.x + 6.5f, c.y + 3.5f, float(c.w), float(c.h)};
        SDL_RenderCopyF(ref, refTex, nullptr, &d1);
        SDL_RenderCopyF(ref, refTex, nullptr, &d2);
        SDL_RenderFlush(ref);

        // No edge allowance here: one differing byte, alpha included, fails the case.
        int differ = 0, changed = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                auto a = pixelAt(got, x, y);
                const auto* b =
                    static_cast<const std::uint8_t*>(refSurface->pixels) + y * refSurface->pitch + x * 4;
                differ += a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != b[3];
                changed += a[0] != 77 || a[1] != 102 || a[2] != 128 || a[3] != 153;
            }
        EXPECT_EQ(differ, 0) << c.name;
        // Guards against two untouched pictures comparing equal. The bound is low because the case
        // past the bottom right shows only a corner of about 20 x 10 pixels, and its first five
        // columns are clear.
        EXPECT_GT(changed, 20) << c.name;
        // Texture and scaled copy are made anew for each case, since their size depends on it.
        SDL_DestroyTexture(refTex);
        SDL_FreeSurface(drawn);
    }
    SDL_FreeSurface(source);
    SDL_DestroyRenderer(ref);
    SDL_FreeSurface(refSurface);
}

// Flat-coloured triangles (turned shapes, strokes) take the same straight path headless.
TEST(Drawing, FlatTrianglesDrawnStraightMatchSdlsGeometry) {
    constexpr int W = 200, H = 160;
    struct FlatCase {
        const char* name;
        Color color;
        BlendMode blend;
        int sides;  // a fan over a regular polygon; 0: two crossing bars, as a stroke's square joints overlap
        bool clipped;
    };
    const FlatCase cases[] = {
        {"opaque hexagon", {0.9f, 0.3f, 0.3f, 1}, BlendMode::Normal, 6, false},
        {"see-through circle", {0.2f, 0.6f, 0.9f, 0.5f}, BlendMode::Normal, 40, false},
        {"added triangle", {0.5f, 0.5f, 0.1f, 0.7f}, BlendMode::Add, 3, false},
        {"see-through crossing bars", {1, 1, 0.3f, 0.6f}, BlendMode::Normal, 0, false},
        {"clipped hexagon", {0.3f, 0.9f, 0.4f, 0.8f}, BlendMode::Normal, 6, true},
    };
    const ClipRect clip{70, 60, 50, 30};
    SDL_Surface* refSurface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* ref = SDL_CreateSoftwareRenderer(refSurface);
    ASSERT_TRUE(ref);
    auto ours = SdlRenderer::headless(W, H);
    const double cx = 100.4, cy = 80.7, r = 45;
    for (const FlatCase& c : cases) {
        std::vector<Vertex> v;
        std::vector<int> idx;
        if (c.sides > 0) {
            // Vertex 0 is the centre of the fan, and the rim vertices follow as 1 to sides.
            v.push_back({float(cx), float(cy), c.color, 0, 0});
            for (int i = 0; i < c.sides; ++i) {
                // The added 0.3 radians keep the sides from running along pixel rows or columns.
                double t = 2 * M_PI * i / c.sides + 0.3;
                v.push_back({float(cx + r * std::cos(t)), float(cy + r * std::sin(t)), c.color, 0, 0});
                // The remainder closes the ring: with 6 sides the last triangle is 0, 6, 1.
                idx.insert(idx.end(), {0, 1 + i, 1 + (i + 1) % c.sides});
            }
        } else {
            for (double t : {0.4, 0.4 + M_PI / 2}) {
                // (ux, uy) is half the bar's length, 45 pixels. The normal is that vector turned a
                // quarter and divided by 6, so a bar is 90 long and 15 thick.
                double ux = std::cos(t) * r, uy = std::sin(t) * r, nx = -uy / 6, ny = ux / 6;
                int b = int(v.size());
                v.push_back({float(cx - ux + nx), float(cy - uy + ny), c.color, 0, 0});
                v.push_back({float(cx + ux + nx), float(cy + uy + ny), c.color, 0, 0});
                v.push_back({float(cx + ux - nx), float(cy + uy - ny), c.color, 0, 0});
                v.push_back({float(cx - ux - nx), float(cy - uy - ny), c.color, 0, 0});
                idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
            }
        }
        std::vector<SDL_Vertex> sv;
        for (const Vertex& p : v)
            sv.push_back({{p.x, p.y},
                          {Uint8(p.color.r * 255 + 0.5f), Uint8(p.color.g * 255 + 0.5f),
                           Uint8(p.color.b * 255 + 0.5f), Uint8(p.color.a * 255 + 0.5f)},
                          {0, 0}});
        ours->setClip(nullptr);
        ours->clear(Color{0.3f, 0.4f, 0.5f, 1});
        if (c.clipped) ours->setClip(&clip);
        ours->drawTriangles(v, idx, nullptr, c.blend);
        PixelImage got = ours->readPixels();

        SDL_RenderSetClipRect(ref, nullptr);
        SDL_SetRenderDrawColor(ref, 77, 102, 128, 255);
        SDL_RenderClear(ref);
        SDL_Rect rr{clip.x, clip.y, clip.w, clip.h};
        if (c.clipped) SDL_RenderSetClipRect(ref, &rr);
        // At full alpha, blending gives the source colour itself, so the reference may write it
        // directly. The cases use no mode besides Normal and Add.
        bool opaque = c.blend == BlendMode::Normal && c.color.a >= 1;
        SDL_SetRenderDrawBlendMode(ref, opaque                      ? SDL_BLENDMODE_NONE
                                        : c.blend == BlendMode::Add ? SDL_BLENDMODE_ADD
                                                                    : SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(ref, nullptr, sv.data(), int(sv.size()), idx.data(), int(idx.size()));
        SDL_RenderFlush(ref);

        // Only the outline may land a pixel apart; a seam drawn twice inside a fan would show as a line.
        int drawn = 0, apart = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                auto a = pixelAt(got, x, y);
                const auto* b =
                    static_cast<const std::uint8_t*>(refSurface->pixels) + y * refSurface->pitch + x * 4;
                int diff = 0;
                for (int k = 0; k < 4; ++k) diff = std::max(diff, std::abs(a[k] - b[k]));
                drawn += std::abs(a[0] - 77) + std::abs(a[1] - 102) + std::abs(a[2] - 128) > 6;
                apart += diff > 12;
            }
        // The smallest shape, the triangle, covers about 2600 pixels, so 1000 leaves ample room
        // and still rejects an empty picture.
        EXPECT_GT(drawn, c.clipped ? clip.w * clip.h / 2 : 1000) << c.name;
        // For a fan the allowance is one and a half times the circumference, about 424 pixels, and
        // for the bars it is 8 * 45 = 360.
        EXPECT_LE(apart, c.sides > 0 ? 2 * M_PI * r * 1.5 : 8 * r) << c.name;
        // Inside a fan every pixel has the one colour, however many triangles meet there.
        if (c.sides >= 6 && !c.clipped) {
            // The block compared reaches at most about 32 pixels from the centre, at its corners.
            // A hexagon's sides are 45 * cos 30, about 39 pixels away, so the block lies wholly
            // inside, whereas a triangle's sides are only 22.5 away. Equality is exact, since a
            // seam blended twice may differ by very little.
            auto centre = pixelAt(got, int(cx), int(cy));
            for (int y = int(cy - r / 2); y < int(cy + r / 2); ++y)
                for (int x = int(cx - r / 2); x < int(cx + r / 2); ++x)
                    ASSERT_EQ(pixelAt(got, x, y), centre) << c.name << " at " << x << "," << y;
        }
    }
    SDL_DestroyRenderer(ref);
    SDL_FreeSurface(refSurface);
}

// A picture is decoded when its image is made, not in the frame that first shows it, and stays decoded
// through the release after a scene change for as long as its image lives.
TEST(Drawing, PicturesAreDecodedWithTheirImageAndKeptWhileItLives) {
    engine::testing::Harness h;
    Renderer& r = h.engine().renderer();
    // One frame is drawn before counting, so that textures the first frame itself makes are part
    // of the base.
    h.engine().render();
    // The count is static, not taken from this renderer, so the test looks at differences from a
    // base and not at absolute numbers.
    const std::size_t before = Renderer::liveTextures();
    auto img = display::newImageRect(nullptr, "images/handPoint.png", 35, 42);
    img->isVisible = false;  // never drawn
    EXPECT_EQ(Renderer::liveTextures(), before + 1);
    // The release is only requested here and happens after a following frame. The three renders
    // carry it past that point, and the texture must survive because img is alive, though it was
    // not drawn.
    r.releaseUnusedAfterNextFrame();
    for (int i = 0; i < 3; ++i) h.engine().render();
    EXPECT_EQ(Renderer::liveTextures(), before + 1);

    img->removeSelf();
    // removeSelf only takes the image off the stage. This pointer is what still keeps the object
    // alive, and its picture with it.
    img.reset();
    h.frames(2);
    r.releaseUnusedAfterNextFrame();
    for (int i = 0; i < 3; ++i) h.engine().render();
    // Back at the base once the image is gone and a release has been asked for again.
    EXPECT_EQ(Renderer::liveTextures(), before);
}
