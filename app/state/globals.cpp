// Builds the shared table with its defaults, and the starting progress of a new account.
#include "app/state/globals.hpp"

#include <algorithm>
#include <cmath>

#include "app/state/settings.hpp"

namespace qv {

CarStats& ProgressFields::carTable(int car) {
    switch (car) {
        case 1:
            return car1Table;
        case 3:
            return car3Table;
        case 4:
            return car4Table;
        case 5:
            return car5Table;
        default:
            return car2Table;
    }
}

CollectTable defaultCollectTable() {
    CollectTable t;
    t.musicVolume = 0.5;
    t.FXVolume = 0.5;
    t.currentControls = 2;
    t.choiceChecked = false;
    for (auto* f :
         {&t.firstTimeChallenges, &t.firstTimeFriends, &t.firstTimeGarage, &t.firstTimeLevelSelect,
          &t.firstTimePractice, &t.firstTimeProfileMenu, &t.firstTimeRaceFinished, &t.firstTimeRecords,
          &t.firstTimeUnlocks, &t.firstRaceComplete, &t.tutorialComplete, &t.carChosen})
        *f = false;
    t.firstTimeDeveloper = true;
    // Every circuit flag, Grand Prix flag and extra starts false; only the first Red cup is open.
    CollectTable::fields(t, [](const char*, auto& field) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::optional<bool>>)
            if (!field) field = false;
    });
    t.trek1RedUnlock = true;
    GrandPrixTimes noLegs;
    GrandPrixTimes::fields(noLegs, [](const char*, auto& v) { v = 0.0; });
    for (auto* gp : {&t.redGP1, &t.redGP2, &t.redGP3, &t.redGP4, &t.blueGP1, &t.blueGP2, &t.blueGP3,
                     &t.blueGP4, &t.whiteGP1, &t.whiteGP2, &t.whiteGP3, &t.whiteGP4})
        *gp = noLegs;
    t.colorsUnlocked = t.decalsUnlocked = t.wheelsUnlocked = 2;
    t.permColors = t.permDecals = t.permWheels = 2;
    t.car1Unlock = t.car3Unlock = t.car5Unlock = 0;
    t.car2Unlock = t.car4Unlock = 1;  // the starter cars
    t.AiWinRecord = t.AiTieRecord = t.AiLossRecord = 0;
    t.winRecord = t.tieRecord = t.lossRecord = 0;
    t.extremeLevel = 0;
    t.extremeMode = 1.0;
    t.collect = t.collectAll = t.collect2 = t.collectAll2 = 1;
    t.calcPercent = "0.00";
    t.recordStars = std::vector<RecordStars>(kLevelCount, RecordStars{false, false, false, Json::object()});
    t.numZips = 0;
    t.bodySelectName = "";
    t.playerTable = std::vector<PlayerEntry>{};
    return t;
}

std::vector<BestTimes> defaultRecords() {
    BestTimes none;
    fillTimePlaceholders(none);
    return std::vector<BestTimes>(kLevelCount, none);
}

std::vector<StarThresholds> defaultRecordStarTable() {
    // Calibrated on the real race (race clock seconds) by the rivals tool (`quorvex_rivals --calibrate`):
    // one reference time a level for plain races (stars a, b, c at 0.80, 0.90, 1.03 of it) and one for mode
    // races (d, e, f at 0.88, 0.98, 1.10). The recorded rivals are graded against these stars and a rival
    // can be made slower but never quicker than the tool's best driving, so each reference leaves the
    // quickest rivals' cars (the developer's, the White rivals', the White boss's) just room enough; on the
    // first circuit the loosest star also stays above the time of a new player's car (every stat at level 1,
    // no surges) and of a car on the course stats (the tutorial's car), each driven well; and on every level
    // above every race of the player's drive (cars 2 and 4 as a player has them on that circuit, Normal and
    // the circuit's mode style). Upgrades, surges and a racing line earn the tighter ones.
    // Mode races read harder, so theirs are never tighter.
    static const double kRaceSeconds[kLevelCount] = {69.0, 42.3,  97.7,  43.3,  78.8, 78.4,
                                                     62.8, 49.5,  122.2, 101.1, 73.6, 76.3,
                                                     29.0, 100.3, 92.6,  101.7, 68.8, 120.0};
    static const double kModeRaceSeconds[kLevelCount] = {69.0, 53.0,  97.7,  43.3,  83.4, 146.2,
                                                         62.8, 49.5,  162.5, 140.3, 86.5, 96.3,
                                                         30.8, 235.1, 147.0, 184.8, 75.3, 270.2};
    std::vector<StarThresholds> out;
    for (int n = 0; n < kLevelCount; ++n) {
        const double t = kRaceSeconds[n], m = kModeRaceSeconds[n];
        auto at = [](double ref, double share) {
            return std::ceil(ref * share * 2) / 2;
        };  // half seconds read well
        out.push_back(
            {at(t, 0.80), at(t, 0.90), at(t, 1.03), at(m, 0.88), at(m, 0.98), at(m, 1.10), Json::object()});
    }
    return out;
}

