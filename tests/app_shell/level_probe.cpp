// The level layout probe.
#include "tests/app_shell/level_probe.hpp"

#include "levels/level_library.hpp"

namespace qv::shelltest {

// Forwards both calls to the one shared LevelLibrary and keeps no copy of the gravity here.
std::string layoutGravity(int level) {
    return LevelLibrary::shared().chosenGravity(level);
}

void setLayoutGravity(int level, const std::string& gravity) {
    LevelLibrary::shared().chooseGravity(level, gravity);
}

}  // namespace qv::shelltest
