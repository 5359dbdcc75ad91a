// The blank scenes between two races: `restart` drops the old race scene whole and enters `game` afresh after
// a fixed pause; `restart2` and `restart3` are its two-step variant.
#pragma once

namespace qv::shell {

constexpr double kRestartWaitMs = 5500;
constexpr double kRestartStepMs = 1500;

// Registers `restart`, `restart2` and `restart3` with the running engine's scene manager.
void registerRestartScenes();

}  // namespace qv::shell
