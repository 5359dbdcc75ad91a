// The start-up steps of the command line that set a screen up: a scene to go to and controls to tap.
#include "app/shell/start_steps.hpp"

#include <memory>

#include "engine/core/engine.hpp"
#include "engine/core/frame_hooks.hpp"
#include "engine/core/log.hpp"
#include "engine/display/stage.hpp"
#include "engine/input/input.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/native/alert.hpp"
#include "engine/scene/scene_manager.hpp"

namespace qv::shell {

// --scene NAME: once start-up has made its sign-in decision (the first `login` or `menu`), go to NAME
// instead. The screenshot script renders each scene this way.
void goToSceneAfterStartUp(const std::string& name) {
    auto id = std::make_shared<engine::FrameHooks::Id>(0);
    *id = engine::FrameHooks::instance().add(engine::FramePhase::EnterFrame, [name, id](double) {
        const std::string now = engine::composer::currentName();
        if (now != "login" && now != "menu") return;
        engine::FrameHooks::instance().remove(*id);
        if (!engine::composer::gotoScene(name)) engine::log::error("--scene: no scene named " + name);
    });
}

// --tap NAME (repeatable): once start-up has decided, taps each named control in turn as soon as it is on
// screen and nothing is moving over it (a scene change, a fading cover, an alert); "@SCENE" in the line
// changes to that scene instead, and "!shake" shakes until the race's pause menu shows. The screenshot
// script opens dialogs this way.
void tapInTurn(std::vector<std::string> names) {
    auto left = std::make_shared<std::vector<std::string>>(std::move(names));
    auto id = std::make_shared<engine::FrameHooks::Id>(0);
    *id = engine::FrameHooks::instance().add(engine::FramePhase::EnterFrame, [left, id](double) {
        const std::string now = engine::composer::currentName();
        if (left->empty() || now.empty() || engine::SceneManager::current().isChanging()) return;
        auto& stage = engine::Stage::current();
        if (stage.find("backgroundBlur2") || !engine::native::openAlerts().empty()) return;
        if (left->front() == "!shake") {
            // Shakes until the race's pause menu is up (a shake before GO is ignored).
            if (stage.find("pauseMenu")) {
                left->erase(left->begin());
                if (left->empty()) engine::FrameHooks::instance().remove(*id);
            } else {
                engine::AccelerometerEvent shake;
                shake.isShake = true;
                engine::RuntimeEvents::current().dispatchAccelerometer(shake);
            }
            return;
        }
        if (left->front().starts_with("@")) {
            if (!engine::composer::gotoScene(left->front().substr(1)))
                engine::log::error("--tap: no scene named " + left->front().substr(1));
            left->erase(left->begin());
            if (left->empty()) engine::FrameHooks::instance().remove(*id);
            return;
        }
        engine::DisplayObject* target = stage.find(left->front());
        if (!target) return;
        engine::Bounds b = target->localBounds();
        engine::Vec2 c = target->localToContent({(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2});
        auto& input = engine::Engine::current().input();
        input.dispatch(engine::RawTouch{engine::TouchPhase::Began, c.x, c.y, 0});
        input.dispatch(engine::RawTouch{engine::TouchPhase::Ended, c.x, c.y, 0});
        left->erase(left->begin());
        if (left->empty()) engine::FrameHooks::instance().remove(*id);
    });
}

}  // namespace qv::shell
