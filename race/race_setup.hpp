// Choosing a race: the race fields the launchers write, and `quorvex --race LEVEL[:STYLE[:KIND]]`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/state/globals.hpp"
#include "engine/display/geometry.hpp"

namespace qv::race {

enum class RaceStyleKind { Normal, Mirror, Invert, Rotation };

enum class RaceKind {
    Plain,      // a race of its own (the menu's Test Race)
    Practice,   // against the own record ghost
    Holo,       // three recorded rivals of a circuit
    Mode,       // the circuit's mode race against three rivals
    Boss,       // a Grand Prix leg against the circuit's boss ghost
    Battle,     // the boss battle of level 9 or 18
    Developer,  // the Developer Circuit
    Tutorial,   // the level-1 tutorial
};

struct RaceSetup {
    int level = 1;
    RaceStyleKind style = RaceStyleKind::Normal;
    RaceKind kind = RaceKind::Plain;
    int circuit = 1;  // 1 Red, 2 Blue, 3 White (holo, mode, boss and battle races)
    // Car and looks; unset keeps what the save record holds.
    std::optional<int> car = {}, color = {}, wheel = {}, decal = {};
    std::optional<int> controls = {};        // control scheme 1-6
    std::optional<std::uint32_t> seed = {};  // seeds shell::randomInt for the race's draws
};

// "18", "18:mirror", "4:normal:holo", "1::tutorial", "3:normal:holo-blue", "9::battle-white"; nullopt
// and `error` when the text is not a race.
std::optional<RaceSetup> parseRaceArg(const std::string& text, std::string* error = nullptr);

// Writes the race fields as the launchers do (and the catalogues the menu's load would have filled, when
// they are still empty). Reads the boss and developer ghosts from the run files when the kind needs one.
void applyRaceSetup(const RaceSetup& setup, Globals& g);

// Applies the set-up and enters `game` (removing a race scene still loaded, so the race loads afresh).
void startRace(const RaceSetup& setup, double fadeMs = 500);

// Once start-up has decided between sign-in and menu, starts the race instead (for --race).
void startRaceAfterStartUp(const RaceSetup& setup);
// `--the-choice`: the race started after start-up counts "The Choice" as earned and switched on (first place
// everywhere, `choiceChecked`), so that Restart asks it (screenshots). Nothing is saved.
void earnTheChoiceForTheStartRace(bool on);
// `--car-at X,Y` (repeatable): every race sets its car down, still, at each point in turn, a second of
// running race apart, the first a second after GO (a cut-scene that holds the car does not count), so that
// a screenshot can show a place the car would take long to reach. Empty: off.
void setCarDownAfterGo(const std::vector<engine::Vec2>& points);

}  // namespace qv::race
