// What scrolling views offer the controls inside them: taking over a touch that turned into a drag.
#pragma once

#include "engine/display/display_object.hpp"

namespace engine::widget {

class Scroller {
  public:
    virtual ~Scroller() = default;
    // Whether a finger movement of (dx, dy) scrolls this view (it moves along an axis the view scrolls).
    virtual bool scrollsAlong(double dx, double dy) const = 0;
    // A control hands over its touch; the view takes the finger's focus and drags from `event`.
    virtual void takeFocus(const TouchEvent& event) = 0;
    // Scrolls by an amount at once (the mouse wheel), kept inside the content.
    virtual void scrollBy(double dx, double dy) = 0;

    // The nearest scrolling view around `object`; null when there is none.
    static Scroller* enclosing(const DisplayObject& object);
};

}  // namespace engine::widget
