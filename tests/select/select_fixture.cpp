// The level-select fixture.
#include "tests/select/select_fixture.hpp"

#include <filesystem>
#include <fstream>

#include "app/nubix/mod_nubix.hpp"
#include "app/save/save_store.hpp"
#include "app/shell/restart_scenes.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/core/paths.hpp"
#include "engine/display/display.hpp"
#include "engine/display/image.hpp"
#include "engine/display/text.hpp"
#include "engine/native/alert.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/closed_port.hpp"
#include "race/race_scene.hpp"

namespace qv::selecttest {

namespace {
// Gives tests a level select they can drive with no backend behind it. The constructor puts the
// shell state and the shared table back to fresh values, registers the scenes and creates the save
// store, in that order. A test then calls enter(), works the screen through the harness `h`, and
// reads back pictures, texts, alerts and the current scene's name. writeRun() and writeRivals()
// put run files on disk, and untilGame() moves the clock on until the race scene has taken over.
class StubMenu : public engine::Scene {};
}  // namespace

SelectTest::SelectTest() {
    h = std::make_unique<engine::testing::Harness>();
    shell::resetShellState();
    auto& s = shell::shellState();
    // The sizes must follow resetShellState(), which would wipe them, and precede the ratio below:
    // 320 wide by 480 high gives 1.5.
    s.W = engine::display::contentWidth();
    s.H = engine::display::contentHeight();
    s.storageReady = true;
    globals() = Globals();
    globals().ratio = s.H / s.W;
    globals().localPlayHard = true;  // offline: saves go to the files only
    // A closed loopback port: what the screen asks the backend fails at once, with no name look-up.
    nubix.init({"http://127.0.0.1:" + std::to_string(engine::testing::closedPort()), "select-test-key"});
    engine::SceneManager::current().setRecycleOnSceneChange(true);
    race::registerRaceScene();
    select::registerLevelSelectScene();
    shell::registerRestartScenes();
    engine::SceneManager::current().registerScene("menu", [] { return std::make_unique<StubMenu>(); });
    (void)saveStore().createDatabase();
}

SelectTest::~SelectTest() {
    h.reset();
}

void SelectTest::enter(bool firstVisit) {
    // True means the tutorial has been seen. With `firstVisit` the flag is left alone, not
    // cleared, so enter(true) after a plain enter() in the same test still finds it set.
    if (!firstVisit) globals().collectTable.firstTimeLevelSelect = true;
    engine::composer::gotoScene("levelSelect");
    h->frames(2);
}

void SelectTest::unload() {
    engine::composer::gotoScene("menu");
    h->frames(1);
    engine::composer::removeScene("levelSelect");
    h->frames(1);
}

select::LevelSelect& SelectTest::scene() {
    auto* s = dynamic_cast<select::LevelSelect*>(engine::SceneManager::current().scene("levelSelect"));
    if (!s) throw std::runtime_error("no level select");
    return *s;
}

std::string SelectTest::current() const {
    return engine::composer::currentName();
}

void SelectTest::writeRun(int level, const std::string& kind, int n, const std::string& text) {
    const auto dir =
        std::filesystem::path(engine::Paths::current().documents) / "ais" / std::to_string(level) / kind;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / (std::to_string(n) + ".txt")) << text;
}

void SelectTest::writeRivals(int level, const std::string& kind) {
    // The finish times run from 61 for file 1 to 66 for file 6, so the rivals differ.
    for (int n = 1; n <= 6; ++n) writeRun(level, kind, n, runText(60 + n));
}

std::string SelectTest::runText(double time, int rows, const std::string& extra) {
    Json a = Json::array(), b = Json::array();
    for (int i = 0; i < rows; ++i) {
        a.push_back({{"t", 0.1 * i}, {"x", 100 + i}, {"y", 200}, {"j", 0}, {"g", 0}});
        b.push_back({{"r", 0}, {"b", 0}, {"f", 0}, {"a", 1}, {"m", 0}});
    }
    // Both tables go in as JSON text inside the outer JSON, so a reader parses twice. Three rows
    // give t 0, 0.1, 0.2 and x 100, 101, 102.
    Json j{{"ghostTable", a.dump()}, {"ghostTable2", b.dump()}, {"TimeComplete", time}};
    if (!extra.empty()) j.update(Json::parse(extra));
    return j.dump();
}

std::string SelectTest::face(const std::string& name) const {
    auto* obj = dynamic_cast<engine::Group*>(h->find(name));
    if (!obj) return {};
    for (auto& child : obj->children())
        if (auto* img = dynamic_cast<engine::Image*>(child.get())) return img->path();
    return {};
}

bool SelectTest::alertShown(const std::string& title) const {
    for (const auto& a : engine::native::openAlerts())
        if (a.title == title) return true;
    return false;
}

std::string SelectTest::text(const std::string& name) const {
    auto* t = dynamic_cast<engine::Text*>(h->find(name));
    return t ? t->text() : std::string("<none>");
}

bool SelectTest::untilGame(double ms) {
    // The scene is checked before each 100 ms step and once more after the last, so a change
    // during the final step still counts. The default 6000 allows 60 steps.
    for (double t = 0; t < ms; t += 100) {
        if (current() == "game") return true;
        h->advance(100);
    }
    return current() == "game";
}

void SelectTest::openCircuit(int circuit) {
    // Circuits count from 1 (red) to 3 (white), and the index is not checked. A failed ASSERT
    // leaves this helper, not the test that called it.
    const char* ids[] = {select::kRedCircuitButton, select::kBlueCircuitButton, select::kWhiteCircuitButton};
    ASSERT_TRUE(h->tap(ids[circuit - 1]));
    h->frames(1);
    ASSERT_TRUE(shown(select::kCircuitGroup));
}

void SelectTest::openStation(int station) {
    ASSERT_TRUE(h->tap(select::stationId(station)));
    h->frames(1);
}

}  // namespace qv::selecttest
