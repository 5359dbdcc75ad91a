// The running engine: owns the clock, the loop, the display, timers, transitions, scenes and input.
#pragma once

#include <memory>
#include <string>

#include "engine/core/clock.hpp"
#include "engine/core/loop.hpp"
#include "engine/core/paths.hpp"

namespace engine {

class Stage;
class Renderer;
class Timers;
class Transitions;
class SceneManager;
class RuntimeEvents;
class Input;
class Window;
class FrameSkipRenderer;

struct EngineConfig {
    bool headless = true;
    int pixelWidth = 960;  // the screen (window or surface) in pixels, landscape
    int pixelHeight = 640;
    std::string dataDir;      // empty: the XDG folders
    std::string resourceDir;  // empty: $QUORVEX_RESOURCE_DIR or the build's resource folder
    std::string backendUrl;   // handed to the network layer
    std::string title = "Quorvex Racing";
    double osTimeBase = 0;  // os time at start in seconds; 0 takes the wall clock
};

class Engine {
  public:
    // One engine at a time; it becomes current() until destroyed.
    explicit Engine(const EngineConfig& config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // One frame of 1/60 s in the fixed order.
    void frame();
    // Runs whole frames until `ms` more virtual time has passed (at least one frame for ms > 0).
    void advance(double ms);
    // Windowed: runs frames at wall-clock pace until the window closes or exit is asked.
    // Headless: runs `maxFrames` frames as fast as possible. Returns the process exit code.
    int run(long maxFrames = -1);

    // Draws the current tree (headless too) and writes it as PNG.
    bool screenshot(const std::string& path);
    // Draws the current tree now.
    void render();

    // Asks the process to end: applicationExit is sent and run() returns after the frame.
    void requestExit();
    // SIGTERM and SIGINT then end the process as closing the window does: the handler only notes the
    // signal, and the next frame asks for the exit.
    static void watchExitSignals();
    bool exitRequested() const { return exitRequested_; }

    // Refits the content area to a new screen size and sends the resize event.
    void resize(int pixelWidth, int pixelHeight);

    const EngineConfig& config() const { return config_; }
    const Paths& paths() const;
    Clock& clock() { return clock_; }
    Loop& loop() { return loop_; }
    Stage& stage() { return *stage_; }
    Renderer& renderer() { return *renderer_; }
    // A window's drawing, which skips frames that would show what is on screen already; null headless.
    FrameSkipRenderer* windowFrames() { return windowFrames_; }
    Timers& timers() { return *timers_; }
    Transitions& transitions() { return *transitions_; }
    SceneManager& scenes() { return *scenes_; }
    RuntimeEvents& events() { return *events_; }
    Input& input() { return *input_; }

    static Engine& current();
    static bool exists();

  private:
    void installSteps();
    EngineConfig config_;
    Clock clock_;
    Loop loop_{clock_};
    std::unique_ptr<Stage> stage_;
    std::unique_ptr<Renderer> renderer_;
    FrameSkipRenderer* windowFrames_ = nullptr;  // renderer_ itself, in a window
    std::unique_ptr<Timers> timers_;
    std::unique_ptr<Transitions> transitions_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<RuntimeEvents> events_;
    std::unique_ptr<Input> input_;
    bool exitRequested_ = false;
    bool startSent_ = false;
    bool trimPending_ = false;  // a scene went; its freed memory is handed back once it is all freed
    std::unique_ptr<Window> window_;
};

}  // namespace engine
