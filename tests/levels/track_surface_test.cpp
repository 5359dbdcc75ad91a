// The level tool's track pieces: the rock under a surface never stands out of it into the open space.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "track.hpp"

namespace {

levelgen::Track trackOf(int level) {
    std::ifstream in(std::filesystem::path(QUORVEX_RESOURCE_DIR) / "levels" / "src" /
                     ("level" + std::to_string(level) + ".jsonc"));
    std::stringstream text;
    text << in.rdbuf();
    return levelgen::buildTrack(nlohmann::json::parse(text.str(), nullptr, true, true));
}

// A corner of a floor or ceiling piece, moved a pixel into the piece, lies in the rock. A piece that
// stands proud of the surface (a square-cut slab at a kicker's lip) has a corner out in the open: a step
// the car hits but the drawn ground does not show.
class LevelTrackPieces : public testing::TestWithParam<int> {};

TEST_P(LevelTrackPieces, NoSurfacePieceHasACornerInTheOpen) {
    const levelgen::Track t = trackOf(GetParam());
    for (const char* body : {"levelGround", "levelCeiling"}) {
        auto it = t.bodies.find(body);
        if (it == t.bodies.end()) continue;
        for (const levelgen::Polygon& p : it->second.polys) {
            levelgen::Vec c{};
            for (levelgen::Vec v : p) c = c + v * (1.0 / p.size());
            for (levelgen::Vec v : p) {
                const levelgen::Vec in = v + levelgen::unit(c - v);
                EXPECT_FALSE(t.open(in))
                    << body << " piece corner (" << v.x << ", " << v.y << ") stands in the open";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, LevelTrackPieces, testing::Range(1, 19));

}  // namespace
