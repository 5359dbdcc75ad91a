// The archive check on small archives made here from a real recorded race of level 1: a sound archive
// passes, and every fault is reported naming its level, kind and run.
#include "check.hpp"

#include <cmath>
#include <set>

#include "app/save/ghost_file.hpp"
#include "check_course.hpp"
#include "tests/rivals/rival_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace qv::rivaltest {
namespace {

using rivals::RunId;

// Star times around the recorded run, so that every band of level 1 lies at or below its time (a run is
// only ever made faster, by running its clock quicker).
StarThresholds starsFor(double T) {
    const double c = T / 1.2, b = 0.9 * c, a = 0.8 * c;
    return {a, b, c, a, b, c, Json::object()};
}

// Where each run of level 1 should land: a ladder's step, the middle of a boss band, under the tightest.
double targetOf(const std::string& kind, int n, const StarThresholds& s) {
    const double a = *s.a, b = *s.b, c = *s.c, half = (a + b) / 2;
    auto step = [n](double from, double to) { return from + (to - from) * (n - 1) / 5; };
    if (kind == "normalRed" || kind == "mirror") return step(1.15 * c, c);
    if (kind == "normalBlue" || kind == "invert") return step(c, b);
    if (kind == "normalWhite" || kind == "rotation") return step(b, half);
    if (kind == "bossRed") return (b + c) / 2;
    if (kind == "bossBlue") return (half + b) / 2;
    if (kind == "bossWhite") return (a + half) / 2;
    return 0.95 * a;
}

struct Lists {
    Json rows1, rows2;
    double time;
    bool developer;
};

Lists parse(const std::string& text) {
    const Json doc = Json::parse(text);
    return {Json::parse(doc["ghostTable"].get<std::string>()),
            Json::parse(doc["ghostTable2"].get<std::string>()), doc["TimeComplete"].get<double>(),
            doc.contains("carSelection")};
}

std::string encode(const Lists& l) {
    return memberText(l.rows1, l.rows2, l.time, l.developer);
}

class RivalsCheck : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const Recorded& run = levelOneRun();
        ASSERT_GT(run.levelTime, 0);
        stars_ = new std::vector<StarThresholds>(18, starsFor(run.levelTime));
        auto courses = rivals::buildCourses({1});
        ASSERT_EQ(courses.size(), 1u);
        course_ = new rivals::Course(courses.front());
        good_ = new std::map<std::string, std::string>();
        for (const RunId& id : rivals::allRuns()) {
            std::string text = "{}";  // other levels are only counted
            if (id.level == 1)
                text = memberText(run, targetOf(id.kind, id.run, (*stars_)[0]) / run.levelTime,
                                  id.kind == "developer");
            (*good_)[rivals::memberName(id)] = text;
        }
    }
    static void TearDownTestSuite() {
        delete stars_;
        delete course_;
        delete good_;
    }

    rivals::CheckReport check(const std::map<std::string, std::string>& members) {
        testsupport::TempDir dir;
        writeArchive(dir / "ais.zip", members);
        const std::vector<rivals::Course> courses{*course_};
        return rivals::checkArchive(dir / "ais.zip",
                                    {.levels = {1}, .starTable = *stars_, .courses = &courses});
    }

    static std::vector<StarThresholds>* stars_;
    static rivals::Course* course_;
    static std::map<std::string, std::string>* good_;
};

std::vector<StarThresholds>* RivalsCheck::stars_ = nullptr;
rivals::Course* RivalsCheck::course_ = nullptr;
std::map<std::string, std::string>* RivalsCheck::good_ = nullptr;

TEST_F(RivalsCheck, TheRecordedRunsPassOverTheRaceBuiltLevel) {
    const auto report = check(*good_);
    for (const auto& f : report.failures) ADD_FAILURE() << f.line();
    EXPECT_EQ(report.runsChecked, 49);  // level 1: 6 x 6 ladders, 3 x 4 bosses, the developer
    // The course is the race's: two laps, its two checkpoints and finish, its track bodies.
    EXPECT_EQ(course_->laps, 2);
    EXPECT_EQ(course_->checkpoints.size(), 2u);
    EXPECT_EQ(course_->finish.objType, "finishBox");
    EXPECT_GT(course_->rock.size(), 300u);
    EXPECT_EQ(course_->startOfCar.size(), 5u);
}

