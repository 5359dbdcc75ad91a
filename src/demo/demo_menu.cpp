// The demo's first scene: a title, a ticking counter, a moving ball and a button to the second scene.
#include <string>

#include "engine/display/display.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/transition.hpp"
#include "src/demo/demo_scenes.hpp"

namespace demo {
namespace {
using namespace engine;

// Draws the menu once in create and keeps its motion tied to the time the scene is on screen. show
// starts the tick timer and two transitions when the scene has fully arrived, and hide stops them
// as it begins to leave. The timer handle and the "demo" tag are what connect the two, so anything
// newly started in show needs one of them to be stopped again.
class MenuScene : public Scene {
  public:
    void create(SceneEvent&) override {
        double w = display::contentWidth(), h = display::contentHeight();
        auto bg = display::newRect(&view(), w / 2, h / 2, w, h);
        bg->name = "menuBackground";
        bg->setFillColor(0.08, 0.1, 0.2);
        TextDef title;
        title.text = "Engine demo";
        title.fontSize = 28;
        title.color = Color::rgb(1, 0.85, 0.2);
        display::newText(&view(), title, w / 2, h * 0.18)->name = "title";
        TextDef ticks;
        ticks.text = "ticks: 0";
        ticks.fontSize = 14;
        ticks_ = display::newText(&view(), ticks, w / 2, h * 0.3);
        ticks_->name = "ticks";
        ball_ = display::newCircle(&view(), w * 0.2, h * 0.55, 18);
        ball_->name = "ball";
        ball_->setFillColor(0.9, 0.3, 0.3);
        auto poly = display::newPolygon(&view(), w * 0.8, h * 0.55, {{0, -25}, {22, 12}, {-22, 12}});
        poly->name = "triangle";
        poly->setFillColor(0.3, 0.9, 0.5);
        poly->strokeWidth = 2;
        poly->setStrokeColor(1, 1, 1);
        makeButton(view(), "playButton", "Play", w / 2, h * 0.82, [] {
            composer::gotoScene("demoPlay", {"slideLeft", 400, {}});
        });
    }

    void show(SceneEvent& e) override {
        if (e.phase != ScenePhase::Did) return;
        // The count starts over at each arrival, not just the first.
        count_ = 0;
        std::weak_ptr<Text> ticks = ticks_;
        // One tick per 250 ms, so the text reads "ticks: 4" after about a second. The callback
        // uses a bare `this` for count_, which is why hide has to cancel it.
        timer_ = performWithDelay(
            250,
            [this, ticks](const TimerEvent&) {
                if (auto t = ticks.lock()) t->setText("ticks: " + std::to_string(++count_));
            },
            0);
        TransitionDef move;
        move.props.x = display::contentWidth() * 0.8;
        move.time = 1500;
        move.iterations = 0;
        move.easing = easing::continuousLoop;
        move.tag = "demo";
        transition::to(ball_, move);
        TransitionDef spin;
        spin.props.rotation = 360;
        spin.time = 2000;
        spin.iterations = 0;
        spin.tag = "demo";
        // The triangle has no member, so it is found by the name given in create; if the names
        // differ, nothing spins.
        if (auto tri = view().find("triangle")) transition::to(tri->self(), spin);
    }

    void hide(SceneEvent& e) override {
        if (e.phase != ScenePhase::Will) return;
        timer::cancel(timer_);
        // One call ends both the ball's and the triangle's transitions, as they share this tag.
        transition::cancel(std::string("demo"));
    }

  private:
    std::shared_ptr<Text> ticks_;
    std::shared_ptr<Circle> ball_;
    TimerHandle timer_;
    int count_ = 0;
};
}  // namespace

std::unique_ptr<Scene> makeMenuScene() {
    return std::make_unique<MenuScene>();
}

}  // namespace demo
