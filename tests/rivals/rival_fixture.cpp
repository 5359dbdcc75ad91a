// The recorded level-1 run and the archives made from it.
#include "tests/rivals/rival_fixture.hpp"

#include <zip.h>

#include <cmath>

#include "app/shell/shell_state.hpp"
#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/script_driver.hpp"
#include "member.hpp"
#include "race/driving.hpp"
#include "race/race_context.hpp"
#include "race/race_harness.hpp"
#include "race/race_scene.hpp"
#include "tests/support/level_one_driver.hpp"

namespace qv::rivaltest {

namespace {

using engine::testing::ScriptRecorder;

Recorded record() {
    Recorded out;
    auto h = raceHarness();
    globals().CAR_SELECTION = 2;
    testsupport::newCarStats(2);
    launch::applyRaceSetup({.level = 1, .car = 2, .seed = 7}, globals());
    engine::composer::gotoScene("game");
    h->frames(1);
    race::RaceContext* r = race::currentRace();
    // With no race up, the result goes back as it was built: `levelTime` 0 and two empty lists.
    if (!r) return out;
    ScriptRecorder rec(*h);
    testsupport::LevelOneDriver driver;
    rec.run(800 + 60 * 300, [&](int f, ScriptRecorder& s) { return driver.step(f, s, *r); });
    // Only a race that is over and has a time fills the result, so a `levelTime` of 0 tells
    // callers that there are no rows to use.
    if (r->gameIsActive == RaceActivity::Over && globals().levelTime) {
        out.levelTime = *globals().levelTime;
        out.rows1 = globals().ghostTable;
        out.rows2 = globals().ghostTable2;
    }
    return out;
}

}  // namespace

std::unique_ptr<engine::testing::Harness> raceHarness() {
    return race::newRaceHarness();
}

const Recorded& levelOneRun() {
    // Recorded on the first call and shared by reference afterwards, a failed recording included.
    // The check below runs on each call but does not stop the caller, which has to test
    // `levelTime` itself before using the rows.
    static const Recorded run = record();
    EXPECT_GT(run.levelTime, 0) << "the recorded race of level 1 did not finish";
    return run;
}

std::string memberText(const Json& rows1, const Json& rows2, double timeComplete, bool developer) {
    // Encoded as the recorder writes its members.
    rivals::Recording r;
    r.ok = true;
    r.levelTime = timeComplete;
    r.ghostTable = rows1.dump();
    r.ghostTable2 = rows2.dump();
    if (developer) r.car = rivals::CarPreset{};
    return rivals::memberText(r);
}

std::string memberText(const Recorded& run, double k, bool developer) {
    Json rows1 = run.rows1;
    // Scales a copy, leaving the shared run as it was, and rounds to hundredths: 12.34 at `k` 0.98
    // is 12.0932, which becomes 12.09.
    for (auto& row : rows1) row["t"] = std::floor(row["t"].get<double>() * k * 100 + 0.5) / 100;
    // The closing time is read from the last scaled row, so both carry the same rounding. This
    // needs at least one row.
    return memberText(rows1, run.rows2, rows1.back()["t"].get<double>(), developer);
}

void writeArchive(const std::filesystem::path& zip, const std::map<std::string, std::string>& members) {
    // Straight from memory and stored, not deflated: the tests make many archives of 858 members.
    int err = 0;
    zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, text] : members) {
        // The final 0 leaves the text owned by the map. `text` must stay a reference, as a copy
        // made per pass would be gone before zip_close reads it.
        zip_source_t* src = zip_source_buffer(za, text.data(), text.size(), 0);
        const zip_int64_t i = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0) << name;
        zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(za), 0);  // reads the buffers, which live until here
}

}  // namespace qv::rivaltest
