// Placeholder scenes that let the shell run end to end until the real ones replace them: a `menu` with a test
// race and a log-out button.
#pragma once

namespace qv::placeholder {

// Registers each placeholder whose name no real scene has taken yet.
void registerPlaceholderScenes();

// Names of their controls, for the harness.
inline constexpr const char* kTestRaceButton = "testRaceButton";
inline constexpr const char* kLogOutButton = "logOutButton";

}  // namespace qv::placeholder
