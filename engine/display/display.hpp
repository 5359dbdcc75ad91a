// Shorthands that make display objects into a parent group (the stage layer when none) and place them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display/group.hpp"
#include "engine/display/image.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/stage.hpp"
#include "engine/display/text.hpp"

namespace engine::display {

GroupPtr newGroup(Group* parent = nullptr);
std::shared_ptr<Rect> newRect(Group* parent, double x, double y, double w, double h);
std::shared_ptr<RoundedRect> newRoundedRect(Group* parent, double x, double y, double w, double h,
                                            double radius);
std::shared_ptr<Circle> newCircle(Group* parent, double x, double y, double radius);
std::shared_ptr<Line> newLine(Group* parent, double x1, double y1, double x2, double y2);
// Vertices in any place; the polygon is centred on them and then put at (x, y).
std::shared_ptr<Polygon> newPolygon(Group* parent, double x, double y, std::vector<Vec2> vertices);
// The file's own size.
std::shared_ptr<Image> newImage(Group* parent, const std::string& path, double x = 0, double y = 0);
// A drawn size.
std::shared_ptr<Image> newImageRect(Group* parent, const std::string& path, double w, double h);
std::shared_ptr<Text> newText(Group* parent, const TextDef& def, double x = 0, double y = 0);

// Inserts into `parent`, or the stage layer when it is null; returns the object.
template <class T>
std::shared_ptr<T> place(Group* parent, std::shared_ptr<T> object) {
    (parent ? *parent : Stage::current().stageLayer()).insert(object);
    return object;
}

// The content width and height (the game's _W and _H).
double contentWidth();
double contentHeight();

}  // namespace engine::display
