#include "settings/progress_reset.hpp"

namespace qv::settings {

namespace {

std::vector<LockRecord> freshLevelLocks() {
    auto t = defaultLevelLockTable();
    for (int i = 0; i < 4 && i < static_cast<int>(t.size()); ++i) t[i].g = true;  // practice of the first cup
    return t;
}

void resetBlock(Globals& g) {
    const CollectTable fresh = defaultCollectTable();
    CollectTable& c = g.collectTable;
    g.holoLockTable = defaultHoloLockTable();
    g.rank = 1;
    // Circuits, cups, boss levels and finishes.
    for (auto [field, def] : {
             std::pair{&c.trek1RedUnlock, &fresh.trek1RedUnlock}, {&c.trek2RedUnlock, &fresh.trek2RedUnlock},
             {&c.trek3RedUnlock, &fresh.trek3RedUnlock}, {&c.trek4RedUnlock, &fresh.trek4RedUnlock},
             {&c.trek1BlueUnlock, &fresh.trek1BlueUnlock}, {&c.trek2BlueUnlock, &fresh.trek2BlueUnlock},
             {&c.trek3BlueUnlock, &fresh.trek3BlueUnlock}, {&c.trek4BlueUnlock, &fresh.trek4BlueUnlock},
             {&c.trek1WhiteUnlock, &fresh.trek1WhiteUnlock}, {&c.trek2WhiteUnlock, &fresh.trek2WhiteUnlock},
             {&c.trek3WhiteUnlock, &fresh.trek3WhiteUnlock}, {&c.trek4WhiteUnlock, &fresh.trek4WhiteUnlock},
             {&c.level9RedUnlock, &fresh.level9RedUnlock}, {&c.level18RedUnlock, &fresh.level18RedUnlock},
             {&c.level9BlueUnlock, &fresh.level9BlueUnlock}, {&c.level18BlueUnlock, &fresh.level18BlueUnlock},
             {&c.level9WhiteUnlock, &fresh.level9WhiteUnlock}, {&c.level18WhiteUnlock, &fresh.level18WhiteUnlock},
             {&c.red9AllComplete, &fresh.red9AllComplete}, {&c.red18AllComplete, &fresh.red18AllComplete},
             {&c.blue9AllComplete, &fresh.blue9AllComplete}, {&c.blue18AllComplete, &fresh.blue18AllComplete},
             {&c.white9AllComplete, &fresh.white9AllComplete}, {&c.white18AllComplete, &fresh.white18AllComplete},
             {&c.red9BossBattleFirst, &fresh.red9BossBattleFirst},
             {&c.red18BossBattleFirst, &fresh.red18BossBattleFirst},
             {&c.blue9BossBattleFirst, &fresh.blue9BossBattleFirst},
             {&c.blue18BossBattleFirst, &fresh.blue18BossBattleFirst},
             {&c.white9BossBattleFirst, &fresh.white9BossBattleFirst},
             {&c.white18BossBattleFirst, &fresh.white18BossBattleFirst},
             {&c.blueFlameUnlocked, &fresh.blueFlameUnlocked}, {&c.whiteFlameUnlocked, &fresh.whiteFlameUnlocked},
             {&c.ghostedUnlocked, &fresh.ghostedUnlocked},
             // Grand Prix wins and completions
             {&c.redGP1First, &fresh.redGP1First}, {&c.redGP2First, &fresh.redGP2First},
             {&c.redGP3First, &fresh.redGP3First}, {&c.redGP4First, &fresh.redGP4First},
             {&c.blueGP1First, &fresh.blueGP1First}, {&c.blueGP2First, &fresh.blueGP2First},
             {&c.blueGP3First, &fresh.blueGP3First}, {&c.blueGP4First, &fresh.blueGP4First},
             {&c.whiteGP1First, &fresh.whiteGP1First}, {&c.whiteGP2First, &fresh.whiteGP2First},
             {&c.whiteGP3First, &fresh.whiteGP3First}, {&c.whiteGP4First, &fresh.whiteGP4First},
             {&c.red1GPComplete, &fresh.red1GPComplete}, {&c.red2GPComplete, &fresh.red2GPComplete},
             {&c.red3GPComplete, &fresh.red3GPComplete}, {&c.red4GPComplete, &fresh.red4GPComplete},
             {&c.blue1GPComplete, &fresh.blue1GPComplete}, {&c.blue2GPComplete, &fresh.blue2GPComplete},
             {&c.blue3GPComplete, &fresh.blue3GPComplete}, {&c.blue4GPComplete, &fresh.blue4GPComplete},
             {&c.white1GPComplete, &fresh.white1GPComplete}, {&c.white2GPComplete, &fresh.white2GPComplete},
             {&c.white3GPComplete, &fresh.white3GPComplete}, {&c.white4GPComplete, &fresh.white4GPComplete},
             {&c.red1GPCompleteTemp, &fresh.red1GPCompleteTemp}, {&c.red2GPCompleteTemp, &fresh.red2GPCompleteTemp},
             {&c.red3GPCompleteTemp, &fresh.red3GPCompleteTemp}, {&c.red4GPCompleteTemp, &fresh.red4GPCompleteTemp},
             {&c.blue1GPCompleteTemp, &fresh.blue1GPCompleteTemp},
             {&c.blue2GPCompleteTemp, &fresh.blue2GPCompleteTemp},
             {&c.blue3GPCompleteTemp, &fresh.blue3GPCompleteTemp},
             {&c.blue4GPCompleteTemp, &fresh.blue4GPCompleteTemp},
             {&c.white1GPCompleteTemp, &fresh.white1GPCompleteTemp},
             {&c.white2GPCompleteTemp, &fresh.white2GPCompleteTemp},
             {&c.white3GPCompleteTemp, &fresh.white3GPCompleteTemp},
             {&c.white4GPCompleteTemp, &fresh.white4GPCompleteTemp},
             // letter tiles, the ball mini-game and the all-first reward
             {&c.firstTileCollected, &fresh.firstTileCollected}, {&c.gotQuorBall, &fresh.gotQuorBall},
             {&c.quorBallFound, &fresh.quorBallFound}, {&c.quorBallUnlocked, &fresh.quorBallUnlocked},
             {&c.gotAllFirst, &fresh.gotAllFirst}})
        *field = *def;
    for (auto [gp, def] : {std::pair{&c.redGP1, &fresh.redGP1}, {&c.redGP2, &fresh.redGP2}, {&c.redGP3, &fresh.redGP3},
                           {&c.redGP4, &fresh.redGP4}, {&c.blueGP1, &fresh.blueGP1}, {&c.blueGP2, &fresh.blueGP2},
                           {&c.blueGP3, &fresh.blueGP3}, {&c.blueGP4, &fresh.blueGP4}, {&c.whiteGP1, &fresh.whiteGP1},
                           {&c.whiteGP2, &fresh.whiteGP2}, {&c.whiteGP3, &fresh.whiteGP3},
                           {&c.whiteGP4, &fresh.whiteGP4}})
        *gp = *def;
    // Cars and looks: the highest counts reached (perm*) stay, as the garage's raise at 19 relies on them.
    c.car1Unlock = fresh.car1Unlock;
    c.car3Unlock = fresh.car3Unlock;
    c.car4Unlock = fresh.car4Unlock;
    c.car5Unlock = fresh.car5Unlock;
    c.colorsUnlocked = fresh.colorsUnlocked;
    c.decalsUnlocked = fresh.decalsUnlocked;
    c.wheelsUnlocked = fresh.wheelsUnlocked;
    c.collect = fresh.collect;
    c.collectAll = fresh.collectAll;
    c.collect2 = fresh.collect2;
    c.collectAll2 = fresh.collectAll2;

    // A look the new counts no longer cover would be worn without being owned.
    for (int car = 1; car <= 5; ++car) {
        CarStats& s = g.carTable(car);
        if (s.CAR_COLOR.value_or(1) > *c.colorsUnlocked) s.CAR_COLOR = 1;
        if (s.DECAL.value_or(1) > *c.decalsUnlocked) s.DECAL = 1;
        if (s.WHEEL.value_or(1) > *c.wheelsUnlocked) s.WHEEL = 1;
    }
    auto locked = [&](int car) {
        switch (car) {
            case 1: return c.car1Unlock.value_or(0) == 0;
            case 3: return c.car3Unlock.value_or(0) == 0;
            case 5: return c.car5Unlock.value_or(0) == 0;
            default: return false;  // cars 2 and 4 are always open
        }
    };
    if (locked(g.CAR_SELECTION)) g.CAR_SELECTION = 2;
}

}  // namespace

bool xtremeEntryAllowed(const Globals& g) {
    return g.rank >= 19 || g.collectTable.extremePermanent.value_or(false);
}

void applyReset(Globals& g, ResetKind kind, int xtremeLevel) {
    CollectTable& c = g.collectTable;
    if (kind == ResetKind::ResetAll && (g.rank >= 19 || c.extremeLevel.value_or(0) > 0)) c.extremePermanent = true;
    g.levelLockTable = freshLevelLocks();
    g.modeLockTable = defaultModeLockTable();
    resetBlock(g);
    c.everythingUnlocked = false;
    if (kind == ResetKind::ResetAll) {
        c.extremeLevel = 0;
        for (auto* f : {&c.firstTimeFriends, &c.firstTimeUnlocks, &c.firstTimeGarage, &c.firstTimeRecords,
                        &c.firstTimeChallenges, &c.firstTimeLevelSelect, &c.firstTimeRaceFinished,
                        &c.firstTimePractice, &c.firstTimeProfileMenu})
            *f = false;
        c.firstTimeDeveloper = true;
    } else {
        // The rank that allowed the entry starts over; the right to go on to the next level stays.
        c.extremeLevel = xtremeLevel;
        c.extremePermanent = true;
    }
}

}  // namespace qv::settings
