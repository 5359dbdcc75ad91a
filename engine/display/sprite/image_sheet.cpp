// Cutting a sheet into frames and checking that they lie on its picture.
#include "engine/display/sprite/image_sheet.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/display/draw_context.hpp"
#include "engine/display/image.hpp"

namespace engine {
namespace {
// Layouts such as 42.5 px frames on a 255 px sheet are exact only up to rounding.
constexpr double kSlack = 1e-6;
}  // namespace

// Returns a sheet even when the picture or the frames are missing; its frames then fail fits() and
// draw the placeholder, so callers need no null check.
std::shared_ptr<ImageSheet> ImageSheet::create(const std::string& path, const SheetLayout& layout) {
    std::shared_ptr<ImageSheet> sheet(new ImageSheet());
    sheet->path_ = path;
    int pw = 0, ph = 0;
    sheet->loaded_ = imageFileSize(path, pw, ph);  // warns once by itself when missing
    sheet->contentWidth_ = layout.sheetContentWidth > 0 ? layout.sheetContentWidth : pw;
    sheet->contentHeight_ = layout.sheetContentHeight > 0 ? layout.sheetContentHeight : ph;

    if (!layout.frames.empty()) {
        // A frame list wins over the grid fields, which are then ignored.
        sheet->frames_ = layout.frames;
    } else if (layout.width > 0 && layout.height > 0 && layout.numFrames > 0) {
        // Without any width to go by, the frames stand in one row.
        int columns =
            sheet->contentWidth_ > 0
                ? std::max(1, static_cast<int>(std::floor(sheet->contentWidth_ / layout.width + kSlack)))
                : layout.numFrames;
        // With frames 42.5 wide on a width of 255 there are 6 columns, so i = 8 (frame number 9)
        // falls in column 2 of row 1, at x = 85.
        for (int i = 0; i < layout.numFrames; ++i)
            sheet->frames_.push_back(
                {(i % columns) * layout.width, (i / columns) * layout.height, layout.width, layout.height});
    } else {
        log::warn("image sheet \"" + path + "\" has no frames (no frame list and no frame size and count)");
    }

    int outside = 0;
    for (const SheetFrame& f : sheet->frames_) {
        // A picture that did not load fails every frame, whatever its rectangle.
        bool ok = sheet->loaded_ && f.width > 0 && f.height > 0 && f.x >= -kSlack && f.y >= -kSlack &&
                  f.x + f.width <= sheet->contentWidth_ + kSlack &&
                  f.y + f.height <= sheet->contentHeight_ + kSlack;
        // One entry per frame in the same order, since fits() uses the same index for both lists.
        sheet->fits_.push_back(ok);
        if (!ok) ++outside;
    }
    // A missing picture has had its warning already, so its frames add no second one.
    if (sheet->loaded_ && outside > 0)
        log::warn("image sheet \"" + path + "\": " + std::to_string(outside) + " of " +
                  std::to_string(sheet->frames_.size()) +
                  " frames do not fit its picture; they draw a placeholder");
    return sheet;
}

const SheetFrame* ImageSheet::frame(int index) const {
    if (index < 1 || index > frameCount()) return nullptr;
    return &frames_[index - 1];
}

bool ImageSheet::fits(int index) const {
    // The range is tested first, which keeps fits_ from being read out of bounds.
    return index >= 1 && index <= frameCount() && fits_[index - 1];
}

Bounds ImageSheet::uv(int index) const {
    const SheetFrame* f = frame(index);
    // A bad number or an unknown sheet size gives the whole picture and avoids dividing by zero.
    if (!f || contentWidth_ <= 0 || contentHeight_ <= 0) return {0, 0, 1, 1};
    // A frame at x = 85, 42.5 wide, on a width of 255 covers 1/3 to 1/2.
    return {f->x / contentWidth_, f->y / contentHeight_, (f->x + f->width) / contentWidth_,
            (f->y + f->height) / contentHeight_};
}

void ImageSheet::drawFrame(DrawContext& ctx, const Matrix& world, const Bounds& box, int index, Color tint,
                           BlendMode blend) const {
    // The texture is asked for only when the frame fits, and may still come back null; both cases
    // end in the placeholder.
    TexturePtr tex = fits(index) ? ctx.renderer().imageTexture(path_) : nullptr;
    if (!tex) {
        tex = ctx.placeholderTexture();
        // White shows the placeholder in its own colours, while the kept alpha lets it fade as the
        // frame would.
        tint = Color{1, 1, 1, tint.a};
        if (tex) ctx.texturedQuad(world, box, tex.get(), tint, Bounds{0, 0, 1, 1}, blend);
        return;
    }
    ctx.texturedQuad(world, box, tex.get(), tint, uv(index), blend);
}

}  // namespace engine
