// Pieces the scroll view and the table view share: their scroll bar's size, their events, their eased
// scrolls.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/time/transition.hpp"
#include "engine/widget/clip_group.hpp"
#include "engine/widget/scroll_view.hpp"

namespace engine {
class Rect;
}

namespace engine::widget {

// The layers under a scrolling view's bar, inserted into `view` in drawing order.
struct ScrollLayers {
    std::shared_ptr<Rect> background;
    std::shared_ptr<ClipGroup> viewport;  // its top-left is the unscrolled content's (0, 0)
    GroupPtr content;
};
ScrollLayers insertScrollLayers(Group& view, double width, double height, bool hideBackground,
                                Color backgroundColor);

// Grey, hung from its top-right corner and hidden until the content moves; inserted last, above the rest.
void insertScrollBar(Group& view, const DisplayObjectPtr& bar);

// A scroll bar along a side `view` long, over content that scrolls `max` past it.
struct BarSpan {
    double length;  // never under 12, so a long list still has a bar to see
    double start;   // from the side's start
};
BarSpan barSpan(double view, double max, double offset);

// A limit below 0 is the start (the content pulled "down" or "right"); the vertical one is told first.
ScrollEvent scrollEvent(const char* phase, DisplayObject* target, int limitX, int limitY);

// Eases offsets from `from` to `to` over `timeMs` with outQuad, tied to `target`; `step` gets each value.
TransitionHandle easeOffsets(const std::shared_ptr<DisplayObject>& target, std::vector<double> from,
                             std::vector<double> to, double timeMs,
                             std::function<void(const std::vector<double>&)> step,
                             std::function<void()> done);

}  // namespace engine::widget
