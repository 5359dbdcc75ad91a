// The quorvex executable: reads the command line, starts the engine and runs the game (or, with --demo, the
// engine demo).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts/accounts.hpp"
#include "app/launch/race_setup.hpp"
#include "app/shell/start_steps.hpp"
#include "app/shell/startup.hpp"
#include "app/state/settings.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/frame_hooks.hpp"
#include "engine/core/log.hpp"
#include "engine/display/stage.hpp"
#include "engine/input/input.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/native/alert.hpp"
#include "engine/scene/scene_manager.hpp"
#include "garage/garage_scene.hpp"
#include "menu/menu.hpp"
#include "minigame/mini_game_scene.hpp"
#include "race/race_scene.hpp"
#include "results/results_scene.hpp"
#include "select/level_select.hpp"
#include "select/showcase.hpp"
#include "settings/settings_scenes.hpp"
#include "src/demo/demo.hpp"
#include "src/game_start.hpp"

namespace {
void usage() {
    std::fprintf(
        stderr,
        "usage: quorvex [--demo] [--headless] [--frames N] [--screenshot PATH] [--data-dir DIR]\n"
        "               [--backend URL] [--size WIDTHxHEIGHT] [--log-level info|warning|error]\n"
        "               [--setting KEY=VALUE] [--settings-file PATH] [--scene NAME] [--tap NAME]...\n"
        "               [--race LEVEL[:STYLE[:KIND]]] [--boss-fight] [--boss-second-form] [--boss-win]\n"
        "               [--car-at X,Y]... [--the-choice] [--os-time SECONDS]\n"
        "               [--quorball-over SCORE]\n"
        "               [--select-popup WHAT]\n");
}

bool parseSize(const std::string& s, int& w, int& h) {
    return std::sscanf(s.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}

bool parseLevel(const std::string& s, engine::log::Level& level) {
    if (s == "info")
        level = engine::log::Level::Info;
    else if (s == "warning")
        level = engine::log::Level::Warning;
    else if (s == "error")
        level = engine::log::Level::Error;
    else
        return false;
    return true;
}

const char* levelName(engine::log::Level level) {
    switch (level) {
        case engine::log::Level::Info:
            return "info";
        case engine::log::Level::Warning:
            return "warning";
        default:
            return "error";
    }
}

// Every message at or above `level` goes to stderr and to quorvex.log in the data folder.
void startLog(const std::string& dataDir, engine::log::Level level) {
    const std::filesystem::path folder = dataDir.empty() ? engine::Paths::defaults().documents : dataDir;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    auto file = std::make_shared<std::ofstream>(folder / "quorvex.log", std::ios::app);
    if (!*file)
        std::fprintf(stderr, "quorvex: cannot write %s; logging to stderr only\n",
                     (folder / "quorvex.log").c_str());
    engine::log::setSink([file, level](engine::log::Level l, std::string_view message) {
        if (l < level) return;
        std::fprintf(stderr, "%s: %.*s\n", levelName(l), static_cast<int>(message.size()), message.data());
        if (*file) *file << levelName(l) << ": " << message << '\n' << std::flush;
    });
}
}  // namespace

int main(int argc, char** argv) {
    engine::EngineConfig config;
    config.headless = false;
    bool demo = false;
    long frames = -1;
    std::string screenshot;
    qv::game::StartSteps steps;
    engine::log::Level logLevel = engine::log::Level::Info;
    std::vector<std::string> settingArgs;  // read by the settings chain
    qv::BattleShortcuts shortcuts;         // for the --race race, whichever order the switches come in
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--demo")
            demo = true;
        else if (a == "--headless")
            config.headless = true;
        else if (a == "--frames" && value(v))
            frames = std::strtol(v.c_str(), nullptr, 10);
        else if (a == "--screenshot" && value(v))
            screenshot = v;
        else if (a == "--scene" && value(v))
            steps.scene = v;
        else if (a == "--tap" && value(v))
            steps.taps.push_back(v);
        else if (a == "--quorball-over" && value(v))  // the mini-game's first game ends at once (screenshots)
            qv::minigame::endFirstGameOnShow(static_cast<int>(std::strtol(v.c_str(), nullptr, 10)));
        else if (a == "--boss-fight")  // a boss battle's fight starts once the car stands (screenshots)
            shortcuts.fightAtOnce = true;
        else if (a == "--boss-second-form")  // as --boss-fight; level 18's first form falls at once
            shortcuts.fightAtOnce = shortcuts.secondForm = true;
        else if (a == "--boss-win")  // as --boss-fight; level 9's boss falls at once (screenshots)
            shortcuts.fightAtOnce = shortcuts.winAtOnce = true;
        else if (a == "--car-at" && value(v)) {  // the car set down there after GO (screenshots)
            double x = 0, y = 0;
            if (std::sscanf(v.c_str(), "%lf,%lf", &x, &y) != 2) {
                std::fprintf(stderr, "quorvex: --car-at %s: give X,Y\n", v.c_str());
                return 2;
            }
            steps.carSetDowns.push_back({x, y});
        } else if (a == "--the-choice")  // the --race race offers "The Choice" on Restart (screenshots)
            qv::launch::earnTheChoiceForTheStartRace(true);
        else if (a == "--race" && value(v)) {
            std::string why;
            steps.race = qv::launch::parseRaceArg(v, &why);
            if (!steps.race) {
                std::fprintf(stderr, "quorvex: --race %s: %s\n", v.c_str(), why.c_str());
                return 2;
            }
        } else if (a == "--select-popup" && value(v))
            steps.selectPopup = v;
        else if (a == "--os-time" && value(v)) {
            // A fixed wall clock: the time of day the game shows and the seed of its random draws, so a
            // headless run (the screenshots) comes out the same each time.
            char* end = nullptr;
            config.osTimeBase = std::strtod(v.c_str(), &end);
            if (end == v.c_str() || *end || config.osTimeBase <= 0) {
                std::fprintf(stderr, "quorvex: --os-time %s: give seconds since 1970\n", v.c_str());
                return 2;
            }
        } else if (a == "--data-dir" && value(v))
            config.dataDir = v;
        else if (a == "--backend" && value(v)) {
            config.backendUrl = v;
            settingArgs.insert(settingArgs.end(), {a, v});
        } else if ((a == "--setting" || a == "--settings-file") && value(v))
            settingArgs.insert(settingArgs.end(), {a, v});
        else if (a == "--size" && value(v) && parseSize(v, config.pixelWidth, config.pixelHeight))
            continue;
        else if (a == "--log-level" && value(v) && parseLevel(v, logLevel))
            continue;
        else {
            usage();
            return 2;
        }
    }
    if (steps.race) steps.race->battle = shortcuts;
    if (config.headless && frames < 0) frames = 60;  // headless always ends

    startLog(config.dataDir, logLevel);
    auto settings = qv::loadSettings(settingArgs);
    if (!settings) {
        engine::log::error("settings: " + settings.error().message);
        return 2;
    }

    int code = 0;
    {
        engine::Engine eng(config);
        engine::Engine::watchExitSignals();  // after SDL's start: a kill ends the run as closing the window
                                             // does
        if (!config.headless && eng.config().headless && frames < 0) {
            // Without a window nothing would ever end the run.
            engine::log::error("no window could be opened; use --headless --frames N");
            engine::log::setSink(nullptr);
            return 1;
        }
        if (demo) {
            demo::start();
        } else {
            std::string why;
            if (!qv::game::startGame(settings.value(), steps, &why)) {
                std::fprintf(stderr, "quorvex: --select-popup %s: %s\n", steps.selectPopup.c_str(),
                             why.c_str());
                engine::log::setSink(nullptr);
                return 2;
            }
        }
        code = eng.run(frames);
        if (!screenshot.empty() && !eng.screenshot(screenshot)) code = 1;
    }
    engine::log::setSink(nullptr);
    return code;
}
