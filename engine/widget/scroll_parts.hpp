// Pieces the scroll view and the table view share: their scroll bar's size, their events, their eased scrolls.
#pragma once

#include <functional>
#include <vector>

#include "engine/time/transition.hpp"
#include "engine/widget/scroll_view.hpp"

namespace engine::widget {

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
                             std::function<void(const std::vector<double>&)> step, std::function<void()> done);

}  // namespace engine::widget
