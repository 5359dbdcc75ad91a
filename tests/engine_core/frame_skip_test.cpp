// A window draws a frame only when its picture changed: what changed shows in the very next frame, and a
// screen where nothing moved is neither drawn nor presented again.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/display/display.hpp"
#include "engine/display/frame_skip_renderer.hpp"
#include "engine/display/sdl/sdl_renderer.hpp"
#include "engine/display/stage.hpp"
#include "engine/testing/harness.hpp"
#include "engine/time/transition.hpp"

using namespace engine;

namespace {

constexpr int W = 960, H = 640;

// The red channel of the drawn pixel at content point (x, y).
int redAt(Renderer& r, double x, double y) {
    Vec2 p = Stage::current().content().contentToScreen({x, y});
    return r.readPixels().rgba[(static_cast<std::size_t>(p.y) * W + static_cast<std::size_t>(p.x)) * 4];
}

struct Window {
    FrameSkipRenderer frames{SdlRenderer::headless(W, H)};
    // One frame as a window draws it.
    void frame(engine::testing::Harness& h) {
        h.engine().frame();
        Stage::current().render(frames);
    }
};

TEST(FrameSkip, AChangeIsDrawnInTheNextFrameAndAStillScreenIsNotDrawnAgain) {
    engine::testing::Harness h;
    Window w;
    auto back = display::newRect(nullptr, display::contentWidth() / 2, display::contentHeight() / 2,
                                 display::contentWidth(), display::contentHeight());
    back->setFillColor(0, 0, 1);
    auto box = display::newRect(nullptr, 100, 100, 60, 60);
    box->setFillColor(1, 0, 0);
    w.frame(h);
    EXPECT_EQ(w.frames.framesDrawn(), 1u);
    EXPECT_EQ(redAt(w.frames, 100, 100), 255);

    for (int i = 0; i < 30; ++i) w.frame(h);
    EXPECT_EQ(w.frames.framesDrawn(), 1u);
    EXPECT_EQ(w.frames.framesSkipped(), 30u);
    EXPECT_EQ(redAt(w.frames, 100, 100), 255);

    // A field written straight, a look changed, an object hidden: each drawn in its frame.
    box->x = 300;
    w.frame(h);
    EXPECT_EQ(w.frames.framesDrawn(), 2u);
    EXPECT_EQ(redAt(w.frames, 100, 100), 0);
    EXPECT_EQ(redAt(w.frames, 300, 100), 255);
    box->setFillColor(0.5, 0, 0);
    w.frame(h);
    EXPECT_EQ(w.frames.framesDrawn(), 3u);
    EXPECT_NEAR(redAt(w.frames, 300, 100), 128, 1);
    box->isVisible = false;
    w.frame(h);
    EXPECT_EQ(w.frames.framesDrawn(), 4u);
    EXPECT_EQ(redAt(w.frames, 300, 100), 0);
    w.frame(h);
    EXPECT_EQ(w.frames.framesDrawn(), 4u);

    // A lost picture (the window uncovered) is drawn again though nothing changed.
    w.frames.invalidate();
    w.frame(h);
    EXPECT_EQ(w.frames.framesDrawn(), 5u);
}

TEST(FrameSkip, ATransitionIsDrawnEveryFrameItMovesAndNoLonger) {
    engine::testing::Harness h;
    Window w;
    auto box = display::newRect(nullptr, 100, 100, 40, 40);
    box->setFillColor(1, 0, 0);
    w.frame(h);
    TransitionDef slide;
    slide.props.x = 400;
    slide.time = 500;  // 30 frames
    Transitions::current().to(box, slide);
    for (int i = 0; i < 40; ++i) w.frame(h);
    EXPECT_GE(w.frames.framesDrawn(), 30u);
    EXPECT_LE(w.frames.framesDrawn(), 32u);
    EXPECT_EQ(redAt(w.frames, 400, 100), 255);
    EXPECT_EQ(redAt(w.frames, 100, 100), 0);
}

}  // namespace
