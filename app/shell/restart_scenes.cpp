// The restart scenes.
#include "app/shell/restart_scenes.hpp"

#include <memory>
#include <string>

#include "app/shell/shell_state.hpp"
#include "engine/display/display.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/timer.hpp"
#include "engine/time/transition.hpp"

namespace qv::shell {
namespace {

// The old race's clock must not keep running into the next race.
void removeRaceClock() {
    ShellState& s = shellState();
    if (s.myTimer != 0) engine::runtime::removeEnterFrame(s.myTimer);
    s.myTimer = 0;
}

class BlankScene : public engine::Scene {
  public:
    BlankScene(std::string next, double waitMs, bool picture)
        : next_(std::move(next)), waitMs_(waitMs), picture_(picture) {
        removeRaceClock();
    }

    void create(engine::SceneEvent&) override {
        if (picture_) {
            const ShellState& s = shellState();
            auto bg = engine::display::newImageRect(&view(), "images/newBgBlank.png", s.W, s.H);
            bg->x = s.W / 2;
            bg->y = s.H / 2;
            bg->alpha = 0.01;
            bg->name = "restartBlank";
        }
        // The next entry of `game` loads and builds the race from scratch.
        engine::composer::removeScene("game");
    }

    void show(engine::SceneEvent& e) override {
        if (e.phase != engine::ScenePhase::Did) return;
        pending_ =
            performWithDelay(waitMs_, [next = next_](const engine::TimerEvent&) { gotoFade(next, 500); });
        if (picture_) engine::composer::removeHidden();
    }

    // Leaving first cancels the change, also when the scene manager keeps this view.
    void hide(engine::SceneEvent& e) override {
        if (e.phase == engine::ScenePhase::Will) engine::timer::cancel(pending_);
    }

    void destroy(engine::SceneEvent&) override {
        // Its timers die with the view; its tweens are the view's objects'.
        engine::transition::cancel(&view());
    }

  private:
    std::string next_;
    double waitMs_;
    bool picture_;
    engine::TimerHandle pending_;
};

}  // namespace

void registerRestartScenes() {
    auto& scenes = engine::SceneManager::current();
    scenes.registerScene("restart",
                         [] { return std::make_unique<BlankScene>("game", kRestartWaitMs, true); });
    scenes.registerScene("restart2",
                         [] { return std::make_unique<BlankScene>("restart3", kRestartStepMs, false); });
    scenes.registerScene("restart3",
                         [] { return std::make_unique<BlankScene>("game", kRestartStepMs, false); });
}

}  // namespace qv::shell
