// Every scene and popup state of scripts/screenshots.sh, set up the way that script sets it up (its own
// `shot` lines are read here, so the two never drift apart), checked for what a player sees: every
// tappable object takes a touch at its centre, and no text is hidden under an opaque picture or shape.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/accounts.hpp"
#include "app/launch/race_setup.hpp"
#include "app/nubix/mod_nubix.hpp"
#include "app/shell/start_steps.hpp"
#include "app/shell/startup.hpp"
#include "app/state/settings.hpp"
#include "backend/server.hpp"
#include "engine/net/push_client.hpp"
#include "engine/testing/harness.hpp"
#include "engine/testing/screen_checks.hpp"
#include "garage/garage_scene.hpp"
#include "menu/menu.hpp"
#include "minigame/mini_game_scene.hpp"
#include "race/car_set_down.hpp"
#include "race/race_scene.hpp"
#include "results/results_scene.hpp"
#include "select/level_select.hpp"
#include "select/showcase.hpp"
#include "settings/settings_scenes.hpp"
#include "src/game_start.hpp"
#include "tests/nubix/drain.hpp"

namespace {

using engine::DisplayObject;
using engine::testing::ScreenFinding;

// A share of a text's box this small may lie under a frame's edge or a neighbour's rounded corner.
constexpr double kTextTolerance = 0.12;

struct Shot {
    std::string file;
    int frames = 0;
    std::vector<std::string> args;
};

std::vector<Shot> readShots() {
    std::ifstream in(std::string(QUORVEX_RESOURCE_DIR) + "/scripts/screenshots.sh");
    std::vector<Shot> shots;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("shot ")) continue;
        if (auto hash = line.find(" #"); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line.substr(5));
        Shot s;
        words >> s.file >> s.frames;
        for (std::string w; words >> w;) s.args.push_back(w);
        shots.push_back(std::move(s));
    }
    return shots;
}

// Whether the menu's profile panel is open: slid down over the menu (closed, only its strip shows).
bool profilePanelOpen(const DisplayObject& o) {
    for (const DisplayObject* p = &o; p; p = p->parent())
        if (p->name == "profilePanel") return p->y > 1;
    return false;
}

// What is placed under something else on purpose, each with why.
struct Expected {
    const char* object;  // the covered object or text (or a group it lies in); "" any
    const char* over;    // what lies over it (or a group it lies in)
    const char* why;
    bool (*when)(const DisplayObject& over) = nullptr;  // only in this state
};
const Expected kExpected[] = {
    {"", "letterboxTop",
     "the bars frame the content, reaching 1.6 units in: what they cover is off the screen"},
    {"", "letterboxBottom",
     "the bars frame the content, reaching 1.6 units in: what they cover is off the screen"},
    {"", "letterboxLeft",
     "the bars frame the content, reaching 1.6 units in: what they cover is off the screen"},
    {"", "letterboxRight",
     "the bars frame the content, reaching 1.6 units in: what they cover is off the screen"},
    {"legsRow", "boss",
     "a cup's Grand Prix button lies over the row of its legs, which only show its progress"},
    {"", "profilePanel", "the open profile panel hangs over the menu's top until a tap closes it",
     profilePanelOpen},
    {"profileButton", "profilePanel", "the panel's box is the backdrop of the panel's own buttons"},
};

bool matches(const DisplayObject& o, const char* name) {
    if (!*name) return true;
    for (const DisplayObject* p = &o; p; p = p->parent())
        if (p->name == name) return true;
    return false;
}

bool expected(const DisplayObject& object, const DisplayObject& over) {
    for (const Expected& e : kExpected)
        if (matches(object, e.object) && matches(over, e.over) && (!e.when || e.when(over))) return true;
    return false;
}

class Screens : public ::testing::TestWithParam<Shot> {
  protected:
    void SetUp() override {
        engine::testing::HarnessOptions o;
        h = std::make_unique<engine::testing::Harness>(o);
    }
    void TearDown() override {
        nubixtest::drainUntil([] { return qv::nubix.pendingCount() == 0; });
        engine::net::PushClient::instance().shutdown();
        h.reset();
        if (server) server->stop();
        // The shot's switches are the process's: none outlives its test.
        qv::race::setCarDownAfterGo({});
        qv::launch::earnTheChoiceForTheStartRace(false);
    }

