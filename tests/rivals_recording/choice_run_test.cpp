// "The Choice" raced whole: on every level that offers it, a race against the level's own gravity passes
// between its two gravity gates, switching gravity at each, lap after lap, and comes home.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/state/globals.hpp"
#include "commands.hpp"
#include "course.hpp"
#include "engine/physics/body.hpp"
#include "levels/level_facts.hpp"
#include "levels/level_library.hpp"
#include "race/race_context.hpp"
#include "recorder.hpp"

namespace rivals {
namespace {

const std::filesystem::path kRoot = QUORVEX_RESOURCE_DIR;

levelgen::Track trackOf(int level) {
    std::ifstream in(kRoot / "levels" / "src" / ("level" + std::to_string(level) + ".jsonc"));
    std::stringstream s;
    s << in.rdbuf();
    return levelgen::buildTrack(nlohmann::json::parse(s.str(), nullptr, true, true));
}

// The scripted run: the car carried along the course (floor, far bend, ceiling, near bend) at a steady
// speed, through every sensor on the way as a driven car meets them; a portal takes it where the race
// sends it, and the run goes on from the course point nearest the exit.
class Carrier {
  public:
    explicit Carrier(const levelgen::Track& t) : c_(readCourse(t)), at_(c_.start) {
        // Low over the surface, as a driven car goes (through a switch that hangs under the ceiling).
        if (!c_.zeroG)
            for (std::size_t i = 0; i < c_.pts.size(); ++i) c_.pts[i] = c_.pts[i] - c_.normals[i] * 60;
    }

    bool operator()(engine::testing::ScriptRecorder&) {
        qv::race::RaceContext* r = qv::race::currentRace();
        if (!r || r->gameIsActive != qv::RaceActivity::Running || !r->carReady || !r->bodyPhys ||
            !r->bodyGroup)
            return true;
        if (r->inPortal) return inPortal_ = true;
        const levelgen::Vec car{r->bodyGroup->x, r->bodyGroup->y};
        if (inPortal_ || !placed_) {
            inPortal_ = false, placed_ = true, along_ = 0;
            std::size_t best = at_;
            for (std::size_t i = 0; i < c_.pts.size(); ++i)
                if (length(c_.pts[i] - car) < length(c_.pts[best] - car)) best = i;
            at_ = best;
        }
        // 15 px a frame along the polyline.
        along_ += 15;
        for (;;) {
            const levelgen::Vec a = c_.pts[at_], b = c_.pts[(at_ + 1) % c_.pts.size()];
            const double l = length(b - a);
            if (along_ <= l) {
                const levelgen::Vec to = a + (b - a) * (l > 0 ? along_ / l : 0);
                const double dx = to.x - car.x, dy = to.y - car.y;
                for (const auto& part : {r->bodyGroup, r->backWheel, r->frontWheel})
                    if (part) part->x += dx, part->y += dy;
                const levelgen::Vec v = l > 0 ? (b - a) * (900 / l) : levelgen::Vec{0, 0};
                for (const auto& body : {r->bodyPhys, r->backWheelPhys, r->frontWheelPhys})
                    if (body) body->setLinearVelocity(v.x, v.y), body->setAngularVelocity(0);
                return true;
            }
            along_ -= l, at_ = (at_ + 1) % c_.pts.size();
        }
    }

  private:
    DriveCourse c_;
    std::size_t at_ = 0;
    double along_ = 0;
    bool placed_ = false, inPortal_ = false;
};

// Every level but the boss levels: the car goes in by one gate and out by the other on every lap, each
// gate switches the gravity both ways, and the race hands over its time.
TEST(ChoiceRace, ACarCarriedAlongTheCoursePassesBetweenTheGatesEveryLapAndFinishes) {
    for (int level = 1; level <= 18; ++level) {
        if (qv::isBossLevel(level)) continue;
        SCOPED_TRACE("level " + std::to_string(level));
        RaceOrder o;
        o.level = level, o.choice = true, o.rawStats = kCourseStats;
        o.script = Carrier(trackOf(level));
        const Recording r = record(o, kRoot);
        const ChoiceVerdict v = judgeChoiceRace(r);
        EXPECT_EQ(v.fault, "");
        EXPECT_GE(v.passages[0] + v.passages[1], r.laps) << "a passage a lap at least";
        EXPECT_EQ(v.turnsBack, 0)
            << "carried on along the course, it never comes back out the way it went in";
        EXPECT_EQ(r.startMode, qv::isZeroGravityLevel(level) || level == 7 || level == 14 || level == 15
                                   ? "norm"
                                   : "zeroGravity");
        EXPECT_EQ(qv::LevelLibrary::shared().chosenGravity(level), qv::defaultGravityType(level))
            << "the level's own gravity is back for the next race";
    }
}

// The verdict reads the switches in pairs, in by a gate and out by a gate.
TEST(ChoiceRace, TheVerdictCountsPassagesAndTurnsBackAndNamesWhatIsMissing) {
    struct Case {
        const char* name;
        bool finished;
        int laps;
        std::vector<int> gates;  // the gate of each switch, in order (in, out, in, out...)
        int passages, turnsBack;
        std::string fault;
    };
    const std::vector<Case> cases = {
        {"a lap each way", true, 1, {0, 1, 1, 0}, 2, 0, ""},
        {"thrown back over a gate on the way", true, 1, {0, 0, 0, 1, 1, 0}, 2, 1, ""},
        {"finished between the gates", true, 2, {0, 1, 1, 0, 0}, 2, 0, ""},
        {"not finished", false, 1, {0, 1}, 1, 0, "NOT FINISHED: stuck"},
        {"no gate met", true, 1, {}, 0, 0, "NO GATE SWITCHED GRAVITY"},
        {"fewer passages than laps",
         true,
         3,
         {0, 1, 1, 0},
         2,
         0,
         "FEWER PASSAGES BETWEEN THE GATES THAN LAPS"},
        {"in and out by the first gate only",
         true,
         1,
         {0, 0, 0, 0},
         0,
         2,
         "FEWER PASSAGES BETWEEN THE GATES THAN LAPS"},
        {"the far gate only lets the car out", true, 2, {0, 1, 0, 1}, 2, 0, "GATE 1 NEVER SWITCHED OUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recording r;
        r.ok = c.finished, r.why = "stuck", r.laps = c.laps;
        for (std::size_t k = 0; k < c.gates.size(); ++k)
            r.gateSwitches.push_back(
                {static_cast<double>(k), 0, 0, c.gates[k], k % 2 ? "zeroGravity" : "norm"});
        const ChoiceVerdict v = judgeChoiceRace(r);
        EXPECT_EQ(v.passages[0] + v.passages[1], c.passages);
        EXPECT_EQ(v.turnsBack, c.turnsBack);
        EXPECT_EQ(v.fault, c.fault);
    }
}

}  // namespace
}  // namespace rivals
