// Next Race: the set-up of the race after the one just run, through the launch, with its opponent read
// before anything changes.
#include <algorithm>
#include <string>

#include "app/launch/race_setup.hpp"
#include "app/shell/shell_state.hpp"
#include "results/outcome.hpp"
#include "results/outcome_rules.hpp"

namespace qv::results {

using namespace detail;

namespace {

// The race after the one just run on `level`; nullopt when no row names one (a challenge race).
std::optional<launch::RaceSetup> nextRace(const Globals& g, int level) {
    using launch::RaceKind;
    const RaceStyle style =
        raceStyleFromName(g.challengeData.raceStyle.value_or("")).value_or(RaceStyle::Normal);
    if (g.ghostLevel)
        return launch::RaceSetup{.level = level + 1, .style = style, .kind = RaceKind::Practice};
    if (g.soloLevel) return launch::RaceSetup{.level = level + 1, .style = style, .kind = RaceKind::Plain};
    if (g.developerRace) return launch::RaceSetup{.level = level + 1, .kind = RaceKind::Developer};
    if (g.holoRace && !isModeRace(g)) {
        const int circuit = std::max(1, holoCircuit(g));
        // The last holo race of a cup leads to the mode race of its first level, a boss level's to its own.
        if (isCupEnd(level) || level == 9 || level == 18)
            return launch::RaceSetup{.level = isCupEnd(level) ? cupFirst(level) : level,
                                     .kind = RaceKind::Mode,
                                     .circuit = circuit};
        return launch::RaceSetup{.level = level + 1, .kind = RaceKind::Holo, .circuit = circuit};
    }
    if (isModeRace(g)) {
        const int circuit = g.mirrorLevel ? 1 : g.invertLevel ? 2 : 3;
        return launch::RaceSetup{.level = level + 1, .kind = RaceKind::Mode, .circuit = circuit};
    }
    if (g.bossLevel)
        return launch::RaceSetup{.level = level + 1,
                                 .kind = RaceKind::Boss,
                                 .circuit = std::clamp(g.ghostBossLevel, 1, 3),
                                 .run = shell::randomInt(1, 4),
                                 .nextLeg = true};
    return std::nullopt;
}

SetupError errorText(const launch::LaunchError& e, int level) {
    using Reason = launch::LaunchError::Reason;
    const std::string lv = std::to_string(level);
    switch (e.reason) {
        case Reason::NoOwnGhost:
            return {"No Ghost Data",
                    "There is no ghost of this style on Level " + lv + " yet. Set a record there first."};
        case Reason::DamagedOwnGhost:
            return {"No Ghost Data", "The stored ghost of Level " + lv + " is damaged and cannot be raced."};
        case Reason::RunRefused:
            break;
    }
    return {"Race Data Missing",
            "The next race's rival run could not be read, so it cannot start.\n\n" + e.why};
}

}  // namespace

std::optional<SetupError> setUpNextRace(Globals& g) {
    const int level = g.currentLevel;
    const std::optional<launch::RaceSetup> next = nextRace(g, level);
    if (!next) return std::nullopt;
    if (next->level < 1 || next->level > kLevelCount)
        return SetupError{"Race Data Missing",
                          "There is no level after Level " + std::to_string(level) + "."};
    // Worked on a copy of the race fields: a next race without its opponent changes nothing.
    const RaceSetupFields before = g;
    launch::writeRaceFields(*next, g);
    if (launch::LaunchResult r = launch::loadOpponent(*next, g); !r) {
        static_cast<RaceSetupFields&>(g) = before;
        return errorText(*r.error, next->level);
    }
    return std::nullopt;
}

}  // namespace qv::results
