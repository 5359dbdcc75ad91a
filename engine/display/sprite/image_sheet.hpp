// Image sheets: one picture cut into numbered frames, by a regular grid or by a list of rectangles.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display/color.hpp"
#include "engine/display/geometry.hpp"
#include "engine/display/renderer.hpp"

namespace engine {

class DrawContext;

// A frame's rectangle in the sheet's content units.
struct SheetFrame {
    double x = 0, y = 0, width = 0, height = 0;
};

// Either a grid (frame `width` x `height`, `numFrames` of them, numbered row by row from the top left) or,
// when `frames` is not empty, exactly those rectangles. Positions are in the sheet's content size
// (`sheetContentWidth` x `sheetContentHeight`, the picture's pixel size when 0), so a sheet drawn at twice
// the resolution keeps the same layout.
struct SheetLayout {
    double width = 0, height = 0;
    int numFrames = 0;
    double sheetContentWidth = 0, sheetContentHeight = 0;
    std::vector<SheetFrame> frames;
};

class ImageSheet {
  public:
    // `path` is a resource path. A picture that cannot be read, or frames that do not fit it, give one
    // warning; such frames draw as the missing-image placeholder.
    static std::shared_ptr<ImageSheet> create(const std::string& path, const SheetLayout& layout);

    const std::string& path() const { return path_; }
    bool loaded() const { return loaded_; }
    int frameCount() const { return static_cast<int>(frames_.size()); }
    // Frames are numbered from 1; null outside 1..frameCount().
    const SheetFrame* frame(int index) const;
    // Whether the frame lies on the picture (false also when the picture is missing).
    bool fits(int index) const;
    // The frame's part of the picture, 0..1 on each axis.
    Bounds uv(int index) const;
    // Draws frame `index` over `box` (local coordinates of `world`), tinted; the placeholder when it cannot.
    void drawFrame(DrawContext& ctx, const Matrix& world, const Bounds& box, int index, Color tint,
                   BlendMode blend) const;

  private:
    ImageSheet() = default;
    std::string path_;
    bool loaded_ = false;
    double contentWidth_ = 0, contentHeight_ = 0;
    std::vector<SheetFrame> frames_;
    std::vector<bool> fits_;
};

using ImageSheetPtr = std::shared_ptr<ImageSheet>;

}  // namespace engine
