// The level tool's gravity gate rule: a gate bars the room from floor to ceiling, so a car flying in zero
// gravity cannot slip past it, and a gate standing in rock is caught.
#include "gate_fit.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Level 10's first gate stands where the room runs from about y -4829 (ceiling) to 93 (floor).
levelgen::Track level10() {
    std::ifstream in(std::filesystem::path(QUORVEX_RESOURCE_DIR) / "levels" / "src" / "level10.jsonc");
    std::stringstream text;
    text << in.rdbuf();
    return levelgen::buildTrack(nlohmann::json::parse(text.str(), nullptr, true, true));
}

TEST(GateFit, AGateMustReachFloorAndCeilingAndStandInTheOpen) {
    const levelgen::Track t = level10();
    struct Case {
        const char* what;
        double y, height;
        bool spanRoom;
        const char* fault;  // a word of the fault, or "" for none
    };
    for (const Case& c : {
             Case{"floor to ceiling", -2360, 4940, true, ""},
             Case{"stops 120 px above the floor", -2429, 4800, true, "gap below"},
             Case{"stops 200 px below the ceiling", -2260, 4740, true, "gap above"},
             Case{"a short gate on the floor", -60, 300, true, "gap above"},
             Case{"a short gate on the floor, no span asked", -60, 300, false, ""},
             Case{"under the floor", 1000, 300, false, "rock"},
         }) {
        SCOPED_TRACE(c.what);
        const std::string why = levelgen::gateFault(t, {-3863, c.y, 120, c.height, 30}, c.spanRoom);
        if (*c.fault == '\0')
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.fault), std::string::npos) << why;
    }
}

}  // namespace
