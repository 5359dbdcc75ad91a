// What the garage draws, read back from screenshots of the headless renderer (960 x 640 pixels: two per
// content unit).
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/display/image.hpp"
#include "engine/display/renderer.hpp"
#include "tests/garage/garage_fixture.hpp"

namespace qv::garagetest {
namespace {

struct Px {
    double r, g, b;
};

class GarageScreenshot : public GarageTest {
  protected:
    engine::PixelImage shot(const std::string& name) {
        const std::string path = h->dataDir() + "/" + name + ".png";
        EXPECT_TRUE(h->screenshot(path));
        // GARAGE_SHOTS=folder keeps the pictures for a look by eye.
        if (const char* keep = std::getenv("GARAGE_SHOTS"))
            std::filesystem::copy_file(path, std::string(keep) + "/" + name + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
        return engine::loadImagePixels(path);
    }
    static Px at(const engine::PixelImage& img, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * img.width + x) * 4;
        return {img.rgba[i] / 255.0, img.rgba[i + 1] / 255.0, img.rgba[i + 2] / 255.0};
    }
    // Share of pixels in the content box (x0, y0)-(x1, y1) that pass `test`.
    template <class F>
    static double share(const engine::PixelImage& img, double x0, double y0, double x1, double y1, F test) {
        int n = 0, hits = 0;
        for (int y = static_cast<int>(2 * y0); y < static_cast<int>(2 * y1); ++y)
            for (int x = static_cast<int>(2 * x0); x < static_cast<int>(2 * x1); ++x, ++n)
                hits += test(at(img, x, y));
        return n ? static_cast<double>(hits) / n : 0;
    }
};

TEST_F(GarageScreenshot, RedCarBesideSixGreyBoxes) {
    enter([](Globals& g) { g.car2Table.CAR_COLOR = 3; });
    h->advance(300);
    auto img = shot("garage-car2-red");
    ASSERT_EQ(img.width, 960);
    // The body (63 x 32 at the frame's centre, 120, 120).
    const double red =
        share(img, 100, 106, 140, 134, [](Px p) { return p.r > 0.45 && p.g < 0.25 && p.b < 0.25; });
    EXPECT_GT(red, 0.25) << "the plain art takes the paint";
    for (int box = 0; box < 6; ++box) {
        const double cy = 53.35 / 2 + box * 53.35;
        const double grey = share(img, 325, cy + 16, 332, cy + 22, [](Px p) {  // a bare corner of the box
            return std::abs(p.r - p.g) < 0.06 && std::abs(p.g - p.b) < 0.06 && p.r > 0.15 && p.r < 0.85;
        });
        EXPECT_GT(grey, 0.9) << "box " << box + 1;
    }
}

TEST_F(GarageScreenshot, GoldArt) {
    enter([](Globals& g) {
        g.collectTable.colorsUnlocked = 20;
        g.car2Table.CAR_COLOR = 19;
    });
    ASSERT_TRUE(h->tap("colorPlusButton"));
    h->advance(100);
    auto img = shot("garage-gold");
    const double gold = share(img, 100, 106, 140, 134, [](Px p) { return p.r > 0.5 && p.r > p.b + 0.25; });
    EXPECT_GT(gold, 0.25);
}

TEST_F(GarageScreenshot, LockedCarIsBlackedOutUnderTheLock) {
    enter([](Globals& g) {
        g.collectTable.car5Unlock = 0;
        g.CAR_SELECTION = 5;
    });
    auto img = shot("garage-locked-car5");
    // Between the left wheel and the lock (50 x 50 at the centre) the blacked-out body shows.
    const double dark = share(img, 93, 114, 95, 126, [](Px p) { return p.r + p.g + p.b < 0.45; });
    EXPECT_GT(dark, 0.5);
}

TEST_F(GarageScreenshot, DecalNineteenDrawsTwentyUnitBlocks) {
    enter([](Globals& g) {
        g.collectTable.decalsUnlocked = 20;
        g.car2Table.DECAL = 18;
        g.car2Table.CAR_COLOR = 3;
    });
    ASSERT_TRUE(h->tap("decalPlusButton"));
    h->advance(100);
    auto img = shot("garage-decal19");
    // The body's second block from the left: content x 108.5 to 128.5 from the body's left edge at 88.5.
    int distinct = 0;
    Px first = at(img, 2 * 110, 2 * 108);
    for (int y = 2 * 108; y < 2 * 122; ++y)
        for (int x = 2 * 110; x < 2 * 127; ++x) {
            Px p = at(img, x, y);
            distinct += std::abs(p.r - first.r) + std::abs(p.g - first.g) + std::abs(p.b - first.b) > 0.08;
        }
    EXPECT_LT(distinct, 40) << "one colour inside a block";
}

}  // namespace
}  // namespace qv::garagetest
