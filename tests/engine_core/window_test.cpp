// The window's events as the phone's input: mouse is finger 0, Escape is "back", S shakes, arrows tilt.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/display/display.hpp"
#include "engine/input/runtime_events.hpp"

using namespace engine;

namespace {
// Pushes hand-made SDL events into the queue and checks what a headed engine's listeners saw once
// a frame had run. The key and mouse builders feed push, eng.frame() turns the queued events into
// callbacks, and the callbacks append lines to one shared list. That list therefore checks the
// order across touches, keys, shakes and tilts as well as their values.
void push(SDL_Event e) {
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

SDL_Event key(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    return e;
}

// SDL_Event is a union, so the type decides which member to fill. A button event also has to name
// its button, since the zeroed field would match none.
SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}
}  // namespace

TEST(Window, EventsBecomeTouchesKeysShakesAndTilts) {
    // The process id keeps test runs going on at the same time out of each other's data directory.
    std::string dir =
        (std::filesystem::temp_directory_path() / ("quorvex-window-" + std::to_string(getpid()))).string();
    {
        EngineConfig c;
        c.headless = false;  // the dummy video driver gives a real (invisible) window
        c.dataDir = dir;
        Engine eng(c);
        std::vector<std::string> seen;
        auto button = display::newRect(nullptr, 100, 100, 40, 40);
        button->addTouchListener([&](const TouchEvent& e) {
            seen.push_back(std::string("touch ") + phaseName(e.phase) + " " + std::to_string(int(e.x)) + "," +
                           std::to_string(int(e.y)) + " finger " + std::to_string(e.id));
            return true;
        });
        eng.events().addKey([&](const KeyEvent& e) {
            seen.push_back("key " + e.keyName + " " + keyPhaseName(e.phase));
            return true;
        });
        eng.events().addAccelerometer([&](const AccelerometerEvent& e) {
            seen.push_back(e.isShake ? "shake" : "tilt " + std::to_string(int(e.xGravity * 10)));
        });
        eng.frame();  // opens the event queue
        // Drops whatever the first frame reported, so the list below holds the pushed events
        // alone.
        seen.clear();
        push(mouse(SDL_MOUSEBUTTONDOWN, 200, 200));  // 960 x 640 window over a 480 x 320 content area
        push(mouse(SDL_MOUSEMOTION, 210, 200));
        push(mouse(SDL_MOUSEBUTTONUP, 210, 200));
        push(key(SDLK_ESCAPE, true));
        push(key(SDLK_ESCAPE, false));
        push(key(SDLK_s, true));
        push(key(SDLK_LEFT, true));
        eng.frame();
        // Two window pixels make one content unit, so 200 becomes 100 and 210 becomes 105. S
        // yields only a shake, while the left arrow yields a tilt first and then its key event; -5
        // is an xGravity near -0.5 times ten, cut to an int.
        EXPECT_EQ(seen,
                  (std::vector<std::string>{"touch began 100,100 finger 0", "touch moved 105,100 finger 0",
                                            "touch ended 105,100 finger 0", "key back down", "key back up",
                                            "shake", "tilt -5", "key left down"}));
        // Escape arrives as "back" and does not end the run by itself; SDL_QUIT does, once a frame
        // has handled it.
        EXPECT_FALSE(eng.exitRequested());
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        push(quit);
        eng.frame();
        EXPECT_TRUE(eng.exitRequested());
    }
    // Runs after the inner scope has destroyed the engine, which was using this directory.
    std::filesystem::remove_all(dir);
}
