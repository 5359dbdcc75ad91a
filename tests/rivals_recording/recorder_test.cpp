// The recorder on the real race: a finished practice run becomes a member the race's run reader takes; a
// run that does not finish, or was paused or restarted on the way, is never written.
#include "recorder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/save/ghost_file.hpp"
#include "app/state/globals.hpp"
#include "bands.hpp"
#include "commands.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/zip.hpp"
#include "levers.hpp"
#include "member.hpp"
#include "race/race_context.hpp"

namespace rivals {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = QUORVEX_RESOURCE_DIR;

fs::path scratch(const std::string& name) {
    const fs::path p =
        fs::temp_directory_path() / ("rivals_recording_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Level 13 is one lap of zero gravity: the quickest whole race of the game.
RaceOrder quickOrder(const std::string& kind = "normalRed") {
    RaceOrder o = orderFor({13, kind, 1});
    o.rawStats = kCourseStats;
    return o;
}

TEST(Recorder, AFinishedRunIsAMemberTheRunReaderTakes) {
    Recording r = record(quickOrder("developer"), kRoot);
    ASSERT_TRUE(r.ok) << r.why;
    r.car = CarPreset{};
    const std::string text = memberText(r);
    // Fixed key order, developer looks last.
    const auto at = [&](const char* key) { return text.find(std::string("\"") + key + "\":"); };
    EXPECT_EQ(at("ghostTable"), 1u);
    EXPECT_LT(at("ghostTable2"), at("TimeComplete"));
    EXPECT_LT(at("TimeComplete"), at("carSelection"));
    EXPECT_LT(at("carSelection"), at("carColor"));
    EXPECT_LT(at("carWheel"), at("carDecal"));

    const fs::path docs = scratch("reader");
    fs::create_directories(docs / "ais" / "13" / "developer");
    std::ofstream(docs / "ais" / "13" / "developer" / "1.txt", std::ios::binary) << text;
    const qv::GhostResult run = qv::readAiGhostFile(13, "developer", 1, docs.string());
    ASSERT_TRUE(run) << run.error;
    EXPECT_EQ(*run.run->timeComplete, r.levelTime);
    EXPECT_EQ(run.run->samples.back().t, r.levelTime);  // the closing row
    EXPECT_EQ(run.run->carSelection, 3);
    EXPECT_EQ(run.run->carColor, 1);
    EXPECT_EQ(run.run->carWheel, 20);
    EXPECT_EQ(run.run->carDecal, 1);
    fs::remove_all(docs);

    // The same order races the same run to the last digit.
    Recording again = record(quickOrder("developer"), kRoot);
    again.car = CarPreset{};
    EXPECT_EQ(memberText(again), text);
}

struct Spoiled {
    const char* name;
    std::function<void(RaceOrder&)> spoil;
    const char* why;
};

// A battle order races the real boss battle (not a practice race of its level), flown at a person's pace,
// and level 9's is won; a battle that ends without the boss beaten is never a finished run, though the race
// hands over a time (here the Rezur is taken once the fight starts, so the first fireball loses it).
TEST(PlayerDriver, ABattleOrderFightsTheBossAtAPersonsPaceAndALostBattleIsNotOk) {
    for (const bool spoil : {false, true}) {
        RaceOrder o;
        o.level = 9, o.car = 2, o.battle = true, o.player = true, o.playerSeed = 1;
        o.stats = circuitCar(9);
        bool bossMode = false, fight = false, emptied = false;
        std::vector<engine::testing::ScriptStep> steps;
        o.meddle = [&](int, engine::testing::ScriptRecorder& rec) {
            steps = rec.steps();
            auto* race = qv::race::currentRace();
            if (!race) return;
            bossMode = bossMode || race->bossMode;
            fight = fight || race->bossFightStarted;
            if (spoil && race->bossFightStarted && race->gameIsActive == qv::RaceActivity::Running &&
                !emptied)
                qv::globals().coinsCollected = 1, emptied = true;
        };
        const Recording r = record(o, kRoot);
        EXPECT_TRUE(bossMode) << spoil;
        EXPECT_TRUE(fight) << "the driver reaches the arena's sound sensor";
        if (spoil) {
            EXPECT_FALSE(r.bossBeaten);
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.why.find("lost"), std::string::npos) << r.why;
        } else {
            EXPECT_TRUE(r.bossBeaten);
            EXPECT_TRUE(r.ok) << r.why;
        }
        int lastChange = -1000;
        for (const auto& st : steps) {
            if (st.frame != lastChange) {
                EXPECT_GE(st.frame - lastChange, 12) << "at frame " << st.frame;
            }
            lastChange = st.frame;
        }
    }
}

class RecorderRefuses : public ::testing::TestWithParam<Spoiled> {};

// The fine step of a slow run: a wait on the line or after the last checkpoint adds about the wait, the
// car standing still meanwhile, and the run is still whole.
TEST(Recorder, AWaitOnTheLineOrAfterTheLastCheckpointAddsAboutTheWait) {
    const Recording plain = record(quickOrder(), kRoot);
    ASSERT_TRUE(plain.ok) << plain.why;
    for (const bool atFinish : {false, true}) {
        RaceOrder o = quickOrder();
        (atFinish ? o.driving.finishDelay : o.driving.startDelay) = 3;
        const Recording late = record(o, kRoot);
        ASSERT_TRUE(late.ok) << late.why;
        EXPECT_GT(late.levelTime, plain.levelTime + 2.5) << atFinish;
        EXPECT_LT(late.levelTime, plain.levelTime + 6) << atFinish;
        // A stretch of most of the wait in which the car does not move.
        const auto rows = nlohmann::json::parse(late.ghostTable);
        bool stood = false;
        for (std::size_t i = 0, j = 0; i < rows.size() && !stood; ++i) {
            while (j < rows.size() && rows[j]["t"].get<double>() < rows[i]["t"].get<double>() + 2.5) ++j;
            if (j >= rows.size()) break;
            double moved = 0;
            for (std::size_t k = i; k <= j; ++k)
                moved = std::max(moved, std::hypot(rows[k]["x"].get<double>() - rows[i]["x"].get<double>(),
                                                   rows[k]["y"].get<double>() - rows[i]["y"].get<double>()));
            stood = moved < 30;
        }
        EXPECT_TRUE(stood) << atFinish;
    }
}

// A race stopped at a time on its clock: stopped before it came home, never taken for a finish; allowed
// up to its own time, it is the same race as one never stopped.
TEST(Recorder, ARaceStoppedAtATimeIsStoppedOnlyWhenItIsSlower) {
    const Recording plain = record(quickOrder(), kRoot);
    ASSERT_TRUE(plain.ok) << plain.why;
    RaceOrder o = quickOrder();
    o.stopAfterSeconds = plain.levelTime - 1;
    const Recording cut = record(o, kRoot);
    EXPECT_FALSE(cut.ok);
    EXPECT_TRUE(cut.stopped);
    EXPECT_LT(cut.frames, plain.frames);
    o.stopAfterSeconds = plain.levelTime;
    const Recording whole = record(o, kRoot);
    ASSERT_TRUE(whole.ok) << whole.why;
    EXPECT_FALSE(whole.stopped);
    EXPECT_EQ(whole.levelTime, plain.levelTime);
    EXPECT_EQ(whole.ghostTable, plain.ghostTable);
}

// In a rotation race the pull thrown along the course can carry the car through the air over a
// checkpoint, and that lap would not count: the autopilot drives back for it. On level 12 the course
// stats fly over checkpoint 1 in its dip in the first lap; going round again for it took 224 s in all,
// driving back for it about 106 s.
TEST(Recorder, ARotationRaceDrivesBackForACheckpointItFlewOver) {
    RaceOrder o;
    o.level = 12;
    o.style = Style::Rotation;
    o.rawStats = kCourseStats;
    const Recording r = record(o, kRoot);
    ASSERT_TRUE(r.ok) << r.why;
    EXPECT_LT(r.levelTime, 160);
}

// The wait after the last checkpoint in a rotation race: on level 3 the car drives the ceiling from
// checkpoint 2 with the pull unflipped, where the jump flags stay down; waiting for them, the wait began
// near the finish and the car slid over the line, so the run took no longer whatever the wait. (The view
// turns on while it waits, so the rest of the run is another race: only the wait itself is sure.)
TEST(Recorder, ARotationRaceWaitsAfterTheLastCheckpoint) {
    RaceOrder o = orderFor({3, "rotation", 1});
    const Levers l = leversForSkill(23);
    o.stats = l.stats, o.surges = l.surges, o.driving = l.driving;
    const Recording plain = record(o, kRoot);
    ASSERT_TRUE(plain.ok) << plain.why;
    o.driving.finishDelay = 10;
    const Recording late = record(o, kRoot);
    ASSERT_TRUE(late.ok) << late.why;
    EXPECT_GT(late.levelTime, plain.levelTime + 8);
}

// The player's driver finishes level 1 with a starter car through the race's buttons alone, at a
// person's pace: its changes of input at least 0.2 s apart, gravity at least half a second apart.
TEST(PlayerDriver, FinishesLevelOneWithAStarterCarAtAPersonsPace) {
    for (const int car : {2, 4}) {
        SCOPED_TRACE(car);
        RaceOrder o;
        o.level = 1, o.car = car, o.player = true, o.playerSeed = 2;
        std::vector<engine::testing::ScriptStep> steps;
        o.meddle = [&](int, engine::testing::ScriptRecorder& rec) { steps = rec.steps(); };
        const Recording r = record(o, kRoot);
        ASSERT_TRUE(r.ok) << r.why;
        EXPECT_LT(r.levelTime, *qv::defaultRecordStarTable()[0].c);
        ASSERT_GT(steps.size(), 10u);
        int lastChange = -1000, lastGravity = -1000, gravityTaps = 0;
        for (const auto& st : steps) {
            EXPECT_EQ(st.kind, engine::testing::ScriptStep::Kind::Touch) << st.frame;
            EXPECT_TRUE(st.name == "gasButton" || st.name == "brakeButton" || st.name == "jumpButton" ||
                        st.name == "gravity")
                << st.name;
            if (st.frame != lastChange) {
                EXPECT_GE(st.frame - lastChange, 12) << "at frame " << st.frame;
            }
            lastChange = st.frame;
            if (st.name == "gravity" && st.phase == engine::TouchPhase::Began) {
                EXPECT_GE(st.frame - lastGravity, 30) << "at frame " << st.frame;
                lastGravity = st.frame, ++gravityTaps;
            }
        }
        EXPECT_GE(gravityTaps, 8);  // two laps: the far and the near bend, and over and back in the loop
    }
}

TEST_P(RecorderRefuses, ARunThatWasNotRacedWholeIsNotOk) {
    RaceOrder o = quickOrder();
    GetParam().spoil(o);
    const Recording r = record(o, kRoot);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.why.find(GetParam().why), std::string::npos) << r.why;
    EXPECT_TRUE(r.ghostTable.empty());
}

// 900 frames: the race is running (GO comes about 13 s after the race is entered).
INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderRefuses,
    ::testing::Values(Spoiled{"Paused",
                              [](RaceOrder& o) {
                                  o.meddle = [](int frame, engine::testing::ScriptRecorder& rec) {
                                      if (frame == 900) rec.shake();
                                  };
                              },
                              "paused"},
                      Spoiled{"Restarted",
                              [](RaceOrder& o) {
                                  // The race entered again, as the pause menu's Restart and the results'
                                  // retry do.
                                  o.meddle = [](int frame, engine::testing::ScriptRecorder&) {
                                      if (frame == 900) engine::composer::gotoScene("restart");
                                  };
                              },
                              "restarted"},
                      Spoiled{"OutOfTime", [](RaceOrder& o) { o.framesPerLap = 60; }, "did not finish"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordArchive, OneFailedRunWritesNothingAndNamesTheRun) {
    const fs::path dir = scratch("archive");
    const fs::path out = dir / "ais.zip";
    std::ofstream(out) << "the archive before";
    RecordJob job;
    job.runs = {{13, "normalRed", 1}, {13, "normalBlue", 1}};
    job.jobs = 2;
    job.root = kRoot;
    job.out = out;
    job.checkBands = false;
    job.adjust = [](const RunId& id, RaceOrder& o) {
        if (id.kind == "normalBlue") o.framesPerLap = 60;
    };
    std::string summary;
    const auto problems = recordArchive(job, summary);
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems.front().find("level 13, kind normalBlue, run 1: not recorded: did not finish"),
              std::string::npos)
        << problems.front();
    EXPECT_EQ(readFile(out), "the archive before");
    EXPECT_FALSE(fs::exists(dir / "ais.zip.part"));
    fs::remove_all(dir);
}

// The build's last resort: the runs that finished are the archive, the one that did not is named and left
// out.
TEST(RecordArchive, APartialRecordingWritesTheRunsThatFinishedAndNamesTheOneLeftOut) {
    const fs::path dir = scratch("partial");
    const fs::path out = dir / "ais.zip";
    RecordJob job;
    job.runs = {{13, "normalRed", 1}, {13, "normalBlue", 1}};
    job.jobs = 2;
    job.root = kRoot;
    job.out = out;
    job.checkBands = false;
    job.partial = true;
    job.adjust = [](const RunId& id, RaceOrder& o) {
        if (id.kind == "normalBlue") o.framesPerLap = 60;
    };
    std::string summary;
    const auto problems = recordArchive(job, summary);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems.front().find("level 13, kind normalBlue, run 1: not recorded: did not finish"),
              std::string::npos)
        << problems.front();
    EXPECT_NE(summary.find("1 left out"), std::string::npos) << summary;
    engine::store::UnzipDef unpack;
    unpack.archive = out;
    unpack.destination = dir / "unpacked";
    auto names = engine::store::unzip(unpack);
    ASSERT_TRUE(names);
    EXPECT_EQ(names.value(), std::vector<std::string>{"ais/13/normalRed/1.txt"});
    fs::remove_all(dir);
}

