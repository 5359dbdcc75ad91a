// The headless renderer's shortcuts (tinted pictures drawn from kept tables, pixels that a later solid
// picture hides left undrawn) must give the very bytes that drawing every batch in full gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/geometry.hpp"
#include "engine/display/renderer.hpp"
#include "engine/display/sdl/sdl_renderer.hpp"

using namespace engine;

namespace {

constexpr int W = 200, H = 160;

// A picture with clear, solid and see-through texels in every row and colours that change everywhere.
PixelImage patterned(int w, int h, int seed, bool holes) {
    PixelImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = std::uint8_t(x * 7 + y * 3 + seed), p[1] = std::uint8_t(200 - x * 5 + seed * 3);
            p[2] = std::uint8_t(y * 11 + seed * 5);
            const int band = (x + y / 3 + seed) % 10;
            p[3] = !holes ? 255 : band < 2 ? 0 : band < 7 ? 255 : std::uint8_t((x * 37 + y * 53) % 256);
        }
    return img;
}

// One batch of a frame: a textured quad (turned by `degrees` about its centre, scaled, mirrored by a
// negative width) or, without a picture, a flat turned triangle pair.
struct Layer {
    const char* name;
    int picture;  // index into the pictures, -1 for a flat shape
    float cx, cy, w, h, degrees;
    Color tint;
    Bounds uv;
    bool clipped;
};

std::vector<Vertex> corners(const Layer& l) {
    const double rad = l.degrees * M_PI / 180, cs = std::cos(rad), sn = std::sin(rad);
    const double at[4][2] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
    const float us[4] = {float(l.uv.xMin), float(l.uv.xMax), float(l.uv.xMax), float(l.uv.xMin)};
    const float vs[4] = {float(l.uv.yMin), float(l.uv.yMin), float(l.uv.yMax), float(l.uv.yMax)};
    std::vector<Vertex> out;
    for (int k = 0; k < 4; ++k) {
        const double lx = at[k][0] * l.w, ly = at[k][1] * l.h;
        out.push_back(
            {float(l.cx + lx * cs - ly * sn), float(l.cy + lx * sn + ly * cs), l.tint, us[k], vs[k]});
    }
    return out;
}

const Bounds kWhole{0, 0, 1, 1};
const Color kWhite{1, 1, 1, 1};

// Background to HUD, as a race draws: solid backdrops under see-through layers, pictures with holes over
// them, turned, mirrored, tinted and clipped ones, shapes, and a solid picture that hides part of it all.
const Layer kLayers[] = {
    {"solid backdrop, scaled", 0, 100, 80, 230, 190, 0, kWhite, kWhole, false},
    {"solid backdrop, turned", 0, 100, 80, 150, 120, 18, kWhite, kWhole, false},
    {"see-through layer at 0.3, scaled up", 1, 90, 85, 260, 200, 0, {1, 1, 1, 0.3f}, kWhole, false},
    {"picture with holes, own size", 1, 60, 50, 48, 40, 0, kWhite, kWhole, false},
    {"picture with holes, scaled", 1, 130, 100, 110, 70, 0, kWhite, kWhole, false},
    {"tinted", 2, 70, 110, 60, 44, 0, {1, 0.5f, 0.25f, 1}, kWhole, false},
    {"flat shape, turned", -1, 120, 60, 70, 30, 25, {0.2f, 0.6f, 0.3f, 1}, kWhole, false},
    {"see-through shape", -1, 80, 70, 90, 50, -10, {0.9f, 0.1f, 0.4f, 0.5f}, kWhole, false},
    {"solid picture hiding the middle", 0, 105, 75, 90, 60, 0, kWhite, kWhole, false},
    {"turned", 1, 150, 50, 50, 40, 33, kWhite, kWhole, false},
    {"turned and fading", 2, 40, 120, 50, 36, 200, {1, 1, 1, 0.6f}, kWhole, false},
    {"mirrored and faint", 1, 180, 80, -40, 150, 0, {1, 1, 1, 0.1f}, kWhole, false},
    {"sheet frame", 2, 100, 130, 40, 30, 0, {1, 1, 1, 0.8f}, {0.5, 0, 1, 0.5}, false},
    {"clipped solid picture", 0, 100, 80, 120, 100, 0, kWhite, kWhole, true},
    {"HUD bar with see-through edge", 1, 100, 12, 210, 24, 0, kWhite, kWhole, false},
    {"fading picture ending 0.7 past a row", 2, 60, 120, 30, 21.4f, 0, {1, 1, 1, 0.7f}, kWhole, false},
};

struct Scene {
    std::unique_ptr<SdlRenderer> renderer;
    std::vector<TexturePtr> pictures;
    // A wider output draws the same layers in lower bands (a band holds about 32 x 960 pixels).
    explicit Scene(int width = W) : renderer(SdlRenderer::headless(width, H)) {
        pictures.push_back(renderer->cached("test:backdrop", [] { return patterned(64, 48, 1, false); }));
        pictures.push_back(renderer->cached("test:holes", [] { return patterned(48, 40, 2, true); }));
        pictures.push_back(renderer->cached("test:sprite", [] { return patterned(30, 22, 3, true); }));
    }
    // One frame of the layers; `readEach` reads the pixels after every batch, so that each is drawn in full
    // before the next.
    PixelImage frame(const std::vector<Layer>& layers, bool readEach) {
        const ClipRect clip{70, 40, 50, 60};
        renderer->frameBegins();
        renderer->setClip(nullptr);
        renderer->clear(Color{0.3f, 0.4f, 0.5f, 0.6f});
        for (const Layer& l : layers) {
            renderer->setClip(l.clipped ? &clip : nullptr);
            const std::vector<Vertex> v = corners(l);
            Texture* t = l.picture < 0 ? nullptr : pictures[static_cast<std::size_t>(l.picture)].get();
            renderer->drawTriangles(v, {0, 1, 2, 0, 2, 3}, t, BlendMode::Normal);
            if (readEach) renderer->readPixels();
        }
        return renderer->readPixels();
    }
};

