// The recorded runs in the real race: an archive made here from a recorded race of level 1, unpacked into
// the documents folder as the menu unpacks it; a holo race draws three of its runs, a Grand Prix leg and a
// developer race play their ghost over the finish line at the run's time, and without the archive the
// race goes on with its rivals left out.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/save/ghost_file.hpp"
#include "engine/core/paths.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/zip.hpp"
#include "race/objects/finish.hpp"
#include "race/race_context.hpp"
#include "tests/rivals/rival_fixture.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_dir.hpp"

namespace qv::rivaltest {
namespace {

class RivalsInTheRace : public ::testing::Test {
  protected:
    void SetUp() override {
        run_ = &levelOneRun();
        ASSERT_GT(run_->levelTime, 0);
        h = raceHarness();
    }

    // Level 1's runs of the given kinds in an archive, unpacked into the documents folder as the menu does.
    void unpackArchive(const std::map<std::string, std::string>& members) {
        testsupport::TempDir dir;
        writeArchive(dir / "ais.zip", members);
        engine::store::UnzipDef def;
        def.archive = dir / "ais.zip";
        def.destination = engine::Paths::current().documents;
        def.folder = "ais";
        auto done = engine::store::unzip(def);
        ASSERT_TRUE(done.ok()) << done.error().message;
    }

    void enter(const launch::RaceSetup& s) {
        launch::applyRaceSetup(s, globals());
        engine::composer::gotoScene("game");
        h->frames(1);
        ASSERT_TRUE(race::currentRace());
    }
    race::RaceContext& race() { return *race::currentRace(); }

    // Until GO, then until the race clock reads `t`; false when it never does.
    bool untilClock(double t) {
        for (int i = 0; i < 60 * 600; ++i) {
            if (race().gameIsActive == RaceActivity::Running && race().roundedTime >= t) return true;
            h->frames(1);
        }
        return false;
    }

    const Recorded* run_ = nullptr;
    std::unique_ptr<engine::testing::Harness> h;
};

double closingTime(const std::string& text) {
    return Json::parse(text)["TimeComplete"].get<double>();
}

TEST_F(RivalsInTheRace, ARedHoloRaceOnLevelOneRacesThreeDifferentRunsAndTheirMiddleTime) {
    std::map<std::string, std::string> members;
    std::map<int, double> timeOf;
    for (int n = 1; n <= 6; ++n) {
        const std::string text = memberText(*run_, 1.0 - 0.02 * n);  // six different times, as a ladder has
        members["ais/1/normalRed/" + std::to_string(n) + ".txt"] = text;
        timeOf[n] = closingTime(text);
    }
    unpackArchive(members);
    for (std::uint32_t seed : {3u, 11u, 29u}) {
        SCOPED_TRACE(seed);
        enter({.level = 1, .kind = launch::RaceKind::Holo, .circuit = 1, .seed = seed});
        std::set<int> runs(race().holoRuns.begin(), race().holoRuns.end());
        ASSERT_EQ(runs.size(), 3u) << "three different runs";
        EXPECT_FALSE(runs.count(0)) << "none left out";
        std::vector<double> times;
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(race().holoRun[k]);
            const double t = timeOf[race().holoRuns[k]];
            EXPECT_EQ(*race().holoRun[k]->timeComplete, t);
            times.push_back(t);
        }
        std::sort(times.begin(), times.end());
        ASSERT_TRUE(globals().bossTime);
        EXPECT_EQ(*globals().bossTime, times[1]);
        EXPECT_EQ(*globals().holo1Time, timeOf[race().holoRuns[0]]);
        engine::composer::gotoScene("menu");
        h->frames(2);
    }

