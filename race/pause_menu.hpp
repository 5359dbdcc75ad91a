// The pause menu: a shake (or the app being suspended) while the race runs stops it and offers Resume,
// Restart and Main Menu; Restart asks "The Choice" of gravity first once it is earned.
#pragma once

namespace qv::race {

struct RaceContext;

// Registers the "pauseMenu" extension (start-up calls it through registerRaceScene).
void installPauseMenu();

// The handlers, by their names in the game (the harness normally reaches them through the buttons).
void pauseGame(RaceContext& ctx);
void resumeGame(RaceContext& ctx);
void restartGame(RaceContext& ctx);
void quitToMenu(RaceContext& ctx);

inline constexpr const char* kResumeButton = "pauseResumeButton";
inline constexpr const char* kChoiceGroup = "pauseChoice";
inline constexpr const char* kChoiceNormalButton = "pauseChoiceNormal";
inline constexpr const char* kChoiceZeroButton = "pauseChoiceZero";

}  // namespace qv::race
