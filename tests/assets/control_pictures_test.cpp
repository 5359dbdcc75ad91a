// The control-scheme pictures show each zone of the race's own scheme table in its place: the pedals on
// the sides the race puts them, Boost and Gravity where the race has them.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "race/control_schemes.hpp"
#include "tests/assets/manifest.hpp"

namespace {

using qv::race::DriveControl;

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The race's 480 x 320 screen as the pictures draw it: at (48, 30), 384 x 164 of the 480 x 247 picture.
constexpr double kW = 480, kH = 320, kLeft = 48, kTop = 30, kSx = 384 / kW, kSy = 164 / kH;

// Which zone's colour a pixel has: green gas, red brake, cyan boost, purple gravity; none for the rest.
std::optional<DriveControl> colourOf(const uint8_t* p) {
    const int r = p[0], g = p[1], b = p[2];
    if (g > r + 40 && g > b + 40) return DriveControl::Gas;
    if (r > g + 60 && r > b + 40) return DriveControl::Brake;
    if (b > r + 60 && g > r + 60) return DriveControl::Jump;
    if (b > g + 60 && r > g + 30) return DriveControl::Gravity;
    return std::nullopt;
}

TEST(ControlPictures, EachZoneIsDrawnWhereTheRaceHasIt) {
    IMG_Init(IMG_INIT_PNG);
    for (int scheme = 1; scheme <= 6; ++scheme) {
        const std::string path = "images/controlScheme" + std::to_string(scheme) + ".png";
        Surface raw(IMG_Load((assets_test::resourceDir() / path).c_str()));
        ASSERT_TRUE(raw) << path;
        Surface s(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
        const double px = s->w / 480.0;  // pixels per picture unit
        const auto zones = qv::race::schemeZones(scheme, kW, kH, kH / kW);
        const double pedalW = zones.back().box.w;
        for (const auto& z : zones) {
            // The inner part of what the pedals (stacked over the middle zones) leave of the zone.
            double x0 = z.box.x - z.box.w / 2, x1 = z.box.x + z.box.w / 2;
            if (z.box.w > pedalW + 1) x0 = std::max(x0, pedalW), x1 = std::min(x1, kW - pedalW);
            const double y0 = z.box.y - z.box.h / 2, y1 = z.box.y + z.box.h / 2;
            std::map<DriveControl, int> seen;
            for (int i = 0; i < 9; ++i)
                for (int j = 0; j < 9; ++j) {
                    const double cx = x0 + (x1 - x0) * (0.2 + 0.075 * i),
                                 cy = y0 + (y1 - y0) * (0.2 + 0.075 * j);
                    const int x = static_cast<int>((kLeft + cx * kSx) * px),
                              y = static_cast<int>((kTop + cy * kSy) * px);
                    const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + 4 * x;
                    if (auto c = colourOf(p)) ++seen[*c];
                }
            const auto most = std::max_element(
                seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
            ASSERT_NE(most, seen.end()) << path << ": no zone colour where " << z.label << " is";
            EXPECT_EQ(most->first, z.control) << path << ": " << z.label;
            EXPECT_GT(most->second, 40) << path << ": " << z.label;
        }
    }
    IMG_Quit();
}

}  // namespace
