// The recorded level-1 run and the archives made from it.
#include "tests/rivals/rival_fixture.hpp"

#include <zip.h>

#include <cmath>

#include "app/shell/shell_state.hpp"
#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/script_driver.hpp"
#include "race/driving.hpp"
#include "race/race_context.hpp"
#include "race/race_scene.hpp"

namespace qv::rivaltest {

namespace {

using engine::TouchPhase;
using engine::testing::ScriptRecorder;

class Stub : public engine::Scene {};

// Holds the pedal and turns gravity through the top of a loop, up the far bend's wall and down at the
// near bend, where the level tool's autopilot turns it.
bool driveStep(int frame, ScriptRecorder& rec, race::RaceContext& r, bool& flipped) {
    if (frame < 800) return true;  // the start light
    if (frame == 800) return rec.touch("gasButton", TouchPhase::Began, 1), true;
    if (!r.carReady || !r.bodyPhys) return true;
    const double x = r.bodyGroup->x;
    const double vy = r.bodyPhys->linearVelocity().y;
    auto in = [&](const char* t) {
        for (const auto& b : r.levelLoad->levelBlockSensors)
            if (b.objType == t && std::abs(x - b.x) < b.width / 2 + 25 && std::abs(r.bodyGroup->y - b.y) < b.height / 2 + 25)
                return true;
        return false;
    };
    const bool loopUp = in("loopSensor1Box") && !flipped, loopDown = in("loopSensor3Box") && flipped && globals().loopSensor2Count;
    const bool farWall = !flipped && x > 7050 && vy < -100, nearBend = flipped && x < 400 && !in("loopSensor3Box") && x > -400;
    if (loopUp || loopDown || farWall || nearBend) {
        rec.touch(flipped ? "brakeButton" : "gasButton", TouchPhase::Ended, 1);
        rec.tap("gravity", 2);
        flipped = !flipped;
        rec.touch(flipped ? "brakeButton" : "gasButton", TouchPhase::Began, 1);
    }
    return globals().gameIsActive != 3;
}

Recorded record() {
    Recorded out;
    auto h = raceHarness();
    // The driver's gravity taps were laid out for the drive alone (as the race's replay test drives it).
    race::removeRaceExtension("pickups");
    globals().CAR_SELECTION = 2;
    auto& t = globals().carTable(2);
    t.TOP_SPEED = 1930, t.JUMP_POWER = 1.439, t.WHEEL_STICKY = 0.3376, t.CAR_WEIGHT = 0.296, t.ACCEL_RATE = 1.06;
    race::applyRaceSetup({.level = 1, .car = 2, .seed = 7}, globals());
    engine::composer::gotoScene("game");
    h->frames(1);
    race::RaceContext* r = race::currentRace();
    if (!r) return out;
    ScriptRecorder rec(*h);
    bool flipped = false;
    rec.run(800 + 60 * 300, [&](int f, ScriptRecorder& s) { return driveStep(f, s, *r, flipped); });
    if (globals().gameIsActive == 3 && globals().levelTime) {
        out.levelTime = *globals().levelTime;
        out.rows1 = globals().ghostTable;
        out.rows2 = globals().ghostTable2;
    }
    return out;  // the next engine's registerRaceScene() installs the pickups again
}

}  // namespace

std::unique_ptr<engine::testing::Harness> raceHarness() {
    auto h = std::make_unique<engine::testing::Harness>();
    shell::resetShellState();
    auto& s = shell::shellState();
    s.W = engine::display::contentWidth();
    s.H = engine::display::contentHeight();
    globals() = Globals();
    globals().ratio = s.H / s.W;
    engine::SceneManager::current().setRecycleOnSceneChange(true);
    race::registerRaceScene();
    engine::SceneManager::current().registerScene("menu", [] { return std::make_unique<Stub>(); });
    return h;
}

const Recorded& levelOneRun() {
    static const Recorded run = record();
    EXPECT_GT(run.levelTime, 0) << "the recorded race of level 1 did not finish";
    return run;
}

std::string memberText(const Json& rows1, const Json& rows2, double timeComplete, bool developer) {
    Json doc = Json::object();
    doc["ghostTable"] = rows1.dump();
    doc["ghostTable2"] = rows2.dump();
    doc["TimeComplete"] = timeComplete;
    if (developer) {
        doc["carSelection"] = 3;
        doc["carColor"] = 1;
        doc["carWheel"] = 20;
        doc["carDecal"] = 1;
    }
    return doc.dump();
}

std::string memberText(const Recorded& run, double k, bool developer) {
    Json rows1 = run.rows1;
    for (auto& row : rows1) row["t"] = std::floor(row["t"].get<double>() * k * 100 + 0.5) / 100;
    return memberText(rows1, run.rows2, rows1.back()["t"].get<double>(), developer);
}

void writeArchive(const std::filesystem::path& zip, const std::map<std::string, std::string>& members) {
    // Straight from memory and stored, not deflated: the tests make many archives of 858 members.
    int err = 0;
    zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, text] : members) {
        zip_source_t* src = zip_source_buffer(za, text.data(), text.size(), 0);
        const zip_int64_t i = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0) << name;
        zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(za), 0);  // reads the buffers, which live until here
}

}  // namespace qv::rivaltest
