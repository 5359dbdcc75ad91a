// Race set-up: the launchers' race fields, and the command line's --race.
#include "race/race_setup.hpp"

#include <algorithm>
#include <sstream>
#include <vector>

#include "app/save/ghost_rows.hpp"
#include "app/save/save_store.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/core/frame_hooks.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/body.hpp"
#include "engine/scene/scene_manager.hpp"
#include "levels/level_facts.hpp"
#include "race/ghost_file.hpp"
#include "race/race_context.hpp"

namespace qv::race {

namespace {

// Turns a race request into the flags and ghost data of the shared table, then opens the race
// scene. `parseRaceArg` checks a text such as "9:mirror:holo" and gives a `RaceSetup`;
// `applyRaceSetup` clears what the last race left in the table and sets what the new kind needs,
// reading ghosts from run files or the save file. `startRace` applies a set-up and fades to the
// scene, and `startRaceAfterStartUp` holds it back until the login or menu scene is up.
// `setCarDownAfterGo` works apart from these, through a race extension that moves the car during a
// race.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) out.push_back(part);
    // `getline` gives no part after a closing separator, so "9:" would yield only "9"; this adds
    // the empty second part. An empty text yields no parts at all, which the parser refuses.
    if (!s.empty() && s.back() == sep) out.push_back("");
    return out;
}

// Lets a caller report and return in one statement. `error` may be null when the reason isn't
// wanted.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Gives the circuit's part of the ghost kind, so circuit 2 makes "bossBlue". Any number other than
// 2 and 3 counts as red.
const char* circuitName(int c) {
    return c == 2 ? "Blue" : c == 3 ? "White" : "Red";
}

// A boss or developer ghost from its run file; leaves the race without a ghost when the file is refused.
void loadGhost(Globals& g, const std::string& kind, int carNo) {
    GhostResult r = readAiGhostFile(g.currentLevel, kind, 1);
    if (!r) {
        engine::log::warn("race: " + r.error + "; racing without the ghost");
        return;
    }
    // Reached only with an accepted run. After a refusal the empty tables and zeroed car fields
    // from `applyRaceSetup` stay, which is how the race goes on without a ghost.
    g.challengeData.friendsGhostTable = r.run->ghostTable;
    g.challengeData.friendsGhostTable2 = r.run->ghostTable2;
    g.bossTime = *r.run->timeComplete;
    // `carNo` is used only when the run names no car; missing colour, wheel and decal fall back to
    // 1.
    g.ghostCarSelection = r.run->carSelection.value_or(carNo);
    g.ghostCarColor = r.run->carColor.value_or(1);
    g.ghostCarWheel = r.run->carWheel.value_or(1);
    g.ghostCarDecal = r.run->carDecal.value_or(1);
}

// The own record ghost of the level and style from the save file, when the file and a record exist.
void loadOwnGhost(Globals& g, RaceStyle style) {
    auto& store = saveStore();
    if (!store.saveFileExists(g.email)) return;
    auto rows1 = store.readGhostRow(g.currentLevel, GhostPart::Samples);
    auto rows2 = store.readGhostRow(g.currentLevel, GhostPart::Samples2);
    auto carRow = store.readGhostRow(g.currentLevel, GhostPart::Car);
    // Both sample parts are needed, and each must have an entry for the style, before anything is
    // written. The car row is optional: without it the samples are still used and the ghost's car
    // fields stay 0.
    if (!rows1 || !rows2) return;
    auto a = ghostFor(rows1.value(), style), b = ghostFor(rows2.value(), style);
    if (!a || !b) return;
    g.challengeData.friendsGhostTable = *a;
    g.challengeData.friendsGhostTable2 = *b;
    if (carRow) {
        // Takes an array of at least four entries in the order car, colour, wheel, decal. An entry
        // that isn't a number becomes 0, so [2, "x", 1, 3] is read as 2, 0, 1, 3.
        if (auto c = ghostFor(carRow.value(), style); c && c->is_array() && c->size() >= 4) {
            auto at = [&](std::size_t i) { return (*c)[i].is_number() ? (*c)[i].get<int>() : 0; };
            g.ghostCarSelection = at(0);
            g.ghostCarColor = at(1);
            g.ghostCarWheel = at(2);
            g.ghostCarDecal = at(3);
        }
    }
}

}  // namespace

