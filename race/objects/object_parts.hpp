// Small builders the level-object kinds share: sprites from a record's sheet, pausable tweens, sensors.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "race/race_context.hpp"

namespace qv::race {
// A sheet of n frames, each w x h, on a sheetW x sheetH picture.
engine::SheetLayout frames(double w, double h, int n, double sheetW, double sheetH);
}  // namespace qv::race

namespace qv::race::objects_detail {

// A sprite from a layout record's sheet and sequences, playing `sequence`.
SpritePtr recordSprite(engine::Group* parent, const std::string& image, const qv::SheetLayout& layout,
                       const std::vector<qv::SpriteSequence>& sequences, const std::string& sequence);
// A sprite of a fixed sheet (frames w x h, n of them on a sheetW x sheetH sheet) with its sequences.
SpritePtr sheetSprite(engine::Group* parent, const std::string& image, double w, double h, int n,
                      double sheetW, double sheetH, std::vector<engine::SpriteSequence> sequences,
                      const std::string& sequence);
// A pausable tween (tag "pause") in gameTransitions.
engine::TransitionHandle pauseTween(RaceContext& ctx, const ObjPtr& target, engine::TweenProps props,
                                    double ms,
                                    std::function<void(engine::DisplayObject&)> onComplete = nullptr);
// A picture of the given size at (x, y).
ImagePtr picture(engine::Group& parent, const std::string& path, double w, double h, double x, double y);
// An invisible rectangle with a static sensor body and a tag.
ObjPtr sensorRect(engine::Group& parent, double x, double y, double w, double h, const std::string& tag,
                  double rotation = 0);

}  // namespace qv::race::objects_detail
