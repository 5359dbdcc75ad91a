// "The Choice" of gravity written into the level's shared layout (kept apart: it needs the level library).
#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "levels/level_library.hpp"
#include "results/results_scene.hpp"

namespace qv::results {

void applyChoiceGravity(int level, const std::string& gravity) {
    const auto& s = shell::shellState();
    if (auto layout = LevelLibrary::shared({s.W, s.H}).levelLoad(level)) layout->gravityType = gravity;
    globals().playingOpp = gravity != defaultGravityType(level);
}

}  // namespace qv::results
