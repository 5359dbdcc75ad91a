// The engine: builds every core service, fills the frame's phases and runs frames headless or in a window.
#include "engine/core/engine.hpp"

#include <SDL.h>

#include <cassert>
#include <csignal>
#include <ctime>
#include <utility>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/core/memory.hpp"
#include "engine/core/window.hpp"
#include "engine/display/frame_skip_renderer.hpp"
#include "engine/display/image.hpp"
#include "engine/display/sdl/sdl_renderer.hpp"
#include "engine/display/stage.hpp"
#include "engine/display/text_cache.hpp"
#include "engine/input/input.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/timer.hpp"
#include "engine/time/transition.hpp"

namespace engine {
namespace {
// Builds the services in the order they depend on each other, hangs their work on the loop's
// phases and paces the frames. run() and advance() both go through frame(), which first turns a
// noted signal into an exit request and otherwise lets the loop tick the clock and run the phases.
// Exit is a flag that the running loops test between frames. The destructor takes the services
// down in an order of its own, and gEngine stays set until the end so that handlers can still
// reach current().
Engine* gEngine = nullptr;
volatile std::sig_atomic_t gExitSignal = 0;

// A handler may interrupt code at any point, even inside the allocator, so it only stores the
// number; logging and dispatching wait for frame().
void noteExitSignal(int signal) {
    gExitSignal = signal;
}
}  // namespace

void Engine::watchExitSignals() {
    struct sigaction action {};
    action.sa_handler = noteExitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

Engine::Engine(const EngineConfig& config) : config_(config) {
    assert(!gEngine && "only one engine at a time");
    gEngine = this;
    Paths::current() = Paths::defaults(config.dataDir, config.resourceDir);
    Paths::current().ensureFolders();
    // The clock is still at frame 0 here, so the base is the os time at start. Zero or a negative
    // value takes the wall clock.
    clock_.setOsTimeBase(config.osTimeBase > 0 ? config.osTimeBase : static_cast<double>(std::time(nullptr)));

    stage_ = std::make_unique<Stage>();
    stage_->content().configure(config.pixelWidth, config.pixelHeight);
    if (!config.headless) {
        window_ = Window::open(config.title, config.pixelWidth, config.pixelHeight);
        if (window_) {
            if (auto drawing = SdlRenderer::forWindow(window_->sdlWindow())) {
                auto frames = std::make_unique<FrameSkipRenderer>(std::move(drawing));
                // A plain pointer to the object renderer_ is about to own; it is valid only as
                // long as renderer_ is.
                windowFrames_ = frames.get();
                renderer_ = std::move(frames);
                // The renderer's size in pixels can differ from the one asked for, so the content
                // is fitted again to what was really obtained.
                stage_->content().fit(renderer_->pixelWidth(), renderer_->pixelHeight());
            }
        }
        // Reached when the window failed and also when it opened but could not be drawn to.
        // window_ must be null afterwards, because run() and the input step test it to tell the
        // two modes apart.
        if (!renderer_) {
            log::error("no window could be opened; running headless");
            window_.reset();
            // Only the copy is changed, so code below this point must ask config_, not config,
            // whether the engine is headless.
            config_.headless = true;
        }
    }
    if (!renderer_) renderer_ = SdlRenderer::headless(config.pixelWidth, config.pixelHeight);
    assert(renderer_ && "the software renderer always works");
    Renderer::setCurrent(renderer_.get());
    // Sounds follow the frames headless (virtual time), the sound card's clock in a window.
    audio::init({.mode = config_.headless ? audio::Mode::Headless : audio::Mode::Device});

    timers_ = std::make_unique<Timers>(clock_);
    transitions_ = std::make_unique<Transitions>(clock_);
    scenes_ = std::make_unique<SceneManager>(*stage_);
    scenes_->onViewDropped = [this] {
        renderer_->releaseUnusedAfterNextFrame();
        trimPending_ = true;
    };
    events_ = std::make_unique<RuntimeEvents>();
    input_ = std::make_unique<Input>(*stage_, *events_, clock_);
    input_->scenesTouchable = [this] { return scenes_->scenesTouchable(); };
    // The platform's answer to a back key nobody handled: the app ends.
    input_->onUnhandledBack = [this] { requestExit(); };
    input_->onResize = [this](const ResizeEvent& e) {
        // The renderer goes first, since the fit reads the new size back from it.
        renderer_->resize(e.pixelWidth, e.pixelHeight);
        stage_->content().fit(renderer_->pixelWidth(), renderer_->pixelHeight());
    };
    installSteps();
    loop_.setRendering(!config_.headless);
}

Engine::~Engine() {
    if (windowFrames_)
        log::info("window: " + std::to_string(windowFrames_->framesDrawn()) + " frames drawn (" +
                  std::to_string(windowFrames_->framesDrawnInPart()) + " only where they changed), " +
                  std::to_string(windowFrames_->framesSkipped()) + " unchanged and not drawn again");
    // The order is written out because members would otherwise go in reverse of their declaration:
    // window_ first, while the renderer still draws to it. Scenes go first here, while the stage,
    // events and timers their handlers may use still exist.
    scenes_.reset();
    input_.reset();
    events_.reset();
    transitions_.reset();
    timers_.reset();
    stage_.reset();
    // After the scenes: their destroy handlers may still free sounds.
    audio::shutdown();
    Renderer::setCurrent(nullptr);
    renderer_.reset();
    TextCache::instance().clear();
    forgetImageFiles();
    window_.reset();
    gEngine = nullptr;
}

void Engine::installSteps() {
    loop_.setStep(FramePhase::Input, [this](double) {
        // Sent from the first frame rather than the constructor, so listeners added in between
        // receive it, and before any input.
        if (!startSent_) {
            startSent_ = true;
            events_->dispatchSystem(SystemEvent{SystemEventType::ApplicationStart});
        }
        // Polling comes first, so input it queues is dispatched in the same frame.
        if (window_) window_->poll(*this);
        input_->dispatchQueued();
    });
    loop_.setStep(FramePhase::Timers, [this](double) { timers_->update(); });
    loop_.setStep(FramePhase::EnterFrame, [this](double ms) {
        // The loop has already ticked: the first frame reports count 1 and about 16.67 ms.
        events_->dispatchFrame(FrameEvent{clock_.nowMs(), ms, clock_.frameCount()});
    });
    loop_.setStep(FramePhase::Transitions, [this](double ms) {
        transitions_->update();
        scenes_->update(ms);  // frees the scenes removed last frame
        // The memory of a scene that went is all freed now (its textures at the next draw but one, below).
        if (std::exchange(trimPending_, false)) returnFreedMemory();
    });
    loop_.setStep(FramePhase::Render, [this](double) { render(); });
}

const Paths& Engine::paths() const {
    return Paths::current();
}

void Engine::frame() {
    // This frame runs no phases and the clock stands still. Signals that arrive after an exit was
    // requested are left alone.
    if (const int signal = gExitSignal; signal != 0 && !exitRequested_) {
        gExitSignal = 0;
        log::info("ending on signal " + std::to_string(signal));
        requestExit();
        return;
    }
    loop_.frame();
}

void Engine::advance(double ms) {
    // The small tolerance in the test keeps rounding from adding a frame: 50 ms from the start
    // runs 3 frames, 20 ms runs 2.
    const double target = clock_.nowMs() + ms;
    while (clock_.nowMs() < target - 1e-9 && !exitRequested_) frame();
}

int Engine::run(long maxFrames) {
    if (!window_) {
        for (long i = 0; (maxFrames < 0 || i < maxFrames) && !exitRequested_; ++i) frame();
        return 0;
    }
    // Wall-clock pace: each frame is still exactly 1/60 s of virtual time; a slow machine catches up a
    // few frames at a time rather than stretching them.
    const Uint64 start = SDL_GetTicks64();
    long done = 0;
    while (!exitRequested_ && (maxFrames < 0 || done < maxFrames)) {
        double wall = static_cast<double>(SDL_GetTicks64() - start);
        // At 110 ms of wall time 6 frames should have run; with 1 done, 5 are due. The cap lets 4
        // run, and the fifth stays owed because done counts only frames really run.
        int due = static_cast<int>(wall / Clock::kFrameMs) - static_cast<int>(done);
        if (due <= 0) {
            SDL_Delay(1);
            continue;
        }
        if (due > 4) due = 4;
        for (int i = 0; i < due && !exitRequested_; ++i, ++done) frame();
    }
    return 0;
}

void Engine::render() {
    stage_->render(*renderer_);
    // The textures only a scene that went drew were let go as this draw began.
    if (renderer_->takeReleased()) returnFreedMemory();
}

bool Engine::screenshot(const std::string& path) {
    stage_->render(*renderer_, false);
    // The picture is read before present(), since SDL does not keep the back buffer's contents
    // after it.
    bool ok = renderer_->screenshot(path);
    renderer_->present();
    return ok;
}

void Engine::requestExit() {
    if (exitRequested_) return;
    // Set before the event goes out, so a listener that asks for the exit again returns at once
    // and the event is sent only once.
    exitRequested_ = true;
    events_->dispatchSystem(SystemEvent{SystemEventType::ApplicationExit});
}

void Engine::resize(int pixelWidth, int pixelHeight) {
    // Nothing is resized here: the onResize callback set in the constructor adjusts the renderer
    // and the content area.
    input_->dispatch(ResizeEvent{pixelWidth, pixelHeight});
}

Engine& Engine::current() {
    assert(gEngine && "no engine is running");
    return *gEngine;
}
bool Engine::exists() {
    return gEngine != nullptr;
}

}  // namespace engine
