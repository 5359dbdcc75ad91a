// Placeholder scenes that let the shell run end to end until the real ones replace them: a `menu` with a test
// race and a log-out button, and a bare `game`.
#pragma once

namespace qv::placeholder {

// Registers each placeholder whose name no real scene has taken yet.
void registerPlaceholderScenes();

// Names of their controls, for the harness.
inline constexpr const char* kTestRaceButton = "testRaceButton";
inline constexpr const char* kLogOutButton = "logOutButton";
inline constexpr const char* kRestartButton = "restartButton";
inline constexpr const char* kMenuButton = "menuButton";
inline constexpr const char* kRaceClockText = "raceClockText";

}  // namespace qv::placeholder