CarStats defaultCarTable(int car) {
    // Level 1 of each car's stat grids in the garage: what a new player drives.
    static const double speed[] = {1490, 1370, 1530, 1370, 1410};
    static const double jump[] = {1.306, 1.271, 1.295, 1.271, 1.283};
    static const double grip[] = {0.0406, 0.0604, 0.1, 0.0604, 0.0802};
    static const double weight[] = {0.4, 0.408, 0.416, 0.408, 0.424};
    static const double accel[] = {1.49, 1.62, 1.51, 1.62, 1.54};
    int i = std::clamp(car, 1, 5) - 1;
    CarStats c;
    c.TOP_SPEED = speed[i];
    c.JUMP_POWER = jump[i];
    c.WHEEL_STICKY = grip[i];
    c.CAR_WEIGHT = weight[i];
    c.ACCEL_RATE = accel[i];
    c.SPEED_MAX = c.JUMP_MAX = c.GRIP_MAX = c.WEIGHT_MAX = c.ACCEL_MAX = 1;
    c.NITRO_TANK = 1;
    c.NITRO_FILL = 1;
    c.CAR_COLOR = i + 1;
    c.WHEEL = 1;
    c.DECAL = 1;
    return c;
}

namespace {

std::vector<LockRecord> lockTable(bool withH, bool withFirstPlaces) {
    LockRecord r;
    r.a = r.b = r.c = r.d = r.e = r.f = r.g = false;
    if (withH) r.h = false;
    if (withFirstPlaces) r.i = r.j = r.k = false;
    return std::vector<LockRecord>(kLevelCount, r);
}

}  // namespace

std::vector<LockRecord> defaultLevelLockTable() {
    return lockTable(false, false);
}
std::vector<LockRecord> defaultModeLockTable() {
    return lockTable(false, true);
}

std::vector<LockRecord> defaultHoloLockTable() {
    auto t = lockTable(true, true);
    t[0].a = true;  // the first holo race of the Red circuit
    return t;
}

Globals::Globals() {
    collectTable = defaultCollectTable();
    records = defaultRecords();
    recordStarTable = defaultRecordStarTable();
    car1Table = defaultCarTable(1);
    car2Table = defaultCarTable(2);
    car3Table = defaultCarTable(3);
    car4Table = defaultCarTable(4);
    car5Table = defaultCarTable(5);
    levelLockTable = defaultLevelLockTable();
    modeLockTable = defaultModeLockTable();
    holoLockTable = defaultHoloLockTable();
    winLossRecord = WinLossRecord(kWinLossSize, 0.0);
}

Globals& globals() {
    static Globals table;
    return table;
}

void applyBackendSettings(Globals& g, const Settings& s) {
    g.appId = s.appId;
    g.apiKey = s.apiKey;
    g.appId2 = s.appId2;
    g.apiKey2 = s.apiKey2;
}

namespace {

template <class T>
void padTo(std::vector<T>& list, const std::vector<T>& defaults) {
    for (std::size_t i = list.size(); i < defaults.size(); ++i) list.push_back(defaults[i]);
}

}  // namespace

void holdProgressRanges(Globals& g) {
    g.rank = holdRank(g.rank);
    g.CURRENCY = holdCurrency(g.CURRENCY);
    for (int car = 1; car <= 5; ++car) holdCarStatRanges(g.carTable(car));
    if (g.records.size() < kLevelCount) padTo(g.records, defaultRecords());
    if (g.levelLockTable.size() < kLevelCount) padTo(g.levelLockTable, defaultLevelLockTable());
    if (g.modeLockTable.size() < kLevelCount) padTo(g.modeLockTable, defaultModeLockTable());
    if (g.holoLockTable.size() < kLevelCount) padTo(g.holoLockTable, defaultHoloLockTable());
    if (g.winLossRecord.size() < kWinLossSize) g.winLossRecord.resize(kWinLossSize, 0.0);
}

}  // namespace qv
