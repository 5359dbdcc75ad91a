// Pictures: every one loads at its listed size, the sheets hold the frame layouts the game reads
// them with, and each car's finishes share one outline and keep their tone.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/display/sdl/picture_decode.hpp"
#include "tests/assets/manifest.hpp"

namespace {

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Through the game's own decoder, so every shipped picture also passes its checks for damaged files.
std::string lastError;
Surface load(const std::string& path) {
    return Surface(engine::decodePictureFile((assets_test::resourceDir() / path).string(), lastError));
}

struct ImageLibrary : ::testing::Test {
    static void SetUpTestSuite() { IMG_Init(IMG_INIT_PNG); }
    static void TearDownTestSuite() { IMG_Quit(); }
};

uint8_t alphaAt(const SDL_Surface* s, int x, int y) {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    return row[x * 4 + 3];
}

// Share of the pixels of the rectangle that are not fully clear.
double coverage(const SDL_Surface* s, int x0, int y0, int w, int h) {
    int lit = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) lit += alphaAt(s, x, y) > 8;
    return static_cast<double>(lit) / (w * h);
}

}  // namespace

TEST_F(ImageLibrary, EveryPictureLoadsAtItsListedSize) {
    for (const char* kind : {"image", "sheet"}) {
        for (const auto& e : assets_test::entriesOfKind(kind)) {
            const std::string path = e["path"];
            Surface s = load(path);
            ASSERT_TRUE(s) << path << ": " << lastError;
            EXPECT_EQ(s->w, e["width"].get<int>()) << path;
            EXPECT_EQ(s->h, e["height"].get<int>()) << path;
        }
    }
}

TEST_F(ImageLibrary, SheetFramesFitTheirSheets) {
    for (const auto& e : assets_test::entriesOfKind("sheet")) {
        if (!e.contains("frames")) continue;  // sheets of listed rectangles
        const auto& f = e["frames"];
        double fw = f["width"], fh = f["height"], sw = f["sheetWidth"], sh = f["sheetHeight"];
        int count = f["count"];
        int cols = static_cast<int>(std::floor(sw / fw + 1e-6));
        ASSERT_GT(cols, 0) << e["path"];
        int rows = (count + cols - 1) / cols;
        EXPECT_LE(rows * fh, sh + 1e-6) << e["path"];
        // The file may be drawn larger than the sheet's content size, but never in another shape.
        EXPECT_NEAR(e["width"].get<double>() / e["height"].get<double>(), sw / sh, 0.01) << e["path"];
    }
}

// The layouts the race, select, results and garage code read these sheets with.
TEST_F(ImageLibrary, SheetsHaveTheLayoutsTheGameReads) {
    struct Case {
        const char* path;
        double fw, fh;
        int count;
        double sw, sh;
    };
    const Case cases[] = {
        {"images/playerSpriteBlank.png", 50, 42.5, 18, 150, 255},
        {"images/switchSprite1.png", 40, 34, 2, 80, 34},
        {"images/portalSpriteIn.png", 170, 170, 12, 510, 680},
        {"images/portalSpriteOut.png", 170, 170, 12, 510, 680},
        {"images/flameSprite.png", 128, 128, 32, 1024, 512},
        {"images/fireBallSprite.png", 256, 256, 32, 2048, 1024},
        {"images/flameSkullSprite2.png", 44, 44, 25, 220, 220},
        {"images/flameSkullSprite4.png", 44, 44, 25, 220, 220},
        {"images/smoke5Sprite.png", 128, 256, 32, 1024, 1024},
        {"images/quorBallSprite.png", 31, 31, 23, 155, 155},
        {"images/skullSprite.png", 75, 75, 15, 375, 225},
        {"images/ghostSprite.png", 100, 126, 21, 700, 378},
        {"images/batSprite.png", 100, 65, 10, 200, 325},
        {"images/wartHogSprite2.png", 99, 144, 42, 693, 864},
        {"images/iceGolemSprite.png", 339, 300, 9, 1017, 900},
        {"images/quorLogo.png", 578, 656, 1, 578, 656},
        {"levels/level15/waterFallSprite.png", 512, 1024, 32, 4096, 4096},
        {"levels/level18/bossIdle-fire.png", 222, 291, 62, 1776, 2328},
    };
    for (const Case& c : cases) {
        const nlohmann::json* e = assets_test::find(c.path);
        ASSERT_TRUE(e && e->contains("frames")) << c.path;
        const auto& f = (*e)["frames"];
        EXPECT_EQ(f["width"].get<double>(), c.fw) << c.path;
        EXPECT_EQ(f["height"].get<double>(), c.fh) << c.path;
        EXPECT_EQ(f["count"].get<int>(), c.count) << c.path;
        EXPECT_EQ(f["sheetWidth"].get<double>(), c.sw) << c.path;
        EXPECT_EQ(f["sheetHeight"].get<double>(), c.sh) << c.path;
    }
}

TEST_F(ImageLibrary, BoostOverlayRestsOnABlankFrame) {
    // "noBoost" shows frame 9 for good and "boostNorm" ends on it: it must be empty, while the
    // surge frames 5 to 7 that "boosting" loops must show something.
    Surface s = load("images/playerSpriteBlank.png");
    ASSERT_TRUE(s);
    auto frame = [&](int n) {
        int i = n - 1;
        int x = static_cast<int>((i % 3) * 50), y = static_cast<int>(std::lround((i / 3) * 42.5));
        return coverage(s.get(), x, y, 50, 42);
    };
    EXPECT_EQ(frame(9), 0.0);
    EXPECT_EQ(frame(18), 0.0);
    for (int n : {1, 5, 6, 7, 10}) EXPECT_GT(frame(n), 0.05) << "frame " << n;
}

