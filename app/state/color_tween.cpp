// The colour tween, as a value tween of one step from 0 to 1 tied to its object.
#include "app/state/color_tween.hpp"

#include "engine/display/display_object.hpp"

namespace qv {

engine::TransitionHandle fromtocolor(const std::shared_ptr<engine::DisplayObject>& object,
                                     ColorTweenDef def) {
    engine::ValueTweenDef tween;
    tween.from = {0.0};
    tween.to = {1.0};
    tween.time = def.time;
    tween.delay = def.delay;
    // An empty easing passed by the caller falls back to linear.
    tween.easing = def.easing ? def.easing : engine::easing::linear;
    tween.target = object;
    // The callback holds a weak reference, so it does not itself keep the object alive.
    std::weak_ptr<engine::DisplayObject> weak = object;
    tween.onUpdate = [weak, from = def.from, to = def.to](const std::vector<double>& v) {
        auto obj = weak.lock();
        if (!obj || obj->isRemoved() || v.empty()) return;
        double s = v[0];
        // Each channel is mixed separately: 0.2 to 0.6 at s = 0.5 gives 0.4. Alpha is reread every
        // step, so a fade running alongside is kept.
        obj->setFillColor(from.r + s * (to.r - from.r), from.g + s * (to.g - from.g),
                          from.b + s * (to.b - from.b), obj->fill.color.a);
    };
    return engine::transition::value(std::move(tween));
}

}  // namespace qv
