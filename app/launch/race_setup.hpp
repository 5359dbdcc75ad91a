// One way into a race: the `RaceSetup` every launcher builds (level select, results, the menu's challenge,
// the tutorial, `quorvex --race`), the race fields it writes and the ghost opponent it reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/save/ghost_rows.hpp"
#include "app/state/globals.hpp"

namespace qv::launch {

using RaceStyleKind = RaceStyle;

enum class RaceKind {
    Plain,      // a race of its own (Practice without a ghost, the menu's Test Race)
    Practice,   // against the own record ghost
    Holo,       // three recorded rivals of a circuit
    Mode,       // the circuit's mode race against three rivals
    Boss,       // a Grand Prix leg against the circuit's boss ghost
    Battle,     // the boss battle of level 9 or 18
    Developer,  // the Developer Circuit
    Tutorial,   // the level-1 tutorial
    Challenge,  // a friend's challenge: the caller hands over the challenger's ghost
};

struct RaceSetup {
    int level = 1;
    // A mode race takes its circuit's style instead; the game's launchers race the boss, battle,
    // developer and tutorial kinds in Normal (the command line may flip them).
    RaceStyleKind style = RaceStyleKind::Normal;
    RaceKind kind = RaceKind::Plain;
    int circuit = 1;  // 1 Red, 2 Blue, 3 White (holo, mode, boss and battle races)
    int run = 1;      // the boss's recorded run of a Grand Prix leg (1-4)
    // A Grand Prix leg the results start after the one just run: the White Flame boss drives colour 17
    // there, colour 1 when the circuit screen starts the leg, as the game always had it.
    bool nextLeg = false;
    // Car and looks; unset keeps what the save record holds.
    std::optional<int> car = {}, color = {}, wheel = {}, decal = {};
    std::optional<int> controls = {};        // control scheme 1-6
    std::optional<std::uint32_t> seed = {};  // seeds shell::randomInt for the race's draws
    BattleShortcuts battle = {};             // `--boss-fight`, `--boss-second-form`, `--boss-win`
};

// "18", "18:mirror", "4:normal:holo", "1::tutorial", "3:normal:holo-blue", "9::battle-white"; nullopt
// and `error` when the text is not a race.
std::optional<RaceSetup> parseRaceArg(const std::string& text, std::string* error = nullptr);

// Writes the race fields of the set-up and nothing else; no file is read. Every field a race or the
// results read is written afresh (the kind's flags, style, level, circuit, the ghost car of a developer
// race or a Grand Prix boss, empty ghost lists, no `bossTime`), then the player's car, looks, controls
// and seed when given, and the battle shortcuts; the catalogues the menu's load would have filled, when still
// empty.
void writeRaceFields(const RaceSetup& setup, Globals& g);

// Why an opponent could not be set. The race fields it would have written are left as they were.
struct LaunchError {
    enum class Reason { NoOwnGhost, DamagedOwnGhost, RunRefused } reason;
    std::string why;  // for the log: the file or row and what is wrong with it
};
struct LaunchResult {
    std::optional<LaunchError> error;
    explicit operator bool() const { return !error; }
};

// The own record ghost of `level` and `style` from the account's save file: both lists pass the run
// checks, the car list names car 1-5, colour 1-25, wheel 1-20 and decal 1-20 (1 when it has none). Sets
// the ghost lists, `selfGhostCarTable`, the ghost car and `bossTime` (the record of the style).
LaunchResult readOwnGhost(Globals& g, int level, RaceStyle style);

// The rival run "ais/<level>/<kind>/<run>.txt" (checked) as the ghost opponent: its lists and `bossTime`,
// its time times the Xtreme factor of the race (`ghostBossLevel`'s circuit; none on the Developer
// Circuit). A developer run's car fields replace the preset; one out of range refuses the run.
LaunchResult loadRivalRun(Globals& g, int level, const std::string& kind, int run);

// The opponent the set-up's kind takes after `writeRaceFields`: the own ghost (Practice), the boss's
// run (Boss), the developer's (Developer); nothing for the others.
LaunchResult loadOpponent(const RaceSetup& setup, Globals& g);

// `writeRaceFields`, then `loadOpponent`; an opponent that cannot be read is logged and the race runs
// without it (the command line's and the tools' races).
void applyRaceSetup(const RaceSetup& setup, Globals& g);

// The Grand Prix boss car of a circuit: car, colour, wheel, decal.
struct GhostCar {
    int car = 0, color = 0, wheel = 0, decal = 0;
};
GhostCar grandPrixBossCar(int circuit, bool nextLeg = false);
// The developer's car when the run file names none.
inline constexpr GhostCar kDeveloperCar{3, 1, 20, 1};
// The boss's run kind of a circuit: "bossRed", "bossBlue", "bossWhite".
std::string bossRunKind(int circuit);
void setGhostCar(Globals& g, const GhostCar& car);

// Applies the set-up and enters `game` (removing a race scene still loaded, so the race loads afresh).
void startRace(const RaceSetup& setup, double fadeMs = 500);

// Once start-up has decided between sign-in and menu, starts the race instead (for --race).
void startRaceAfterStartUp(const RaceSetup& setup);
// `--the-choice`: the race started after start-up counts "The Choice" as earned and switched on (first place
// everywhere, `choiceChecked`), so that Restart asks it (screenshots). Nothing is saved.
void earnTheChoiceForTheStartRace(bool on);

}  // namespace qv::launch
