// The reconnect scene `refresh`: drops the menu so its module loads afresh, leaves local play and signs in
// online. It shows nothing of its own; the registration overlay stays up until the sign-in ends in its change
// to `menu` (whose show takes the overlay down) or in its alert and `login`. No timer shows the menu earlier:
// a menu shown before the read-back would pay from stale counters and have its credit overwritten. The
// client's time-outs bound the wait.
#include "menu/refresh_scene.hpp"

#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/scene_manager.hpp"

namespace qv::menu {
namespace {

class RefreshScene : public engine::Scene {
  public:
    void create(engine::SceneEvent&) override { engine::composer::removeScene("menu"); }
    void show(engine::SceneEvent& e) override {
        if (e.phase != engine::ScenePhase::Did) return;
        Globals& g = globals();
        g.localPlay = false;
        g.localPlayHard = false;
        if (auto& login = shell::shellState().nubixLogin)
            login();
        else
            engine::log::warn("refresh: no sign-in installed");
        engine::composer::removeHidden();
    }
};

}  // namespace

void registerRefreshScene() {
    engine::SceneManager::current().registerScene("refresh", [] { return std::make_unique<RefreshScene>(); });
}

}  // namespace qv::menu