TEST_F(RivalsCheck, APartOfTheArchiveHoldsJustItsLevels) {
    std::map<std::string, std::string> levelOne;
    for (const auto& [name, text] : *good_)
        if (name.rfind("ais/1/", 0) == 0) levelOne[name] = text;
    testsupport::TempDir dir;
    writeArchive(dir / "ais.zip", levelOne);
    const std::vector<rivals::Course> courses{*course_};
    rivals::CheckOptions part{.levels = {1}, .part = true, .starTable = *stars_, .courses = &courses};
    const auto report = rivals::checkArchive(dir / "ais.zip", part);
    for (const auto& f : report.failures) ADD_FAILURE() << f.line();
    EXPECT_EQ(report.runsChecked, 49);
    // Not a part: the other 17 levels' runs are missing.
    part.part = false;
    EXPECT_EQ(rivals::checkArchive(dir / "ais.zip", part).failures.size(), 858u - 49u);
    // A part holds nothing of the levels it does not name.
    levelOne["ais/2/normalRed/1.txt"] = (*good_)["ais/2/normalRed/1.txt"];
    writeArchive(dir / "ais.zip", levelOne);
    part.part = true;
    const auto extra = rivals::checkArchive(dir / "ais.zip", part);
    ASSERT_EQ(extra.failures.size(), 1u);
    EXPECT_EQ(extra.failures[0].line(), "archive: extra member \"ais/2/normalRed/1.txt\"");
}

