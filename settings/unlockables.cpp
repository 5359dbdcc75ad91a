#include <memory>
#include "settings/settings_scenes.hpp"
namespace qv::settings {
std::unique_ptr<engine::Scene> makeUnlockables() { return std::make_unique<engine::Scene>(); }
}
