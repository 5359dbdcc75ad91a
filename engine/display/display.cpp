// Factory shorthands for display objects.
#include "engine/display/display.hpp"

namespace engine::display {

// Each factory creates an object, hands it to place for insertion, sets its position where one is
// given and returns it. The parent group shares ownership, so a caller may drop the returned
// pointer and the object stays in the tree. If the parent was already removed, insertion is
// refused with a warning and the object comes back unattached.
GroupPtr newGroup(Group* parent) {
    return place(parent, Group::create());
}

// The position is that of the anchor point: with the default anchor of 0.5, a 40 by 20 rectangle
// at (100, 50) covers x 80 to 120.
std::shared_ptr<Rect> newRect(Group* parent, double x, double y, double w, double h) {
    auto r = place(parent, Rect::create(w, h));
    r->x = x;
    r->y = y;
    return r;
}

std::shared_ptr<RoundedRect> newRoundedRect(Group* parent, double x, double y, double w, double h,
                                            double radius) {
    auto r = place(parent, RoundedRect::create(w, h, radius));
    r->x = x;
    r->y = y;
    return r;
}

std::shared_ptr<Circle> newCircle(Group* parent, double x, double y, double radius) {
    auto c = place(parent, Circle::create(radius));
    c->x = x;
    c->y = y;
    return c;
}

// The end points alone define the line, so no separate position is set here.
std::shared_ptr<Line> newLine(Group* parent, double x1, double y1, double x2, double y2) {
    return place(parent, Line::create({x1, y1}, {x2, y2}));
}

std::shared_ptr<Polygon> newPolygon(Group* parent, double x, double y, std::vector<Vec2> vertices) {
    auto p = place(parent, Polygon::create(std::move(vertices)));
    p->x = x;
    p->y = y;
    return p;
}

std::shared_ptr<Image> newImage(Group* parent, const std::string& path, double x, double y) {
    auto i = place(parent, Image::create(path));
    i->x = x;
    i->y = y;
    return i;
}

// Takes a size but no position; the caller sets x and y afterwards.
std::shared_ptr<Image> newImageRect(Group* parent, const std::string& path, double w, double h) {
    return place(parent, Image::create(path, w, h));
}

std::shared_ptr<Text> newText(Group* parent, const TextDef& def, double x, double y) {
    auto t = place(parent, Text::create(def));
    t->x = x;
    t->y = y;
    return t;
}

// Reads the current stage on each call, so a reconfigured content area shows up at once.
double contentWidth() {
    return Stage::current().content().width();
}
double contentHeight() {
    return Stage::current().content().height();
}

}  // namespace engine::display
