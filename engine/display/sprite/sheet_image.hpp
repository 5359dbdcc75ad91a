// An image showing one frame of an image sheet, at the frame's size or a drawn size.
#pragma once

#include <memory>

#include "engine/display/shapes.hpp"
#include "engine/display/sprite/image_sheet.hpp"

namespace engine {

class SheetImage : public SizedObject {
  public:
    // Frame numbers start at 1; an unknown frame warns and draws the placeholder. Size 0 takes the frame's.
    static std::shared_ptr<SheetImage> create(ImageSheetPtr sheet, int frame, double w = 0, double h = 0);
    const ImageSheetPtr& sheet() const { return sheet_; }
    int frame() const { return frame_; }
    void drawSelf(DrawContext& ctx, const Matrix& toContent, double alpha) override;
    const char* kind() const override { return "sheetImage"; }
    void describe(std::ostream& out) const override;

  protected:
    SheetImage(ImageSheetPtr sheet, int frame, double w, double h)
        : SizedObject(w, h), sheet_(std::move(sheet)), frame_(frame) {}

  private:
    ImageSheetPtr sheet_;
    int frame_;
};

}  // namespace engine
