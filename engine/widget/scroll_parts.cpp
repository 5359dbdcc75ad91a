// Pieces the scroll view and the table view share.
#include "engine/widget/scroll_parts.hpp"

#include <algorithm>
#include <utility>

namespace engine::widget {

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
                             std::function<void(const std::vector<double>&)> step, std::function<void()> done) {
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
