// Handle types for the engine objects the shared table keeps: display objects, sounds, timers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class DisplayObject;
class Sound;
}  // namespace engine

namespace qv {

// The shared table only refers to what a scene built; the scene's display tree owns it.
using ObjectRef = std::weak_ptr<engine::DisplayObject>;
using ObjectList = std::vector<ObjectRef>;
using SoundRef = std::shared_ptr<engine::Sound>;
// Timer and transition ids as the engine hands them out; 0 is none.
using TimerId = std::uint64_t;
using TimerList = std::vector<TimerId>;
// An audio channel, 1 to 32; 0 is none.
using Channel = int;

}  // namespace qv
