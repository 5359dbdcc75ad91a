// The level layout's gravity put back at the menu's load (kept apart: it needs the level library).
#include "app/shell/shell_state.hpp"
#include "levels/level_library.hpp"

namespace qv::shell {

void restoreLevelGravity(int level) {
    const ShellState& s = shellState();
    auto layout = LevelLibrary::shared({s.W, s.H}).levelLoad(level);
    if (layout) layout->gravityType = defaultGravityType(level);
}

}  // namespace qv::shell
