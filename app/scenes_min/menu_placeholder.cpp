// The placeholder `menu`: runs the menu module load, a test race and a log-out.
#include <memory>

#include "app/save/save_store.hpp"
#include "app/scenes_min/placeholder_common.hpp"
#include "app/scenes_min/placeholder_scenes.hpp"
#include "app/shell/menu_load.hpp"
#include "app/shell/music.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/audio/audio.hpp"
#include "engine/scene/scene_manager.hpp"

namespace qv::placeholder {
namespace {

class MenuPlaceholder : public engine::Scene {
public:
    // The scene object is made at each load of the menu module.
    MenuPlaceholder() : kept_(shell::menuModuleLoad()) {}

    void create(engine::SceneEvent&) override {
        Globals& g = globals();
        if (g.cameFromMain) {
            g.cameFromMain = false;
        } else if (!engine::audio::isChannelActive(shell::kMusicChannel)) {
            shell::loopMenuMusic();
            shell::musicState().songSelected = 1;
        }
        g.goToChallenges = false;  // the challenges list comes with the real menu

        const auto& s = shell::shellState();
        backdrop(view(), 0.15);
        title(view(), "Main Menu (placeholder)", 0.25 * s.H);
        button(view(), kTestRaceButton, "Test Race", s.W / 2, 0.5 * s.H, [this] { startTestRace(); });
        button(view(), kLogOutButton, "Log Out", s.W / 2, 0.7 * s.H, [this] { logOut(); });
    }

    void show(engine::SceneEvent& e) override {
        if (e.phase == engine::ScenePhase::Did) shell::loadingScreenReg(0);
    }

private:
    void startTestRace() {
        Globals& g = globals();
        g.currentLevel = 1;
        g.stopMenuMusic = true;
        engine::audio::stop();
        shell::loadingScreen(1);
        performWithDelay(1000, [](const engine::TimerEvent&) { shell::gotoFade("game", 500); });
    }

    // The records go back to what they were at the menu's load, and the next start asks for a sign-in.
    void logOut() {
        Globals& g = globals();
        g.collectTable = kept_.menuCollectTable;
        g.car1Table = kept_.menuCar1Table;
        g.car2Table = kept_.menuCar2Table;
        g.car3Table = kept_.menuCar3Table;
        g.car4Table = kept_.menuCar4Table;
        g.car5Table = kept_.menuCar5Table;
        g.autoFBLogin = 0;
        (void)saveStore().dbPushSpecial();
        shell::shellState().progressLoaded = false;
        shell::gotoFade("login", 400);
    }

    shell::MenuModuleValues kept_;
};

}  // namespace

std::unique_ptr<engine::Scene> makeMenuPlaceholder() {
    return std::make_unique<MenuPlaceholder>();
}

}  // namespace qv::placeholder
