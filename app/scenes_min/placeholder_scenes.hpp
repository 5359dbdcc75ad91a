// Placeholder scenes that let the shell run end to end until the real ones replace them (none left: the menu
// and the sign-in scene are real).
#pragma once

namespace qv::placeholder {

// Registers each placeholder whose name no real scene has taken yet.
void registerPlaceholderScenes();

}  // namespace qv::placeholder