TEST(RecordArchive, ARunOutsideItsBandFailsTheToolAndWritesNothing) {
    const fs::path dir = scratch("band");
    const fs::path out = dir / "ais.zip";
    RecordJob job;
    job.runs = {{13, "normalRed", 1}};
    job.root = kRoot;
    job.out = out;
    // The slowest run of the loosest ladder, driven with every stat at 25 and a full tank: far too fast.
    job.adjust = [](const RunId&, RaceOrder& o) {
        o.stats = std::array<int, 5>{25, 25, 25, 25, 25};
        o.surges = 6;
    };
    std::string summary;
    const auto problems = recordArchive(job, summary);
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems.front().rfind("level 13, kind normalRed, run 1: ", 0), 0u) << problems.front();
    EXPECT_NE(problems.front().find("outside its band"), std::string::npos) << problems.front();
    EXPECT_FALSE(fs::exists(out));
    fs::remove_all(dir);
}

TEST(Bands, LaddersStepEvenlyAndTheBossesSitInsideTheirSpans) {
    qv::StarThresholds s;
    s.a = 80, s.b = 90, s.c = 100, s.d = 88, s.e = 98, s.f = 110;
    struct Case {
        RunId id;
        double target, low, high;
    } cases[] = {
        {{1, "normalRed", 1}, 115, 111.55, 118.45},  // 1.15 x loosest
        {{1, "normalRed", 6}, 100, 97, 103},         // the loosest
        {{1, "mirror", 6}, 110, 106.7, 113.3},       // mode kinds read d-f
        {{1, "normalBlue", 6}, 90, 87.3, 92.7},      // down to the middle
        {{1, "normalWhite", 6}, 85, 82.45, 87.55},   // halfway between middle and tightest
        {{1, "bossRed", 1}, 98, 90, 100},            // inside loosest..middle
        {{1, "bossWhite", 4}, 81, 80, 85},           // inside halfway..tightest
        {{1, "developer", 1}, 77.6, 0, 80},          // under the tightest
    };
    for (const auto& c : cases) {
        const auto b = bandFor(c.id, s);
        ASSERT_TRUE(b) << c.id.kind;
        EXPECT_NEAR(b->target, c.target, 1e-9) << c.id.kind << " " << c.id.run;
        EXPECT_NEAR(b->low, c.low, 1e-9) << c.id.kind << " " << c.id.run;
        EXPECT_NEAR(b->high, c.high, 1e-9) << c.id.kind << " " << c.id.run;
    }
    EXPECT_FALSE(bandFor({1, "normalRed", 1}, qv::StarThresholds{}));
}

