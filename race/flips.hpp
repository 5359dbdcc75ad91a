// Mirror and invert flip cycles (flips.cpp): a counter sound with a shrinking bar, then the view turns over;
// the invert filter that turns the level's colours. One per race at `RaceContext::flips`.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "race/race_context.hpp"

namespace qv::race {

struct FlipCycles {
    ImagePtr flipTimerBar;
    ObjPtr gravityArrow;  // the gravity button's arrow, set by the controls when they build it
    // The colour-filled shapes the invert filter turned, with their own colours to give back.
    std::vector<std::pair<std::weak_ptr<engine::DisplayObject>, engine::Color>> invertedColors;

    // The functions the rules call.
    std::function<void()> rotateMirror, rotateInvert, mirrorFlipOn, mirrorFlipOff, invertFlipOn,
        invertFlipOff;
    std::function<void(bool)> setInvertFilter;
};

// Makes the race's cycles and, on a mirror or invert race, the bar.
void buildFlipCycles(RaceContext& ctx);

}  // namespace qv::race
