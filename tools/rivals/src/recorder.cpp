#include "recorder.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/launch/race_setup.hpp"
#include "app/shell/restart_scenes.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/core/log.hpp"
#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "garage/stat_rules.hpp"
#include "levels/level_library.hpp"
#include "player.hpp"
#include "race/level_objects.hpp"
#include "race/race_context.hpp"
#include "race/race_harness.hpp"
#include "race/race_scene.hpp"
#include "select/circuits.hpp"

namespace rivals {

namespace {

// What `raceFinished` is handed when the race hands over.
struct HandOver {
    bool reached = false;
    std::optional<double> levelTime;
    std::string ghostTable, ghostTable2;
    int coins = 0;
    bool bossWon = false;
    int bossHits = 0;
};

// Stands in for the results scene: takes the hand-over as the results scene would read it.
class HandOverScene : public engine::Scene {
  public:
    explicit HandOverScene(std::shared_ptr<HandOver> out) : out_(std::move(out)) {}
    void create(engine::SceneEvent&) override {
        const qv::Globals& g = qv::globals();
        out_->reached = true;
        out_->levelTime = g.levelTime;
        out_->ghostTable = g.ghostTable.dump();
        out_->ghostTable2 = g.ghostTable2.dump();
        out_->coins = g.coinsCollected;
        out_->bossWon = g.bossBattleWon;
        // The race scene is taken down only after this scene shows, so its count can still be read.
        if (const auto* r = qv::race::currentRace()) out_->bossHits = r->pigHit;
    }