TEST(LeversTable, RoundTripsAndRefusesWhatIsOutOfRange) {
    const fs::path dir = scratch("levers");
    std::map<std::string, Levers> table;
    for (const RunId& id : {RunId{1, "normalRed", 1}, RunId{18, "developer", 1}})
        table[memberName(id)] = startingLevers(id);
    table["ais/2/normalRed/1.txt"] = leversForSkill(-5);  // a slowed driver: the speed cap goes in the table
    table["ais/2/normalRed/1.txt"].driving.startDelay = 1.25;  // and its late start
    table["ais/1/normalRed/1.txt"].driving.finishDelay = 3.5;  // a wait after the last checkpoint
    table["ais/18/developer/1.txt"].driving.finishDelay = 2;   // a wait after the last lap's checkpoint 1
    table["ais/18/developer/1.txt"].driving.finishWaitAfter = 1;
    std::ofstream(dir / "runs.json") << leversTableText(table);
    const auto back = readLeversTable(dir / "runs.json");
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back.at("ais/2/normalRed/1.txt").driving.speedCap, 500);
    EXPECT_EQ(back.at("ais/2/normalRed/1.txt").driving.startDelay, 1.25);
    EXPECT_EQ(back.at("ais/1/normalRed/1.txt").driving.finishDelay, 3.5);
    EXPECT_EQ(back.at("ais/1/normalRed/1.txt").driving.startDelay, 0);
    EXPECT_EQ(back.at("ais/1/normalRed/1.txt").driving.finishWaitAfter, 2);
    EXPECT_EQ(back.at("ais/18/developer/1.txt").driving.finishWaitAfter, 1);
    EXPECT_EQ(back.at("ais/2/normalRed/1.txt").stats, leversForSkill(13).stats);
    EXPECT_EQ(back.at("ais/18/developer/1.txt").stats, table.at("ais/18/developer/1.txt").stats);
    EXPECT_EQ(back.at("ais/1/normalRed/1.txt").surges, table.at("ais/1/normalRed/1.txt").surges);

    for (const char* bad :
         {R"({"runs": {"ais/1/normalRed/1.txt": {"stats": [1, 2, 3, 4, 26]}}})",
          R"({"runs": {"ais/1/normalRed/1.txt": {"stats": [1, 2, 3, 4]}}})",
          R"({"runs": {"ais/1/normalRed/1.txt": {"stats": [1, 2, 3, 4, 5], "surges": 7}}})",
          R"({"runs": {"ais/1/normalRed/1.txt": {"stats": [1, 2, 3, 4, 5], "speedCap": 50}}})",
          R"({"runs": {"ais/1/normalRed/1.txt": {"stats": [1, 2, 3, 4, 5], "startDelay": -1}}})",
          R"({"runs": {"ais/1/normalRed/1.txt": {"stats": [1, 2, 3, 4, 5], "finishDelay": 601}}})",
          R"({"runs": {"ais/1/normalRed/1.txt": {"stats": [1, 2, 3, 4, 5], "finishWaitAfter": 3}}})", "{"}) {
        std::ofstream(dir / "bad.json") << bad;
        EXPECT_THROW(readLeversTable(dir / "bad.json"), std::runtime_error) << bad;
    }
    EXPECT_TRUE(readLeversTable(dir / "missing.json").empty());
    fs::remove_all(dir);
}

TEST(LeversTable, RecordingAndSearchingRefuseATableThatIsNotThere) {
    const fs::path dir = scratch("missing-levers");
    const std::string missing = (dir / "missing.json").string(), out = (dir / "ais.zip").string();
    EXPECT_EQ(runRecordCommand({"--out", out, "--levels", "13", "--runs", "1", "--levers", missing}), 1);
    EXPECT_EQ(runSearchCommand({"--search", "--levels", "13", "--runs", "1", "--levers", missing}), 1);
    EXPECT_FALSE(fs::exists(out));
    // Writing the table anew may start from nothing.
    EXPECT_EQ(runWriteLeversCommand({"--write-levers", missing}), 0);
    EXPECT_TRUE(fs::exists(missing));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace rivals
