// The menu module load.
#include "app/shell/menu_load.hpp"

#include <algorithm>

#include "app/save/online.hpp"
#include "app/save/save_store.hpp"
#include "app/shell/music.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/catalogues.hpp"
#include "app/state/device_players.hpp"
#include "engine/native/device.hpp"
#include "engine/scene/scene_manager.hpp"
#include "levels/level_library.hpp"

namespace qv::shell {
namespace {

// Prepares the shared progress table each time the menu loads, then starts what depends on it.
// `menuModuleLoad` first copies the player's records, then `fillAndClampProgress` clears race
// flags, gives empty fields a default and cuts counts down to their limits, and last come gravity,
// volumes, the device's player entry and the connection test. Filling must come before clamping,
// because the clamps read optional fields without checking them. A field that already has a value,
// even false or 0, is left as it is by the fill-ins.
template <class T, class V>
void fillMissing(std::optional<T>& field, V value) {
    if (!field) field = value;
}

// `currentLevel` is not reset, because the load still needs it afterwards to restore that level's
// gravity.
void resetHandOver(Globals& g) {
    g.coinsCollected = 0;
    g.secretSound = {};
    g.activateSuperColor = g.tutorialOn = g.cameFromSettings = g.justRestarted = g.playingOpp = false;
    g.stopMenuMusic = g.musicMenuOpen = false;
    g.soloLevel = g.invertLevel = g.mirrorLevel = g.ghostLevel = g.rotationLevel = g.bossLevel = false;
    g.holoRace = g.redHolo = g.blueHolo = g.whiteHolo = false;
    g.collectedPrize = g.challengeRace = g.developerRace = false;
    g.challengeData.recordChallenge = false;
    g.bossTime.reset();
}

void resetChallengeData(ChallengeData& c) {
    c.challengeType.clear();
    c.challengerId.reset();
    c.activeChallenge.reset();
    c.challenger.reset();
    c.challengeTime.reset();
    c.challengerPushId.reset();
    c.backup.reset();
    c.raceStyle.reset();
    // Empty arrays rather than null, so readers keep finding a list.
    c.friendsGhostTable = c.friendsGhostTable2 = c.friendsGhostTable3 = c.friendsGhostTable4 = Json::array();
    c.challengeTable = 0;
    c.recordChallenge = false;
}

void fillFirstGroup(CollectTable& t) {
    for (auto* f :
         {&t.firstRaceComplete, &t.firstTimeFriends, &t.firstTimeUnlocks, &t.firstTimeRecords,
          &t.firstTimeChallenges, &t.firstTimeLevelSelect, &t.firstTimeRaceFinished, &t.firstTimePractice})
        fillMissing(*f, false);
    for (auto* f : {&t.AiWinRecord, &t.AiTieRecord, &t.AiLossRecord}) fillMissing(*f, 0);
    for (auto* f : {&t.gotAllFirst, &t.musicUnlocked, &t.musicFound, &t.choiceChecked})
        fillMissing(*f, false);
}

// Not every default is false or zero: `firstTimeDeveloper` starts true, and the three bought
// counts start at 2 so that `clampCustomisation` has values to read.
void fillSecondGroup(CollectTable& t) {
    fillMissing(t.collect2, 1);
    fillMissing(t.gotQuorBall, false);
    fillMissing(t.firstTimeGarage, false);
    fillMissing(t.firstTimeDeveloper, true);
    fillMissing(t.firstTimeProfileMenu, false);
    fillMissing(t.currentControls, 2);
    fillMissing(t.extremePermanent, false);
    fillMissing(t.permColors, 2);
    fillMissing(t.permDecals, 2);
    fillMissing(t.permWheels, 2);
}

// A count bought for good never exceeds its catalogue; past 18 unlocked the unlocked count follows it.
void clampCustomisation(CollectTable& t) {
    if (*t.permColors > kColorCount) t.permColors = kColorCount;
    if (*t.permDecals > kDecalCount) t.permDecals = kDecalCount;
    if (*t.permWheels > kWheelCount) t.permWheels = kWheelCount;
    auto follow = [](std::optional<int>& unlocked, int perm) {
        // With 20 unlocked and 25 bought, unlocked becomes 25; with 18 unlocked it stays 18, and
        // with 20 unlocked and 10 bought it stays 20. An empty count stays empty.
        if (unlocked && *unlocked >= 19 && perm > *unlocked) unlocked = perm;
    };
    // Runs after the cuts above, so a raised count cannot pass its catalogue.
    follow(t.colorsUnlocked, *t.permColors);
    follow(t.decalsUnlocked, *t.permDecals);
    follow(t.wheelsUnlocked, *t.permWheels);
}

void clampRankAndTanks(Globals& g) {
    if (g.rank > kMaxRank) g.rank = kMaxRank;
    for (int car = 1; car <= 5; ++car) {
        CarStats& c = g.carTable(car);
        if (c.NITRO_TANK && *c.NITRO_TANK > kMaxNitroTank) c.NITRO_TANK = kMaxNitroTank;
    }
    for (int car = 1; car <= 5; ++car) {
        CarStats& c = g.carTable(car);
        // The fill is held to the same fixed ceiling as the tank, not to this car's own tank size;
        // a missing value stays missing.
        if (c.NITRO_FILL && *c.NITRO_FILL > kMaxNitroTank) c.NITRO_FILL = kMaxNitroTank;
    }
}

}  // namespace

void fillAndClampProgress(Globals& g) {
    resetHandOver(g);
    setPaintCatalogues(g);
    fillFirstGroup(g.collectTable);
    resetChallengeData(g.challengeData);
    fillSecondGroup(g.collectTable);
    clampCustomisation(g.collectTable);
    clampRankAndTanks(g);
    setRankAndLetterCatalogues(g);
}

MenuModuleValues menuModuleLoad() {
    Globals& g = globals();
    engine::native::setNavigationBar("immersiveSticky");
    engine::SceneManager::current().setRecycleOnSceneChange(true);

    // Copied before anything is filled or clamped, so the records keep their empty fields. The
    // values are matched to the struct by position, and swapping two car tables would still
    // compile.
    MenuModuleValues kept{g.CURRENCY,  g.CAR_SELECTION, g.collectTable,
                          g.car1Table, g.car2Table,     g.car3Table,
                          g.car4Table, g.car5Table,     engine::composer::previousName()};

    // Arriving at the menu means the account's progress is in the table (read offline or signed in).
    shellState().progressLoaded = true;

    fillAndClampProgress(g);
    LevelLibrary::shared({shellState().W, shellState().H}).restoreGravity(g.currentLevel);
    applyMusicVolume();

    auto& players = g.collectTable.playerTable;
    // The entry is refreshed through a reference to the table, so the table has to exist first.
    if (!players) players.emplace();
    refreshDevicePlayer(*players, g.email, g.name, g.collectTable.onlineAccount.value_or(false));
    (void)saveStore().dbPushSpecial();

    // `checkConnect` skips one test only: it is cleared here, and the next load tests again.
    if (!g.checkConnect)
        runConnectionTest(ConnectionAlerts::Silent);
    else
        g.checkConnect = false;

    engine::audio::setVolume(kTapChannel, static_cast<float>(g.collectTable.FXVolume.value_or(0.5)));
    return kept;
}

}  // namespace qv::shell
