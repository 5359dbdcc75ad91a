// "The Choice" writes the gravity into the cached level layout (kept apart: it needs the level library).
#include <string>

#include "app/shell/shell_state.hpp"
#include "levels/level_library.hpp"

namespace qv::menu {

void setLevelGravity(int level, const std::string& gravityType) {
    const auto& s = shell::shellState();
    auto layout = LevelLibrary::shared({s.W, s.H}).levelLoad(level);
    if (layout) layout->gravityType = gravityType;
}

std::string levelGravity(int level) {
    const auto& s = shell::shellState();
    auto layout = LevelLibrary::shared({s.W, s.H}).levelLoad(level);
    return layout ? layout->gravityType : std::string();
}

}  // namespace qv::menu
