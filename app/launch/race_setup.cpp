// The race fields a launch writes, and the command line's --race.
#include "app/launch/race_setup.hpp"

#include <algorithm>
#include <sstream>
#include <vector>

#include "app/shell/shell_state.hpp"
#include "app/state/catalogues.hpp"
#include "levels/level_facts.hpp"

namespace qv::launch {

namespace {

// Parses a race given as text into a RaceSetup, and writes a RaceSetup into the globals. The
// parser takes level, style and kind in that order, because the meaning of "boss" depends on the
// level and a mode race's circuit on the style; the first bad part ends it. The writer clears the
// race flags before it sets those of one kind, so that nothing carries over from the last race,
// and applies the player's own choices last. It clamps level and circuit itself, since a set-up
// need not come from the parser.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) out.push_back(part);
    // getline yields nothing after a trailing separator, so "9:" would count as one part; the
    // empty second part is added here. Empty text gives no parts at all.
    if (!s.empty() && s.back() == sep) out.push_back("");
    return out;
}

// Callers write `return fail(...), std::nullopt`: the comma operator runs this for its message,
// drops the bool and yields nullopt. A null `error` is allowed.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

std::optional<RaceSetup> parseRaceArg(const std::string& text, std::string* error) {
    RaceSetup s;
    auto parts = split(text, ':');
    if (parts.empty() || parts.size() > 3) return fail(error, "expected LEVEL[:STYLE[:KIND]]"), std::nullopt;
    // "9:boss" is short for "9::boss": a second part that names no style but a kind is the kind.
    if (parts.size() == 2 && (parts[1] == "boss" || parts[1] == "battle")) parts = {parts[0], "", parts[1]};
    char* end = nullptr;
    const long level = std::strtol(parts[0].c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "9x" leaves `end` on the 'x' and is
    // refused. A number too big for long comes back as the type's limit and fails the range test.
    if (parts[0].empty() || *end != '\0' || level < 1 || level > kLevelCount)
        return fail(error, "the level must be 1 to 18"), std::nullopt;
    s.level = static_cast<int>(level);
    if (parts.size() >= 2 && !parts[1].empty()) {
        const std::string& st = parts[1];
        if (st == "normal")
            s.style = RaceStyleKind::Normal;
        else if (st == "mirror")
            s.style = RaceStyleKind::Mirror;
        else if (st == "invert")
            s.style = RaceStyleKind::Invert;
        else if (st == "rotation")
            s.style = RaceStyleKind::Rotation;
        else
            return fail(error, "the style must be normal, mirror, invert or rotation"), std::nullopt;
    }
    if (parts.size() == 3 && !parts[2].empty()) {
        std::string kind = parts[2];
        int circuit = 0;
        // Something must stand before the suffix, so "-red" alone stays a kind and is refused
        // below. "holo-blue" becomes circuit 2 and kind "holo".
        for (auto [suffix, c] : {std::pair{"-red", 1}, {"-blue", 2}, {"-white", 3}})
            if (kind.size() > std::string(suffix).size() && kind.ends_with(suffix)) {
                circuit = c;
                kind.resize(kind.size() - std::string(suffix).size());
            }
        // "boss" is the one word that depends on the level: "9:boss" becomes a Battle, "4:boss" a
        // Boss race.
        if (kind == "practice")
            s.kind = RaceKind::Practice;
        else if (kind == "holo")
            s.kind = RaceKind::Holo;
        else if (kind == "mode")
            s.kind = RaceKind::Mode;
        else if (kind == "boss")
            s.kind = isBossLevel(s.level) ? RaceKind::Battle : RaceKind::Boss;
        else if (kind == "battle")
            s.kind = RaceKind::Battle;
        else if (kind == "developer")
            s.kind = RaceKind::Developer;
        else if (kind == "tutorial")
            s.kind = RaceKind::Tutorial;
        else
            return fail(error, "the kind must be practice, holo, mode, boss, battle, developer or tutorial"),
                   std::nullopt;
        // A mode race's circuit follows its style unless named.
        if (circuit == 0 && s.kind == RaceKind::Mode)
            circuit = s.style == RaceStyleKind::Invert ? 2 : s.style == RaceStyleKind::Rotation ? 3 : 1;
        // 0 still means that no suffix was given. A mode race has its circuit by now:
        // "4:invert:mode" arrives here with 2.
        s.circuit = circuit == 0 ? 1 : circuit;
        // Only the word "battle" can fail here, since "boss" turns into a Battle on boss levels
        // alone.
        if (s.kind == RaceKind::Battle && !isBossLevel(s.level))
            return fail(error, "boss battles are on levels 9 and 18"), std::nullopt;
        if (s.kind == RaceKind::Tutorial && s.level != 1)
            return fail(error, "the tutorial is level 1"), std::nullopt;
    }
    return s;
}

void writeRaceFields(const RaceSetup& s, Globals& g) {
    if (g.colorTable.empty()) setPaintCatalogues(g);
    // One call fills both tables, so either being empty refills the two.
    if (g.letterTable.empty() || g.rankTable.empty()) setRankAndLetterCatalogues(g);
    g.currentLevel = std::clamp(s.level, 1, kLevelCount);
    g.soloLevel = g.ghostLevel = g.mirrorLevel = g.invertLevel = g.rotationLevel = false;
    g.holoRace = g.redHolo = g.blueHolo = g.whiteHolo = false;
    g.bossLevel = g.bossBattle = g.grandPrixLevel = g.developerRace = g.challengeRace = g.selfGhostRace =
        false;
    // 0 stands for no circuit, which also keeps loadRivalRun from applying an Xtreme factor unless
    // a kind sets one below.
    g.ghostBossLevel = 0;
    g.bossTime.reset();
    g.playingOpp = false;
    g.tutorialOn = false;
    g.challengeData.friendsGhostTable = Json::array();
    g.challengeData.friendsGhostTable2 = Json::array();
    g.selfGhostCarTable = Json::array();
    setGhostCar(g, {});

    const int circuit = std::clamp(s.circuit, 1, 3);
    RaceStyleKind style = s.style;
    // The circuit wins over the style asked for: "4:invert:mode-white" runs in Rotation.
    if (s.kind == RaceKind::Mode)
        style = circuit == 1   ? RaceStyleKind::Mirror
                : circuit == 2 ? RaceStyleKind::Invert
                               : RaceStyleKind::Rotation;
    g.mirrorLevel = style == RaceStyleKind::Mirror;
    g.invertLevel = style == RaceStyleKind::Invert;
    g.rotationLevel = style == RaceStyleKind::Rotation;
    static const char* styles[] = {"Normal", "Mirror", "Invert", "Rotation"};
    // Indexed by the enum's value, so the names must stay in the enum's order.
    g.challengeData.raceStyle = styles[static_cast<int>(style)];

    switch (s.kind) {
        case RaceKind::Plain:
            g.soloLevel = true;
            break;
        case RaceKind::Practice:
            g.soloLevel = g.ghostLevel = g.selfGhostRace = true;
            break;
        case RaceKind::Holo:
        case RaceKind::Mode:
            // Holo and mode races set the same fields here; only the style chosen above tells them
            // apart.
            g.holoRace = true;
            g.redHolo = circuit == 1;
            g.blueHolo = circuit == 2;
            g.whiteHolo = circuit == 3;
            g.ghostBossLevel = circuit;
            break;
        case RaceKind::Boss:
            g.bossLevel = g.grandPrixLevel = g.selfGhostRace = true;
            g.ghostBossLevel = circuit;
            setGhostCar(g, grandPrixBossCar(circuit, s.nextLeg));
            break;
        case RaceKind::Battle:
            // No ghost car is set, so it stays at the zeros written above, and loadOpponent reads
            // no run for this kind.
            g.bossLevel = g.bossBattle = g.selfGhostRace = true;
            g.ghostBossLevel = circuit;
            break;
        case RaceKind::Developer:
            g.bossLevel = g.developerRace = g.selfGhostRace = true;
            setGhostCar(g, kDeveloperCar);
            break;
        case RaceKind::Tutorial:
            g.tutorialOn = g.soloLevel = true;
            break;
        case RaceKind::Challenge:
            g.challengeRace = true;
            break;
    }

    if (s.car) g.CAR_SELECTION = std::clamp(*s.car, 1, 5);
    // The looks belong to the selected car, so the selection has to be written first. The clamp
    // also covers a stored selection when the set-up names no car.
    CarStats& stats = g.carTable(std::clamp(g.CAR_SELECTION, 1, 5));
    if (s.color) stats.CAR_COLOR = *s.color;
    if (s.wheel) stats.WHEEL = *s.wheel;
    if (s.decal) stats.DECAL = *s.decal;
    if (s.controls) g.collectTable.currentControls = std::clamp(*s.controls, 1, 6);
    if (s.seed) shell::shellState().random.seed(*s.seed);
    // Written even when the set-up has no shortcuts, which clears those of an earlier race.
    g.battleShortcuts = s.battle;
}

}  // namespace qv::launch
