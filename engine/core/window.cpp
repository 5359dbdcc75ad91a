// SDL window events mapped to the engine's touch, key, accelerometer, system and resize events.
#include "engine/core/window.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/display/frame_skip_renderer.hpp"
#include "engine/display/stage.hpp"
#include "engine/input/input.hpp"

namespace engine {
namespace {
// Drains SDL's event queue each time it is polled and turns desktop events into the phone-style
// input the engine understands. Left-button mouse events become touches of finger 0 in content
// coordinates, arrow keys become tilt, S becomes a shake, and other keys become named key events.
// The press, tilt and suspend state is kept in the window between polls, so an event can be judged
// by what came before it. Open must succeed first, because poll and the destructor work on the SDL
// window it creates.
constexpr double kTilt = 0.5;  // g per held arrow key

// Escape and Android's back key share one name, so listeners handle a single "back". Keys outside
// the switch use SDL's own name in lower case, so SDLK_a, which SDL calls "A", becomes "a".
std::string keyName(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
            return "back";
        case SDLK_AC_BACK:
            return "back";
        case SDLK_MENU:
            return "menu";
        case SDLK_LEFT:
            return "left";
        case SDLK_RIGHT:
            return "right";
        case SDLK_UP:
            return "up";
        case SDLK_DOWN:
            return "down";
        default:
            break;
    }
    std::string name = SDL_GetKeyName(key);
    // The lambda takes unsigned char because tolower is undefined for negative values, which the
    // non-ASCII bytes of a key name can have as plain char.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}
}  // namespace

// The caller owns the returned window. Width and height are in window points, so on a high density
// screen the drawable area can have more pixels than asked for.
std::unique_ptr<Window> Window::open(const std::string& title, int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log::error(std::string("cannot start SDL video: ") + SDL_GetError());
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it and the object is built with
    // new here.
    std::unique_ptr<Window> w(new Window());
    w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->window_) {
        log::error(std::string("cannot open a window: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    // SDL starts with text input on; it belongs to whichever text field has the focus.
    SDL_StopTextInput();
    return w;
}

// The window goes before the video subsystem that it depends on.
Window::~Window() {
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Handles everything queued and returns without waiting when the queue is empty. Events are posted
// in the order SDL delivers them.
void Window::poll(Engine& engine) {
    Input& input = engine.input();
    const ContentArea& content = engine.stage().content();
    // Mouse positions are in window points; the renderer may have more pixels (high density screens).
    auto toContent = [&](int mx, int my) {
        // Starting at 1 and clamping below keeps the divisions valid if SDL reports a zero size.
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        // Scales points to pixels before the letterbox is undone. With 1920 pixels across a window
        // 960 points wide, sx is 2, so a mouse at 480 is pixel 960.
        double sx = content.pixelWidth() / static_cast<double>(std::max(1, ww));
        double sy = content.pixelHeight() / static_cast<double>(std::max(1, wh));
        return content.screenToContent({mx * sx, my * sy});
    };
    // Posts both axes together, so a change on one keeps the current value of the other. The z
    // value of -1 stays fixed whatever the keys do.
    auto tilt = [&] {
        AccelerometerEvent a;
        a.xGravity = tiltX_;
        a.yGravity = tiltY_;
        a.zGravity = -1;
        input.post(a);
    };
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT:
                // The break leaves only the switch, so events queued behind the quit are still
                // handled in this poll.
                engine.requestExit();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (ev.button.button == SDL_BUTTON_LEFT) {
                    // Remembers the press so that later motion counts as a drag.
                    mouseDown_ = true;
                    Vec2 p = toContent(ev.button.x, ev.button.y);
                    input.post(RawTouch{TouchPhase::Began, p.x, p.y, 0});
                }
                break;
            case SDL_MOUSEMOTION:
                // A phone has no hovering finger, so motion without the button held is dropped.
                if (mouseDown_) {
                    Vec2 p = toContent(ev.motion.x, ev.motion.y);
                    input.post(RawTouch{TouchPhase::Moved, p.x, p.y, 0});
                }
                break;
            case SDL_MOUSEBUTTONUP:
                // Requires a press seen by this window, so an Ended touch is posted only after a
                // Began.
                if (ev.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                    mouseDown_ = false;
                    Vec2 p = toContent(ev.button.x, ev.button.y);
                    input.post(RawTouch{TouchPhase::Ended, p.x, p.y, 0});
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                bool down = ev.type == SDL_KEYDOWN;
                SDL_Keycode key = ev.key.keysym.sym;
                // While a field takes typing, S is a letter, not a shake.
                if (key == SDLK_s && !SDL_IsTextInputActive()) {
                    // Auto-repeat is ignored, so holding S gives one shake. The event carries the
                    // current tilt as well, leaving the gravity reading unchanged by the shake.
                    if (down && !ev.key.repeat) {
                        AccelerometerEvent a;
                        a.xGravity = tiltX_;
                        a.yGravity = tiltY_;
                        a.xInstant = 1.5;
                        a.isShake = true;
                        input.post(a);
                    }
                    // Both press and release of S stop here, so outside text input S produces no
                    // key event.
                    break;
                }
                // Drops auto-repeat, so a held key posts one Down and then one Up.
                if (ev.key.repeat) break;
                if (key == SDLK_LEFT || key == SDLK_RIGHT || key == SDLK_UP || key == SDLK_DOWN) {
                    // A press sets the axis and a release returns it to zero: Left down gives x =
                    // -0.5, Left up gives 0. Keys set the value outright and do not add to it.
                    double v = down ? kTilt : 0;
                    if (key == SDLK_LEFT) tiltX_ = -v;
                    if (key == SDLK_RIGHT) tiltX_ = v;
                    if (key == SDLK_UP) tiltY_ = -v;
                    if (key == SDLK_DOWN) tiltY_ = v;
                    // Arrow keys post twice, first the new tilt and then the ordinary key event
                    // below.
                    tilt();
                }
                KeyEvent k;
                k.phase = down ? KeyPhase::Down : KeyPhase::Up;
                k.keyName = keyName(key);
                k.isShiftDown = (ev.key.keysym.mod & KMOD_SHIFT) != 0;
                k.isCtrlDown = (ev.key.keysym.mod & KMOD_CTRL) != 0;
                k.isAltDown = (ev.key.keysym.mod & KMOD_ALT) != 0;
                input.post(k);
                break;
            }
            case SDL_WINDOWEVENT:
                // A window uncovered or resized may have lost its picture, which only a drawn frame restores.
                if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    if (auto* frames = engine.windowFrames()) frames->invalidate();
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    // A software window draws into a surface of its own and has no SDL renderer.
                    int w = 0, h = 0;
                    if (SDL_Renderer* r = SDL_GetRenderer(window_))
                        SDL_GetRendererOutputSize(r, &w, &h);
                    else
                        SDL_GetWindowSizeInPixels(window_, &w, &h);
                    // The size is in output pixels, the unit ContentArea works in, not in window
                    // points.
                    input.post(ResizeEvent{w, h});
                } else if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED && !suspended_) {
                    // The flag pairs suspend with resume. A restore can come with both RESTORED
                    // and SHOWN, and only the first posts a resume; the SHOWN of a newly opened
                    // window posts none.
                    suspended_ = true;
                    input.post(SystemEvent{SystemEventType::ApplicationSuspend});
                } else if ((ev.window.event == SDL_WINDOWEVENT_RESTORED ||
                            ev.window.event == SDL_WINDOWEVENT_SHOWN) &&
                           suspended_) {
                    suspended_ = false;
                    input.post(SystemEvent{SystemEventType::ApplicationResume});
                }
                break;
            default:
                break;
        }
    }
}

}  // namespace engine
