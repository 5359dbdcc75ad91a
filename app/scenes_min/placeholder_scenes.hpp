// Placeholder scenes that let the shell run end to end until the real ones replace them: a `login` taking an
// e-mail and a password.
#pragma once

namespace qv::placeholder {

// Registers each placeholder whose name no real scene has taken yet.
void registerPlaceholderScenes();

// Names of their controls, for the harness.
inline constexpr const char* kEmailField = "emailField";
inline constexpr const char* kPasswordField = "passwordField";
inline constexpr const char* kSignInButton = "signInButton";

}  // namespace qv::placeholder
