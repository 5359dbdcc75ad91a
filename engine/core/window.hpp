// The desktop window: opens it and turns its events into the phone's input (touch, back, shake, tilt).
#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

class Engine;

class Window {
  public:
    // Null (with the reason logged) when no window can be opened.
    static std::unique_ptr<Window> open(const std::string& title, int width, int height);
    ~Window();

    SDL_Window* sdlWindow() const { return window_; }
    // Reads the pending window events and posts them to the engine's input.
    // Mouse = finger 0, Escape = "back", S = a shake, arrow keys tilt the accelerometer.
    void poll(Engine& engine);

  private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    bool mouseDown_ = false;
    bool suspended_ = false;
    double tiltX_ = 0, tiltY_ = 0;
};

}  // namespace engine
