// `fromtocolor`: a tween of an object's colour from one RGB triple to another.
#pragma once

#include <memory>

#include "app/state/catalogues.hpp"
#include "engine/time/easing.hpp"
#include "engine/time/transition.hpp"

namespace qv {

struct ColorTweenDef {
    Rgb from{255, 255, 255};  // components above 1 count as 1, as every colour setter takes them
    Rgb to{0, 0, 0};
    double time = 1000;  // ms
    double delay = 0;    // ms
    engine::easing::Fn easing = engine::easing::linear;
};

// Tweens the fill colour (a text's colour is its fill) and returns the tween's handle, which may be
// cancelled like any transition. Removing the object ends the tween without touching it again.
engine::TransitionHandle fromtocolor(const std::shared_ptr<engine::DisplayObject>& object,
                                     ColorTweenDef def = {});

}  // namespace qv
