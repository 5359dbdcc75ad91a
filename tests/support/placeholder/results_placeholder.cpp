// The stand-in `raceFinished` for tests without the results scene: the race time, the lap times and a way
// back.
#include <cstdio>
#include <memory>

#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/audio/audio.hpp"
#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/timer.hpp"
#include "tests/support/placeholder/placeholder_common.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::placeholder {
namespace {

std::string seconds(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Surge tanks and fills never exceed 6, however a race or a garage left them.
void capSurges() {
    Globals& g = globals();
    for (int car = 1; car <= 5; ++car) {
        auto& t = g.carTable(car);
        if (t.NITRO_TANK && *t.NITRO_TANK > 6) t.NITRO_TANK = 6;
        if (t.NITRO_FILL && *t.NITRO_FILL > 6) t.NITRO_FILL = 6;
    }
}

class ResultsPlaceholder : public engine::Scene {
  public:
    // Made afresh at every entry, so it reads the time of the race just run.
    ResultsPlaceholder() : levelTime_(globals().levelTime.value_or(0)) { capSurges(); }

    void create(engine::SceneEvent&) override {
        const Globals& g = globals();
        const auto& s = shell::shellState();
        backdrop(view(), 0.12);
        title(view(), "Race Finished (placeholder)", 0.2 * s.H);
        engine::TextDef def;
        def.font = shell::kDisplayFont;
        def.fontSize = 16;
        def.align = engine::TextAlign::Center;
        def.text = "Time: " + seconds(levelTime_);
        engine::display::newText(&view(), def, s.W / 2, 0.36 * s.H)->name = kResultsTime;
        // The last lap's time is what is left of the race after the laps before it.
        std::string laps = "Lap 1: " + seconds(g.lap1Time);
        if (g.lap1Time < levelTime_) laps += "   Lap 2: " + seconds(levelTime_ - g.lap1Time);
        def.fontSize = 12;
        def.text = laps;
        engine::display::newText(&view(), def, s.W / 2, 0.48 * s.H)->name = kResultsLaps;
        button(view(), kResultsMenuButton, "Menu", s.W / 2, 0.7 * s.H, [this] { leave(); });
    }

    void show(engine::SceneEvent& e) override {
        // The race scene is gone from here on; its finished-race loop on channel 2 plays on.
        if (e.phase == engine::ScenePhase::Did) engine::composer::removeHidden();
    }

    void hide(engine::SceneEvent& e) override {
        if (e.phase == engine::ScenePhase::Will) capSurges();
    }

    // The race left its finished-race sounds to this scene.
    void destroy(engine::SceneEvent&) override {
        Globals& g = globals();
        for (auto* s : {&g.raceFinishedSound, &g.raceFinishedSoundLoss, &g.silverArrowSound})
            if (*s) engine::audio::dispose(*s), *s = {};
        g.raceFinishedChannel = 0;
    }

  private:
    void leave() {
        if (leaving_) return;
        leaving_ = true;
        engine::timer::performWithDelay(100, [](const engine::TimerEvent&) { engine::audio::stop(); });
        shell::gotoFade("menu", 500);
    }

    double levelTime_ = 0;
    bool leaving_ = false;
};

}  // namespace

std::unique_ptr<engine::Scene> makeResultsPlaceholder() {
    return std::make_unique<ResultsPlaceholder>();
}

}  // namespace qv::placeholder
