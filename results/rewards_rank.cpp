// Rewards and rank: the rank stages, first places, star thresholds, the surge refill offer and the
// permanent counts.
#include <algorithm>
#include <initializer_list>

#include "results/outcome.hpp"
#include "results/outcome_rules.hpp"

namespace qv::results {

using namespace detail;

namespace {

// Works out rank, first places, stars and the refill price from the globals, and apart from
// raisePermanentCounts changes nothing. The counts are taken afresh from the stored flags on each
// call, so no running total can drift from them. The scene compares computedRank with the stored
// rank, and the star reveal uses starThresholds in the order given here. Missing flags, rows and
// thresholds count as not reached.
bool stageComplete(const Globals& g, const std::optional<bool>& flag, int circuit,
                   std::initializer_list<int> levels) {
    if (!on(flag)) return false;
    for (int level : levels) {
        // Levels count from 1 and rows from 0, so level 18 needs 18 rows in both tables. A table
        // that is too short makes the stage incomplete instead of being read past its end.
        const auto i = static_cast<std::size_t>(level - 1);
        if (i >= g.holoLockTable.size() || i >= g.modeLockTable.size()) return false;
        if (!on(g.holoLockTable[i].*kDone[circuit - 1]) || !on(g.modeLockTable[i].*kDone[circuit - 1]))
            return false;
    }
    return true;
}

}  // namespace

// The permanent counts only ever rise. With 3 stored and 5 unlocked the result is 5, and it stays
// 5 if the unlocked count later falls. When both are missing, 0 < 0 fails and the field stays
// unset.
void raisePermanentCounts(Globals& g) {
    auto& t = g.collectTable;
    if (t.permColors.value_or(0) < t.colorsUnlocked.value_or(0)) t.permColors = t.colorsUnlocked;
    if (t.permDecals.value_or(0) < t.decalsUnlocked.value_or(0)) t.permDecals = t.decalsUnlocked;
    if (t.permWheels.value_or(0) < t.wheelsUnlocked.value_or(0)) t.permWheels = t.wheelsUnlocked;
}

int doneCount(const Globals& g) {
    int n = 0;
    for (const auto* table : {&g.levelLockTable, &g.modeLockTable, &g.holoLockTable})
        for (const auto& r : *table) n += on(r.d) + on(r.e) + on(r.f);
    return n;
}

// Rank is 1 plus the finished stages. Each of the three circuits has six: four cups of four
// levels, and levels 9 and 18 on their own. The range is thus 1 to 19, and one finished cup alone
// gives 2. Stages count independently, so the order of finishing them doesn't matter.
int computedRank(const Globals& g) {
    const auto& t = g.collectTable;
    const std::optional<bool>* cups[3][4] = {
        {&t.red1GPComplete, &t.red2GPComplete, &t.red3GPComplete, &t.red4GPComplete},
        {&t.blue1GPComplete, &t.blue2GPComplete, &t.blue3GPComplete, &t.blue4GPComplete},
        {&t.white1GPComplete, &t.white2GPComplete, &t.white3GPComplete, &t.white4GPComplete}};
    const std::optional<bool>* nine[3] = {&t.red9AllComplete, &t.blue9AllComplete, &t.white9AllComplete};
    const std::optional<bool>* eighteen[3] = {&t.red18AllComplete, &t.blue18AllComplete,
                                              &t.white18AllComplete};
    int stages = 0;
    for (int c = 1; c <= 3; ++c) {
        stages += stageComplete(g, *cups[c - 1][0], c, {1, 2, 3, 4});
        stages += stageComplete(g, *cups[c - 1][1], c, {5, 6, 7, 8});
        stages += stageComplete(g, *cups[c - 1][2], c, {10, 11, 12, 13});
        stages += stageComplete(g, *cups[c - 1][3], c, {14, 15, 16, 17});
        stages += stageComplete(g, *nine[c - 1], c, {9});
        stages += stageComplete(g, *eighteen[c - 1], c, {18});
    }
    return 1 + stages;
}

// Adds three flags per row of two tables to 18 single cup and boss flags. show compares the sum
// with a fixed limit, so a change in what is counted here must be matched there.
int firstPlaceCount(const Globals& g) {
    int n = 0;
    for (const auto* table : {&g.holoLockTable, &g.modeLockTable})
        for (const auto& r : *table) n += on(r.i) + on(r.j) + on(r.k);
    const auto& t = g.collectTable;
    for (const auto* f :
         {&t.redGP1First, &t.redGP2First, &t.redGP3First, &t.redGP4First, &t.blueGP1First, &t.blueGP2First,
          &t.blueGP3First, &t.blueGP4First, &t.whiteGP1First, &t.whiteGP2First, &t.whiteGP3First,
          &t.whiteGP4First, &t.red9BossBattleFirst, &t.red18BossBattleFirst, &t.blue9BossBattleFirst,
          &t.blue18BossBattleFirst, &t.white9BossBattleFirst, &t.white18BossBattleFirst})
        n += on(*f);
    return n;
}

std::vector<double> starThresholds(const Globals& g) {
    const auto i = static_cast<std::size_t>(g.currentLevel - 1);
    // Level 0 would wrap to a huge index, so the level itself is checked as well. An empty result
    // means no stars.
    if (g.currentLevel < 1 || i >= g.recordStarTable.size()) return {};
    const StarThresholds& s = g.recordStarTable[i];
    const bool mode = isModeRace(g);
    // Loosest first: the position in the result is also the star's place from left to right in
    // starStep.
    const std::optional<double> loose = mode ? s.f : s.c, middle = mode ? s.e : s.b, tight = mode ? s.d : s.a;
    std::vector<double> out;
    for (const auto& t : {loose, middle, tight}) out.push_back(t.value_or(0));
    // A missing threshold becomes 0, which no time of zero or more can beat, so that star stays
    // unearned.
    return out;
}

// The time must be strictly below a threshold. With 30, 25 and 20, a time of 24.5 earns two stars,
// and exactly 25 earns one.
int starsEarned(const Globals& g, double levelTime) {
    int n = 0;
    for (double t : starThresholds(g)) n += levelTime < t;
    return n;
}

RefillOffer refillOffer(const Globals& g, bool refilled) {
    const CarStats& car = const_cast<Globals&>(g).carTable(std::clamp(g.CAR_SELECTION, 1, 5));
    const int tank = car.NITRO_TANK.value_or(0), fill = car.NITRO_FILL.value_or(0);
    // One unit of surge costs 100, and the division drops any remainder. With a tank of 10, a fill
    // of 4 and 350 in hand, 3 of the 6 missing units are affordable: fill 7, cost 300. With 1000
    // the tank is filled for 600.
    const long long missing = tank - fill, affordable = g.CURRENCY / 100;
    RefillOffer o;
    if (missing <= affordable) {
        o.fillAfter = tank;
        o.cost = 100 * missing;
    } else {
        o.fillAfter = fill + static_cast<int>(affordable);
        o.cost = 100 * affordable;
    }
    // The label is chosen after the sums, so a used or full offer still carries numbers; only the
    // priced branch sets `live`.
    if (refilled)
        o.label = "Refill Surge";
    else if (fill >= tank)
        o.label = "Surge Full";
    else if (g.CURRENCY > 100 && o.cost != 0) {
        o.live = true;
        o.label = "Refill Surge\n  Cost: " + std::to_string(o.cost) + " ";
    } else
        o.label = "Refill Surge";
    return o;
}

}  // namespace qv::results
