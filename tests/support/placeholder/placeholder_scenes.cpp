// Registration of the placeholder scenes and the builders they share.
#include "tests/support/placeholder/placeholder_scenes.hpp"

#include <memory>

#include "app/shell/shell_state.hpp"
#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/widget/button.hpp"
#include "tests/support/placeholder/placeholder_common.hpp"

namespace qv::placeholder {

std::unique_ptr<engine::Scene> makeResultsPlaceholder();
void registerResultsExitPlaceholders();

// Stand-ins for scenes whose real ones are not registered (a test may link only some scenes).
void registerPlaceholderScenes() {
    auto& scenes = engine::SceneManager::current();
    if (!scenes.isRegistered("raceFinished")) scenes.registerScene("raceFinished", makeResultsPlaceholder);
    registerResultsExitPlaceholders();
}

void backdrop(engine::Group& view, double grey) {
    const auto& s = shell::shellState();
    // Positioned by its centre, so half the width and height make it cover the whole screen.
    auto bg = engine::display::newRect(&view, s.W / 2, s.H / 2, s.W, s.H);
    bg->setFillColor(grey);
}

void title(engine::Group& view, const std::string& text, double y) {
    engine::TextDef def;
    def.text = text;
    def.font = shell::kDisplayFont;
    def.fontSize = 20;
    def.align = engine::TextAlign::Center;
    engine::display::newText(&view, def, shell::shellState().W / 2, y);
}

void button(engine::Group& view, const std::string& id, const std::string& label, double x, double y,
            std::function<void()> onRelease) {
    engine::widget::ButtonDef def;
    def.id = id;
    def.label = label;
    def.x = x;
    def.y = y;
    def.width = 160;
    def.font = shell::kDisplayFont;
    // Captures the callback by value, as the parameter is gone by the time the button is released.
    def.onRelease = [onRelease](const engine::widget::ButtonEvent&) { onRelease(); };
    engine::widget::newButton(&view, def);
}

}  // namespace qv::placeholder
