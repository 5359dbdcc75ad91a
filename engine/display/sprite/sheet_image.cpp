// Sheet images: one frame of a sheet drawn like an image.
#include "engine/display/sprite/sheet_image.hpp"

#include <ostream>

#include "engine/core/log.hpp"
#include "engine/display/draw_context.hpp"

namespace engine {

// Builds an image that shows one sheet frame and draws it either through a fill texture or
// straight from the sheet. The factory settles the size before the constructor runs, falling back
// to the frame's size or 64 by 64. Drawing tries the fill's texture first and uses the stored
// sheet and frame number otherwise.
std::shared_ptr<SheetImage> SheetImage::create(ImageSheetPtr sheet, int frame, double w, double h) {
    const SheetFrame* f = sheet ? sheet->frame(frame) : nullptr;
    if (!f)
        log::warn("sheet image: no frame " + std::to_string(frame) +
                  (sheet ? " in \"" + sheet->path() + "\"" : ""));
    // One missing side replaces both: asking for 100 by 0 gives the frame's own width and height.
    if (w <= 0 || h <= 0) {
        w = f ? f->width : 64;
        h = f ? f->height : 64;
    }
    return std::shared_ptr<SheetImage>(new SheetImage(std::move(sheet), frame, w, h));
}

void SheetImage::drawSelf(DrawContext& ctx, const Matrix& m, double a) {
    if (fill.source) {
        if (TexturePtr tex = fill.source->texture(ctx.renderer())) {
            ctx.texturedQuad(m, localBounds(), tex.get(), fillWith(a), Bounds{0, 0, 1, 1}, blendMode);
            return;
        }
    }
    if (sheet_) sheet_->drawFrame(ctx, m, localBounds(), frame_, fillWith(a), blendMode);
}

void SheetImage::describe(std::ostream& out) const {
    SizedObject::describe(out);
    out << " frame=" << frame_;
    if (sheet_) out << " sheet=\"" << sheet_->path() << "\"";
}

}  // namespace engine