    // The game as the screenshot script starts it: a backend of its own, a fresh data folder, the shot's
    // arguments; then its frames, each backend answer taken before the next frame.
    void run(const Shot& shot) {
        qv::Settings base = qv::defaultSettings();
        backend::Settings b;
        b.port = 0;
        b.dataDir = h->dataDir() + "/backend";
        b.apiKey = base.apiKey2;
        b.connectionTestId = base.connectionTestObjectId;
        b.passwordCost = *backend::passwordCostNamed("min");
        b.quiet = true;
        server = std::make_unique<backend::Server>(b);
        server->start();

        std::vector<std::string> settingArgs = {"--backend", server->baseUrl(), "--setting",
                                                "verifierCost=min"};
        qv::game::StartSteps steps;
        qv::BattleShortcuts shortcuts;
        for (std::size_t i = 0; i < shot.args.size(); ++i) {
            const std::string& a = shot.args[i];
            const std::string v = i + 1 < shot.args.size() ? shot.args[i + 1] : "";
            if (a == "--scene")
                steps.scene = v, ++i;
            else if (a == "--tap")
                steps.taps.push_back(v), ++i;
            else if (a == "--setting")
                settingArgs.insert(settingArgs.end(), {a, v}), ++i;
            else if (a == "--select-popup")
                steps.selectPopup = v, ++i;
            else if (a == "--race")
                steps.race = qv::launch::parseRaceArg(v), ++i;
            else if (a == "--quorball-over")
                qv::minigame::endFirstGameOnShow(std::stoi(v)), ++i;
            else if (a == "--boss-fight")
                shortcuts.fightAtOnce = true;
            else if (a == "--boss-second-form")
                shortcuts.fightAtOnce = shortcuts.secondForm = true;
            else if (a == "--boss-win")
                shortcuts.fightAtOnce = shortcuts.winAtOnce = true;
            else if (a == "--car-at") {
                double x = 0, y = 0;
                ASSERT_EQ(std::sscanf(v.c_str(), "%lf,%lf", &x, &y), 2) << "--car-at " << v;
                steps.carSetDowns.push_back({x, y});
                ++i;
            } else if (a == "--the-choice")
                qv::launch::earnTheChoiceForTheStartRace(true);
            else
                FAIL() << "the screen checks do not know " << a;
        }
        if (steps.race) steps.race->battle = shortcuts;
        auto settings =
            qv::loadSettings(settingArgs, [](const std::string&) { return std::optional<std::string>(); });
        ASSERT_TRUE(settings) << settings.error().message;

        std::string why;
        ASSERT_TRUE(qv::game::startGame(settings.value(), steps, &why)) << why;
        for (int f = 0; f < shot.frames; ++f) {
            h->frames(1);
            if (qv::nubix.pendingCount() > 0)
                nubixtest::drainUntil([] { return qv::nubix.pendingCount() == 0; });
        }
    }

    std::unique_ptr<engine::testing::Harness> h;
    std::unique_ptr<backend::Server> server;
};

std::string list(const std::vector<ScreenFinding>& found) {
    std::string s;
    for (const auto& f : found) s += "\n  " + f.describe();
    return s;
}

TEST_P(Screens, EveryTapReachesItsObjectAndNoTextIsCovered) {
    const Shot& shot = GetParam();
    run(shot);
    if (HasFatalFailure()) return;
    const auto taps = engine::testing::unreachableTaps(*h, expected);
    EXPECT_TRUE(taps.empty()) << shot.file
                              << ": touched at their centre, these reach another object:" << list(taps);
    const auto texts = engine::testing::coveredTexts(*h, kTextTolerance, expected);
    EXPECT_TRUE(texts.empty()) << shot.file << ": texts under an opaque picture or shape:" << list(texts);
    if (std::getenv("QUORVEX_SCREEN_SHOTS"))
        h->screenshot(std::string(std::getenv("QUORVEX_SCREEN_SHOTS")) + "/" + shot.file);
}

std::string shotName(const ::testing::TestParamInfo<Shot>& info) {
    std::string n = info.param.file.substr(0, info.param.file.rfind('.'));
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(ScreenshotStates, Screens, ::testing::ValuesIn(readShots()), shotName);

}  // namespace
