// Stand-in scenes that let the game run end to end where a real scene is not registered: the `garage` and
// `endCredits` the results lead to (the real ones win when registered first).
#pragma once

namespace qv::placeholder {

// Registers each placeholder whose name no real scene has taken yet.
void registerPlaceholderScenes();

}  // namespace qv::placeholder
