// Demo start-up and its button.
#include "src/demo/demo.hpp"

#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "src/demo/demo_scenes.hpp"

namespace demo {

// Registers the demo's two scenes by name and shows the menu, and builds the button that both
// scenes use to reach each other. Registration comes first because gotoScene finds a scene by its
// name.
void start() {
    auto& scenes = engine::SceneManager::current();
    scenes.registerScene("demoMenu", makeMenuScene);
    scenes.registerScene("demoPlay", makePlayScene);
    scenes.gotoScene("demoMenu");
}

engine::GroupPtr makeButton(engine::Group& parent, const char* name, const char* label, double x, double y,
                            std::function<void()> onPress) {
    using namespace engine;
    auto button = display::newGroup(&parent);
    button->name = name;
    button->x = x;
    button->y = y;
    auto face = display::newRoundedRect(button.get(), 0, 0, 140, 40, 10);
    face->setFillColor(0.15, 0.55, 0.95);
    face->strokeWidth = 2;
    face->setStrokeColor(1, 1, 1);
    TextDef def;
    def.text = label;
    def.fontSize = 16;
    def.align = TextAlign::Center;
    display::newText(button.get(), def);
    // The listener belongs to the face, so a shared pointer in it would keep the face alive for
    // good.
    std::weak_ptr<RoundedRect> faceRef = face;
    face->addTouchListener([faceRef, onPress](const TouchEvent& e) {
        auto f = faceRef.lock();
        if (!f) return false;
        if (e.phase == TouchPhase::Began) {
            // Focus keeps this touch coming here even after the finger slides off the button.
            Stage::current().setFocus(f.get(), e.id);
            f->setFillColor(0.1, 0.35, 0.7);
        } else if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) {
            f->setFillColor(0.15, 0.55, 0.95);
            Stage::current().setFocus(nullptr, e.id);
            Bounds b = f->contentBounds();
            // A touch that lifts outside the face, or is cancelled, restores the colour without a
            // press.
            if (e.phase == TouchPhase::Ended && b.contains({e.x, e.y})) onPress();
        }
        return true;
    });
    return button;
}

}  // namespace demo