  private:
    std::shared_ptr<HandOver> out_;
};

std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

qv::launch::RaceStyleKind styleKind(Style s) {
    switch (s) {
        case Style::Mirror:
            return qv::launch::RaceStyleKind::Mirror;
        case Style::Invert:
            return qv::launch::RaceStyleKind::Invert;
        case Style::Rotation:
            return qv::launch::RaceStyleKind::Rotation;
        default:
            return qv::launch::RaceStyleKind::Normal;
    }
}

// The recorder's car in the garage of a fresh shared state.
void equipCar(const RaceOrder& o) {
    qv::Globals& g = qv::globals();
    g.CAR_SELECTION = o.car;
    qv::CarStats& car = g.carTable(o.car);
    car = qv::defaultCarTable(o.car);
    if (o.stats)
        for (int k = 0; k < qv::garage::kStatCount; ++k) {
            const auto stat = static_cast<qv::garage::Stat>(k);
            const int level = (*o.stats)[static_cast<std::size_t>(k)];
            qv::garage::rawField(car, stat) = qv::garage::rawAtLevel(o.car, stat, level);
            qv::garage::maxField(car, stat) = level;
        }
    if (o.rawStats) {
        const auto& v = *o.rawStats;
        car.TOP_SPEED = v[0], car.JUMP_POWER = v[1], car.WHEEL_STICKY = v[2], car.CAR_WEIGHT = v[3],
        car.ACCEL_RATE = v[4];
    }
    car.NITRO_TANK = std::max(1, o.surges);
    car.NITRO_FILL = o.surges;
}

}  // namespace

RaceOrder orderFor(const RunId& id) {
    RaceOrder o;
    o.level = id.level;
    const std::string& k = id.kind;
    if (k == "mirror")
        o.style = Style::Mirror;
    else if (k == "invert")
        o.style = Style::Invert;
    else if (k == "rotation")
        o.style = Style::Rotation;
    auto circuitCar = [&](int circuit) {
        static const int cars[] = {2, 4, 5};
        o.car = cars[circuit - 1];
        o.color = circuit;
    };
    if (k == "normalRed" || k == "mirror")
        circuitCar(1);
    else if (k == "normalBlue" || k == "invert")
        circuitCar(2);
    else if (k == "normalWhite" || k == "rotation")
        circuitCar(3);
    else if (k.rfind("boss", 0) == 0) {
        const int circuit = k == "bossRed" ? 1 : k == "bossBlue" ? 2 : 3;
        const auto car = qv::launch::grandPrixBossCar(circuit);
        o.car = car.car, o.color = car.color, o.wheel = car.wheel, o.decal = car.decal;
    } else if (k == "developer") {
        const CarPreset p;
        o.car = p.selection, o.color = p.color, o.wheel = p.wheel, o.decal = p.decal;
    }
    return o;
}

Recording record(const RaceOrder& o, const std::filesystem::path& root) {
    Recording out;
    const std::filesystem::path src =
        root / "levels" / "src" / ("level" + std::to_string(o.level) + ".jsonc");
    levelgen::Track track;
    try {
        track = levelgen::buildTrack(nlohmann::json::parse(readText(src), nullptr, true, true));
    } catch (const std::exception& e) {
        out.why = src.string() + ": " + e.what();
        return out;
    }

    // The race's own warnings (a missing picture, a sound) are not the recording's: they are counted
    // elsewhere; a recorder that printed them 858 times would hide its own messages.
    auto previous = engine::log::setSink([](engine::log::Level, std::string_view) {});
    struct Restore {
        engine::log::Sink sink;
        ~Restore() { engine::log::setSink(sink); }
    } restore{previous};

    engine::testing::HarnessOptions opt;
    opt.resourceDir = root.string();
    auto h = qv::race::newRaceHarness(opt);
    equipCar(o);
    auto& scenes = engine::SceneManager::current();
    qv::shell::registerRestartScenes();
    auto handOver = std::make_shared<HandOver>();
    scenes.registerScene("raceFinished", [handOver] { return std::make_unique<HandOverScene>(handOver); });

    qv::launch::RaceSetup setup;
    setup.level = o.level;
    setup.style = styleKind(o.style);
    setup.kind = qv::launch::RaceKind::Plain;  // a practice run: soloLevel, factor 1, no rival
    if (o.battle) setup.kind = qv::launch::RaceKind::Battle, setup.circuit = 1;
    setup.car = o.car, setup.color = o.color, setup.wheel = o.wheel, setup.decal = o.decal;
    setup.seed = 1;
    qv::launch::applyRaceSetup(setup, qv::globals());
    // The Choice against the level's own gravity, as the level select's popup takes it. The layouts are the
    // process's: the level's own gravity goes back once the race is over.
    struct OwnGravity {
        int level = 0;
        ~OwnGravity() {
            if (level) qv::LevelLibrary::shared().restoreGravity(level);
        }
    } ownGravity;
    if (o.choice) {
        const auto& sh = qv::shell::shellState();
        auto& lib = qv::LevelLibrary::shared({sh.W, sh.H});
        ownGravity.level = o.level;
        qv::globals().playingOpp =
            lib.chooseGravity(o.level, qv::defaultGravityType(o.level) == "zero" ? "norm" : "zero");
    }
    engine::composer::gotoScene("game");
    h->frames(1);
    qv::race::RaceContext* race = qv::race::currentRace();
    if (!race || !race->levelLoad) {
        out.why = "the race did not load";
        return out;
    }
    out.startMode = race->gravityMode;
    out.laps = race->numLaps;
    // Each switch of gravity, put down to the gate nearest the car (the sensor it crossed stands on that
    // gate's edge).
    std::string mode = race->gravityMode;
    auto noteSwitch = [&] {
        if (race->gravityMode == mode || !race->bodyGroup) return;
        mode = race->gravityMode;
        GateSwitch sw{race->roundedTime, race->bodyGroup->x, race->bodyGroup->y, -1, mode};
        std::vector<double> xs;
        if (const auto* objects = race->kind<qv::race::Gates>())
            for (const auto& gate : objects->gravityGates) xs.push_back(gate->x);
        std::sort(xs.begin(), xs.end());
        for (std::size_t k = 0; k < xs.size(); ++k)
            if (sw.gate < 0 ||
                std::abs(xs[k] - sw.x) < std::abs(xs[static_cast<std::size_t>(sw.gate)] - sw.x))
                sw.gate = static_cast<int>(k);
        out.gateSwitches.push_back(sw);
    };

    Autopilot pilot(track, o.driving);
    PlayerDriver player(track, o.playerSeed);
    engine::testing::ScriptRecorder rec(*h);
    bool paused = false, restarted = false, gaveUp = false, stopped = false;
    const int laps = race->numLaps;
    const int limit = 60 * 15 + o.framesPerLap * laps;
    rec.run(limit, [&](int frame, engine::testing::ScriptRecorder& r) {
        if (o.meddle) o.meddle(frame, r);
        const qv::Globals& g = qv::globals();
        // The race's own flags are read only while it is the race built: a restart takes it down.
        const bool alive = qv::race::currentRace() == race;
        if (alive && race->isPaused) paused = true;
        if (g.justRestarted || engine::composer::currentName() == "restart") restarted = true;
        if (paused || restarted || handOver->reached) return false;
        if (!alive) return false;  // the race went away without handing over
        // The race clock only grows, so a race past the time asked for cannot come home within it.
        if (o.stopAfterSeconds && !g.levelTime && race->roundedTime > *o.stopAfterSeconds)
            return stopped = true, false;
        noteSwitch();
        if (!(o.script ? o.script(r) : o.player ? player.step(r) : pilot.step(r)))
            return gaveUp = true, false;
        return true;
    });
    out.frames = rec.frame();
    if (paused)
        out.why = "the race was paused on the way";
    else if (restarted)
        out.why = "the race was restarted on the way";
    else if (gaveUp)
        out.why = o.script ? "the script gave up" : o.player ? player.why() : pilot.why();
    else if (stopped) {
        out.why = "stopped at " + std::to_string(*o.stopAfterSeconds) + " s";
        out.stopped = true;
    } else if (!handOver->reached)
        out.why = "did not finish within " + std::to_string(limit / 60) + " s";
    else if (!handOver->levelTime || !(*handOver->levelTime > 0))
        out.why = "the race handed over no time";
    else {
        out.ok = true;
        out.levelTime = *handOver->levelTime;
        out.ghostTable = handOver->ghostTable;
        out.ghostTable2 = handOver->ghostTable2;
        out.coins = handOver->coins;
        out.bossBeaten = handOver->bossWon;
        if (o.battle && !out.bossBeaten)
            out.ok = false,
            out.why = "the battle was lost after " + std::to_string(handOver->bossHits) + " wheel hit(s)";
    }
    // A race that did not finish still counts what the car picked up on the way (the Rezur reckoning of a
    // circuit not yet fitted reads it).
    if (!out.ok) out.coins = qv::globals().coinsCollected;
    h.reset();
    return out;
}

}  // namespace rivals
