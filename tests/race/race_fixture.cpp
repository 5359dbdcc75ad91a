// The race fixture.
#include "tests/race/race_fixture.hpp"

#include <filesystem>
#include <fstream>

#include "app/shell/restart_scenes.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/core/paths.hpp"
#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "race/race_harness.hpp"
#include "race/race_scene.hpp"

namespace qv::racetest {

// Runs before each test body, because googletest builds a new fixture object per test, so a test
// starts with its own harness.
RaceTest::RaceTest() {
    h = race::newRaceHarness();
    shell::registerRestartScenes();
}

RaceTest::~RaceTest() {
    h.reset();
}

// The set-up must be in the globals before the scene change, since the race reads them while it
// loads. After the single frame race() works, but the car isn't built yet: carReady is still false
// and tests advance about a second first.
void RaceTest::enter(const launch::RaceSetup& setup) {
    launch::applyRaceSetup(setup, globals());
    engine::composer::gotoScene("game");
    h->frames(1);
}

// Throws when no race is running, so a test fails with a message instead of dereferencing null.
race::RaceContext& RaceTest::race() {
    auto* r = race::currentRace();
    if (!r) throw std::runtime_error("no race");
    return *r;
}

void RaceTest::passTutorialIntro() {
    // Gives up after 600 frames and goes on without failing.
    for (int i = 0;
         i < 600 && !h->showsText("Welcome to the Quorvex Racing tutorial!\n\n\nTap to get started."); ++i)
        h->frames(1);
    h->advance(600);
    h->tap("bgBlurTutorialTalk");
    // A frame between the taps lets the first dialog react before the second tap arrives.
    h->frames(1);
    h->tap("bgBlurTutorialTalk");
    h->frames(1);
}

std::string RaceTest::documents() const {
    return engine::Paths::current().documents;
}

void RaceTest::writeRun(int level, const std::string& kind, int n, const std::string& text) {
    const auto dir = std::filesystem::path(documents()) / "ais" / std::to_string(level) / kind;
    std::filesystem::create_directories(dir);
    // The text goes out verbatim, so tests can write damaged files too. The temporary stream
    // closes at the end of this statement, so the file is complete before a race reads it.
    std::ofstream(dir / (std::to_string(n) + ".txt")) << text;
}

// With (300, -80, 40) the samples are t 0, 0.1, 0.2 at x 300, 301, 302, with y staying at -80.
std::string RaceTest::runText(double x, double y, double time, int rows) {
    Json a = Json::array(), b = Json::array();
    for (int i = 0; i < rows; ++i) {
        a.push_back({{"t", 0.1 * i}, {"x", x + i}, {"y", y}, {"j", 0}, {"g", 0}});
        b.push_back({{"r", 0}, {"b", 0}, {"f", 0}, {"a", 1}, {"m", 0}});
    }
    // Both lists are dumped to text first, because a run file holds them as JSON strings inside
    // the outer JSON.
    return Json{{"ghostTable", a.dump()}, {"ghostTable2", b.dump()}, {"TimeComplete", time}}.dump();
}

// Trying a seed uses up its first draw in the shared generator, so the caller must seed again with
// the result. Returns 0 if no seed below 100000 fits.
std::uint32_t RaceTest::seedForFirstDraw(int value) {
    for (std::uint32_t seed = 1; seed < 100000; ++seed) {
        shell::shellState().random.seed(seed);
        if (shell::randomInt(1, 100) == value) return seed;
    }
    return 0;
}

std::shared_ptr<engine::Rect> RaceTest::object(const std::string& type) {
    auto o = engine::display::newRect(race().levelObjectsMiddle.get(), 100, 100, 20, 20);
    race::setObjType(*o, type);
    return o;
}

void RaceTest::touch(race::ContactPart part, engine::DisplayObject* other,
                     engine::physics::CollisionPhase phase) {
    engine::physics::CollisionEvent e;
    e.phase = phase;
    e.other = other;
    e.selfElement = 1;
    race::pickupRules(race(), part, e);
}

void RaceTest::carryCar(double x, double y, double vx, double pastX, int frames) {
    auto& r = race();
    const double dx = x - r.bodyGroup->x, dy = y - r.bodyGroup->y;
    // The shift was worked out before this loop moves the body, and the three parts share it, so
    // the wheels keep their places under the car.
    for (const auto& part : {r.bodyGroup, r.backWheel, r.frontWheel}) part->x += dx, part->y += dy;
    h->frames(1);
    for (int i = 0; i < frames && (vx > 0 ? r.bodyGroup->x < pastX : r.bodyGroup->x > pastX); ++i) {
        // Set anew before each frame, so gravity and contacts can't build up speed or spin from
        // one step to the next.
        for (const auto& body : {r.bodyPhys, r.backWheelPhys, r.frontWheelPhys})
            body->setLinearVelocity(vx, 0), body->setAngularVelocity(0);
        h->frames(1);
    }
}

}  // namespace qv::racetest