// Gives no value on the first part that doesn't fit, with the reason in `error`. An omitted or
// empty style or kind keeps the default of `RaceSetup`.
std::optional<RaceSetup> parseRaceArg(const std::string& text, std::string* error) {
    RaceSetup s;
    auto parts = split(text, ':');
    if (parts.empty() || parts.size() > 3) return fail(error, "expected LEVEL[:STYLE[:KIND]]"), std::nullopt;
    // "9:boss" is short for "9::boss": a second part that names no style but a kind is the kind.
    if (parts.size() == 2 && (parts[1] == "boss" || parts[1] == "battle")) parts = {parts[0], "", parts[1]};
    char* end = nullptr;
    // `end` must reach the end of the text, so "12x" is refused although 12 could be read. A
    // number too large for a long comes back as the largest or smallest long and fails the range
    // check.
    const long level = std::strtol(parts[0].c_str(), &end, 10);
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
        // Cuts a circuit suffix off the kind: "mode-blue" becomes kind "mode" with circuit 2. The
        // length test keeps a bare "-red" whole, so it is refused as an unknown kind.
        for (auto [suffix, c] : {std::pair{"-red", 1}, {"-blue", 2}, {"-white", 3}})
            if (kind.size() > std::string(suffix).size() && kind.ends_with(suffix)) {
                circuit = c;
                kind.resize(kind.size() - std::string(suffix).size());
            }
        // "boss" has two meanings: on a boss level it is the battle, on the others a race against
        // the boss's ghost.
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
        // A kind without a circuit gets red, except a mode race: "5:invert:mode" has already been
        // given 2 by its style, while "5:invert:mode-white" keeps the named 3.
        s.circuit = circuit == 0 ? 1 : circuit;
        // Tested on the resolved kind. "boss" has become a battle only where one exists, so only
        // an explicit "battle" can fail here.
        if (s.kind == RaceKind::Battle && !isBossLevel(s.level))
            return fail(error, "boss battles are on levels 9 and 18"), std::nullopt;
        if (s.kind == RaceKind::Tutorial && s.level != 1)
            return fail(error, "the tutorial is level 1"), std::nullopt;
    }
    return s;
}

// Clears the flags of all kinds first and then sets those of one, so nothing of the race before
// can mix into this one. Levels and circuits are clamped because a launcher's set-up need not have
// gone through the parser.
void applyRaceSetup(const RaceSetup& s, Globals& g) {
    if (g.colorTable.empty()) setPaintCatalogues(g);
    if (g.letterTable.empty() || g.rankTable.empty()) setRankAndLetterCatalogues(g);
    g.currentLevel = std::clamp(s.level, 1, kLevelCount);
    g.soloLevel = g.ghostLevel = g.mirrorLevel = g.invertLevel = g.rotationLevel = false;
    g.holoRace = g.redHolo = g.blueHolo = g.whiteHolo = false;
    g.bossLevel = g.bossBattle = g.grandPrixLevel = g.developerRace = g.challengeRace = g.selfGhostRace =
        false;
    g.ghostBossLevel = 0;
    g.bossTime.reset();
    g.playingOpp = false;
    g.tutorialOn = false;
    g.challengeData.friendsGhostTable = Json::array();
    g.challengeData.friendsGhostTable2 = Json::array();
    g.ghostCarSelection = g.ghostCarColor = g.ghostCarWheel = g.ghostCarDecal = 0;

    RaceStyleKind style = s.style;
    const int circuit = std::clamp(s.circuit, 1, 3);
    // In a mode race the circuit decides and the given style is overruled: circuit 3 makes
    // Rotation even when the set-up says Invert.
    if (s.kind == RaceKind::Mode)
        style = circuit == 1   ? RaceStyleKind::Mirror
                : circuit == 2 ? RaceStyleKind::Invert
                               : RaceStyleKind::Rotation;
    g.mirrorLevel = style == RaceStyleKind::Mirror;
    g.invertLevel = style == RaceStyleKind::Invert;
    g.rotationLevel = style == RaceStyleKind::Rotation;
    // Indexed by the enum's value, so `RaceStyleKind` must keep the order Normal, Mirror, Invert,
    // Rotation.
    static const char* styles[] = {"Normal", "Mirror", "Invert", "Rotation"};
    g.challengeData.raceStyle = styles[static_cast<int>(style)];

    switch (s.kind) {
        case RaceKind::Plain:
            g.soloLevel = true;
            break;
        case RaceKind::Practice:
            g.ghostLevel = true;
            g.selfGhostRace = true;
            // The style passes from one enum to the other by number, so both must number their
            // styles alike; otherwise the ghost of another style would be loaded.
            loadOwnGhost(g, static_cast<RaceStyle>(static_cast<int>(style)));
            break;
        case RaceKind::Holo:
        case RaceKind::Mode:
            g.holoRace = true;
            g.redHolo = circuit == 1;
            g.blueHolo = circuit == 2;
            g.whiteHolo = circuit == 3;
            break;
        case RaceKind::Boss:
            g.bossLevel = true;
            g.grandPrixLevel = true;
            g.ghostBossLevel = circuit;
            // The last argument is the car for a run file that names none: 2 for red, 4 for blue,
            // 5 for white.
            loadGhost(g, std::string("boss") + circuitName(circuit), circuit == 1 ? 2 : circuit == 2 ? 4 : 5);
            break;
        case RaceKind::Battle:
            // A battle sets the boss flags but loads no ghost, so the ghost tables stay empty.
            g.bossLevel = true;
            g.bossBattle = true;
            g.ghostBossLevel = circuit;
            break;
        case RaceKind::Developer:
            g.bossLevel = true;
            g.developerRace = true;
            loadGhost(g, "developer", 1);
            break;
        case RaceKind::Tutorial:
            g.tutorialOn = true;
            break;
    }

    if (s.car) g.CAR_SELECTION = std::clamp(*s.car, 1, 5);
    // A reference into the shared table, so the choices below change that car's own record and
    // last beyond this race. They go to the car just selected, which is why the selection comes
    // first.
    CarStats& stats = g.carTable(std::clamp(g.CAR_SELECTION, 1, 5));
    if (s.color) stats.CAR_COLOR = *s.color;
    if (s.wheel) stats.WHEEL = *s.wheel;
    if (s.decal) stats.DECAL = *s.decal;
    if (s.controls) g.collectTable.currentControls = std::clamp(*s.controls, 1, 6);
    // A fixed seed makes the draws from the shell's shared random source repeat from run to run.
    if (s.seed) shell::shellState().random.seed(*s.seed);
}

