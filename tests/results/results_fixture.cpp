// The results fixture.
#include "tests/results/results_fixture.hpp"

#include <filesystem>
#include <fstream>

#include "app/nubix/mod_nubix.hpp"
#include "app/save/progress_sync.hpp"
#include "app/save/save_store.hpp"
#include "app/shell/restart_scenes.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/catalogues.hpp"
#include "engine/core/paths.hpp"
#include "engine/display/display.hpp"
#include "engine/display/text.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/database.hpp"
#include "engine/testing/closed_port.hpp"
#include "menu/menu.hpp"
#include "results/results_scene.hpp"
#include "tests/nubix/drain.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::resultstest {
namespace {

// An empty scene under the name "game", so that a test can leave the results and enter them again
// without running a race.
class StubGame : public engine::Scene {};

}  // namespace

// The order matters here. The harness comes first, the shared table is reset before it is filled,
// and the database is created both before and after the account email is set. Each test gets its
// own fixture, so whatever a test changes in the table is wiped by the next constructor.
ResultsTest::ResultsTest() {
    h = std::make_unique<engine::testing::Harness>();
    shell::resetShellState();
    auto& s = shell::shellState();
    s.W = engine::display::contentWidth();
    s.H = engine::display::contentHeight();
    // Set by hand because no start-up runs here: the code under test sees storage and progress as
    // already loaded.
    s.storageReady = s.progressLoaded = true;
    // Nothing listens on this port, so requests fail on the local machine and the tests need no
    // network.
    nubix.init({"http://127.0.0.1:" + std::to_string(engine::testing::closedPort()), "results-test-key"});
    globals() = Globals();
    Globals& gl = globals();
    gl.ratio = s.H / s.W;
    // Filled after the reset above, which would have emptied them.
    setPaintCatalogues(gl);
    setRankAndLetterCatalogues(gl);
    gl.collectTable.firstTimeRaceFinished = true;  // the tutorial popup only where a test asks for it
    gl.collectTable.gotAllFirst = false;
    // A factor of 1 leaves times unscaled, so the tests can compare plain seconds.
    gl.collectTable.extremeMode = 1;
    // The sync object outlives a single test; a ghost left waiting by an earlier one would
    // otherwise be written into this test's save file.
    progressSync().dropPendingGhost();
    EXPECT_TRUE(saveStore().createDatabase());  // the device file
    gl.email = kEmail;
    gl.name = "Ann";
    // The second call comes after the email is set and makes the file named after it, which is the
    // one row() opens.
    EXPECT_TRUE(saveStore().createDatabase());
    auto& scenes = engine::SceneManager::current();
    scenes.setRecycleOnSceneChange(true);
    results::registerResultsScene();
    // The results lead back to the real menu; it loads its module (and music) as it would after a race.
    if (!engine::SceneManager::current().isRegistered("menu")) menu::registerMenuScene();
    shell::registerRestartScenes();
    // JoinedTest registers the real race under this name afterwards.
    scenes.registerScene("game", [] { return std::make_unique<StubGame>(); });
    placeholder::registerPlaceholderScenes();
}

// Requests still under way are finished before the harness goes, so that no late reply arrives in
// a torn-down environment. The harness is released last for the same reason.
ResultsTest::~ResultsTest() {
    nubixtest::drainUntil([] { return nubix.pendingCount() == 0; });
    progressSync().dropPendingGhost();
    h.reset();
}

// Writes the result of a race but not its kind: the flags for practice, Grand Prix or holo race
// stay as the caller set them, and so does bossTime. Both ghost tables get three rows, since they
// describe the same moments; row 2, for example, has t = 0.2 and x = 20.
void ResultsTest::handOver(int level, double seconds) {
    Globals& gl = globals();
    gl.currentLevel = level;
    gl.levelTime = seconds;
    gl.ghostTable = Json::array();
    gl.ghostTable2 = Json::array();
    for (int i = 0; i < 3; ++i) {
        gl.ghostTable.push_back({{"t", 0.1 * i}, {"x", 10.0 * i}, {"y", 5}, {"j", 0}, {"g", 0}});
        gl.ghostTable2.push_back({{"r", 0}, {"b", 0}, {"f", 0}, {"a", 1}, {"m", 0}});
    }
    // These four looks are what the ghost's third row holds after a record: [2, 3, 4, 5].
    gl.CAR_SELECTION = 2;
    gl.carColor = 3;
    gl.carWheel = 4;
    gl.carDecal = 5;
    gl.bossBattleFirst = true;
    // Filled in only when unset, so the style that holoRace() or a test chose before the call
    // survives.
    if (!gl.challengeData.raceStyle) gl.challengeData.raceStyle = "Normal";
}

