// A fixture hand-over for pictures and manual checks: the results of a made-up race without driving one.
#include <memory>

#include "app/launch/race_setup.hpp"
#include "app/state/globals.hpp"
#include "engine/core/frame_hooks.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/scene_manager.hpp"
#include "results/results_scene.hpp"

namespace qv::results {
namespace {

// Puts a made-up finished race into the shared fields from a KIND:LEVEL text, then slides to the
// results scene. A per-frame hook waits for the login or menu scene before doing so, and a text
// that cannot be used is logged at that moment, with no scene change.
bool applyFixture(const std::string& what, Globals& g) {
    const auto colon = what.find(':');
    const std::string kind = what.substr(0, colon);
    // Without a colon the level is 3. Text that is not a number becomes 0 in atoi and fails the
    // range check below.
    const int level = colon == std::string::npos ? 3 : std::atoi(what.c_str() + colon + 1);
    if (level < 1 || level > kLevelCount) return false;
    // The race as the launch set it up, then what it handed over.
    std::optional<launch::RaceSetup> setup;
    if (kind == "holo")
        setup = launch::RaceSetup{.level = level, .kind = launch::RaceKind::Holo, .circuit = 1};
    if (kind == "gp") setup = launch::RaceSetup{.level = level, .kind = launch::RaceKind::Boss, .circuit = 1};
    if (kind == "practice") setup = launch::RaceSetup{.level = level};
    if (!setup) return false;
    // Both refusals come before this first write, so a bad text leaves the shared fields as they
    // were.
    launch::writeRaceFields(*setup, g);
    g.levelTime = 61.37;
    g.ghostTable = Json::array({Json{{"t", 0}, {"x", 0}, {"y", 0}, {"j", 0}, {"g", 0}}});
    g.ghostTable2 = Json::array({Json{{"r", 0}, {"b", 0}, {"f", 0}, {"a", 1}, {"m", 0}}});
    g.carColor = g.carWheel = g.carDecal = 1;
    g.coinsCollected = 35;
    g.collectTable.firstTimeRaceFinished =
        true;  // the picture shows the results, not the first-visit tutorial
    if (kind == "holo") {
        // All three rival times are needed, or openVisit marks the race unranked. Against these,
        // 61.37 takes first place.
        g.holo1Time = 63.1;
        g.holo2Time = 64.8;
        g.holo3Time = 66.0;
    }
    if (kind == "gp") g.bossTime = 62.4;
    return true;
}

}  // namespace

void enterResultsFixtureAfterStartUp(const std::string& what) {
    // The hook's id is known only after add returns, so the callback reads it through this shared
    // pointer.
    auto id = std::make_shared<engine::FrameHooks::Id>(0);
    *id = engine::FrameHooks::instance().add(engine::FramePhase::EnterFrame, [what, id](double) {
        const std::string now = engine::composer::currentName();
        if (now != "login" && now != "menu") return;
        // Removed before the fixture is applied, so it is tried once even when the text is
        // refused.
        engine::FrameHooks::instance().remove(*id);
        if (!applyFixture(what, globals())) {
            engine::log::error("resultsFixture: expected holo:LEVEL, gp:LEVEL or practice:LEVEL, not " +
                               what);
            return;
        }
        engine::SceneOptions slide;
        slide.effect = "slideUp";
        slide.time = 500;
        engine::composer::gotoScene("raceFinished", slide);
    });
}

}  // namespace qv::results
