// Stand-ins for the scenes the results lead to, for tests that do not link them: `garage` and `endCredits`.
#include <memory>

#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/scene/scene_manager.hpp"
#include "tests/support/placeholder/placeholder_common.hpp"

namespace qv::placeholder {
namespace {

// Two bare scenes, each with a title and a button that fades to the menu, stand in for the ones a
// race leads to. Their create() builds the view with the shared builders, and show() acts only in
// the Did phase. The credits choose their finale from the global flags while being created, so the
// flags must be set before then. Registration skips a name already taken, so real scenes have to
// be registered first.
class GaragePlaceholder : public engine::Scene {
  public:
    void create(engine::SceneEvent&) override {
        const auto& s = shell::shellState();
        backdrop(view(), 0.2);
        title(view(), "Garage (placeholder)", 0.3 * s.H);
        button(view(), "garageBackButton", "Menu", s.W / 2, 0.6 * s.H, [] { shell::gotoFade("menu", 400); });
    }
    void show(engine::SceneEvent& e) override {
        if (e.phase == engine::ScenePhase::Did) shell::loadingScreenReg(0);
    }
};

// The finale the credits close with, chosen from the flags the results and settings leave.
int finale(const Globals& g) {
    // The order is the priority: cameFromSettings beats a finished race, and with no flag set the
    // result is also 1.
    if (g.cameFromSettings) return 1;
    if (g.justFinishedRed) return 2;
    if (g.justFinishedBlue) return 3;
    // An absent extremeLevel counts as 0 and gives finale 4; from 1 upwards it gives 5, the same
    // as justFinishedDeveloper.
    if (g.justFinishedWhite) return g.collectTable.extremeLevel.value_or(0) >= 1 ? 5 : 4;
    if (g.justFinishedDeveloper) return 5;
    return 1;
}

class EndCreditsPlaceholder : public engine::Scene {
  public:
    void create(engine::SceneEvent&) override {
        const auto& s = shell::shellState();
        const int n = finale(globals());
        backdrop(view(), 0.05);
        title(view(), "End Credits (placeholder): finale " + std::to_string(n), 0.3 * s.H);
        title(view(), n == 1 ? "Thanks for playing" : "A NEW CHALLENGE AWAITS", 0.45 * s.H);
        button(view(), "endCreditsMenuButton", "Menu", s.W / 2, 0.7 * s.H,
               [] { shell::gotoFade("menu", 400); });
    }
    void show(engine::SceneEvent& e) override {
        if (e.phase != engine::ScenePhase::Did) return;
        shell::loadingScreenReg(0);
        // Run only after the Did check above, when the scene being left is no longer in
        // transition.
        engine::composer::removeHidden();
    }
};

}  // namespace

void registerResultsExitPlaceholders() {
    auto& scenes = engine::SceneManager::current();
    if (!scenes.isRegistered("garage"))
        scenes.registerScene("garage", [] { return std::make_unique<GaragePlaceholder>(); });
    if (!scenes.isRegistered("endCredits"))
        scenes.registerScene("endCredits", [] { return std::make_unique<EndCreditsPlaceholder>(); });
}

}  // namespace qv::placeholder
