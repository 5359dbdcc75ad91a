// Sprites and sheet images draw the chosen frame's part of the picture, or the placeholder.
#include <gtest/gtest.h>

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

    Pixel drawn(engine::DisplayObject& object) {
        object.x = 50;
        object.y = 50;
        renderer->clear(engine::Color{0, 0, 0, 1});
        engine::DrawContext ctx(*renderer, engine::Matrix{}, 1);
        object.draw(ctx, engine::Matrix{}, 1);
        renderer->present();
        return at(renderer->readPixels(), 50, 50);
    }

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

TEST_F(SpriteDrawTest, FrameOutsideThePictureDrawsThePlaceholder) {
    ASSERT_NE(renderer, nullptr);
    auto wide = engine::ImageSheet::create(sheet->path(), engine::SheetLayout{20, 20, 6, 0, 0, {}});
    auto img = engine::SheetImage::create(wide, 5);
    Pixel p = drawn(*img);
    // Not the sheet's colours: the magenta and black checker.
    EXPECT_FALSE(p.r < 50 && p.g > 200);
    EXPECT_FALSE(p.b > 200 && p.r < 50);
    auto none = engine::SheetImage::create(wide, 40);  // no such frame: a 64 x 64 placeholder
    EXPECT_DOUBLE_EQ(none->width(), 64);
    drawn(*none);
}

}  // namespace
