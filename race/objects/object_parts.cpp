/*
 * Wraps the engine's display, physics and tween calls into one-step builders for the level-object
 * kinds. The two sprite builders differ in their input: one converts a layout record's sheet and
 * sequences to engine types, the other takes engine sequences and describes its sheet through
 * `frames`. The builders keep no state; the caller stores what they return.
 */
#include "race/objects/object_parts.hpp"

#include "engine/display/sprite/sprites.hpp"
#include "race/world.hpp"

namespace qv::race {

// The numbers must agree with the picture: the portals' 12 frames of 170 x 170 fill a 510 x 680
// sheet as 3 columns by 4 rows.
engine::SheetLayout frames(double w, double h, int n, double sheetW, double sheetH) {
    engine::SheetLayout l;
    l.width = w;
    l.height = h;
    l.numFrames = n;
    l.sheetContentWidth = sheetW;
    l.sheetContentHeight = sheetH;
    return l;
}

namespace objects_detail {

SpritePtr recordSprite(engine::Group* parent, const std::string& image, const qv::SheetLayout& layout,
                       const std::vector<qv::SpriteSequence>& sequences, const std::string& sequence) {
    auto sprite = engine::display::newSprite(
        parent, engine::display::newImageSheet(image, toSheetLayout(layout)), toSpriteSequences(sequences));
    // The sequence is chosen before play, so the sprite starts in the named one and not in another
    // of its list.
    sprite->setSequence(sequence);
    sprite->play();
    return sprite;
}

SpritePtr sheetSprite(engine::Group* parent, const std::string& image, double w, double h, int n,
                      double sheetW, double sheetH, std::vector<engine::SpriteSequence> sequences,
                      const std::string& sequence) {
    auto sprite = engine::display::newSprite(
        parent, engine::display::newImageSheet(image, frames(w, h, n, sheetW, sheetH)), std::move(sequences));
    sprite->setSequence(sequence);
    sprite->play();
    return sprite;
}

// The "pause" tag is what the pause menu holds and releases, so a tween made here stops with the
// race. A repeating motion starts its next tween from `onComplete`, as the portals' spin does.
engine::TransitionHandle pauseTween(RaceContext& ctx, const ObjPtr& target, engine::TweenProps props,
                                    double ms, std::function<void(engine::DisplayObject&)> onComplete) {
    engine::TransitionDef d;
    d.props = props;
    d.time = ms;
    d.tag = "pause";
    d.onComplete = std::move(onComplete);
    return ctx.tween(target, d);
}

ImagePtr picture(engine::Group& parent, const std::string& path, double w, double h, double x, double y) {
    auto img = engine::display::newImageRect(&parent, path, w, h);
    img->x = x;
    img->y = y;
    return img;
}

// Alpha 0 hides the rectangle; contacts come from the body that addStaticSensor gives it, told
// apart by `tag`.
ObjPtr sensorRect(engine::Group& parent, double x, double y, double w, double h, const std::string& tag,
                  double rotation) {
    auto r = engine::display::newRect(&parent, x, y, w, h);
    r->alpha = 0;
    r->rotation = rotation;
    addStaticSensor(*r, tag);
    return r;
}

}  // namespace objects_detail

}  // namespace qv::race
