// Finding the scrolling view that a control sits in.
#include "engine/widget/scroller.hpp"

#include "engine/display/group.hpp"

namespace engine::widget {

Scroller* Scroller::enclosing(const DisplayObject& object) {
    for (Group* g = object.parent(); g; g = g->parent())
        if (auto* s = dynamic_cast<Scroller*>(g)) return s;
    return nullptr;
}

}  // namespace engine::widget
