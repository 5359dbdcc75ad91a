// Developer races, the boss battles won on levels 9 and 18, and the Grand Prix legs.
#include <algorithm>
#include <optional>
#include <string>

#include "results/outcome.hpp"
#include "results/outcome_rules.hpp"

namespace qv::results {

using namespace detail;

// Turns the result of a race against a ghost or boss into lasting changes in `collectTable` and
// the lock tables, and into the message, bonus and unlock flags of the visit. The circuit, 1 to 3
// for red, blue and white, picks the column or row in tables of pointers to the saved flags. In a
// Grand Prix each leg's times are stored first and the standing is then counted from the stored
// record. Win and loss counters rise on each call, so an outcome must be applied once per race.
// Unlock decisions rest on values read before the flags are changed.
void developerOutcome(Globals& g, Visit& v) {
    auto& t = g.collectTable;
    const int level = std::clamp(g.currentLevel, 1, kLevelCount);
    int beaten = 0;
    // Counts the wins as they stood before this race; the current one is added further down.
    for (const auto& r : g.holoLockTable) beaten += on(r.h);
    const double boss = g.bossTime.value_or(0);
    const std::string bossText = secondsText(boss);
    const std::string lv = std::to_string(level);
    // A tie counts as a loss. With no boss time stored `boss` is 0, so a time of zero or more
    // loses too.
    if (!(v.levelTime < boss)) {
        t.AiLossRecord = t.AiLossRecord.value_or(0) + 1;
        v.bonusRezur += 150;
        v.message = "Sorry!!!\n\nThe Level " + lv + " Developer Ghost beat you with a time of " + bossText +
                    "\n\nPlease try again.";
        return;
    }
    t.AiWinRecord = t.AiWinRecord.value_or(0) + 1;
    v.bonusRezur += 300;
    LockRecord& r = rec(g.holoLockTable, level);
    // A repeated win has already earned its 300 and its place in the win count, but it leaves
    // before the milestones, so beating the same ghost twice cannot move the total on.
    if (on(r.h)) {
        v.message = "You're a Pro!!!\n\nYou beat the Level " + lv + " Developer Ghosts time of " + bossText +
                    " again.";
        return;
    }
    r.h = true;
    // With four levels beaten before, n is 5 and the first milestone is reached. Counting after
    // the flag was set would make this one too many.
    const int n = beaten + 1;
    struct Milestone {
        int count, color;
        // A pointer to the flag to set, or null when the milestone has none, as the one at 15
        // does.
        std::optional<bool> CollectTable::*flag;
        const char* ending;
    };
    static const Milestone milestones[] = {
        {5, 22, &CollectTable::blueFlameUnlocked,
         "!\n\nYou've now beat 5 Developer Ghosts!\n\n13 more to go!\n\nRare Blue Flame Color Unlocked!"},
        {10, 23, &CollectTable::whiteFlameUnlocked,
         "!\n\nYou've now beat 10 Developer Ghosts!\n\n8 more to go!\n\nVery Rare White Flame Color "
         "Unlocked!"},
        {15, 24, nullptr,
         "\n\nYou've now beat 15 Developer Ghosts!\n\n3 more to go!\n\nSuper Rare Chameleon Color Unlocked!"},
        {18, 25, &CollectTable::ghostedUnlocked,
         "\n\nYou've now beat all the Developer Ghosts!\n\nExtemely Rare Ghosted Color Unlocked!"}};
    std::string opening = n <= 4 ? "Impressive!!!" : "Very Impressive!!!", ending = "!";
    for (const auto& m : milestones) {
        if (m.count != n) continue;
        opening = "Extremely Impressive!!!";
        ending = m.ending;
        const int size = colorTableSize(g);
        // A count already at the table size is held there; otherwise it becomes the milestone's
        // own number instead of rising by one. `permColors` below is only ever raised.
        t.colorsUnlocked = t.colorsUnlocked.value_or(0) >= size ? size : m.color;
        if (t.permColors.value_or(0) < m.color) t.permColors = m.color;
        v.nextColor = m.color;
        v.colorUnlocked = true;
        if (m.flag) t.*m.flag = true;
        // This sits inside the match, so of the milestones only 15 and 18 set it; wins 16 and 17
        // do not.
        if (n >= 15) g.justFinishedDeveloper = true;
    }
    v.message = opening + "\n\nYou beat the Level " + lv + "\nDeveloper Ghosts time of " + bossText + ending;
}

// Does not compare times: the caller must already know that the race was won. First wins and
// repeats are rewarded apart, then both run the block that opens what comes next.
void bossWinOutcome(Globals& g, Visit& v) {
    auto& t = g.collectTable;
    const int level = g.currentLevel;
    // The clamp keeps `circuit - 1` within 0 to 2 for all the tables below.
    const int circuit = std::clamp(g.ghostBossLevel, 1, 3);
    const char* colour[] = {"Red", "Blue", "White"};
    const std::string word = colour[circuit - 1];
    // Taken once, before completeGame can set the flag. The later tests of `everything` thus still
    // mean the state before this win, so the final white win can complete the game and yet give
    // its first-time rewards.
    const bool everything = on(t.everythingUnlocked);
    const bool developerOpen = on(rec(g.holoLockTable, 1).g);
    t.AiWinRecord = t.AiWinRecord.value_or(0) + 1;
    LockRecord& battle = rec(g.levelLockTable, level);
    // Must be read before the first-win branch sets the same flag, or each win would look like a
    // repeat.
    const bool repeat = on(battle.*kDone[circuit - 1]);
    const int wheelSize = g.wheelTable.empty() ? kWheelCount : static_cast<int>(g.wheelTable.size());
    // Adds one wheel but never goes past the table: at or above the size the count is set to the
    // size. Below it, a player who already has everything gets no change.
    auto raiseWheel = [&] {
        if (t.wheelsUnlocked.value_or(0) >= wheelSize)
            t.wheelsUnlocked = wheelSize;
        else if (!everything)
            t.wheelsUnlocked = t.wheelsUnlocked.value_or(0) + 1;
    };
    // Opens the developer ghosts of all levels and marks the game complete. It writes fixed values
    // only, so a second call during the same win changes nothing more.
    auto completeGame = [&] {
        for (int l = 1; l <= kLevelCount; ++l) rec(g.holoLockTable, l).g = true;
        t.firstTimeDeveloper = false;
        t.everythingUnlocked = true;
        g.justFinishedWhite = true;
    };
    std::optional<bool>* allComplete[2][3] = {
        {&t.red9AllComplete, &t.blue9AllComplete, &t.white9AllComplete},
        {&t.red18AllComplete, &t.blue18AllComplete, &t.white18AllComplete}};
    std::optional<bool>* firstAttempt[2][3] = {
        {&t.red9BossBattleFirst, &t.blue9BossBattleFirst, &t.white9BossBattleFirst},
        {&t.red18BossBattleFirst, &t.blue18BossBattleFirst, &t.white18BossBattleFirst}};
    // Row 1 is for level 18, and any other level falls to row 0, so the function is meant for 9
    // and 18 only.
    const int which = level == 18 ? 1 : 0;
    const bool whiteFinal = level == 18 && circuit == 3;

    if (repeat) {
        v.bonusRezur += 250;
        v.message = level == 9
                        ? "Congratulations!!!\n\nYou won the Level 9\n" + word + " Flame Boss Battle Again!"
                        : "Congratulations!!!\n\nYou beat the Final Level\n" + word + " Flame Boss Again!";
        // A repeat of the last white battle can still hand out the late rewards, once the done
        // count is 162. Each needs a count of exactly 19, so after the step to 20 wheels or 21
        // colours it is not given again.
        if (whiteFinal && everything && doneCount(g) == 162) {
            const bool noXtreme = t.extremeLevel.value_or(0) == 0;
            if (t.wheelsUnlocked.value_or(0) == 19) {
                t.wheelsUnlocked = 20;
                // The wheel itself is granted either way; only its announcement depends on
                // `extremeLevel` being unset or 0.
                if (noXtreme) v.wheelUnlocked = true;
            }
            if (t.colorsUnlocked.value_or(0) == 19 && noXtreme) {
                t.colorsUnlocked = 21;
                v.nextColor = 21;
                v.colorUnlocked = true;
            }
        }
    } else {
        v.bonusRezur += 500;
        // Set before doneCount is called below, so that count sees the table with this win in it.
        battle.*kDone[circuit - 1] = true;
        *allComplete[which][circuit - 1] = true;
        if (level == 9)
            v.message = "Congratulations!!!\n\nYou beat the Level 9\n" + word +
                        " Flame Boss and rescued the Sisters!" +
                        (everything ? "" : "\n\n" + word + " Flame Pro Cup unlocked!");
        else
            v.message = "Congratulations!!!\n\nYou beat the Final Level\n" + word +
                        " Flame Boss and rescued the Mother!";
        // All first wins except white on level 18 come here: one wheel step and one more nitro
        // tank for each of the five cars, where an unset tank counts as 0.
        if (!whiteFinal) {
            raiseWheel();
            for (int car = 1; car <= 5; ++car) {
                auto& tank = g.carTable(car).NITRO_TANK;
                tank = tank.value_or(0) + 1;
            }
            v.surgeTankUnlocked = true;
            if (!everything) v.wheelUnlocked = true;
            if (level == 18) {
                if (!everything) {
                    // Circuit 3 on level 18 is handled in the other branch, so the else here can
                    // only be circuit 2.
                    if (circuit == 1) {
                        t.car5Unlock = 1;
                        v.vuzerUnlocked = true;
                    } else {
                        t.car1Unlock = 1;
                        v.quorPodUnlocked = true;
                    }
                }
                v.creditsNext = true;
                (circuit == 1 ? g.justFinishedRed : g.justFinishedBlue) = true;
            }
        } else {
            const bool noXtreme = t.extremeLevel.value_or(0) == 0;
            const int done = doneCount(g);
            // Three cases in order: a full count is held at the size; a first completion jumps
            // straight to 20 wheels and completes the game; with everything already unlocked, the
            // same needs 162 done.
            if (t.wheelsUnlocked.value_or(0) >= wheelSize) {
                t.wheelsUnlocked = wheelSize;
            } else if (!everything) {
                t.wheelsUnlocked = 20;
                completeGame();
            } else if (done == 162) {
                t.wheelsUnlocked = 20;
                completeGame();
                if (noXtreme) v.wheelUnlocked = true;
            }
            const int colorSize = colorTableSize(g);
            if (t.colorsUnlocked.value_or(0) >= colorSize) {
                // Colours have no first-completion case: below the limit they move to 21 only with
                // 162 done and no `extremeLevel`.
                t.colorsUnlocked = colorSize;
            } else if (done == 162 && noXtreme) {
                t.colorsUnlocked = 21;
                v.nextColor = 21;
                v.colorUnlocked = true;
            }
            if (!everything) {
                // Still reached after completeGame has run above, because `everything` keeps its
                // earlier value.
                t.car3Unlock = 1;
                v.silhouetteUnlocked = true;
                if (noXtreme) {
                    v.wheelUnlocked = true;
                    v.colorUnlocked = true;
                }
            }
            // What follows the credits depends on the state before the win: a first completion
            // sets `justFinishedWhite`, a full count with the developer ghosts still closed
            // completes the game, and the rest set `cameFromSettings`. `developerOpen` is the
            // early reading because completeGame may have opened them by now.
            v.creditsNext = true;
            if (!everything)
                g.justFinishedWhite = true;
            else if (done == 162 && !developerOpen)
                completeGame();
            else
                g.cameFromSettings = true;
        }
    }
    // Every win opens the next block of the circuit.
    if (level == 9) {
        // The win on level 9 stays in its circuit and opens level 10 and the third trek there.
        rec(g.holoLockTable, 10).*kOpen[circuit - 1] = true;
        std::optional<bool>* trek3[] = {&t.trek3RedUnlock, &t.trek3BlueUnlock, &t.trek3WhiteUnlock};
        *trek3[circuit - 1] = true;
    } else if (circuit == 1) {
        // The win on level 18 leads to the next circuit, red to blue and blue to white. Circuit 3
        // matches neither branch, as no circuit follows it.
        rec(g.holoLockTable, 1).b = true;
        t.trek1BlueUnlock = true;
    } else if (circuit == 2) {
        rec(g.holoLockTable, 1).c = true;
        t.trek1WhiteUnlock = true;
    }
    // Outside the repeat test, so a repeated win can also earn the ribbon.
    if (g.bossBattleFirst) {
        *firstAttempt[which][circuit - 1] = true;
        v.ribbon = true;
    }
}

// Returns a reference into the saved table, so what the caller writes is stored directly. The cup
// must be 1 to 4, since it is used as an index unclamped.
GrandPrixTimes& grandPrixRecord(Globals& g) {
    auto& t = g.collectTable;
    const int circuit = std::clamp(g.ghostBossLevel, 1, 3);
    const int level = g.currentLevel;
    const int cup = cupOfLevel(level);
    std::optional<GrandPrixTimes>* records[3][4] = {{&t.redGP1, &t.redGP2, &t.redGP3, &t.redGP4},
                                                    {&t.blueGP1, &t.blueGP2, &t.blueGP3, &t.blueGP4},
                                                    {&t.whiteGP1, &t.whiteGP2, &t.whiteGP3, &t.whiteGP4}};
    auto& r = *records[circuit - 1][cup - 1];
    // A new record starts with eight zero times; legs not yet raced therefore read as 0 on both
    // sides.
    if (!r) r = GrandPrixTimes{0, 0, 0, 0, 0, 0, 0, 0, Json::object()};
    return *r;
}

// Counts legs by the lower time. Equal times go to neither side, and that also covers legs not yet
// raced, 0 against 0. Player times 30, 40, 50, 0 against 35, 38, 50, 0 give {1, 1}.
std::pair<int, int> tracksWon(const GrandPrixTimes& r) {
    const std::optional<double> GrandPrixTimes::*mine[] = {&GrandPrixTimes::a, &GrandPrixTimes::b,
                                                           &GrandPrixTimes::c, &GrandPrixTimes::d};
    const std::optional<double> GrandPrixTimes::*boss[] = {&GrandPrixTimes::e, &GrandPrixTimes::f,
                                                           &GrandPrixTimes::g, &GrandPrixTimes::h};
    int player = 0, ghost = 0;
    for (int k = 0; k < 4; ++k) {
        const double p = (r.*mine[k]).value_or(0), b = (r.*boss[k]).value_or(0);
        if (p < b)
            ++player;
        else if (p > b)
            ++ghost;
    }
    return {player, ghost};
}

// Stores the leg, then either reports an interim result for legs 1 to 3 and returns, or settles
// the whole cup on leg 4.
void grandPrixOutcome(Globals& g, Visit& v) {
    auto& t = g.collectTable;
    v.grandPrix = true;
    const int circuit = std::clamp(g.ghostBossLevel, 1, 3);
    const int level = g.currentLevel;
    const int first = firstLevelOfCup(cupOfLevel(level));
    const int cup = cupOfLevel(level);
    const int track = std::clamp(legOfCup(level), 1, 4);
    const double boss = g.bossTime.value_or(0);
    GrandPrixTimes& r = grandPrixRecord(g);
    std::optional<double> GrandPrixTimes::*mine[] = {&GrandPrixTimes::a, &GrandPrixTimes::b,
                                                     &GrandPrixTimes::c, &GrandPrixTimes::d};
    std::optional<double> GrandPrixTimes::*ghost[] = {&GrandPrixTimes::e, &GrandPrixTimes::f,
                                                      &GrandPrixTimes::g, &GrandPrixTimes::h};
    // Both times must be written before tracksWon reads the record, or this leg would be judged on
    // old values. A leg raced again overwrites its earlier pair.
    r.*mine[track - 1] = v.levelTime;
    r.*ghost[track - 1] = boss;
    std::optional<bool>* complete[3][4] = {
        {&t.red1GPComplete, &t.red2GPComplete, &t.red3GPComplete, &t.red4GPComplete},
        {&t.blue1GPComplete, &t.blue2GPComplete, &t.blue3GPComplete, &t.blue4GPComplete},
        {&t.white1GPComplete, &t.white2GPComplete, &t.white3GPComplete, &t.white4GPComplete}};
    std::optional<bool>* temp[3][4] = {
        {&t.red1GPCompleteTemp, &t.red2GPCompleteTemp, &t.red3GPCompleteTemp, &t.red4GPCompleteTemp},
        {&t.blue1GPCompleteTemp, &t.blue2GPCompleteTemp, &t.blue3GPCompleteTemp, &t.blue4GPCompleteTemp},
        {&t.white1GPCompleteTemp, &t.white2GPCompleteTemp, &t.white3GPCompleteTemp, &t.white4GPCompleteTemp}};
    std::optional<bool>* firsts[3][4] = {
        {&t.redGP1First, &t.redGP2First, &t.redGP3First, &t.redGP4First},
        {&t.blueGP1First, &t.blueGP2First, &t.blueGP3First, &t.blueGP4First},
        {&t.whiteGP1First, &t.whiteGP2First, &t.whiteGP3First, &t.whiteGP4First}};
    std::optional<bool>* stations[3][4] = {
        {&t.trek2RedUnlock, &t.level9RedUnlock, &t.trek4RedUnlock, &t.level18RedUnlock},
        {&t.trek2BlueUnlock, &t.level9BlueUnlock, &t.trek4BlueUnlock, &t.level18BlueUnlock},
        {&t.trek2WhiteUnlock, &t.level9WhiteUnlock, &t.trek4WhiteUnlock, &t.level18WhiteUnlock}};
    // Indexed by cup: winning the second opens level 9 in the current circuit. `nextStation` and
    // the columns of `stations` keep the same order and must change with it.
    static const int holoOpened[4] = {5, 9, 14, 18};
    static const char* nextStation[4] = {"the Mediocre Cup", "Level 9", "the Pwn Cup", "the Apex"};
    static const char* rounds[3] = {"the 2nd round", "round 3", "the final round"};
    const char* colour[] = {"Red", "Blue", "White"};
    const std::string word = colour[circuit - 1], name = cupName(level);
    // Read before the win below sets the flag, since the wheel and the unlock message belong to
    // the first win only.
    const bool firstWin = !on(*complete[circuit - 1][cup - 1]);
    const auto [player, bossTracks] = tracksWon(r);
    // Legs 1 to 3 count their win in the branch below, so the fourth is counted here from its own
    // two times. The cup result may still add to the loss count afterwards.
    if (track == 4 && (r.d.value_or(0) < r.h.value_or(0))) t.AiWinRecord = t.AiWinRecord.value_or(0) + 1;

    if (track < 4) {
        if (v.levelTime < boss) {
            t.AiWinRecord = t.AiWinRecord.value_or(0) + 1;
            v.message = "\n\n\nGreat Job!!!\n\nYou beat the " + name + "\n" + word +
                        " Flame Boss.\n\nBut there's still " + v.racesToGo + " to go.  Keep it up on " +
                        rounds[track - 1] + " of the Grand Prix!";
        } else {
            t.AiLossRecord = t.AiLossRecord.value_or(0) + 1;
            v.message = "\n\n\nToo Bad!!!\n\nYou lost to the " + name + "\n" + word +
                        " Flame Boss\n\nBut the Grand Prix isn't over yet.  You can still catch up on " +
                        rounds[track - 1] + "!";
        }
        // Runs after a lost leg too, so the Grand Prix can always go on to its next level.
        rec(g.levelLockTable, level + 1).*kOpen[circuit - 1] = true;
        return;
    }
    // The totals matter only when both sides have won the same number of legs.
    const double playerTotal = r.a.value_or(0) + r.b.value_or(0) + r.c.value_or(0) + r.d.value_or(0);
    const double bossTotal = r.e.value_or(0) + r.f.value_or(0) + r.g.value_or(0) + r.h.value_or(0);
    // With 3 legs to 1 the player wins even on a slower total. At 2 to 2 a total of 160.5 beats
    // 161.0, and equal totals lose.
    const bool won = player == bossTracks ? playerTotal < bossTotal : player > bossTracks;
    // A sweep leaves the boss no leg, so the ribbon always comes with a won cup.
    if (player == 4) {
        *firsts[circuit - 1][cup - 1] = true;
        v.ribbon = true;
    }
    const bool everything = on(t.everythingUnlocked);
    if (won) {
        if (everything) {
            v.message = "Congratulations!!!\n\nYou won the " + word + " Flame " + name + " Grand Prix!";
        } else if (firstWin) {
            v.message = "Congratulations!!!\n\nYou won the " + word + " Flame " + name +
                        " Grand Prix and unlocked " + nextStation[cup - 1] + "!";
            // An empty wheel table falls back to the constant, which keeps the cap from becoming
            // 0.
            const int wheelSize = g.wheelTable.empty() ? kWheelCount : static_cast<int>(g.wheelTable.size());
            t.wheelsUnlocked =
                t.wheelsUnlocked.value_or(0) >= wheelSize ? wheelSize : t.wheelsUnlocked.value_or(0) + 1;
            v.wheelUnlocked = true;
        } else {
            v.message = "Nice!!!\n\nYou won the " + word + " Flame " + name + " Grand Prix again!";
        }
        *complete[circuit - 1][cup - 1] = true;
        *temp[circuit - 1][cup - 1] = true;
        *stations[circuit - 1][cup - 1] = true;
        rec(g.holoLockTable, holoOpened[cup - 1]).*kOpen[circuit - 1] = true;
        // The cup win marks all four of its levels as done, including a leg the player lost on the
        // way.
        for (int k = 0; k < 4; ++k) rec(g.levelLockTable, first + k).*kDone[circuit - 1] = true;
    } else {
        // A loss clears nothing: a cup completed earlier stays complete, and only the message
        // differs while there is still something to unlock.
        t.AiLossRecord = t.AiLossRecord.value_or(0) + 1;
        if (everything || !firstWin)
            v.message = "Too bad...\n\nYou lost the " + word + " Flame " + name +
                        " Grand Prix.\n\nGive it another try!";
        else
            v.message = "That's a rough go of it...\n\nYou lost the " + word + " Flame " + name +
                        " Grand Prix.\n\nGive it another try to unlock " + nextStation[cup - 1] + "!";
    }
}

}  // namespace qv::results