int differing(const PixelImage& a, const PixelImage& b) {
    if (a.rgba.size() != b.rgba.size()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4)
        n += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2] ||
             a.rgba[i + 3] != b.rgba[i + 3];
    return n;
}

}  // namespace

// The first frame draws a tinted picture texel by texel; from the second on its tint is kept as a table of
// pre-multiplied texels. Every layer alone, over a patterned backdrop, must come out the same in both.
TEST(HeadlessDrawing, TintedPicturesKeptAsTablesDrawTheSameBytes) {
    for (const Layer& l : kLayers) {
        if (l.picture < 0) continue;
        Scene scene;
        const std::vector<Layer> layers{kLayers[0], l};
        const PixelImage first = scene.frame(layers, true);
        // The second frame makes the tint's table; the third lays it out at the quad's place, which the
        // later ones draw from.
        for (int frame = 2; frame <= 5; ++frame)
            EXPECT_EQ(differing(first, scene.frame(layers, true)), 0) << l.name << ", frame " << frame;
    }
}

// A tinted quad's laid-out table belongs to its place: once the quad moves by a fraction of a pixel, is
// clipped, or takes another tint, it must draw as a quad never seen before, and where it was when it
// comes back.
TEST(HeadlessDrawing, ATintedQuadThatMovesDrawsWhereItIsNow) {
    Layer at = kLayers[11];  // mirrored and faint
    Layer moved = at, clipped = at, retinted = at;
    moved.cx += 0.4f, moved.cy -= 3;
    clipped.clipped = true;
    retinted.tint.a = 0.15f;
    Scene kept;
    for (int frame = 0; frame < 4; ++frame) kept.frame({kLayers[0], at}, false);
    for (const Layer& l : {moved, clipped, retinted, at}) {
        Scene fresh;
        EXPECT_EQ(differing(fresh.frame({kLayers[0], l}, false), kept.frame({kLayers[0], l}, false)), 0);
    }
}

// A whole frame drawn at once (what a later solid picture hides left undrawn) against the same frame with
// every batch drawn in full, in a first frame and in later ones (kept tints and copies).
TEST(HeadlessDrawing, AFrameDrawnAtOnceMatchesItsBatchesDrawnOneByOne) {
    const std::vector<Layer> layers(std::begin(kLayers), std::end(kLayers));
    Scene byBatch, atOnce;
    for (int frame = 0; frame < 3; ++frame) {
        const PixelImage want = byBatch.frame(layers, true);
        const PixelImage got = atOnce.frame(layers, false);
        EXPECT_EQ(differing(want, got), 0) << "frame " << frame;
    }
    // Drawn in bands of 10 rows (an output of 3072 pixels a row), every batch crossing several band edges.
    Scene banded(3072);
    for (int frame = 0; frame < 4; ++frame) {
        const PixelImage want = byBatch.frame(layers, true), got = banded.frame(layers, false);
        PixelImage left = got;
        left.width = W, left.rgba.clear();
        for (int y = 0; y < H; ++y)
            left.rgba.insert(left.rgba.end(), got.rgba.begin() + y * 3072 * 4,
                             got.rgba.begin() + (y * 3072 + W) * 4);
        EXPECT_EQ(differing(want, left), 0) << "in bands, frame " << frame;
    }
    // Each layer left out in turn, so that every one is seen both hidden and showing.
    for (std::size_t skip = 0; skip < layers.size(); ++skip) {
        std::vector<Layer> some = layers;
        some.erase(some.begin() + static_cast<long>(skip));
        EXPECT_EQ(differing(byBatch.frame(some, true), atOnce.frame(some, false)), 0)
            << "without " << layers[skip].name;
    }
}

// A large picture just outside the view has its scaled copy made on another thread; drawn once it scrolls
// in, it must give the bytes of a copy made when it is first drawn. A picture dropped while its copy is
// still being made lets it go (the sanitizer build checks the memory).
TEST(HeadlessDrawing, AScaledCopyMadeAheadDrawsTheSameBytes) {
    for (const float degrees : {0.0f, 30.0f}) {  // blitted upright, sampled turned
        const Layer big{
            "backdrop at six times its size", 0, 100, 80, 384, 288, degrees, kWhite, kWhole, false};
        Layer outside = big;
        outside.cx = -260;  // a screen or less to the left
        Scene ahead, fresh;
        for (int frame = 0; frame < 3; ++frame) ahead.frame({outside}, false);
        EXPECT_EQ(differing(fresh.frame({big}, false), ahead.frame({big}, false)), 0) << degrees;
        Scene dropped;
        dropped.frame({outside}, false);
    }
}
