#include "settings/progress_reset.hpp"

#include <initializer_list>

namespace qv::settings {

namespace {

std::vector<LockRecord> freshLevelLocks() {
    auto t = defaultLevelLockTable();
    for (int i = 0; i < 4 && i < static_cast<int>(t.size()); ++i) t[i].g = true;  // practice of the first cup
    return t;
}

using C = CollectTable;

// Puts each of `fields` back to its value in `fresh`, each field named once.
template <class T>
void startOver(CollectTable& c, const CollectTable& fresh, std::initializer_list<T C::*> fields) {
    for (auto field : fields) c.*field = fresh.*field;
}

void resetBlock(Globals& g) {
    const CollectTable fresh = defaultCollectTable();
    CollectTable& c = g.collectTable;
    g.holoLockTable = defaultHoloLockTable();
    g.rank = 1;
    // Circuits, cups, boss levels and finishes.
    startOver(
        c, fresh,
        {&C::trek1RedUnlock, &C::trek2RedUnlock, &C::trek3RedUnlock, &C::trek4RedUnlock, &C::trek1BlueUnlock,
         &C::trek2BlueUnlock, &C::trek3BlueUnlock, &C::trek4BlueUnlock, &C::trek1WhiteUnlock,
         &C::trek2WhiteUnlock, &C::trek3WhiteUnlock, &C::trek4WhiteUnlock, &C::level9RedUnlock,
         &C::level18RedUnlock, &C::level9BlueUnlock, &C::level18BlueUnlock, &C::level9WhiteUnlock,
         &C::level18WhiteUnlock, &C::red9AllComplete, &C::red18AllComplete, &C::blue9AllComplete,
         &C::blue18AllComplete, &C::white9AllComplete, &C::white18AllComplete, &C::red9BossBattleFirst,
         &C::red18BossBattleFirst, &C::blue9BossBattleFirst, &C::blue18BossBattleFirst,
         &C::white9BossBattleFirst, &C::white18BossBattleFirst, &C::blueFlameUnlocked, &C::whiteFlameUnlocked,
         &C::ghostedUnlocked,
         // Grand Prix wins and completions
         &C::redGP1First, &C::redGP2First, &C::redGP3First, &C::redGP4First, &C::blueGP1First,
         &C::blueGP2First, &C::blueGP3First, &C::blueGP4First, &C::whiteGP1First, &C::whiteGP2First,
         &C::whiteGP3First, &C::whiteGP4First, &C::red1GPComplete, &C::red2GPComplete, &C::red3GPComplete,
         &C::red4GPComplete, &C::blue1GPComplete, &C::blue2GPComplete, &C::blue3GPComplete,
         &C::blue4GPComplete, &C::white1GPComplete, &C::white2GPComplete, &C::white3GPComplete,
         &C::white4GPComplete, &C::red1GPCompleteTemp, &C::red2GPCompleteTemp, &C::red3GPCompleteTemp,
         &C::red4GPCompleteTemp, &C::blue1GPCompleteTemp, &C::blue2GPCompleteTemp, &C::blue3GPCompleteTemp,
         &C::blue4GPCompleteTemp, &C::white1GPCompleteTemp, &C::white2GPCompleteTemp,
         &C::white3GPCompleteTemp, &C::white4GPCompleteTemp,
         // letter tiles, the ball mini-game and the all-first reward
         &C::firstTileCollected, &C::gotQuorBall, &C::quorBallFound, &C::quorBallUnlocked, &C::gotAllFirst});
    startOver(c, fresh,
              {&C::redGP1, &C::redGP2, &C::redGP3, &C::redGP4, &C::blueGP1, &C::blueGP2, &C::blueGP3,
               &C::blueGP4, &C::whiteGP1, &C::whiteGP2, &C::whiteGP3, &C::whiteGP4});
    // Cars and looks: the highest counts reached (perm*) stay, as the garage's raise at 19 relies on them.
    startOver(
        c, fresh,
        {&C::car1Unlock, &C::car3Unlock, &C::car4Unlock, &C::car5Unlock, &C::colorsUnlocked,
         &C::decalsUnlocked, &C::wheelsUnlocked, &C::collect, &C::collectAll, &C::collect2, &C::collectAll2});

    // A look the new counts no longer cover would be worn without being owned.
    for (int car = 1; car <= 5; ++car) {
        CarStats& s = g.carTable(car);
        if (s.CAR_COLOR.value_or(1) > *c.colorsUnlocked) s.CAR_COLOR = 1;
        if (s.DECAL.value_or(1) > *c.decalsUnlocked) s.DECAL = 1;
        if (s.WHEEL.value_or(1) > *c.wheelsUnlocked) s.WHEEL = 1;
    }
    auto locked = [&](int car) {
        switch (car) {
            case 1:
                return c.car1Unlock.value_or(0) == 0;
            case 3:
                return c.car3Unlock.value_or(0) == 0;
            case 5:
                return c.car5Unlock.value_or(0) == 0;
            default:
                return false;  // cars 2 and 4 are always open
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
    if (kind == ResetKind::ResetAll && (g.rank >= 19 || c.extremeLevel.value_or(0) > 0))
        c.extremePermanent = true;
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