TEST_F(RivalsCheck, EachFaultIsNamedByLevelKindAndRun) {
    const std::string red3 = "ais/1/normalRed/3.txt";
    // The first contiguous rows next to checkpoint 2 (lap 1), and a point deep in the rock.
    const rivals::SensorRect cp2 = course_->checkpoints[1];
    std::size_t deepest = 0;
    double area = 0;
    for (std::size_t i = 0; i < course_->rock.size(); ++i) {
        const auto& p = course_->rock[i];
        double a = 0;
        for (std::size_t k = 0; k < p.size(); ++k)
            a += p[k].x * p[(k + 1) % p.size()].y - p[(k + 1) % p.size()].x * p[k].y;
        if (std::abs(a) > area) area = std::abs(a), deepest = i;
    }
    rivals::Point inside{0, 0};
    for (const auto& v : course_->rock[deepest])
        inside.x += v.x / course_->rock[deepest].size(), inside.y += v.y / course_->rock[deepest].size();

    using Edit = std::function<void(std::map<std::string, std::string>&)>;
    auto editRun = [&](const std::string& name, std::function<void(Lists&)> fn) -> Edit {
        return [name, fn](std::map<std::string, std::string>& m) {
            Lists l = parse(m[name]);
            fn(l);
            m[name] = encode(l);
        };
    };
    struct Case {
        std::string name;
        Edit edit;
        std::string line;  // the start of the failure line
        std::string reason;
    } cases[] = {
        {"a member missing", [&](auto& m) { m.erase(red3); }, "level 1 normalRed 3",
         "missing from the archive"},
        {"a boss run of a boss battle", [](auto& m) { m["ais/9/bossRed/1.txt"] = "{}"; }, "archive",
         "extra member \"ais/9/bossRed/1.txt\""},
        {"a seventh run", [](auto& m) { m["ais/1/normalRed/7.txt"] = "{}"; }, "archive", "extra member"},
        {"a stray file", [](auto& m) { m["ais/readme.txt"] = "hi"; }, "archive",
         "extra member \"ais/readme.txt\""},
        {"not JSON", [&](auto& m) { m[red3] = "{nope"; }, "level 1 normalRed 3", "not a JSON record"},
        {"a number too large to be finite",
         [&](auto& m) {
             Lists l = parse(m[red3]);
             std::string t1 = l.rows1.dump();
             const auto at = t1.find("\"x\":") + 4;
             t1.replace(at, t1.find(',', at) - at, "1e999");
             m[red3] =
                 Json{{"ghostTable", t1}, {"ghostTable2", l.rows2.dump()}, {"TimeComplete", l.time}}.dump();
         },
         "level 1 normalRed 3", "ghostTable is not JSON text"},
        {"t falling", editRun(red3, [](Lists& l) { l.rows1[20]["t"] = l.rows1[10]["t"]; }),
         "level 1 normalRed 3", "t falls"},
        {"a developer car that is no whole number",
         [](auto& m) {
             Json doc = Json::parse(m["ais/1/developer/1.txt"]);
             doc["carSelection"] = 2.5;
             m["ais/1/developer/1.txt"] = doc.dump();
         },
         "level 1 developer 1", "carSelection must be a whole number"},
        {"a developer wheel too large for any index",
         [](auto& m) {
             Json doc = Json::parse(m["ais/1/developer/1.txt"]);
             doc["carWheel"] = 1e300;
             m["ais/1/developer/1.txt"] = doc.dump();
         },
         "level 1 developer 1", "carWheel must be a whole number"},
        {"closing t is not TimeComplete", editRun(red3, [](Lists& l) { l.time += 0.5; }),
         "level 1 normalRed 3", "TimeComplete"},
        {"rows too far apart", editRun(red3, [](Lists& l) { l.rows1.erase(30), l.rows2.erase(30); }),
         "level 1 normalRed 3", "s apart"},
        {"starting elsewhere",
         editRun(red3,
                 [](Lists& l) {
                     for (std::size_t i = 0; i < 3; ++i)
                         l.rows1[i]["x"] = l.rows1[i]["x"].get<double>() + 400;
                 }),
         "level 1 normalRed 3", "not where the race places the car"},
        {"a checkpoint skipped",
         editRun(red3,
                 [&](Lists& l) {
                     // Lap 1's rows by checkpoint 2 (driven back on the ceiling, after checkpoint 1) go far
                     // above the level and come back past it.
                     bool inBlock = false, done = false;
                     for (auto& row : l.rows1) {
                         const bool near = row["g"] == 1 &&
                                           std::abs(row["x"].get<double>() - cp2.centre.x) < 400 &&
                                           std::abs(row["y"].get<double>() - cp2.centre.y) < 400;
                         if (near && !done)
                             inBlock = true, row["y"] = row["y"].get<double>() - 20000;
                         else if (inBlock)
                             done = true, inBlock = false;
                     }
                 }),
         "level 1 normalRed 3", "misses checkpoint"},
        {"a row inside the rock",
         editRun(red3,
                 [&](Lists& l) {
                     l.rows1[40]["x"] = inside.x;
                     l.rows1[40]["y"] = inside.y;
                 }),
         "level 1 normalRed 3", "inside the track"},
        {"a ladder run far off its step",
         editRun(red3,
                 [](Lists& l) {
                     for (auto& row : l.rows1) row["t"] = std::floor(row["t"].get<double>() * 70 + 0.5) / 100;
                     l.time = l.rows1.back()["t"].get<double>();
                 }),
         "level 1 normalRed 3", "not within 3 % of its step"},
        {"a ladder not faster with the run number",
         [](auto& m) { std::swap(m["ais/1/normalBlue/2.txt"], m["ais/1/normalBlue/3.txt"]); },
         "level 1 normalBlue 3", "is not faster than run 2's"},
        {"a boss out of its band", [](auto& m) { m["ais/1/bossBlue/4.txt"] = m["ais/1/bossRed/1.txt"]; },
         "level 1 bossBlue 4", "outside its band"},
        {"a developer slower than a boss",
         [](auto& m) { m["ais/1/developer/1.txt"] = m["ais/1/bossWhite/2.txt"]; }, "level 1 developer 1",
         "not under the tightest star"},
    };
    // The cases need only the runs they edit or copy; the other members of level 1 stay in the archive
    // as empty files (refused, and not what a case looks for), which keeps the table quick.
    const std::set<std::string> kept = {red3,
                                        "ais/1/normalBlue/2.txt",
                                        "ais/1/normalBlue/3.txt",
                                        "ais/1/bossRed/1.txt",
                                        "ais/1/bossWhite/2.txt",
                                        "ais/1/developer/1.txt"};
    auto base = *good_;
    for (const RunId& id : rivals::allRuns())
        if (id.level == 1 && !kept.count(rivals::memberName(id))) base[rivals::memberName(id)] = "{}";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto members = base;
        c.edit(members);
        const auto report = check(members);
        EXPECT_FALSE(report.ok());
        bool found = false;
        for (const auto& f : report.failures)
            found |= f.line().rfind(c.line + ":", 0) == 0 && f.line().find(c.reason) != std::string::npos;
        EXPECT_TRUE(found) << [&] {
            std::string all;
            for (const auto& f : report.failures) all += "\n  " + f.line();
            return all;
        }();
    }
}

