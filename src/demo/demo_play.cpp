// The demo's second scene: shapes, a missing image's placeholder, and the way back (button or back key).
#include "engine/display/display.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/scene/scene_manager.hpp"
#include "src/demo/demo_scenes.hpp"

namespace demo {
namespace {
using namespace engine;

// Draws a few still shapes and offers two ways back to the menu, a button and the back key, which
// both end in goBack. The button lives with the scene's view, while the key listener is registered
// with the runtime and so has to be added in show and removed in hide.
class PlayScene : public Scene {
  public:
    void create(SceneEvent&) override {
        double w = display::contentWidth(), h = display::contentHeight();
        auto bg = display::newRect(&view(), w / 2, h / 2, w, h);
        bg->setFillColor(0.12, 0.2, 0.12);
        auto box = display::newRect(&view(), w * 0.25, h * 0.4, 80, 50);
        box->name = "box";
        box->rotation = 30;
        box->setFillColor(0.9, 0.6, 0.2);
        auto line = display::newLine(&view(), w * 0.05, h * 0.7, w * 0.95, h * 0.7);
        line->strokeWidth = 3;
        line->setStrokeColor(0.8, 0.8, 0.8);
        // The path names no existing image on purpose, to bring up the placeholder at the size
        // asked for, 60 by 60.
        auto missing = display::newImageRect(&view(), "images/notThere.png", 60, 60);
        missing->name = "missingImage";
        missing->x = w * 0.7;
        missing->y = h * 0.4;
        TextDef text;
        text.text = "Second scene: press Back or Escape";
        text.fontSize = 14;
        text.width = w * 0.8;
        text.align = TextAlign::Center;
        display::newText(&view(), text, w / 2, h * 0.12);
        makeButton(view(), "backButton", "Back", w / 2, h * 0.85, [] { goBack(); });
    }

    void show(SceneEvent& e) override {
        if (e.phase == ScenePhase::Did)
            keyListener_ = runtime::addKey([](const KeyEvent& k) {
                // Acting on release alone gives one scene change per key press. Returning false
                // leaves other keys unhandled here.
                if (k.keyName != "back" || k.phase != KeyPhase::Up) return false;
                goBack();
                return true;
            });
    }

    void hide(SceneEvent& e) override {
        // Removed before the fade starts, so a second press during it doesn't call goBack again.
        if (e.phase == ScenePhase::Will) runtime::removeKey(keyListener_);
    }

  private:
    // Static, so the button and the key listener can call it without holding the scene.
    static void goBack() { composer::gotoScene("demoMenu", {"fade", 400, {}}); }
    ListenerId keyListener_ = 0;
};
}  // namespace

std::unique_ptr<Scene> makePlayScene() {
    return std::make_unique<PlayScene>();
}

}  // namespace demo
