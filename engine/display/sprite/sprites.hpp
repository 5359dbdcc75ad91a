// Shorthands that make sheets, sheet images and sprites into a parent group (the stage layer when none).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display/display.hpp"
#include "engine/display/sprite/image_sheet.hpp"
#include "engine/display/sprite/sheet_image.hpp"
#include "engine/display/sprite/sprite.hpp"

namespace engine::display {

inline ImageSheetPtr newImageSheet(const std::string& path, const SheetLayout& layout) {
    return ImageSheet::create(path, layout);
}

// One frame at the frame's own size, or at a drawn size.
inline std::shared_ptr<SheetImage> newImage(Group* parent, ImageSheetPtr sheet, int frame) {
    return place(parent, SheetImage::create(std::move(sheet), frame));
}
inline std::shared_ptr<SheetImage> newImageRect(Group* parent, ImageSheetPtr sheet, int frame, double w,
                                                double h) {
    return place(parent, SheetImage::create(std::move(sheet), frame, w, h));
}

inline SpritePtr newSprite(Group* parent, ImageSheetPtr sheet, std::vector<SpriteSequence> sequences) {
    return place(parent, Sprite::create(std::move(sheet), std::move(sequences)));
}

}  // namespace engine::display
