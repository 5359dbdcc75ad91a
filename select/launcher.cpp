// The race launcher: music off, "The Choice" where earned, the loading overlay, the wait for the rival
// archive, the rival run as ghost opponent, then the race. Practice and the Developer Circuit start here.
#include <algorithm>

#include "app/save/ghost_file.hpp"
#include "app/shell/music.hpp"
#include "app/shell/overlays.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/native/alert.hpp"
#include "engine/scene/scene_manager.hpp"
#include "select/level_select.hpp"
#include "select/popup_parts.hpp"
#include "select/the_choice.hpp"

namespace qv::select {

namespace {

constexpr const char* kDataTitle = "Race Data";

void enterRace() {
    engine::SceneOptions o;
    o.effect = "fade";
    o.time = 2000;
    engine::composer::gotoScene("game", o);
}

}  // namespace

void LevelSelect::launchRace() {
    Globals& g = globals();
    if (launching_) return;  // one launch at a time: a second would change the scene twice
    playTap();
    tapBusy = false;
    launching_ = true;
    polls_ = 0;
    auto& m = shell::musicState();
    engine::audio::stop();
    if (m.menuSound) engine::audio::dispose(m.menuSound);
    m.menuSound = {};
    m.playMenuSound = 0;
    g.stopMenuMusic = true;
    if (theChoiceApplies(g)) {
        showTheChoice(view(), tapBusy, [this](const std::string& gravity) {
            shell::loadingScreen(1, gravity);
            waitForUnzip();
        });
        return;
    }
    shell::loadingScreen(1);
    waitForUnzip();
}

void LevelSelect::launchSetup(const launch::RaceSetup& setup) {
    if (launching_) return;  // a launch under way keeps its fields
    launch::writeRaceFields(setup, globals());
    // The rival run is read only once the archive is unpacked (waitForUnzip), so a run is never taken from
    // a half-made folder.
    if (setup.kind == launch::RaceKind::Boss || setup.kind == launch::RaceKind::Developer)
        pendingOpponent_ = setup;
    launchRace();
}

bool LevelSelect::takePendingOpponent() {
    if (!pendingOpponent_) return true;
    const launch::RaceSetup setup = *pendingOpponent_;
    pendingOpponent_.reset();
    if (launch::LaunchResult r = launch::loadOpponent(setup, globals()); !r) {
        engine::log::warn("levelSelect: " + r.error->why);
        return false;
    }
    return true;
}

// A holo or mode race is a race against its three rivals: every run the race may draw must be readable,
// or the race does not start (alone the player would win the whole chain).
bool LevelSelect::holoRivalsReady() const {
    const Globals& g = globals();
    if (!g.holoRace) return true;
    const std::string kind =
        holoRunKind(g.redHolo, g.blueHolo, g.whiteHolo, g.mirrorLevel, g.invertLevel, g.rotationLevel);
    if (kind.empty()) return false;
    for (int n = 1; n <= runCount(kind); ++n) {
        GhostResult r = readAiGhostFile(g.currentLevel, kind, n);
        if (!r) {
            engine::log::warn("levelSelect: " + r.error);
            return false;
        }
    }
    return true;
}

void LevelSelect::abortLaunch(const std::string& message) {
    launching_ = false;
    pendingOpponent_.reset();
    resetRaceFields();
    shell::loadingScreen(0);
    tapBusy = false;
    engine::native::showAlert(kDataTitle, message, {"Okay"});
}

void LevelSelect::waitForUnzip() {
    Globals& g = globals();
    if (g.filesUnzipped) {
        if (!holoRivalsReady()) {
            abortLaunch("The recorded rivals of this race could not be read, so it cannot start.");
            return;
        }
        if (!takePendingOpponent()) {
            abortLaunch("The rival's recorded run could not be read, so this race cannot start.");
            return;
        }
        later(kUnzipPollMs, enterRace);
        return;
    }
    ++polls_;
    if (g.filesUnzipFailed) {
        // A race against recorded rivals or one recorded ghost needs them; any other race goes on.
        if (pendingOpponent_ || g.holoRace) {
            abortLaunch("The recorded rivals could not be unpacked.\n\nReturn to the menu to try again.");
            return;
        }
        engine::log::warn("levelSelect: the recorded rivals are not unpacked; this race needs none");
        later(kUnzipPollMs, enterRace);
        return;
    }
    if (polls_ >= kUnzipPollLimit) {
        abortLaunch("The recorded rivals are not ready yet.\n\nPlease try again in a moment.");
        return;
    }
    later(kUnzipPollMs, [this] { waitForUnzip(); });
}

bool LevelSelect::readRecordGhost(RaceStyle style) {
    Globals& g = globals();
    const RaceSetupFields before = g;
    launch::writeRaceFields({.level = g.currentLevel, .style = style, .kind = launch::RaceKind::Practice}, g);
    if (launch::LaunchResult r = launch::readOwnGhost(g, g.currentLevel, style); !r) {
        if (r.error->reason == launch::LaunchError::Reason::DamagedOwnGhost)
            engine::log::warn("levelSelect: " + r.error->why);
        static_cast<RaceSetupFields&>(g) = before;
        return false;
    }
    return true;
}

bool LevelSelect::startPractice(int level, RaceStyle style, bool withGhost) {
    Globals& g = globals();
    g.currentLevel = std::clamp(level, 1, kLevelCount);
    if (!withGhost) {
        launchSetup({.level = g.currentLevel, .style = style, .kind = launch::RaceKind::Plain});
        return true;
    }
    if (!readRecordGhost(style)) {
        tapBusy = false;
        engine::native::showAlert("Practice", "No Ghost Data", {"Okay"});
        return false;
    }
    launchRace();
    return true;
}

void LevelSelect::startDeveloper(int level) {
    launchSetup({.level = std::clamp(level, 1, kLevelCount), .kind = launch::RaceKind::Developer});
}

}  // namespace qv::select
