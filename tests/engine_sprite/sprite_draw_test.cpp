// Sprites and sheet images draw the chosen frame's part of the picture, or the placeholder.
#include <gtest/gtest.h>

#include <utility>

#include "engine/display/draw_context.hpp"
#include "engine/display/sdl/sdl_renderer.hpp"
#include "engine/display/sprite/sheet_image.hpp"
#include "engine/display/sprite/sprite.hpp"
#include "engine/display/sprite/sprites.hpp"
#include "tests/engine_sprite/sheet_files.hpp"

namespace {

struct Pixel {
    int r, g, b;
};

Pixel at(const engine::PixelImage& img, int x, int y) {
    const std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2]};
}

class SpriteDrawTest : public ::testing::Test {
  protected:
    SpriteDrawTest() : renderer(engine::SdlRenderer::headless(100, 100)) {
        // Three 20 x 20 frames: red, green, blue.
        sheet = engine::ImageSheet::create(files.write("rgb.png", 3, 1, 20, 20, {kRed, kGreen, kBlue}),
                                           engine::SheetLayout{20, 20, 3, 0, 0, {}});
    }

    // The object drawn centred at (50, 50) over a grey that no sheet colour or placeholder cell has.
    engine::PixelImage picture(engine::DisplayObject& object) {
        object.x = 50;
        object.y = 50;
        renderer->clear(engine::Color{0.5, 0.5, 0.5, 1});
        engine::DrawContext ctx(*renderer, engine::Matrix{}, 1);
        object.draw(ctx, engine::Matrix{}, 1);
        renderer->present();
        return renderer->readPixels();
    }
    Pixel drawn(engine::DisplayObject& object) { return at(picture(object), 50, 50); }

    SheetFiles files;
    std::unique_ptr<engine::SdlRenderer> renderer;
    engine::ImageSheetPtr sheet;
};

TEST_F(SpriteDrawTest, SpriteShowsItsCurrentFrame) {
    ASSERT_NE(renderer, nullptr);
    auto group = engine::Group::create();
    auto s = engine::display::newSprite(group.get(), sheet,
                                        {{"all", 1, 3, {}, 0, 0, engine::LoopDirection::Forward}});
    Pixel p = drawn(*s);
    EXPECT_GT(p.r, 200);
    EXPECT_LT(p.g, 50);
    s->setFrame(3);
    p = drawn(*s);
    EXPECT_GT(p.b, 200);
    EXPECT_LT(p.r, 50);
}

TEST_F(SpriteDrawTest, SheetImageShowsOneFrameAtItsSize) {
    ASSERT_NE(renderer, nullptr);
    auto group = engine::Group::create();
    auto img = engine::display::newImage(group.get(), sheet, 2);
    EXPECT_EQ(group->numChildren(), 1u);
    EXPECT_DOUBLE_EQ(img->width(), 20);
    Pixel p = drawn(*img);
    EXPECT_GT(p.g, 200);
    EXPECT_LT(p.r, 50);
    auto big = engine::display::newImageRect(group.get(), sheet, 2, 60, 40);
    EXPECT_DOUBLE_EQ(big->height(), 40);
}

// The placeholder is a 4 x 4 checker, magenta in the top-left cell and black beside it, filling `size`
// pixels centred at (50, 50); the grey around it is untouched.
void expectPlaceholder(const engine::PixelImage& img, int size) {
    int left = 50 - size / 2, cell = size / 4;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            Pixel p = at(img, left + col * cell + cell / 2, left + row * cell + cell / 2);
            bool magenta = (row + col) % 2 == 0;
            EXPECT_EQ(p.r, magenta ? 255 : 0) << "cell " << col << ", " << row;
            EXPECT_EQ(p.g, 0) << "cell " << col << ", " << row;
            EXPECT_EQ(p.b, magenta ? 255 : 0) << "cell " << col << ", " << row;
        }
    for (auto [x, y] : {std::pair{left - 2, 50}, std::pair{left + size + 1, 50}, std::pair{50, left - 2},
                        std::pair{50, left + size + 1}}) {
        Pixel p = at(img, x, y);
        EXPECT_TRUE(p.r == 127 || p.r == 128) << "outside the box at " << x << ", " << y << ": " << p.r;
    }
}

TEST_F(SpriteDrawTest, FrameOutsideThePictureDrawsThePlaceholder) {
    ASSERT_NE(renderer, nullptr);
    auto wide = engine::ImageSheet::create(sheet->path(), engine::SheetLayout{20, 20, 6, 0, 0, {}});
    auto img = engine::SheetImage::create(wide, 5);  // frame 5 lies past the picture's three
    {
        SCOPED_TRACE("frame past the picture, at the frame's 20 x 20");
        expectPlaceholder(picture(*img), 20);
    }
    auto none = engine::SheetImage::create(wide, 40);  // no such frame: a 64 x 64 placeholder
    EXPECT_DOUBLE_EQ(none->width(), 64);
    {
        SCOPED_TRACE("no such frame, at 64 x 64");
        expectPlaceholder(picture(*none), 64);
    }
    auto inside = engine::SheetImage::create(wide, 3);  // while a frame the picture holds draws its colour
    EXPECT_GT(drawn(*inside).b, 200);
}

}  // namespace

namespace {

// A sequence whose frames are in another picture draws them from it, at that sheet's frame size.
TEST_F(SpriteDrawTest, ASequenceWithASheetOfItsOwnDrawsFromIt) {
    ASSERT_NE(renderer, nullptr);
    auto blue = engine::ImageSheet::create(files.write("blue.png", 1, 1, 30, 30, {kBlue}),
                                           engine::SheetLayout{30, 30, 1, 0, 0, {}});
    auto group = engine::Group::create();
    auto s = engine::display::newSprite(group.get(), sheet,
                                        {{"all", 1, 3, {}, 0, 0, engine::LoopDirection::Forward},
                                         {"other", 1, 1, {}, 0, 0, engine::LoopDirection::Forward}});
    EXPECT_TRUE(s->setSequenceSheet("other", blue));
    EXPECT_FALSE(s->setSequenceSheet("none", blue));
    EXPECT_GT(drawn(*s).r, 200);
    EXPECT_DOUBLE_EQ(s->width(), 20);
    ASSERT_TRUE(s->setSequence("other"));
    const Pixel p = drawn(*s);
    EXPECT_GT(p.b, 200);
    EXPECT_LT(p.r, 50);
    EXPECT_DOUBLE_EQ(s->width(), 30);
    ASSERT_TRUE(s->setSequence("all"));
    EXPECT_GT(drawn(*s).r, 200) << "back on the sprite's own sheet";
}

}  // namespace
