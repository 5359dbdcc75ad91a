// The level layout probe.
#include "tests/app_shell/level_probe.hpp"

#include "levels/level_library.hpp"

namespace qv::shelltest {

std::string layoutGravity(int level) {
    auto layout = LevelLibrary::shared().levelLoad(level);
    return layout ? layout->gravityType : "";
}

void setLayoutGravity(int level, const std::string& gravity) {
    if (auto layout = LevelLibrary::shared().levelLoad(level)) layout->gravityType = gravity;
}

}  // namespace qv::shelltest
