// Handle types for the engine objects the shared table keeps: display objects, sounds, timers, tweens.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/time/timer.hpp"
#include "engine/time/transition.hpp"

namespace qv {

// The shared table only refers to what a scene built; the scene's display tree owns it.
using ObjectRef = std::weak_ptr<engine::DisplayObject>;
using ObjectList = std::vector<ObjectRef>;
using SoundRef = engine::audio::SoundHandle;
using TimerId = engine::TimerHandle;
using TimerList = std::vector<engine::TimerHandle>;
using TransitionList = std::vector<engine::TransitionHandle>;
// An audio channel, 1 to 32; 0 is none.
using Channel = int;

}  // namespace qv
