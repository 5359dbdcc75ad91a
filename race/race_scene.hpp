// The race scene `game`.
#pragma once

namespace qv::race {

// Registers `game` with the scene manager (before the placeholder scenes, which then leave it alone).
void registerRaceScene();

// Names of the pause stand-in's controls, for the harness.
inline constexpr const char* kRestartButton = "pauseRestartButton";
inline constexpr const char* kMenuButton = "pauseMenuButton";
inline constexpr const char* kPauseMenu = "pauseMenu";

}  // namespace qv::race
