// Keyboard focus per engine, and the window's text input: SDL events are caught as SDL queues them and
// applied at the frame's input phase, in the order they were typed.
#include "engine/native/keyboard.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/sdl_event_queue.hpp"
#include "engine/native/engine_state.hpp"
#include "engine/native/text_field.hpp"

namespace engine::native {
namespace {

struct KeyboardState {
    std::weak_ptr<DisplayObject> focus;
};

struct Pending {
    enum Kind { Text, Backspace, Return, Paste } kind;
    std::string text;
};

SdlEventQueue<Pending> gQueue;
const void* gFocused = nullptr;  // the field that text input runs for (compared only, never used)

int SDLCALL watchEvents(void*, SDL_Event* ev) {
    if (ev->type == SDL_TEXTINPUT) {
        gQueue.push({Pending::Text, ev->text.text});
    } else if (ev->type == SDL_KEYDOWN) {
        SDL_Keycode key = ev->key.keysym.sym;
        if (key == SDLK_BACKSPACE)
            gQueue.push({Pending::Backspace, {}});
        else if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
            gQueue.push({Pending::Return, {}});
        else if (key == SDLK_v && (ev->key.keysym.mod & KMOD_CTRL))
            gQueue.push({Pending::Paste, {}});
    }
    return 0;
}

void applyPending(double) {
    std::vector<Pending> now = gQueue.take();
    for (const Pending& p : now) {
        switch (p.kind) {
            case Pending::Text:
                typeText(p.text);
                break;
            case Pending::Backspace:
                pressBackspace();
                break;
            case Pending::Return:
                pressReturn();
                break;
            case Pending::Paste:
                if (char* clip = SDL_GetClipboardText()) {
                    typeText(clip);
                    SDL_free(clip);
                }
                break;
        }
    }
}

// Text input runs only while a field has the focus, and only where SDL's video is up (a window).
void enableTextInput(bool on) {
    if (on == gQueue.watching()) return;
    if (on) {
        if (gQueue.start(watchEvents, applyPending)) SDL_StartTextInput();
        return;
    }
    gQueue.stop(watchEvents);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

// A touch that begins outside the focused field ends its editing before the touch reaches its target,
// so a tap on a button takes the text typed so far (a desktop has no keyboard to dismiss first).
void watchTouches() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Input::addTouchObserver([](const TouchEvent& e) {
        if (e.phase != TouchPhase::Began) return;
        TextField* f = keyboardFocus();
        if (!f) return;
        Vec2 p = f->contentToLocal({e.x, e.y});
        if (std::abs(p.x) <= f->width() / 2 && std::abs(p.y) <= f->height() / 2) return;
        setKeyboardFocus(nullptr);
    });
}

}  // namespace

TextField* keyboardFocus() {
    auto p = perEngine<KeyboardState>().focus.lock();
    if (!p || p->isRemoved()) return nullptr;
    return static_cast<TextField*>(p.get());
}

void setKeyboardFocus(TextField* field) {
    if (field && field->isRemoved()) field = nullptr;
    if (field) watchTouches();
    TextField* old = keyboardFocus();
    if (old == field) return;
    // The new focus is in place before the events, so a listener that moves the focus again wins.
    perEngine<KeyboardState>().focus = field ? field->self() : DisplayObjectPtr{};
    gFocused = field;
    enableTextInput(field != nullptr);
    DisplayObjectPtr keepOld = old ? old->self() : nullptr, keepNew = field ? field->self() : nullptr;
    if (old) old->focusLost();
    if (field && keyboardFocus() == field) field->focusGained();
}

void dropFocusOf(const TextField* field) {
    if (!field || gFocused != field) return;
    gFocused = nullptr;
    enableTextInput(false);
    auto& state = perEngine<KeyboardState>();
    if (auto p = state.focus.lock(); !p || p.get() == field) state.focus.reset();
}

void endEditingOf(TextField* field) {
    // An engine being torn down removes its whole tree: nobody is left to take the text.
    if (!field || !Stage::exists() || Stage::current().root().isRemoved()) return;
    auto& state = perEngine<KeyboardState>();
    auto p = state.focus.lock();
    if (!p || p.get() != field) return;
    state.focus.reset();
    if (gFocused == field) {
        gFocused = nullptr;
        enableTextInput(false);
    }
    field->focusLost();
}

void releaseTextInput(const TextField* field) {
    if (!field || gFocused != field) return;
    gFocused = nullptr;
    enableTextInput(false);
}

bool typeText(const std::string& utf8) {
    if (!keyboardFocus()) return false;
    // Each line goes to the field that has the focus then: a submit may have moved it to the next field.
    std::size_t start = 0;
    while (start <= utf8.size()) {
        std::size_t end = utf8.find('\n', start);
        std::string line = utf8.substr(start, end == std::string::npos ? std::string::npos : end - start);
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        TextField* f = keyboardFocus();
        if (!f) break;
        if (!line.empty()) f->insertText(line);
        if (end == std::string::npos) break;
        if (TextField* g = keyboardFocus()) g->pressReturn();
        start = end + 1;
    }
    return true;
}

bool pressBackspace() {
    TextField* f = keyboardFocus();
    if (!f) return false;
    f->deleteBackward();
    return true;
}

bool pressReturn() {
    TextField* f = keyboardFocus();
    if (!f) return false;
    f->pressReturn();
    return true;
}

}  // namespace engine::native
