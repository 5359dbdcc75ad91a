// Pieces the scroll view and the table view share.
#include "engine/widget/scroll_parts.hpp"

#include <algorithm>
#include <utility>

#include "engine/display/shapes.hpp"

namespace engine::widget {

// Assembles the layers, bar, limit events and eased scrolls that a scrolling view is put together
// from. The view's origin is its centre, so the viewport is shifted by half its size and content
// hung inside it counts from the top-left corner. Insertion order is drawing order: background,
// then viewport, and the bar after both. The functions keep no state; the caller holds the
// returned layers and handle.
ScrollLayers insertScrollLayers(Group& view, double width, double height, bool hideBackground,
                                Color backgroundColor) {
    ScrollLayers l;
    l.background = Rect::create(width, height);
    // A hidden background still takes touches, so the empty parts of the view scroll too.
    l.background->fill = hideBackground ? Paint::none() : Paint::solid(backgroundColor);
    view.insert(l.background);
    l.viewport = ClipGroup::create(width, height);
    l.viewport->x = -width / 2;
    l.viewport->y = -height / 2;
    view.insert(l.viewport);
    l.content = Group::create();
    l.viewport->insert(l.content);
    return l;
}

void insertScrollBar(Group& view, const DisplayObjectPtr& bar) {
    bar->fill = Paint::solid(Color::grey(0.75, 0.7));
    bar->anchorX = 1;
    bar->anchorY = 0;
    bar->isVisible = false;
    view.insert(bar);
}

// For a view of 200, a max of 300 and an offset of 150, the length is 200 * 200 / 500 = 80 and the
// start 0.5 * 120 = 60. Clamping holds the bar inside its side while the content is pulled past a
// limit. `max` must be above 0, because the offset is divided by it.
BarSpan barSpan(double view, double max, double offset) {
    double length = std::max(12.0, view * view / (view + max));
    return {length, std::clamp(offset / max, 0.0, 1.0) * (view - length)};
}

ScrollEvent scrollEvent(const char* phase, DisplayObject* target, int limitX, int limitY) {
    ScrollEvent e;
    e.phase = phase;
    e.target = target;
    if (limitY)
        e.direction = limitY < 0 ? "down" : "up";
    else if (limitX)
        e.direction = limitX < 0 ? "right" : "left";
    e.limitReached = limitX || limitY;
    return e;
}

TransitionHandle easeOffsets(const std::shared_ptr<DisplayObject>& target, std::vector<double> from,
                             std::vector<double> to, double timeMs,
                             std::function<void(const std::vector<double>&)> step,
                             std::function<void()> done) {
    ValueTweenDef def;
    def.from = std::move(from);
    def.to = std::move(to);
    def.time = timeMs;
    def.easing = easing::outQuad;
    def.target = target;
    def.onUpdate = std::move(step);
    def.onComplete = std::move(done);
    return transition::value(std::move(def));
}

}  // namespace engine::widget
