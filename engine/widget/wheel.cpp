// The wheel: SDL wheel events are caught as SDL queues them (the window code drops them) and applied at the
// frame's input phase to the scrolling view that lies under the pointer.
#include "engine/widget/wheel.hpp"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/display/stage.hpp"
#include "engine/input/input.hpp"
#include "engine/input/sdl_event_queue.hpp"
#include "engine/widget/scroller.hpp"

namespace engine::widget {
namespace {

struct Notch {
    Uint32 window;
    int x, y;
    float dx, dy;
};

SdlEventQueue<Notch> gQueue;
int gViews = 0;

int SDLCALL watchWheel(void*, SDL_Event* ev) {
    if (ev->type != SDL_MOUSEWHEEL) return 0;
    float sign = ev->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
    gQueue.push({ev->wheel.windowID, ev->wheel.mouseX, ev->wheel.mouseY, sign * ev->wheel.preciseX,
                 sign * ev->wheel.preciseY});
    return 0;
}

void applyWheel(double) {
    std::vector<Notch> now = gQueue.take();
    if (now.empty() || !Engine::exists()) return;
    const ContentArea& content = Engine::current().stage().content();
    for (const Notch& n : now) {
        SDL_Window* window = SDL_GetWindowFromID(n.window);
        if (!window) continue;
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        // Pointer positions are in window points, the content area in screen pixels.
        Vec2 p =
            content.screenToContent({n.x * content.pixelWidth() / static_cast<double>(std::max(1, ww)),
                                     n.y * content.pixelHeight() / static_cast<double>(std::max(1, wh))});
        for (const auto& o : Engine::current().input().hitList(p)) {
            if (auto* s = dynamic_cast<Scroller*>(o.get())) {
                // Wheel up (positive) goes back towards the start.
                s->scrollBy(-n.dx * kWheelStep, -n.dy * kWheelStep);
                break;
            }
        }
    }
}

void watch(bool on) {
    if (on == gQueue.watching()) return;
    if (on)
        gQueue.start(watchWheel, applyWheel);
    else
        gQueue.stop(watchWheel);
}

}  // namespace

WheelWatch::WheelWatch() {
    ++gViews;
    counted_ = true;
    watch(true);
}

WheelWatch::~WheelWatch() {
    if (counted_ && --gViews == 0) watch(false);
}

}  // namespace engine::widget