TEST(RivalsGhostLists, AtMost50000RowsAndEqualLengths) {
    // In memory (a friend's package, the save file) as in a run file; a file of 4 MiB holds fewer rows.
    const Json r1 = {{"t", 0}, {"x", 0}, {"y", 0}, {"j", 0}, {"g", 0}},
               r2 = {{"r", 0}, {"b", 0}, {"f", 0}, {"a", 1}, {"m", 0}};
    Json a = Json::array(), b = Json::array();
    for (std::size_t i = 0; i < kMaxGhostRows; ++i) a.push_back(r1), b.push_back(r2);
    EXPECT_TRUE(checkGhostLists(a, b));
    EXPECT_TRUE(checkGhostLists(Json(a.dump()), Json(b.dump()))) << "as JSON text as well";
    a.push_back(r1), b.push_back(r2);
    const auto refused = checkGhostLists(a, b);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error, "more than 50000 rows");
    b.erase(0);
    EXPECT_FALSE(checkGhostLists(a, b));
}

// The lap rules over a made-up straight course: checkpoint 1 on the way, checkpoint 2 off it (so only
// level 13's switch chain can count it), the finish at the end.
TEST(RivalsReplay, LapRulesOverTheSweptPath) {
    rivals::Course c;
    c.level = 13;
    c.laps = 1;
    c.hullOfCar[1] = {{-30, -10}, {30, -10}, {30, 10}, {-30, 10}};
    c.startOfCar[1] = {0, 0};
    auto box = [](const std::string& type, double x, double y) {
        return rivals::SensorRect{type, {x, y}, 30, 160, 0};
    };
    c.checkpoints = {box("checkPoint1Box", 1000, 0), box("checkPoint2Box", 3000, 2000)};
    c.finish = {"finishBox", {4800, 0}, 25, 125, 0};
    auto chain = [&](std::vector<double> xs) {
        c.switchChain.clear();
        for (int n = 1; n <= 4; ++n)
            c.switchChain.push_back(box("secretSwitch" + std::to_string(n), xs[n - 1], 0));
    };
    // Rows 0.1 apart every `step` px from x 0 to 4800, the last on the finish line.
    auto drive = [](double step) {
        GhostRun run;
        for (int i = 0; i * step <= 4800; ++i) {
            run.samples.push_back({std::round(i * 10.0) / 100, i * step, 0, 0, 0});
            run.samples2.push_back({0, 0, 0, 1, 0});
        }
        run.timeComplete = run.samples.back().t;
        return run;
    };
    const auto none = std::vector<std::string>{};
    chain({1500, 2000, 2500, 3500});
    EXPECT_EQ(rivals::replayRun(c, 1, drive(100)), none) << "the switches in order count checkpoint 2";
    EXPECT_EQ(rivals::replayRun(c, 1, drive(400)), none) << "sensors between rows are swept";
    chain({2000, 1500, 2500, 3500});
    EXPECT_EQ(rivals::replayRun(c, 1, drive(100)),
              std::vector<std::string>{"lap 1 of 1: misses checkpoint 2"});
    chain({1500, 2000, 2500, 3500});
    c.level = 12;
    EXPECT_EQ(rivals::replayRun(c, 1, drive(100)),
              std::vector<std::string>{"lap 1 of 1: misses checkpoint 2"})
        << "only level 13 has the chain";
    c.level = 13;
    // A portal's jump over checkpoint 1 is no drive past it.
    c.portals = {{{800, 0}, {1200, 0}}};
    EXPECT_EQ(rivals::replayRun(c, 1, drive(400)),
              std::vector<std::string>{"lap 1 of 1: misses checkpoint 1"});
    c.portals.clear();
    // Rows after the finish of the last lap: not a run the race writes.
    auto longer = drive(100);
    for (int i = 1; i <= 5; ++i) {
        longer.samples.push_back({longer.samples.back().t + 0.1, 4800 + 100.0 * i, 0, 0, 0});
        longer.samples2.push_back({0, 0, 0, 1, 0});
    }
    longer.timeComplete = longer.samples.back().t;
    const auto late = rivals::replayRun(c, 1, longer);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_NE(late[0].find("before its closing row"), std::string::npos) << late[0];
}