// The set-up is applied before any scene change, as the race reads the table when its create loads
// the level.
void startRace(const RaceSetup& setup, double fadeMs) {
    applyRaceSetup(setup, globals());
    auto& scenes = engine::SceneManager::current();
    // A running race can't simply be faded to again, so the way leads through the `restart` scene.
    if (scenes.currentName() == "game") {
        shell::gotoFade("restart", fadeMs);
        return;
    }
    // A `game` scene still loaded from an earlier race is removed, so that going there runs create
    // with the new set-up.
    if (scenes.isLoaded("game")) scenes.removeScene("game");
    shell::gotoFade("game", fadeMs);
}

namespace {
bool gEarnTheChoice = false;
}  // namespace

void earnTheChoiceForTheStartRace(bool on) {
    gEarnTheChoice = on;
}

// Puts the car down at one point after another in every race from now on, until it is called with
// an empty list, which takes the extension away.
void setCarDownAfterGo(const std::vector<engine::Vec2>& points) {
    if (points.empty()) return removeRaceExtension("carSetDowns");
    addRaceExtension("carSetDowns", [points](RaceContext& c) {
        c.hooks.afterWorld.push_back([points](RaceContext& r) {
            RaceContext* rc = &r;
            // Made when the hook runs, so each race counts from 0. It is shared because the
            // listener is stored as a copyable function and its copies must count together.
            auto frames = std::make_shared<int>(0);
            r.addFrameListener([rc, points, frames](const engine::FrameEvent&) {
                // Only the frames of a running race count, so a cut-scene holding the car is waited out.
                const Globals& g = globals();
                // Waits until the race runs, the car is out of a portal and its body is built.
                // With two points the count ends at 121, after which the listener does nothing.
                if (g.gameIsActive != 1 || g.inPortal || !rc->bodyPhys ||
                    *frames > 60 * static_cast<int>(points.size()))
                    return;
                // Every 60th counted frame takes the next point: frame 60 uses `points[0]` and
                // frame 120 uses `points[1]`. Frame 0 is left out, as it would give index -1.
                if (*frames % 60 == 0 && *frames > 0) {
                    const engine::Vec2 at = points[static_cast<std::size_t>(*frames / 60 - 1)];
                    // The shift is measured at the body and applied to the wheels too, so the
                    // three keep their places relative to each other and the joints aren't pulled
                    // apart.
                    const double dx = at.x - rc->bodyGroup->x, dy = at.y - rc->bodyGroup->y;
                    for (const GroupPtr& p : {rc->bodyGroup, rc->backWheel, rc->frontWheel})
                        p->x += dx, p->y += dy;
                    // Without this the car would carry its old speed and spin on to the new spot.
                    for (const auto& b : {rc->bodyPhys, rc->backWheelPhys, rc->frontWheelPhys})
                        if (b) b->setLinearVelocity(0, 0), b->setAngularVelocity(0);
                }
                ++*frames;
            });
        });
    });
}

void startRaceAfterStartUp(const RaceSetup& setup) {
    // The hook has to remove itself, but its id is known only once `add` returns. The shared
    // number lets the callback read the id that is stored after its own creation.
    auto id = std::make_shared<engine::FrameHooks::Id>(0);
    *id = engine::FrameHooks::instance().add(engine::FramePhase::EnterFrame, [setup, id](double) {
        const std::string now = engine::composer::currentName();
        if (now != "login" && now != "menu") return;
        // Removed before the race starts, so it fires once even though `login` or `menu` stays the
        // current scene while the fade runs.
        engine::FrameHooks::instance().remove(*id);
        // After the sign-in read the save file, so the read does not undo it.
        if (gEarnTheChoice) globals().collectTable.gotAllFirst = globals().collectTable.choiceChecked = true;
        startRace(setup);
    });
}

}  // namespace qv::race
