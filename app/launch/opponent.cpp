// The ghost opponent of a race: the own record ghost from the save file, a recorded rival run, and the
// fixed cars of the Grand Prix bosses and the developer.
#include <algorithm>
#include <array>
#include <cmath>

#include "app/launch/race_setup.hpp"
#include "app/save/ghost_file.hpp"
#include "app/save/save_store.hpp"
#include "app/state/xtreme.hpp"
#include "engine/core/log.hpp"

namespace qv::launch {

namespace {

// Checks a ghost run and its car before copying them into the race globals, so a refused one
// leaves those fields as they were. The own ghost comes from three rows of the save file, a rival
// from a run file, and loadOpponent chooses by race kind. applyRaceSetup has writeRaceFields reset
// the fields first, then loads the opponent and merely logs a refusal. That order matters, because
// a developer run fills its gaps from the car preset already in the globals.
LaunchResult refused(LaunchError::Reason reason, std::string why) {
    return {LaunchError{reason, std::move(why)}};
}

// A whole number within [low, high] at `i` of a car list; nullopt otherwise.
std::optional<int> carField(const Json& car, std::size_t i, int low, int high) {
    if (i >= car.size() || !car[i].is_number()) return std::nullopt;
    const double d = car[i].get<double>();
    // The range is tested before the cast, since converting a double outside int's range is
    // undefined. 3.0 passes as 3, while 2.5 is turned down.
    if (!std::isfinite(d) || d != std::floor(d) || d < low || d > high) return std::nullopt;
    return static_cast<int>(d);
}

// Car 1-5, colour 1-25, wheel 1-20, decal 1-20; a list of three takes decal 1.
std::optional<GhostCar> checkedOwnCar(const Json& car) {
    if (!car.is_array() || car.size() < 3) return std::nullopt;
    const auto c = carField(car, 0, 1, 5), colour = carField(car, 1, 1, kColorCount),
               wheel = carField(car, 2, 1, kWheelCount);
    // Only a missing fourth entry gets the default: [2, 7, 4] becomes decal 1, but [2, 7, 4, 0]
    // refuses the whole car.
    const auto decal = car.size() > 3 ? carField(car, 3, 1, kDecalCount) : std::optional<int>(1);
    if (!c || !colour || !wheel || !decal) return std::nullopt;
    return GhostCar{*c, *colour, *wheel, *decal};
}

// An absent value fits, because the caller then keeps the preset; carField treats absence as a
// failure instead.
bool fitsOrMissing(const std::optional<int>& v, int low, int high) {
    return !v || (*v >= low && *v <= high);
}

}  // namespace

GhostCar grandPrixBossCar(int circuit, bool nextLeg) {
    static constexpr std::array<GhostCar, 3> cars{{{5, 3, 8, 1}, {1, 4, 14, 1}, {3, 1, 20, 1}}};
    GhostCar c = cars[static_cast<std::size_t>(std::clamp(circuit, 1, 3) - 1)];
    if (circuit == 3 && nextLeg) c.color = 17;
    return c;
}

std::string bossRunKind(int circuit) {
    static const char* kinds[] = {"bossRed", "bossBlue", "bossWhite"};
    return kinds[std::clamp(circuit, 1, 3) - 1];
}

void setGhostCar(Globals& g, const GhostCar& car) {
    g.ghostCarSelection = car.car;
    g.ghostCarColor = car.color;
    g.ghostCarWheel = car.wheel;
    g.ghostCarDecal = car.decal;
}

LaunchResult readOwnGhost(Globals& g, int level, RaceStyle style) {
    using R = LaunchError::Reason;
    const std::string lv = "level " + std::to_string(level);
    auto& store = saveStore();
    // The lower bound also protects the records[level - 1] lookup further down.
    if (level < 1 || level > kLevelCount || !store.saveFileExists(g.email))
        return refused(R::NoOwnGhost, "no save file holds a ghost of " + lv);
    auto rows1 = store.readGhostRow(level, GhostPart::Samples);
    auto rows2 = store.readGhostRow(level, GhostPart::Samples2);
    auto carRow = store.readGhostRow(level, GhostPart::Car);
    if (!rows1 || !rows2 || !carRow)
        return refused(R::NoOwnGhost, "the ghost rows of " + lv + " cannot be read");
    auto list1 = ghostFor(rows1.value(), style), list2 = ghostFor(rows2.value(), style),
         car = ghostFor(carRow.value(), style);
    // A row can be readable and still hold nothing for this style, hence a second test after the
    // one on the rows.
    if (!list1 || !list2 || !car) return refused(R::NoOwnGhost, "no ghost of the style on " + lv);
    GhostResult checked = checkGhostLists(*list1, *list2);
    if (!checked) return refused(R::DamagedOwnGhost, "the record ghost of " + lv + ": " + checked.error);
    const auto looks = checkedOwnCar(*car);
    if (!looks) return refused(R::DamagedOwnGhost, "the record ghost's car of " + lv + " is out of range");

    // Every refusal lies above this line; a new check belongs there too, or a failed launch would
    // leave half a ghost behind.
    g.challengeData.friendsGhostTable = checked.run->ghostTable;
    g.challengeData.friendsGhostTable2 = checked.run->ghostTable2;
    // Rebuilt from the checked values, so it has four entries even when the saved list had three.
    g.selfGhostCarTable = Json::array({looks->car, looks->color, looks->wheel, looks->decal});
    setGhostCar(g, *looks);
    // The records may be fewer than the levels; a level past their end counts as having no times.
    const BestTimes rec = level <= static_cast<int>(g.records.size()) ? g.records[level - 1] : BestTimes{};
    const std::optional<double> times[] = {rec.a, rec.b, rec.c, rec.d};
    static const double placeholders[] = {kNoTimeA, kNoTimeB, kNoTimeC, kNoTimeD};
    // The style is the index into both arrays, so their order must follow the enum's. A style
    // without a record takes its own placeholder time.
    g.bossTime = times[static_cast<int>(style)].value_or(placeholders[static_cast<int>(style)]);
    return {};
}

LaunchResult loadRivalRun(Globals& g, int level, const std::string& kind, int run) {
    using R = LaunchError::Reason;
    GhostResult r = readAiGhostFile(level, kind, run);
    if (!r) return refused(R::RunRefused, r.error);
    const GhostRun& file = *r.run;
    const bool developer = kind == "developer";
    if (developer) {
        // A field the file lacks keeps the preset car; one it names must exist.
        if (!fitsOrMissing(file.carSelection, 1, 5) || !fitsOrMissing(file.carColor, 1, kColorCount) ||
            !fitsOrMissing(file.carWheel, 1, kWheelCount) || !fitsOrMissing(file.carDecal, 1, kDecalCount))
            return refused(R::RunRefused, "the developer run of level " + std::to_string(level) +
                                              " names no car within the catalogues");
        // All four fields have been tested by now, so one bad field leaves the whole preset in
        // place.
        g.ghostCarSelection = file.carSelection.value_or(g.ghostCarSelection);
        g.ghostCarColor = file.carColor.value_or(g.ghostCarColor);
        g.ghostCarWheel = file.carWheel.value_or(g.ghostCarWheel);
        g.ghostCarDecal = file.carDecal.value_or(g.ghostCarDecal);
    }
    // The factor of the race being launched, not whatever the last race left in `extremeMode`.
    double factor = 1;
    const int xtreme = g.collectTable.extremeLevel.value_or(0);
    // Needs ghostBossLevel to be set for this race already. No Xtreme level, or a circuit outside
    // 1 to 3, leaves the time unscaled.
    if (!developer && xtreme >= 1 && g.ghostBossLevel >= 1 && g.ghostBossLevel <= 3)
        factor = xtremeFactor(xtreme, static_cast<XtremeCircuit>(g.ghostBossLevel));
    g.bossTime = *file.timeComplete * factor;
    g.challengeData.friendsGhostTable = file.ghostTable;
    g.challengeData.friendsGhostTable2 = file.ghostTable2;
    return {};
}

LaunchResult loadOpponent(const RaceSetup& s, Globals& g) {
    switch (s.kind) {
        case RaceKind::Practice:
            // The level is taken from the globals, where writeRaceFields has clamped it, and not
            // from the set-up.
            return readOwnGhost(g, g.currentLevel, s.style);
        case RaceKind::Boss:
            return loadRivalRun(g, g.currentLevel, bossRunKind(s.circuit), s.run);
        case RaceKind::Developer:
            return loadRivalRun(g, g.currentLevel, "developer", 1);
        default:
            return {};
    }
}

void applyRaceSetup(const RaceSetup& setup, Globals& g) {
    writeRaceFields(setup, g);
    // A false result means that it holds an error, so reading r.error in the branch is valid.
    if (LaunchResult r = loadOpponent(setup, g); !r)
        engine::log::warn("race: " + r.error->why + "; racing without the ghost");
}

}  // namespace qv::launch