// A row pressed into the rock: the skin of a resting body everywhere, what the stick's thrust sinks a body
// on a course without gravity, and never a body through it.
TEST(RivalsReplay, HowDeepABodyMayStandInTheRock) {
    rivals::Course c;
    c.level = 13;
    c.hullOfCar[1] = {{-30, -10}, {30, -10}, {30, 10}, {-30, 10}};
    c.startOfCar[1] = {0, 0};
    c.rock = {{{-100, 10}, {100, 10}, {100, 200}, {-100, 200}}};  // ground under the car's start
    auto sunk = [&](double depth) {
        GhostRun run;
        run.samples = {{0, 0, 0, 0, 0}, {0.1, 0, depth, 0, 0}};
        run.samples2 = {{0, 0, 0, 1, 0}, {0, 0, 0, 1, 0}};
        run.timeComplete = 0.1;
        for (const std::string& why : rivals::replayRun(c, 1, run))
            if (why.find("inside the track") != std::string::npos) return why;
        return std::string();
    };
    const struct {
        bool zeroGravity;
        double depth;
        std::string verdict;
    } cases[] = {
        {false, 2.5, ""}, {false, 5.5, ""}, {false, 7, "row 2 (t 0.1) stands 7 px inside the track"},
        {true, 5, ""},    {true, 14, ""},   {true, 20, "row 2 (t 0.1) stands 20 px inside the track"},
    };
    for (const auto& k : cases) {
        c.zeroGravity = k.zeroGravity;
        EXPECT_EQ(sunk(k.depth), k.verdict)
            << (k.zeroGravity ? "zero gravity, " : "gravity, ") << k.depth << " px";
    }
    // A body that meets the rock fast stands in it for the frame of the impact, up to that frame's travel,
    // and is out again by the next row; one that stays in, or goes deeper than a frame's travel, is inside.
    c.zeroGravity = false;
    auto impact = [&](double speed, double depth, double after) {
        GhostRun run;  // along the rock's top, then into it and out again
        run.samples = {{0, -speed * 0.2, 0, 0, 0},
                       {0.1, -speed * 0.1, 0, 0, 0},
                       {0.2, 0, depth, 0, 0},
                       {0.3, 0, after, 0, 0}};
        run.samples2 = std::vector<GhostSample2>(4, {0, 0, 0, 1, 0});
        run.timeComplete = 0.3;
        for (const std::string& why : rivals::replayRun(c, 1, run))
            if (why.find("inside the track") != std::string::npos) return why;
        return std::string();
    };
    EXPECT_EQ(impact(900, 18, 0), "") << "15 px a frame at 900 px/s";
    EXPECT_EQ(impact(600, 18, 0), "row 3 (t 0.2) stands 18 px inside the track")
        << "deeper than 10 px a frame";
    EXPECT_EQ(impact(900, 12, 12), "row 3 (t 0.2) stands 12 px inside the track");
    EXPECT_EQ(impact(60, 12, 0), "row 3 (t 0.2) stands 12 px inside the track")
        << "a slow body does not sink";
}

// A portal's passage as the race makes it: the car is held on the entry, slid in a straight line to the
// exit (here through a hill and past checkpoint 1) and held there; the world stands still meanwhile, so
// the slide meets neither rock nor sensors. Checkpoint 1 stands again past the exit on the road.
TEST(RivalsReplay, APortalPassageSlidesThroughTheRockUnseen) {
    rivals::Course c;
    c.level = 12;
    c.laps = 1;
    c.hullOfCar[1] = {{-30, -10}, {30, -10}, {30, 10}, {-30, 10}};
    c.startOfCar[1] = {0, 0};
    c.rock = {{{1000, -200}, {1400, -200}, {1400, 200}, {1000, 200}}};  // the hill between entry and exit
    c.portals = {{{800, -50}, {1600, -50}}};
    auto box = [](const std::string& type, double x) { return rivals::SensorRect{type, {x, 0}, 30, 160, 0}; };
    c.checkpoints = {box("checkPoint1Box", 1200), box("checkPoint2Box", 2500)};
    c.finish = {"finishBox", {3000, 0}, 25, 125, 0};
    GhostRun run;
    auto row = [&](double x, double y) {
        run.samples.push_back({std::round(run.samples.size() * 10.0) / 100, x, y, 0, 0});
        run.samples2.push_back({0, 0, 0, 1, 0});
    };
    for (double x = 0; x <= 700; x += 100) row(x, 0);
    for (int i = 0; i < 10; ++i) row(800, -50);            // held on the entry
    for (double x = 900; x < 1600; x += 100) row(x, -50);  // the slide through the hill
    for (int i = 0; i < 10; ++i) row(1600, -50);           // held on the exit
    for (double x = 1700; x <= 3000; x += 100) row(x, 0);
    run.timeComplete = run.samples.back().t;
    EXPECT_EQ(rivals::replayRun(c, 1, run), std::vector<std::string>{"lap 1 of 1: misses checkpoint 1"});
    c.checkpoints[0] = box("checkPoint1Box", 2000);
    EXPECT_EQ(rivals::replayRun(c, 1, run), std::vector<std::string>{});
    // The same slide without the portal is a body driven through the rock.
    c.portals.clear();
    const auto through = rivals::replayRun(c, 1, run);
    ASSERT_FALSE(through.empty());
    EXPECT_NE(through[0].find("inside the track"), std::string::npos) << through[0];
}