TEST_F(ImageLibrary, EachCarsFinishesShareOneOutline) {
    const std::vector<std::vector<std::string>> families = {
        {"quorPod", "quorPodGold", "quorPodBlackout"},
        {"quorPod2", "quorPod2Gold", "quorPod2Blackout"},
        {"tumblerRed", "tumblerBody1Gold"},
        {"tumblerWheelTop", "tumblerBody2Gold"},
        {"silhouetteBody", "silhouetteBodyGold", "silhouetteBodyBlackout"},
        {"silhouetteBody2", "silhouetteBody2Gold", "silhouetteBody2Blackout"},
        {"mcQuorBody1", "mcQuorBody1Gold"},
        {"mcQuorBody2", "mcQuorBody2Gold"},
        {"vuzerBody1", "vuzerBody1Gold", "vuzerBody1Blackout"},
        {"vuzerBody2", "vuzerBody2Gold", "vuzerBody2Blackout"},
    };
    for (const auto& family : families) {
        Surface plain = load("images/cars/" + family[0] + ".png");
        ASSERT_TRUE(plain) << family[0];
        for (size_t k = 1; k < family.size(); ++k) {
            Surface other = load("images/cars/" + family[k] + ".png");
            ASSERT_TRUE(other) << family[k];
            ASSERT_EQ(other->w, plain->w) << family[k];
            ASSERT_EQ(other->h, plain->h) << family[k];
            int differ = 0, lit = 0;
            for (int y = 0; y < plain->h; ++y)
                for (int x = 0; x < plain->w; ++x) {
                    bool a = alphaAt(plain.get(), x, y) > 128, b = alphaAt(other.get(), x, y) > 128;
                    lit += a;
                    differ += a != b;
                }
            EXPECT_GT(lit, 0) << family[0];
            EXPECT_LE(differ, lit / 100) << family[k] << " does not follow " << family[0];
        }
    }
}

TEST_F(ImageLibrary, CarLayersHaveTheShapeOfTheirRaceSize) {
    // Lower and upper layer of a car share one size, in the proportions the race draws them at.
    struct Car {
        const char* lower;
        const char* upper;
        double w, h;
    };
    const Car cars[] = {{"quorPod", "quorPod2", 84, 34},
                        {"tumblerRed", "tumblerWheelTop", 56, 28},
                        {"silhouetteBody", "silhouetteBody2", 58, 20},
                        {"mcQuorBody1", "mcQuorBody2", 58, 27},
                        {"vuzerBody1", "vuzerBody2", 58, 25}};
    for (const Car& c : cars) {
        Surface lower = load(std::string("images/cars/") + c.lower + ".png");
        Surface upper = load(std::string("images/cars/") + c.upper + ".png");
        ASSERT_TRUE(lower && upper) << c.lower;
        EXPECT_EQ(lower->w, upper->w) << c.lower;
        EXPECT_EQ(lower->h, upper->h) << c.lower;
        EXPECT_NEAR(static_cast<double>(lower->w) / lower->h, c.w / c.h, 0.02) << c.lower;
    }
}

TEST_F(ImageLibrary, BodyFinishesKeepTheirTone) {
    // The race multiplies the plain body by the paint colour, so a plain shell must be mostly near white or
    // the paint comes out muddy; the gold body reads warm and the blacked-out (locked) one dark.
    enum class Tone { light, gold, dark };
    struct Case {
        const char* name;
        Tone tone;
    };
    const Case cases[] = {
        {"quorPod", Tone::light},           {"tumblerRed", Tone::light},
        {"silhouetteBody", Tone::light},    {"mcQuorBody1", Tone::light},
        {"vuzerBody1", Tone::light},        {"quorPodGold", Tone::gold},
        {"tumblerBody1Gold", Tone::gold},   {"silhouetteBodyGold", Tone::gold},
        {"mcQuorBody1Gold", Tone::gold},    {"vuzerBody1Gold", Tone::gold},
        {"quorPodBlackout", Tone::dark},    {"silhouetteBodyBlackout", Tone::dark},
        {"vuzerBody1Blackout", Tone::dark},
    };
    for (const Case& c : cases) {
        Surface s = load(std::string("images/cars/") + c.name + ".png");
        ASSERT_TRUE(s) << c.name;
        int opaque = 0, light = 0, dark = 0, warm = 0;
        for (int y = 0; y < s->h; ++y) {
            const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
            for (int x = 0; x < s->w; ++x) {
                const uint8_t* p = row + x * 4;
                if (p[3] < 250) continue;
                ++opaque;
                double lum = (0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2]) / 255;
                light += lum > 0.7;
                dark += lum < 0.25;
                warm += p[0] > p[2] + 60 && p[1] > p[2] + 20;
            }
        }
        ASSERT_GT(opaque, 0) << c.name;
        double share = c.tone == Tone::light ? light : c.tone == Tone::dark ? dark : warm;
        EXPECT_GT(share / opaque, 0.5) << c.name;
    }
}