    // Driving away from the player's car, which stands on the start line, after GO.
    enter({.level = 1, .kind = launch::RaceKind::Holo, .circuit = 1, .seed = 3});
    ASSERT_TRUE(untilClock(0.5));
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(h->isShown("holo" + std::to_string(k) + "Body")) << k;
    const char* dir = std::getenv("QUORVEX_RIVALS_SHOTS");
    const std::string shot =
        (dir ? std::filesystem::path(dir) : std::filesystem::path(h->dataDir())) / "race-holo-rivals.png";
    ASSERT_TRUE(h->screenshot(shot));
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    ASSERT_TRUE(untilClock(3));
    for (int k = 1; k <= 3; ++k) EXPECT_GT(race().holo[k - 1].group->x, 400) << "rival " << k << " drives on";
    // The fastest of the three (the highest run number) leads the slowest.
    const auto& picked = race().holoRuns;
    const auto fast = std::max_element(picked.begin(), picked.end()) - picked.begin();
    const auto slow = std::min_element(picked.begin(), picked.end()) - picked.begin();
    EXPECT_GT(race().holo[fast].group->x, race().holo[slow].group->x);
}

TEST_F(RivalsInTheRace, AGrandPrixLegAndADeveloperRacePlayTheirGhostOverTheFinishAtItsTime) {
    struct Case {
        launch::RaceKind kind;
        std::string member;
        bool developer;
        int ghostCar;
    } cases[] = {{launch::RaceKind::Boss, "ais/1/bossRed/1.txt", false, launch::grandPrixBossCar(1).car},
                 {launch::RaceKind::Developer, "ais/1/developer/1.txt", true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const std::string text = memberText(*run_, 1.0, c.developer);
        unpackArchive({{c.member, text}});
        enter({.level = 1, .kind = c.kind, .circuit = 1});
        ASSERT_TRUE(race().ghostRun);
        EXPECT_EQ(race().ghostCarRecord, &car(c.ghostCar));
        const double T = closingTime(text);
        EXPECT_EQ(globals().bossTime, T);
        // Not there yet a second before its time; on the finish line once the clock reads it.
        const auto& finish = *race().kind<race::Finish>()->finishSensor;
        const auto onFinish = [&] {
            const auto& g = *race().ghostCarGroup;
            return std::abs(g.x - finish.x) <= finish.width() / 2 + 60 &&
                   std::abs(g.y - finish.y) <= finish.height() / 2 + 60;
        };
        ASSERT_TRUE(untilClock(T - 1));
        EXPECT_FALSE(onFinish());
        ASSERT_TRUE(untilClock(T));
        EXPECT_TRUE(onFinish()) << race().ghostCarGroup->x << ", " << race().ghostCarGroup->y;
        // On its last row, within a frame's travel at the speed it came there with (the closing row repeats
        // the time of the one before it: the speed is the step before that).
        const auto& rows = race().ghostRun->samples;
        const auto& last = rows.back();
        std::size_t k = rows.size() - 1;
        while (k > 0 && rows[k].t >= last.t) --k;
        const double frameTravel =
            std::hypot(last.x - rows[k].x, last.y - rows[k].y) / std::max(last.t - rows[k].t, 0.01) / 60;
        EXPECT_NEAR(race().ghostCarGroup->x, last.x, std::max(1.0, frameTravel));
        EXPECT_NEAR(race().ghostCarGroup->y, last.y, std::max(1.0, frameTravel));
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
}

TEST_F(RivalsInTheRace, WithoutTheArchiveAHoloRaceRunsWithItsRivalsLeftOutAndSaysWhy) {
    testsupport::LogCapture log;
    enter({.level = 1, .kind = launch::RaceKind::Holo, .circuit = 1, .seed = 3});
    EXPECT_EQ(log.count("left out"), 3);
    EXPECT_EQ(log.count("ais/1/normalRed/"), 3);
    EXPECT_FALSE(globals().bossTime);
    ASSERT_TRUE(untilClock(2));  // the light, GO and the clock: the race runs
    for (const auto& looks : race().holo) EXPECT_FALSE(looks.group->isVisible);
}

}  // namespace
}  // namespace qv::rivaltest
