// The results' judgement of a finished race: the visit's opening, the record check and the order of the
// outcomes (unlock_chain.cpp, boss_outcomes.cpp, rewards_rank.cpp; the next race in next_race.cpp).
#include "results/outcome.hpp"

#include <algorithm>
#include <cmath>

#include "app/shell/menu_load.hpp"
#include "app/shell/shell_state.hpp"
#include "levels/level_library.hpp"
#include "results/challenges.hpp"
#include "results/outcome_rules.hpp"

namespace qv::results {

using namespace detail;

namespace {

// Judges a finished race by filling one Visit from the shared fields and writing the results back.
// moduleLoad starts the visit and resets shared flags, openVisit picks the titles, place and
// button states and copies the level's records, and judge compares, rewards and counts. The order
// matters: checkRecord writes the visit's record copies back over the stored ones, so without
// openVisit first, the placeholders of a fresh Visit would replace real times.
RaceStyle recordStyle(const Globals& g) {
    if (g.mirrorLevel) return RaceStyle::Mirror;
    if (g.invertLevel) return RaceStyle::Invert;
    if (g.rotationLevel) return RaceStyle::Rotation;
    return RaceStyle::Normal;
}

// Returns a reference, so checkRecord can both read the record of the race's style and replace it
// in the visit.
double& copyFor(Visit& v, RaceStyle s) {
    switch (s) {
        case RaceStyle::Mirror:
            return v.mirrorRecord;
        case RaceStyle::Invert:
            return v.invertRecord;
        case RaceStyle::Rotation:
            return v.rotationRecord;
        default:
            return v.normalRecord;
    }
}

// A missing, non-finite or zero time counts as no record and gives the placeholder.
double timeOr(const std::optional<double>& t, double placeholder) {
    return t && std::isfinite(*t) && *t != 0 ? *t : placeholder;
}

// Grows a short table first, so the index is in range. Level 4 is entry 3, and a level outside the
// range is clamped to the nearest entry.
BestTimes& levelRecord(Globals& g) {
    if (static_cast<int>(g.records.size()) < kLevelCount) g.records.resize(kLevelCount);
    return g.records[static_cast<std::size_t>(std::clamp(g.currentLevel, 1, kLevelCount) - 1)];
}

}  // namespace

const std::vector<std::string>& colorNames() {
    static const std::vector<std::string> names = {
        "White",      "Black",       "Red",       "Blue",    "Brown", "NeoPink", "Green",
        "Yellow",     "Lavender",    "Orange",    "Crimson", "Topaz", "Slate",   "Pink",
        "Sky",        "NeoGreen",    "Purple",    "Silver",  "Burnt", "Gold",    "Red Flame",
        "Blue Flame", "White Flame", "Chameleon", "Ghosted"};
    return names;
}

// Tanks and fills share one cap. Values that are absent stay absent.
void capSurgeTanks(Globals& g) {
    for (int car = 1; car <= 5; ++car)
        if (auto& t = g.carTable(car).NITRO_TANK; t && *t > kMaxNitroTank) t = kMaxNitroTank;
    for (int car = 1; car <= 5; ++car)
        if (auto& f = g.carTable(car).NITRO_FILL; f && *f > kMaxNitroTank) f = kMaxNitroTank;
}

Visit moduleLoad(Globals& g) {
    Visit v;
    v.levelTime = g.levelTime.value_or(0);
    v.shownCurrency = g.CURRENCY;
    v.startRank = g.rank;
    g.justFinishedRed = g.justFinishedBlue = g.justFinishedWhite = g.justFinishedDeveloper = false;
    g.playingOpp = g.activateSuperColor = g.tutorialOn = g.justRestarted = false;
    g.returnToMenu = false;
    g.activateButtons = nullptr;
    capSurgeTanks(g);
    // The layout is shared between races, so a gravity written by applyChoiceGravity would
    // otherwise stay in it. The range check keeps a bad level away from the library.
    if (g.currentLevel >= 1 && g.currentLevel <= kLevelCount)
        LevelLibrary::shared({shell::shellState().W, shell::shellState().H}).restoreGravity(g.currentLevel);
    return v;
}

void openVisit(Globals& g, Visit& v) {
    const int level = g.currentLevel;
    if (!on(g.collectTable.firstRaceComplete)) g.collectTable.firstRaceComplete = true;

    const char* circuits[] = {"Red Flame Circuit", "Blue Flame Circuit", "White Flame Circuit"};
    // The order decides the title, because a boss battle or developer race can have bossLevel set
    // as well.
    if (g.bossBattle)
        v.circuitTitle = "Battle";
    else if (g.developerRace)
        v.circuitTitle = "Developer Circuit";
    else if (g.bossLevel)
        v.circuitTitle = circuits[std::clamp(g.ghostBossLevel, 1, 3) - 1];
    else if (g.challengeRace)
        v.circuitTitle = "Challenge Circuit";
    else if (g.redHolo)
        v.circuitTitle = circuits[0];
    else if (g.blueHolo)
        v.circuitTitle = circuits[1];
    else if (g.whiteHolo)
        v.circuitTitle = circuits[2];
    else
        v.circuitTitle = "Training";

    // Mode flags are tested before holoRace, since a mode race can carry both and would otherwise
    // be titled a Holo Race.
    if (g.mirrorLevel)
        v.raceKindTitle = "Mirror Race";
    else if (g.invertLevel)
        v.raceKindTitle = "Invert Race";
    else if (g.rotationLevel)
        v.raceKindTitle = "Rotation Race";
    else if (g.holoRace)
        v.raceKindTitle = "Holo Race";
    else if (g.bossBattle)
        v.raceKindTitle = "Boss Battle";
    else if (g.developerRace)
        v.raceKindTitle = "Developer Race";
    else if (g.bossLevel) {
        v.raceKindTitle = "Grand Prix";
        // Levels 9 and 18 have no track number. Track 0 leaves both texts empty, and a track above
        // 3 gets a label but no races to go.
        const int track = level >= 1 && level <= 17 && level != 9 ? legOfCup(level) : 0;
        if (track >= 1) v.trackLabel = "Track " + std::to_string(track);
        if (track == 1) v.racesToGo = "3 more races";
        if (track == 2) v.racesToGo = "2 more races";
        if (track == 3) v.racesToGo = "1 more race";
    } else if (g.ghostLevel)
        v.raceKindTitle = "Ghost Race";
    else
        v.raceKindTitle = "Practice Run";

    g.selfGhostRace = false;

    const BestTimes& r = levelRecord(g);
    v.normalRecord = timeOr(r.a, kNoTimeA);
    v.mirrorRecord = timeOr(r.b, kNoTimeB);
    v.invertRecord = timeOr(r.c, kNoTimeC);
    v.rotationRecord = timeOr(r.d, kNoTimeD);
    v.fifthRecord = timeOr(r.e, kNoTimeE);

    // A race whose rivals did not all come is not a race against them: no place, no unlock.
    v.unranked = g.holoRace && !(g.holo1Time && g.holo2Time && g.holo3Time);
    if (v.unranked) v.message = kUnrankedMessage;
    if (g.holoRace && !v.unranked) {
        for (const auto& t : {g.holo1Time, g.holo2Time, g.holo3Time}) v.placingTimes.push_back(*t);
        v.placingTimes.push_back(v.levelTime);
        std::sort(v.placingTimes.begin(), v.placingTimes.end());
        // Finds the first equal time, so a tie goes to the player. With rivals at 63.1, 64.8 and
        // 66.0, a run of 64.8 sorts to 63.1, 64.8, 64.8, 66.0 and takes place 2.
        const auto it = std::find(v.placingTimes.begin(), v.placingTimes.end(), v.levelTime);
        v.place = static_cast<int>(it - v.placingTimes.begin()) + 1;
        if (v.place > 4) v.place = 4;
    }

    const bool endLevel = isLastLevelOfCup(level) || isBossLevel(level);
    if (g.holoRace) {
        // Places 1 and 2 give 2, except in a mode race on a cup's last level or a boss level,
        // which gives 0. Places 3 and 4 and unranked runs give 1.
        v.nextRaceState = v.unranked ? 1 : v.place <= 2 ? (isModeRace(g) && endLevel ? 0 : 2) : 1;
        v.tryAgainState = 1;
    } else if (g.soloLevel || g.ghostLevel) {
        v.nextRaceState = level == 18 ? 0 : 2;
        v.tryAgainState = 1;
    } else if (g.bossLevel && g.bossBattle) {
        // Battles and developer races are handled before the plain bossLevel branch, which would
        // otherwise catch them.
        v.nextRaceState = 0;
        v.tryAgainState = 1;
    } else if (g.bossLevel && g.developerRace) {
        v.nextRaceState = level == 18 ? 0 : 2;
        v.tryAgainState = 1;
    } else if (g.bossLevel) {
        v.nextRaceState = isLastLevelOfCup(level) ? 0 : 2;
        v.tryAgainState = 0;
    } else {
        v.nextRaceState = 0;
        v.tryAgainState = 0;
    }
}

void checkRecord(Globals& g, Visit& v) {
    // Returns before the write-back, so a lost battle leaves the level's records alone and makes
    // no ghost.
    if (g.bossBattleLost) {
        g.collectTable.AiLossRecord = g.collectTable.AiLossRecord.value_or(0) + 1;
        v.message = "Boss Battle Lost!";
        return;
    }
    const RaceStyle style = recordStyle(g);
    // A boss battle that was won sets no record either, but still reaches the write-back below.
    if (!g.bossBattle) {
        double& candidate = copyFor(v, style);
        // Strictly faster only: equalling the record keeps the old time and its ghost.
        if (v.levelTime < candidate) {
            // Saved before the next line overwrites it through the reference.
            v.oldRecord = candidate;
            candidate = v.levelTime;
            v.newRecordTime = v.levelTime;
            v.gotNewRecord = true;
        }
    }
    BestTimes& r = levelRecord(g);
    // All five are written whether or not one fell, so a field that was empty now holds its
    // placeholder.
    r.a = v.normalRecord;
    r.b = v.mirrorRecord;
    r.c = v.invertRecord;
    r.d = v.rotationRecord;
    r.e = v.fifthRecord;
    if (v.gotNewRecord && v.levelTime == v.newRecordTime) {
        v.recordBonus = 50;
        // The ghost goes under the style of the record that fell, so the stored ghost is always the
        // run of the stored record; the save writes both together.
        PendingGhost ghost;
        // Nothing is stored here. The ghost is a copy of the run's samples and car choice, held in
        // the visit until the save.
        ghost.level = g.currentLevel;
        ghost.style = style;
        ghost.samples = g.ghostTable;
        ghost.samples2 = g.ghostTable2;
        ghost.car = Json::array({g.CAR_SELECTION, g.carColor, g.carWheel, g.carDecal});
        v.ghost = std::move(ghost);
    }
    const int colors = g.collectTable.colorsUnlocked.value_or(0);
    const int size = colorTableSize(g);
    // The colour after those unlocked, counted from 1 and held at the table size: with 25 colours,
    // 7 unlocked gives 8 and 25 gives 25.
    v.nextColor = colors >= size ? size : colors + 1;
}

// A lost boss battle skips every outcome and the challenge settle, but the permanent counts are
// still raised. They come last, so that they see the counts changed before them.
void judge(Globals& g, Visit& v) {
    checkRecord(g, v);
    if (!g.bossBattleLost) {
        if (g.holoRace)
            holoOutcome(g, v);
        else
            ghostOrPracticeOutcome(g, v);
        // Separate from the choice above, so a boss-level race that is not a holo race also goes
        // through ghostOrPracticeOutcome first.
        if (g.bossLevel) {
            if (g.developerRace)
                developerOutcome(g, v);
            else if (isBossLevel(g.currentLevel))
                bossWinOutcome(g, v);
            else
                grandPrixOutcome(g, v);
        }
        settleOutcome(g, v);
    }
    raisePermanentCounts(g);
}

bool choiceApplies(const Globals& g, int level) {
    // Either flag missing counts as false, and boss levels are excluded even when both are set.
    return on(g.collectTable.gotAllFirst) && on(g.collectTable.choiceChecked) && !isBossLevel(level);
}

void resetChallengeData(Globals& g) {
    g.challengeData = ChallengeData{};
}

}  // namespace qv::results
