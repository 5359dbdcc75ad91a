// Image sheets: grid and list layouts, content size, frames that do not fit, missing pictures.
#include "engine/display/sprite/image_sheet.hpp"

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "tests/engine_sprite/sheet_files.hpp"
#include "tests/support/log_capture.hpp"

namespace {

using engine::ImageSheet;
using engine::SheetLayout;

using Warnings = testsupport::LogCapture;

TEST(ImageSheet, GridIsNumberedRowByRowInContentUnits) {
    SheetFiles files;
    // The boost overlay's layout: 18 frames of 50 x 42.5 on a 150 x 255 sheet, here drawn at double size.
    std::string path = files.write("boost.png", 3, 6, 100, 85, {kRed});
    // Has to exist before the sheet is created, since it collects only while alive.
    Warnings w;
    auto sheet = ImageSheet::create(path, SheetLayout{50, 42.5, 18, 150, 255, {}});
    EXPECT_EQ(w.lines.size(), 0u);
    ASSERT_EQ(sheet->frameCount(), 18);
    EXPECT_DOUBLE_EQ(sheet->frame(4)->x, 0);
    // Frames count from 1 and 150 / 50 gives three columns, so frame 4 opens the second row. Frame
    // 18 is the third in the sixth row: x = 2 * 50, y = 5 * 42.5.
    EXPECT_DOUBLE_EQ(sheet->frame(4)->y, 42.5);
    EXPECT_DOUBLE_EQ(sheet->frame(18)->x, 100);
    EXPECT_DOUBLE_EQ(sheet->frame(18)->y, 212.5);
    for (int i = 1; i <= 18; ++i) EXPECT_TRUE(sheet->fits(i)) << i;
    // Frame 5 starts at (50, 42.5). Dividing by the content size, not by the 300 x 510 pixels of
    // the file, gives the texture fractions.
    engine::Bounds uv = sheet->uv(5);
    EXPECT_DOUBLE_EQ(uv.xMin, 50.0 / 150);
    EXPECT_DOUBLE_EQ(uv.yMin, 42.5 / 255);
    EXPECT_DOUBLE_EQ(uv.xMax, 100.0 / 150);
    EXPECT_DOUBLE_EQ(uv.yMax, 85.0 / 255);
    EXPECT_EQ(sheet->frame(0), nullptr);
    EXPECT_EQ(sheet->frame(19), nullptr);
}

TEST(ImageSheet, WithoutContentSizeThePictureSizeCounts) {
    SheetFiles files;
    std::string path = files.write("switch.png", 2, 1, 40, 34, {kRed, kGreen});
    // Zero content sizes fall back to the picture's 80 x 34 pixels, so frame 2 starts at 40 / 80 =
    // 0.5.
    auto sheet = ImageSheet::create(path, SheetLayout{40, 34, 2, 0, 0, {}});
    ASSERT_EQ(sheet->frameCount(), 2);
    EXPECT_TRUE(sheet->fits(2));
    EXPECT_DOUBLE_EQ(sheet->uv(2).xMin, 0.5);
}

TEST(ImageSheet, FrameListIsTakenAsGiven) {
    SheetFiles files;
    std::string path = files.write("list.png", 4, 1, 10, 10, {kRed});
    // With a list, the zero frame size and count do not matter. Frames keep the order given and
    // may differ in size.
    auto sheet = ImageSheet::create(path, SheetLayout{0, 0, 0, 0, 0, {{30, 0, 10, 10}, {0, 0, 20, 10}}});
    ASSERT_EQ(sheet->frameCount(), 2);
    EXPECT_DOUBLE_EQ(sheet->frame(1)->x, 30);
    EXPECT_DOUBLE_EQ(sheet->frame(2)->width, 20);
}

TEST(ImageSheet, FramesThatDoNotFitWarnOnceAndAreMarked) {
    SheetFiles files;
    std::string path = files.write("short.png", 2, 1, 40, 34, {kRed});
    Warnings w;
    // Five frames asked of a picture that holds two: frames 3-5 wrap to a row that is not there.
    auto sheet = ImageSheet::create(path, SheetLayout{40, 34, 5, 0, 0, {}});
    // Three frames miss the picture, yet the sheet warns once, not once per frame. They still
    // count, so frameCount stays at 5 and only fits tells them apart.
    EXPECT_EQ(w.lines.size(), 1u);
    EXPECT_EQ(sheet->frameCount(), 5);
    EXPECT_TRUE(sheet->fits(2));
    EXPECT_FALSE(sheet->fits(3));
    EXPECT_FALSE(sheet->fits(5));
}

TEST(ImageSheet, MissingPictureOrEmptyLayoutWarns) {
    SheetFiles files;
    Warnings w;
    // A missing file still yields a sheet with the layout's two frames, so callers get an object
    // to query, but no frame fits.
    auto sheet = ImageSheet::create(files.missing(), SheetLayout{40, 34, 2, 80, 34, {}});
    EXPECT_FALSE(sheet->loaded());
    EXPECT_EQ(sheet->frameCount(), 2);
    EXPECT_FALSE(sheet->fits(1));
    EXPECT_EQ(w.lines.size(), 1u);
    // The picture exists here, so the second warning comes from the layout, which has neither a
    // frame size nor a list. The count is 2 because the same catcher still holds the first
    // warning.
    auto empty = ImageSheet::create(files.write("e.png", 1, 1, 4, 4, {kRed}), SheetLayout{});
    EXPECT_EQ(empty->frameCount(), 0);
    EXPECT_EQ(w.lines.size(), 2u);
}

}  // namespace
