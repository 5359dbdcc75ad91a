// Placeholder scenes that let the shell run end to end until the real ones replace them: a `menu` with a test
// race and a log-out button, and a `login` taking an e-mail and a password.
#pragma once

namespace qv::placeholder {

// Registers each placeholder whose name no real scene has taken yet.
void registerPlaceholderScenes();

// Names of their controls, for the harness.
inline constexpr const char* kTestRaceButton = "testRaceButton";
inline constexpr const char* kLogOutButton = "logOutButton";
inline constexpr const char* kEmailField = "emailField";
inline constexpr const char* kPasswordField = "passwordField";
inline constexpr const char* kSignInButton = "signInButton";
inline constexpr const char* kResultsMenuButton = "resultsMenuButton";
inline constexpr const char* kResultsTime = "resultsTime";
inline constexpr const char* kResultsLaps = "resultsLaps";

}  // namespace qv::placeholder
