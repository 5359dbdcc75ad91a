// The race launcher: music off, "The Choice" where earned, the loading overlay, the wait for the rival
// archive, the rival run as ghost opponent, then the race. Practice and the Developer Circuit start here.
#include <algorithm>

#include "app/save/ghost_file.hpp"
#include "app/save/save_store.hpp"
#include "app/shell/music.hpp"
#include "app/shell/overlays.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/native/alert.hpp"
#include "engine/scene/scene_manager.hpp"
#include "race/module_load.hpp"
#include "select/level_select.hpp"
#include "select/popup_parts.hpp"
#include "select/the_choice.hpp"

namespace qv::select {

namespace {

constexpr const char* kDataTitle = "Race Data";

bool inRange(const std::optional<int>& v, int low, int high) {
    return v && *v >= low && *v <= high;
}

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

void LevelSelect::loadAiGhost(int level, const std::string& kind, int run) {
    // Read only once the archive is unpacked (waitForUnzip), so a run is never taken from a half-made folder.
    if (launching_) return;
    pendingGhost_ = PendingGhost{level, kind, run};
    launchRace();
}

bool LevelSelect::takePendingGhost() {
    if (!pendingGhost_) return true;
    const PendingGhost p = *pendingGhost_;
    pendingGhost_.reset();
    Globals& g = globals();
    GhostResult r = readAiGhostFile(p.level, p.kind, p.run);
    if (!r) {
        engine::log::warn("levelSelect: " + r.error);
        return false;
    }
    const GhostRun& run = *r.run;
    if (g.developerRace) {
        // A field the file lacks keeps the preset car; one it names must exist.
        const auto fits = [](const std::optional<int>& v, int low, int high) {
            return !v || inRange(v, low, high);
        };
        if (!fits(run.carSelection, 1, 5) || !fits(run.carColor, 1, 25) || !fits(run.carWheel, 1, 20) ||
            !fits(run.carDecal, 1, 20)) {
            engine::log::warn("levelSelect: the developer run of level " + std::to_string(p.level) +
                              " names no car within the catalogues");
            return false;
        }
        g.ghostCarSelection = run.carSelection.value_or(g.ghostCarSelection);
        g.ghostCarColor = run.carColor.value_or(g.ghostCarColor);
        g.ghostCarWheel = run.carWheel.value_or(g.ghostCarWheel);
        g.ghostCarDecal = run.carDecal.value_or(g.ghostCarDecal);
    }
    // The factor of the race being launched, not whatever the last race left in `extremeMode`.
    double factor = 1;
    if (!g.developerRace)
        factor = race::raceXtremeFactor(g.collectTable.extremeLevel, g.ghostBossLevel).value_or(1.0);
    g.bossTime = *run.timeComplete * factor;
    g.challengeData.friendsGhostTable = run.ghostTable;
    g.challengeData.friendsGhostTable2 = run.ghostTable2;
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
    pendingGhost_.reset();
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
        if (!takePendingGhost()) {
            abortLaunch("The rival's recorded run could not be read, so this race cannot start.");
            return;
        }
        later(kUnzipPollMs, enterRace);
        return;
    }
    ++polls_;
    if (g.filesUnzipFailed) {
        // A race against recorded rivals or one recorded ghost needs them; any other race goes on.
        if (pendingGhost_ || g.holoRace) {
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

void setRaceStyle(Globals& g, RaceStyle style) {
    static const char* names[] = {"Normal", "Mirror", "Invert", "Rotation"};
    g.challengeData.raceStyle = names[static_cast<int>(style)];
    g.mirrorLevel = style == RaceStyle::Mirror;
    g.invertLevel = style == RaceStyle::Invert;
    g.rotationLevel = style == RaceStyle::Rotation;
}

bool LevelSelect::readRecordGhost(RaceStyle style) {
    Globals& g = globals();
    auto& store = saveStore();
    if (!store.saveFileExists(g.email)) return false;
    auto rows1 = store.readGhostRow(g.currentLevel, GhostPart::Samples);
    auto rows2 = store.readGhostRow(g.currentLevel, GhostPart::Samples2);
    auto carRow = store.readGhostRow(g.currentLevel, GhostPart::Car);
    if (!rows1 || !rows2 || !carRow) return false;
    auto a = ghostFor(rows1.value(), style), b = ghostFor(rows2.value(), style),
         car = ghostFor(carRow.value(), style);
    if (!a || !b || !car) return false;
    // The stored lists pass the race's own checks, and the car list names cars and looks that exist.
    GhostResult checked = checkGhostLists(*a, *b);
    if (!checked) {
        engine::log::warn("levelSelect: the record ghost of level " + std::to_string(g.currentLevel) + ": " +
                          checked.error);
        return false;
    }
    const auto at = [&](std::size_t i) -> std::optional<int> {
        if (i >= car->size() || !(*car)[i].is_number()) return std::nullopt;
        const double v = (*car)[i].get<double>();
        if (v != static_cast<int>(v)) return std::nullopt;
        return static_cast<int>(v);
    };
    std::optional<int> decal = car->size() > 3 ? at(3) : std::optional<int>(1);
    if (!inRange(at(0), 1, 5) || !inRange(at(1), 1, 25) || !inRange(at(2), 1, 20) || !inRange(decal, 1, 20)) {
        engine::log::warn("levelSelect: the record ghost's car of level " + std::to_string(g.currentLevel) +
                          " is out of range");
        return false;
    }
    setRaceStyle(g, style);
    g.challengeData.friendsGhostTable = checked.run->ghostTable;
    g.challengeData.friendsGhostTable2 = checked.run->ghostTable2;
    g.selfGhostCarTable = *car;
    g.ghostCarSelection = *at(0);
    g.ghostCarColor = *at(1);
    g.ghostCarWheel = *at(2);
    g.ghostCarDecal = *decal;
    const BestTimes rec =
        g.currentLevel <= static_cast<int>(g.records.size()) ? g.records[g.currentLevel - 1] : BestTimes{};
    const std::optional<double> times[] = {rec.a, rec.b, rec.c, rec.d};
    static const double placeholders[] = {kNoTimeA, kNoTimeB, kNoTimeC, kNoTimeD};
    g.bossTime = times[static_cast<int>(style)].value_or(placeholders[static_cast<int>(style)]);
    g.selfGhostRace = g.ghostLevel = true;
    return true;
}

bool LevelSelect::startPractice(int level, RaceStyle style, bool withGhost) {
    Globals& g = globals();
    g.currentLevel = std::clamp(level, 1, kLevelCount);
    if (!withGhost) {
        setRaceStyle(g, style);
        g.soloLevel = true;
        launchRace();
        return true;
    }
    if (!readRecordGhost(style)) {
        tapBusy = false;
        engine::native::showAlert("Practice", "No Ghost Data", {"Okay"});
        return false;
    }
    g.soloLevel = true;
    launchRace();
    return true;
}

void LevelSelect::startDeveloper(int level) {
    Globals& g = globals();
    g.currentLevel = std::clamp(level, 1, kLevelCount);
    g.ghostCarSelection = 3;
    g.ghostCarColor = 1;
    g.ghostCarWheel = 20;
    g.ghostCarDecal = 1;
    g.bossLevel = g.developerRace = g.selfGhostRace = true;
    g.challengeData.raceStyle = "Normal";
    loadAiGhost(g.currentLevel, "developer", 1);
}

}  // namespace qv::select
