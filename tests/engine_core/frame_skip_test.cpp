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

// The menu's idle screen in small: a backdrop drifting and zooming slowly without end and a picture pulsing
// over it. Drawn through the window's frame skipping, every frame is the picture a whole headless draw
// makes, though most frames are skipped or drawn only where they changed.
TEST(FrameSkip, ADriftingBackdropAndAPulsingPictureLookAsWhenDrawnWhole) {
    engine::testing::Harness h;
    Window w;
    auto whole = SdlRenderer::headless(W, H);
    const double cw = display::contentWidth(), ch = display::contentHeight();
    // Smaller than the screen, so the black clear shows around it.
    auto back = display::newImageRect(nullptr, "images/newBgBlank.png", 0.8 * cw, 0.8 * ch);
    back->x = cw / 2, back->y = ch / 2;
    // Hard edges gliding over the backdrop's border: a box too small leaves a trail.
    auto box = display::newRect(nullptr, 60, ch / 2, 23, 17);
    box->setFillColor(1, 0, 0);
    auto hand = display::newImageRect(nullptr, "images/handPoint.png", 35, 42);
    hand->x = cw / 2, hand->y = 60;
    TransitionDef drift;
    drift.props.x = cw / 2 + 5, drift.props.y = ch / 2 - 5;
    drift.props.xScale = drift.props.yScale = 1.05;
    drift.time = 10000;
    Transitions::current().to(back, drift);
    TransitionDef glide;
    glide.props.x = 25;
    glide.time = 3000;
    Transitions::current().to(box, glide);
    TransitionDef pulse;
    pulse.props.xScale = pulse.props.yScale = 0.8;
    pulse.time = 1000;
    Transitions::current().to(hand, pulse);
    for (int i = 0; i < 180; ++i) {
        w.frame(h);
        Stage::current().render(*whole);
        const PixelImage got = w.frames.readPixels(), want = whole->readPixels();
        ASSERT_EQ(got.rgba, want.rgba) << "frame " << i;
    }
    EXPECT_GT(w.frames.framesSkipped(), 5u);
    EXPECT_GT(w.frames.framesDrawnInPart(), 20u);
}

// A picture zoomed slowly through more sizes than a texture keeps copies of stays smoothly scaled at every
// size, as a renderer drawing that size first draws it.
TEST(FrameSkip, APictureZoomedSlowlyIsDrawnFromASmoothCopyAtEverySize) {
    engine::testing::Harness h;
    auto slow = SdlRenderer::headless(W, H);
    PixelImage pic;
    pic.width = 33, pic.height = 21;
    pic.rgba.resize(static_cast<std::size_t>(pic.width) * pic.height * 4);
    for (std::size_t i = 0; i < pic.rgba.size(); ++i) pic.rgba[i] = static_cast<std::uint8_t>(i * 37 % 251);
    for (std::size_t i = 3; i < pic.rgba.size(); i += 4) pic.rgba[i] = 255;
    TexturePtr t = slow->cached("test:zoom", [&] { return pic; });
    auto quad = [](float x, float y, int w, int h) {
        const Color white{1, 1, 1, 1};
        return std::vector<Vertex>{{x, y, white, 0, 0},
                                   {x + w, y, white, 1, 0},
                                   {x + w, y + h, white, 1, 1},
                                   {x, y + h, white, 0, 1}};
    };
    for (int size = 40; size < 49; ++size) {
        for (int f = 0; f < 3; ++f) {
            slow->frameBegins();
            slow->clear(Color{0, 0, 0, 1});
            slow->drawTriangles(quad(10.25f, 7.5f, size, size), {0, 1, 2, 0, 2, 3}, t.get(),
                                BlendMode::Normal);
        }
        auto fresh = SdlRenderer::headless(W, H);
        TexturePtr ft = fresh->cached("test:zoom", [&] { return pic; });
        fresh->frameBegins();
        fresh->clear(Color{0, 0, 0, 1});
        fresh->drawTriangles(quad(10.25f, 7.5f, size, size), {0, 1, 2, 0, 2, 3}, ft.get(), BlendMode::Normal);
        ASSERT_EQ(slow->readPixels().rgba, fresh->readPixels().rgba) << "size " << size;
    }
}

}  // namespace
