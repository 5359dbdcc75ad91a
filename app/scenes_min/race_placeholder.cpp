// The placeholder `game`: a race clock and the pause menu's Restart and Main Menu exits.
#include <cstdio>
#include <memory>

#include "app/scenes_min/placeholder_common.hpp"
#include "app/scenes_min/placeholder_scenes.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/display/display.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/scene/scene_manager.hpp"

namespace qv::placeholder {
namespace {

// Stands in for the race so the shell's round trip can be run: `create` draws the clock text and
// the two exits, `show` closes the loading overlays and starts counting, and `hide` stops the
// count. The listener's id is kept in the shared shell state, with 0 for none, so the restart
// scenes can stop the clock too.
class RacePlaceholder : public engine::Scene {
public:
    void create(engine::SceneEvent&) override {
        const auto& s = shell::shellState();
        backdrop(view(), 0.25);
        title(view(), "Test Race: level " + std::to_string(globals().currentLevel) + " (placeholder)", 0.2 * s.H);
        engine::TextDef def;
        def.text = "Time: 0.00";
        def.font = shell::kDisplayFont;
        def.fontSize = 14;
        auto clock = engine::display::newText(&view(), def, s.W / 2, 0.35 * s.H);
        clock->name = kRaceClockText;
        clock_ = clock;
        button(view(), kRestartButton, "Restart", s.W / 2, 0.55 * s.H, [this] { leave("restart", 1500, true); });
        button(view(), kMenuButton, "Main Menu", s.W / 2, 0.75 * s.H, [this] { leave("menu", 400, false); });
    }

    void show(engine::SceneEvent& e) override {
        if (e.phase != engine::ScenePhase::Did) return;
        // Both closes run because either overlay may be open. While the race cover fades, the
        // second call still finds it alive and so leaves the shared picture to the first one's
        // close.
        shell::loadingScreen(0);
        shell::loadingScreenReg(0);
        // The race clock is a process-wide listener, as the restart scene expects.
        auto seconds = std::make_shared<double>(0);
        std::weak_ptr<engine::Text> text = clock_;
        // The listener holds the text weakly, so it never keeps a removed one alive. Fifty frames
        // of 20 ms add up to "Time: 1.00".
        shell::shellState().myTimer = engine::runtime::addEnterFrame([seconds, text](const engine::FrameEvent& f) {
            *seconds += f.frameMs / 1000.0;
            char line[32];
            std::snprintf(line, sizeof line, "Time: %.2f", *seconds);
            if (auto t = text.lock()) t->setText(line);
        });
    }

    void hide(engine::SceneEvent& e) override {
        if (e.phase != engine::ScenePhase::Will) return;
        auto& s = shell::shellState();
        if (s.myTimer != 0) engine::runtime::removeEnterFrame(s.myTimer);
        s.myTimer = 0;
    }

private:
    void leave(const std::string& scene, double fadeMs, bool overlay) {
        // Restart covers the screen before its 2500 ms wait, so touches are swallowed until the
        // scene changes.
        if (overlay) {
            globals().justRestarted = true;
            shell::loadingScreen(1);
        }
        performWithDelay(2500, [scene, fadeMs](const engine::TimerEvent&) { shell::gotoFade(scene, fadeMs); });
    }

    std::weak_ptr<engine::Text> clock_;
};

}  // namespace

std::unique_ptr<engine::Scene> makeRacePlaceholder() {
    return std::make_unique<RacePlaceholder>();
}

}  // namespace qv::placeholder
