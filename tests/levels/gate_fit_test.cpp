// The level tool's gravity gate rule: a gate bars the room from floor to ceiling, so a car flying in zero
// gravity cannot slip past it, and a gate standing in rock is caught.
#include "gate_fit.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

levelgen::Track trackOf(int level) {
    std::ifstream in(std::filesystem::path(QUORVEX_RESOURCE_DIR) / "levels" / "src" /
                     ("level" + std::to_string(level) + ".jsonc"));
    std::stringstream text;
    text << in.rdbuf();
    return levelgen::buildTrack(nlohmann::json::parse(text.str(), nullptr, true, true));
}

TEST(GateFit, AGateMustReachFloorAndCeilingAndStandInTheOpen) {
    // Level 10's first gate stands where the room runs from about y -4829 (ceiling) to 93 (floor); level
    // 17's second where a platform crosses it, well below the ceiling.
    const levelgen::Track l10 = trackOf(10), l17 = trackOf(17);
    struct Case {
        const char* what;
        const levelgen::Track& t;
        double x, y, height;
        bool spanRoom;
        const char* fault;  // a word of the fault, or "" for none
    };
    for (const Case& c : {
             Case{"floor to ceiling", l10, -3863, -2360, 4940, true, ""},
             Case{"stops 120 px above the floor", l10, -3863, -2429, 4800, true, "gap below"},
             Case{"stops 200 px below the ceiling", l10, -3863, -2260, 4740, true, "gap above"},
             Case{"a short gate on the floor", l10, -3863, -60, 300, true, "gap above"},
             Case{"a short gate on the floor, no span asked", l10, -3863, -60, 300, false, ""},
             Case{"under the floor", l10, -3863, 1000, 300, false, "rock"},
             Case{"up to a platform, open room above it", l17, 1923, 652, 625, true, "gap above"},
             Case{"through the platform to the ceiling", l17, 1923, 291, 1348, true, ""},
         }) {
        SCOPED_TRACE(c.what);
        const std::string why = levelgen::gateFault(c.t, {c.x, c.y, 120, c.height, 30}, c.spanRoom);
        if (*c.fault == '\0')
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.fault), std::string::npos) << why;
    }
}

}  // namespace