// The circuit must be 1, 2 or 3, since it also picks the style name. Circuit 2 with `mode` true,
// for example, sets blueHolo and invertLevel and the style "Invert". The flags of the other
// circuits are written as false, so a second call in one test leaves nothing of the first.
void ResultsTest::holoRace(int circuit, bool mode, int level, double seconds, double r1, double r2,
                           double r3) {
    Globals& gl = globals();
    gl.holoRace = true;
    gl.redHolo = circuit == 1;
    gl.blueHolo = circuit == 2;
    gl.whiteHolo = circuit == 3;
    gl.ghostBossLevel = circuit;
    gl.mirrorLevel = mode && circuit == 1;
    gl.invertLevel = mode && circuit == 2;
    gl.rotationLevel = mode && circuit == 3;
    const char* modes[] = {"Mirror", "Invert", "Rotation"};
    gl.challengeData.raceStyle = mode ? modes[circuit - 1] : "Normal";
    gl.holo1Time = r1;
    gl.holo2Time = r2;
    gl.holo3Time = r3;
    // Comes last, so that handOver() finds the style already set and keeps it.
    handOver(level, seconds);
}

// The slide takes 500 ms of virtual time, which tests that measure the show from its start have to
// add.
void ResultsTest::enter() {
    engine::SceneOptions slide;
    slide.effect = "slideUp";
    slide.time = 500;
    engine::composer::gotoScene("raceFinished", slide);
    h->frames(1);
}

// Runs for a fixed time rather than waiting for the bar. A short value such as 600 stops just
// after the slide, while a popup is still open.
void ResultsTest::enterAndSettle(double ms) {
    enter();
    h->advance(ms);
}

// Null when nothing has that name and also when the object is not a button.
engine::widget::Button* ResultsTest::button(const std::string& name) const {
    return dynamic_cast<engine::widget::Button*>(h->find(name));
}

// False for a missing button as well as a disabled one, so a negative check does not prove that
// the button is there.
bool ResultsTest::live(const std::string& name) const {
    auto* b = button(name);
    return b && b->isEnabled();
}

// The marker keeps a missing object apart from a text that is empty.
std::string ResultsTest::text(const std::string& name) const {
    auto* t = dynamic_cast<engine::Text*>(h->find(name));
    return t ? t->text() : std::string("<none>");
}

// Opens its own read-only connection on each call, so it sees what was really committed, not what
// the store holds in memory. Row 5 is the record; level n keeps its ghost in rows 3n + 3 to 3n +
// 5, so level 18 uses 57 to 59. A file that doesn't open, a failed query and a missing row all
// give nullopt.
std::optional<std::string> ResultsTest::row(int id) const {
    auto db = engine::store::Database::open(
        std::filesystem::path(documents()) / (std::string(kEmail) + "-levelTimes.db3"),
        engine::store::OpenMode::ReadOnly);
    if (!db) return std::nullopt;
    auto rows = db.value().query("SELECT fasttime FROM times WHERE id = ?1", {static_cast<std::int64_t>(id)});
    if (!rows || rows.value().empty()) return std::nullopt;
    return rows.value().front().text(0);
}

std::string ResultsTest::scene() const {
    return engine::composer::currentName();
}

std::string ResultsTest::documents() const {
    return engine::Paths::current().documents;
}

// Writes one opponent's run to ais/level/kind/n.txt under the documents folder. The two tables are
// stored as JSON text inside the JSON, hence the inner dump() calls. The temporary stream closes
// at the end of its statement, so the file is complete on return.
void ResultsTest::writeRun(int level, const std::string& kind, int n, double time, int rows) {
    Json a = Json::array(), b = Json::array();
    for (int i = 0; i < rows; ++i) {
        a.push_back({{"t", 0.1 * i}, {"x", 1.0 + i}, {"y", 2}, {"j", 0}, {"g", 0}});
        b.push_back({{"r", 0}, {"b", 0}, {"f", 0}, {"a", 1}, {"m", 0}});
    }
    const auto dir = std::filesystem::path(documents()) / "ais" / std::to_string(level) / kind;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / (std::to_string(n) + ".txt"))
        << Json{{"ghostTable", a.dump()}, {"ghostTable2", b.dump()}, {"TimeComplete", time}}.dump();
}

// The extra frame lets the effect of the tap show before the test looks.
bool ResultsTest::tap(const std::string& name) {
    const bool ok = h->tap(name);
    h->frames(1);
    return ok;
}

}  // namespace qv::resultstest