TEST(RivalsCourses, AsTheRaceBuildsThem) {
    const auto courses = rivals::buildCourses({9, 13, 17});
    ASSERT_EQ(courses.size(), 3u);
    EXPECT_EQ(courses[0].finish.halfH, 60) << "level 9 outside its battle: the finish 120 high";
    EXPECT_EQ(courses[0].portals.size(), 7u);
    EXPECT_EQ(courses[1].laps, 1);
    ASSERT_EQ(courses[1].switchChain.size(), 4u);
    EXPECT_EQ(courses[1].switchChain[3].objType, "secretSwitch4");
    EXPECT_EQ(courses[2].checkpoints.size(), 4u);
    EXPECT_FALSE(courses[0].zeroGravity);
    EXPECT_TRUE(courses[1].zeroGravity && courses[2].zeroGravity);
    for (const auto& c : courses) EXPECT_EQ(c.startOfCar.size(), 5u) << c.level;
}

TEST(RivalsCheckArchive, AnArchiveThatCannotBeUnpackedIsOneFailure) {
    testsupport::TempDir dir;
    std::ofstream(dir / "ais.zip") << "PK\x03\x04 not really a zip";
    auto report = rivals::checkArchive(dir / "ais.zip", {.levels = {1}, .starTable = {}, .courses = nullptr});
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].line().rfind("archive: cannot be unpacked", 0), 0u)
        << report.failures[0].line();
    // A member outside "ais/" is refused by the unpack itself.
    writeArchive(dir / "other.zip", {{"ais/1/developer/1.txt", "{}"}, {"0-levelTimes.db3", "x"}});
    report = rivals::checkArchive(dir / "other.zip", {.levels = {1}, .starTable = {}, .courses = nullptr});
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_NE(report.failures[0].why.find("outside \"ais/\""), std::string::npos) << report.failures[0].why;
}

TEST(RivalsCheckBands, DeveloperMustBeTheLevelsFastest) {
    const StarThresholds s{40, 45, 50, 40, 45, 50, Json::object()};
    rivals::LevelTimes times{5, {{"bossWhite", {42.0, 41.0, 41.5, 40.5}}, {"developer", {39.0}}}};
    EXPECT_TRUE(rivals::checkBands(times, s).empty());
    times.kinds[0].second[1] = 38.5;  // a boss run under the developer's, and under the tightest star
    const auto f = rivals::checkBands(times, s);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].line(), "level 5 bossWhite 2: time 38.5 is outside its band 40 to 42.5");
    EXPECT_EQ(f[1].line(),
              "level 5 developer 1: time 39 is not the level's fastest (bossWhite 2 takes 38.5)");
}

TEST(RivalsCheckCommand, ExitCodes) {
    testsupport::TempDir dir;
    EXPECT_EQ(rivals::runCheckCommand({"--check", "--archive", (dir / "absent.zip").string()}), 1);
    EXPECT_EQ(rivals::runCheckCommand({"--check", "--levels", "0-3"}), 2);
    EXPECT_EQ(rivals::runCheckCommand({"--check", "--levels", "2,x"}), 2);
    EXPECT_EQ(rivals::runCheckCommand({"--check", "--archive"}), 2);
    EXPECT_EQ(rivals::runCheckCommand({"--check", "--fast"}), 2);
}

}  // namespace
}  // namespace qv::rivaltest
