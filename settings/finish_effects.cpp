/*
 * Starts the animated finishes and keeps track of them so that one call to stop ends them. flame
 * and ghosted record weak handles to their emitters, while colourCycle runs as a chain in which
 * cycleStep tweens to a colour and books the next step. The life_ token tells a late step that its
 * owner has stopped or gone. A flame wheel is not recorded: its sprite is left to the parent
 * group.
 */
#include "settings/finish_effects.hpp"

#include <algorithm>

#include "app/shell/shell_state.hpp"
#include "app/state/color_tween.hpp"
#include "app/state/globals.hpp"
#include "engine/display/sprite/image_sheet.hpp"
#include "engine/display/sprite/sprite.hpp"
#include "engine/fx/paints.hpp"
#include "engine/time/timer.hpp"

namespace qv::settings {

namespace {

// Look indexes count from 1 and are clamped to the table: with 25 colours, 0 gives the first and
// 30 the last. An empty table gives a default Rgb.
Rgb catalogueColour(int index) {
    const auto& table = globals().colorTable;
    if (table.empty()) return {};
    return table[static_cast<std::size_t>(std::clamp(index, 1, static_cast<int>(table.size())) - 1)];
}

}  // namespace

// Unlike catalogueColour this does not clamp: with 25 entries, 26 becomes 1, not 25. An empty
// catalogue also yields 1, so check for that before indexing.
int lookIndex(std::optional<int> index, std::size_t catalogueSize) {
    const int i = index.value_or(1);
    return i >= 1 && i <= static_cast<int>(catalogueSize) ? i : 1;
}

std::shared_ptr<engine::Emitter> FinishEffects::flame(engine::Group& parent, engine::DisplayObject& painted,
                                                      int colour) {
    struct Flame {
        const char* file;
        double alpha;
        Rgb tint;
    };
    static const Flame kFlames[] = {
        {"Fire1.pex", 0.5, {1, 0, 0}}, {"Fire2.pex", 0.5, {0, 0, 0.9}}, {"Fire3.pex", 0.4, {1, 1, 1}}};
    // Colour 22 gives entry 1, the blue flame; a value outside 21 to 23 takes the nearest end.
    const Flame& f = kFlames[std::clamp(colour, 21, 23) - 21];
    // The position is read once, here, so `painted` must already be in place, in the coordinates
    // of `parent`.
    auto e = engine::fx::newEmitter(&parent, f.file, {}, painted.x, painted.y);
    e->alpha = f.alpha;
    e->rotation = 0;
    painted.setFillColor(f.tint.r, f.tint.g, f.tint.b);
    emitters_.push_back(e);
    return e;
}

std::shared_ptr<engine::Emitter> FinishEffects::ghosted(engine::Group& parent,
                                                        engine::DisplayObject& painted) {
    auto e = engine::fx::newEmitter(&parent, "emitters/jellyfish.pex", "emitters/jellyfish.png", painted.x,
                                    painted.y);
    e->alpha = 0.5;
    emitters_.push_back(e);
    return e;
}

void FinishEffects::colourCycle(const std::shared_ptr<engine::DisplayObject>& painted) {
    cycleStep(painted, 1);
}

// Holds the object weakly, so the cycle ends by itself once the object is removed. The new colour
// may equal the previous one, which gives a second without change.
void FinishEffects::cycleStep(std::weak_ptr<engine::DisplayObject> weak, int previous) {
    auto painted = weak.lock();
    if (!painted || painted->isRemoved()) return;
    // The floor of 1 keeps the random range valid when the table is empty.
    const int size = std::max(1, static_cast<int>(globals().colorTable.size()));
    const int next = shell::randomInt(1, size);
    ColorTweenDef def;
    def.from = catalogueColour(previous);
    def.to = catalogueColour(next);
    def.time = 1000;
    fromtocolor(painted, def);
    // Only the timers still to fire are kept, so a long visit does not pile them up.
    std::erase_if(timers_, [](const TimerId& t) { return !engine::Timers::current().isActive(t); });
    // Captured weakly, and tested in the callback before `this` is touched; a strong copy would
    // keep the token alive and defeat the test.
    std::weak_ptr<int> life = life_;
    timers_.push_back(engine::Timers::current().performWithDelay(
        1000,
        [this, weak, next, life](const engine::TimerEvent&) {
            if (life.expired()) return;
            cycleStep(weak, next);
        },
        1, life_));
}

std::shared_ptr<engine::DisplayObject> FinishEffects::flameWheel(engine::Group& parent, int kind, double x,
                                                                 double y) {
    static const char* kSheets[] = {"images/flameSkullSprite2.png", "images/flameSkullSprite3.png",
                                    "images/flameSkullSprite4.png"};
    engine::SheetLayout layout;
    // 25 frames of 44 units fill a 220 by 220 sheet, five to a row; at 1500 ms a turn each shows
    // for 60 ms.
    layout.width = layout.height = 44;
    layout.numFrames = 25;
    layout.sheetContentWidth = layout.sheetContentHeight = 220;
    auto sheet = engine::ImageSheet::create(kSheets[std::clamp(kind, 1, 3) - 1], layout);
    engine::SpriteSequence seq;
    seq.name = "fireBall";
    seq.start = 1;
    seq.count = 25;
    seq.time = 1500;
    seq.loopCount = 0;
    auto sprite = engine::Sprite::create(sheet, {seq});
    sprite->x = x;
    sprite->y = y;
    sprite->play();
    parent.insert(sprite);
    return sprite;
}

void FinishEffects::stop() {
    for (auto& t : timers_) engine::Timers::current().cancel(t);
    timers_.clear();
    for (auto& w : emitters_)
        if (auto e = w.lock()) e->removeSelf();
    emitters_.clear();
    // The fresh token retires the old one and lets new finishes be started after a stop.
    life_ = std::make_shared<int>(0);
}

void decalBlend(engine::DisplayObject& object, const std::string& base, const std::string& decal,
                double alpha) {
    engine::fx::setComposite(object, base, decal, alpha);
}

void pixelate(engine::DisplayObject& object) {
    engine::fx::setFilter(object, engine::fx::Filter::pixelate(20));
}

}  // namespace qv::settings
