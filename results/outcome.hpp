// The results' judgement of a finished race, apart from its pictures: the verdict, the records, the holo
// places and the unlock chain, the rank, the stars, the surge refill and the set-up of the next race.
// Everything works on the shared table and one visit's values, so tests can drive it without a screen.
// outcome.cpp: the visit, the record check and `judge`; unlock_chain.cpp: holo and mode places and what
// they open, own-ghost and practice verdicts; boss_outcomes.cpp: Developer races, boss wins, Grand Prix
// legs; rewards_rank.cpp: rank, first places, stars, the refill, the permanent counts; next_race.cpp.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/save/ghost_rows.hpp"
#include "app/save/progress_sync.hpp"
#include "app/state/globals.hpp"

namespace qv::results {

// A new record's ghost, waiting for the visit's save to write it together with the save record.
using PendingGhost = ProgressSync::PendingGhost;

// One visit's values: every entry from the race starts from a fresh one.
struct Visit {
    double levelTime = 0;
    long long shownCurrency = 0;
    int startRank = 1;

    long long tallyAmount = 0, recordBonus = 0, bonusRezur = 0;
    int garagePressed = 0, nextRacePressed = 0, menuPressed = 0, tryAgainPressed = 0;
    int nextRaceState = 0, tryAgainState = 1;
    bool tapBusy = false;

    std::vector<double> placingTimes;
    int place = 0;          // 1-4 in a holo or mode race, 0 otherwise
    bool unranked = false;  // a holo or mode race some of whose rivals were not loaded

    double normalRecord = kNoTimeA, mirrorRecord = kNoTimeB, invertRecord = kNoTimeC,
           rotationRecord = kNoTimeD, fifthRecord = kNoTimeE;
    double oldRecord = 0, newRecordTime = 0;
    bool gotNewRecord = false;
    int nextColor = 0;
    std::optional<PendingGhost> ghost;

    bool wheelUnlocked = false, colorUnlocked = false, decalUnlocked = false, surgeTankUnlocked = false,
         vuzerUnlocked = false, quorPodUnlocked = false, silhouetteUnlocked = false;
    bool rankRaised = false, creditsNext = false;
    bool holoFirstTime = false, mirrorFirstTime = false, invertFirstTime = false, rotationFirstTime = false;

    std::string circuitTitle, raceKindTitle, trackLabel, racesToGo;
    std::string message;     // the verdict's text on the results column
    bool grandPrix = false;  // a Grand Prix leg: the scoreboard is drawn
    bool ribbon = false;     // first place: the pulsing ribbon
    bool newRecordBadge() const { return gotNewRecord && levelTime == newRecordTime; }
};

inline constexpr const char* kUnrankedMessage =
    "The recorded rivals of this race could not be loaded.\n\nThis run is not ranked.";

// The 25 colour names by colour index (1-based: element index - 1).
const std::vector<std::string>& colorNames();

// What the module load does: the visit's start values, the shared resets, the surge caps and the
// level's default gravity (through `restoreGravity`, which tests may leave empty).
Visit moduleLoad(Globals& g);
void capSurgeTanks(Globals& g);

// The create opening's decisions: `firstRaceComplete`, titles, `selfGhostRace` off, record copies,
// the holo placing and the Next Race / Try Again verdict.
void openVisit(Globals& g, Visit& v);

// The record check (a new record waits as `v.ghost` for the save) and `nextColor`; a lost boss battle
// counts the loss and says so instead.
void checkRecord(Globals& g, Visit& v);

// Holo and mode races: the place's message, bonus, counters, unlock chain and ribbon.
void holoOutcome(Globals& g, Visit& v);
// Own-ghost and practice runs.
void ghostOrPracticeOutcome(Globals& g, Visit& v);

// Developer races and boss battles won on levels 9 and 18.
void developerOutcome(Globals& g, Visit& v);
void bossWinOutcome(Globals& g, Visit& v);
// A Grand Prix leg: the track's times into the cup's record, the leg or the whole Grand Prix judged.
void grandPrixOutcome(Globals& g, Visit& v);
// The cup's Grand Prix record of the race (by `ghostBossLevel` and `currentLevel`).
GrandPrixTimes& grandPrixRecord(Globals& g);
// Tracks won by the player and by the boss in a record.
std::pair<int, int> tracksWon(const GrandPrixTimes& r);
// The permanent counts follow the counts this race raised.
void raisePermanentCounts(Globals& g);

// Every outcome of create in order (after openVisit).
void judge(Globals& g, Visit& v);

// The number of true done letters d, e, f over the three lock tables (162 at most).
int doneCount(const Globals& g);
// 1 plus the completed rank stages (1 to 19).
int computedRank(const Globals& g);
// The first-place ribbons counted towards "The Choice" (126 at most).
int firstPlaceCount(const Globals& g);

// The star thresholds of the run's style, loosest first (first, second, third star).
std::vector<double> starThresholds(const Globals& g);
int starsEarned(const Globals& g, double levelTime);

// The Refill Surge button as it would be built now.
struct RefillOffer {
    bool live = false;
    std::string label;
    long long cost = 0;
    int fillAfter = 0;
};
RefillOffer refillOffer(const Globals& g, bool refilled);

// The Next Race set-up of the shared race fields, built as a launch set-up (next_race.cpp). On failure
// nothing is changed and the alert to show is returned ("No Ghost Data" for a level without own ghost of
// the style; "Race Data Missing" for a missing or broken run file).
struct SetupError {
    std::string title, text;
};
std::optional<SetupError> setUpNextRace(Globals& g);

// "The Choice" of gravity applies to the level.
bool choiceApplies(const Globals& g, int level);

// A fresh `challengeData`.
void resetChallengeData(Globals& g);

}  // namespace qv::results
