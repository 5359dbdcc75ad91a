// The menu's creation and the opening of each popup with a full list, headless, from a stored local
// account whose backend is out of reach (the popups are then drawn from the lists in memory).
#include <benchmark/benchmark.h>

#include <memory>

#include "app/save/save_store.hpp"
#include "app/shell/shell_state.hpp"
#include "app/shell/startup.hpp"
#include "app/state/globals.hpp"
#include "engine/native/alert.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/closed_port.hpp"
#include "engine/testing/harness.hpp"
#include "menu/menu.hpp"
#include "menu/menu_scene.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace {

// "f3", "Friend 3": built by appending, as GCC 12 misreads a literal + string as an overlapping copy.
std::string numbered(const char* prefix, int i) {
    // The prefix must not be null, since std::string cannot be built from a null pointer.
    std::string s(prefix);
    s += std::to_string(i);
    return s;
}

namespace n = qv::menu::names;

// Brings the program through its real start-up to the menu and keeps it there for a benchmark.
// Each benchmark builds one before its timed loop, so neither the start-up nor the account's
// creation enters the figures.
struct Game {
    // Initialised here so that the harness exists before the constructor's body, which takes the
    // documents path from it.
    std::unique_ptr<engine::testing::Harness> h = std::make_unique<engine::testing::Harness>();

    Game() {
        qv::Settings settings = qv::defaultSettings();
        settings.verifierCost = "min";
        settings.appId2 = "http://127.0.0.1:" + std::to_string(engine::testing::closedPort());
        // The account is filled in through this local Globals, not through qv::globals(), so the
        // start-up below has to find it in what the store has written.
        qv::Globals g;
        qv::SaveStore store(g, settings, h->engine().paths().documents);
        (void)store.createDatabase();
        g.email = "bench@example.com";
        g.collectTable.playerTable = std::vector<qv::PlayerEntry>{
            {.e = g.email, .p = std::nullopt, .n = "Bench", .u = "false", .extra = qv::Json::object()}};
        (void)store.createDatabase();
        (void)store.dbPush();
        (void)store.dbPushSpecial();
        qv::menu::registerMenuScene();
        qv::placeholder::registerPlaceholderScenes();
        qv::shell::main(settings);
        // Stops at the first frame on which the menu is current, and gives up after 600. Nothing
        // is reported if the menu is never reached.
        for (int i = 0; i < 600 && engine::composer::currentName() != "menu"; ++i) h->frames(1);
        h->advance(1000);
        // The start-up's "playing offline" notice would cover the menu.
        for (const auto& a : engine::native::openAlerts()) engine::native::answerAlert(a.handle, 1);
        h->frames(2);
        auto& gl = qv::globals();
        gl.collectTable.firstTimeChallenges = gl.collectTable.firstTimeFriends =
            gl.collectTable.firstTimeRecords = true;
        gl.collectTable.musicUnlocked = true;
    }
    // Leaves the menu and comes back, with a frame run after each switch. A timed call therefore
    // includes the way out through "game" as well as the menu's own creation.
    void reenter() {
        engine::composer::gotoScene("game");
        h->frames(1);
        engine::composer::gotoScene("menu");
        h->frames(1);
    }
};

// Ranks repeat after 20 entries and levels after 18: i = 19 gives rank 20 and level 2. The id and
// the creation time differ for every i.
qv::Json challenge(int i) {
    return {{"objectId", "c" + std::to_string(i)},
            {"creatorObjId", "other"},
            {"creatorName", "  Rival " + std::to_string(i)},
            {"creatorRank", 1 + i % 20},
            {"creatorTime", 40.5},
            {"friendObjId", "me"},
            {"friendName", "  Bench"},
            {"friendRank", 3},
            {"friendTime", 0},
            {"Level", 1 + i % 18},
            {"raceStyle", "Mirror"},
            {"createdAtTime", 1.78e9 + i}};
}

void BM_MenuCreate(benchmark::State& state) {
    Game game;
    for (auto _ : state) game.reenter();
}
BENCHMARK(BM_MenuCreate)->Unit(benchmark::kMillisecond);

// Times one opening of a popup: the fill, the tap on its button and one frame. Closing it is left
// out of the time but must succeed, because the next round taps the same button again.
template <class Fill>
void openPopup(benchmark::State& state, const char* button, const char* close, Fill fill) {
    Game game;
    // Filled ahead of the re-entry too, so that the menu is created with the data already in the
    // globals.
    fill();
    game.reenter();
    for (auto _ : state) {
        // Runs inside the timed part, so rebuilding the list counts towards the figure. It also
        // gives each round the same data, whatever the last one did to it.
        fill();
        game.h->tap(button);
        game.h->frames(1);  // the rows in view are drawn
        state.PauseTiming();
        // The opening tap's result is not looked at; a popup that stayed shut shows up here, when
        // its close button cannot be tapped.
        if (!game.h->tap(close)) {
            state.SkipWithError("the popup did not open");
            // Leaving the loop early is allowed only because the error was set first; otherwise
            // the library aborts on unfinished iterations.
            break;
        }
        game.h->frames(1);
        state.ResumeTiming();
    }
}

void BM_OpenChallenges20(benchmark::State& state) {
    openPopup(state, n::kChallenges, n::kCloseChallenges, [] {
        auto& g = qv::globals();
        g.internetAvailable = 1;
        g.localPlay = g.localPlayHard = false;
        g.userId.reset();
        // Emptied first because the fill runs many times: the list stays at 20 entries instead of
        // growing each round.
        g.receivedChallenges = qv::Json::array();
        for (int i = 0; i < 20; ++i) g.receivedChallenges.push_back(challenge(i));
    });
}
BENCHMARK(BM_OpenChallenges20)->Unit(benchmark::kMillisecond);

void BM_OpenRecords10(benchmark::State& state) {
    openPopup(state, n::kRecords, n::kCloseRecords, [] {
        auto& g = qv::globals();
        g.internetAvailable = 0;
        g.friendsRecords = qv::Json::array();
        for (int i = 0; i < 10; ++i) {
            qv::Json recs = qv::Json::array();
            // Each friend gets 18 records. Their "a" values run from 30.0 (i = 0, L = 0) to 56.0
            // (i = 9, L = 17), while the other three are the same throughout.
            for (int L = 0; L < 18; ++L)
                recs.push_back({{"a", 30.0 + i + L}, {"b", 999.222}, {"c", 999.333}, {"d", 999.444}});
            g.friendsRecords.push_back({{"name", numbered("Friend ", i)},
                                        {"myObjectId", numbered("f", i)},
                                        {"records", recs},
                                        {"winLossRecord", "[1,0,2,3,0,1,40]"},
                                        {"rank", 5}});
        }
    });
}
BENCHMARK(BM_OpenRecords10)->Unit(benchmark::kMillisecond);

void BM_OpenFriends50(benchmark::State& state) {
    openPopup(state, n::kFriends, n::kCloseFriends, [] {
        auto& g = qv::globals();
        g.internetAvailable = 1;
        g.localPlay = g.localPlayHard = false;
        g.userId.reset();
        g.friendsList.clear();
        for (int i = 0; i < 50; ++i) {
            qv::FriendEntry f;
            f.friendsObjectId = numbered("f", i);
            f.name = numbered("Friend ", i);
            // Cycles through 1 to 20, so the last friend (i = 49) has rank 10.
            f.rank = 1 + i % 20;
            g.friendsList.push_back(f);
        }
    });
}
BENCHMARK(BM_OpenFriends50)->Unit(benchmark::kMillisecond);

void BM_OpenMusicPlayer(benchmark::State& state) {
    // Nothing to fill, so the figure is the tap and its frame alone.
    openPopup(state, n::kMusicButton, n::kCloseMusic, [] {});
}
BENCHMARK(BM_OpenMusicPlayer)->Unit(benchmark::kMillisecond);

// Create and show with the profile panel built (rank, percentage, status) and slid open.
void BM_MenuCreateWithProfilePanel(benchmark::State& state) {
    Game game;
    // Set before the loop so that every menu created in it sees the flag.
    qv::globals().collectTable.firstTimeProfileMenu = true;
    for (auto _ : state) {
        game.reenter();
        // Looked up afresh each round: the re-entry may have destroyed the scene an earlier
        // pointer referred to.
        auto* menu = dynamic_cast<qv::menu::MenuScene*>(engine::SceneManager::current().scene("menu"));
        if (!menu) {
            state.SkipWithError("no menu");
            break;
        }
        menu->hub().toggleProfilePanel();
        game.h->frames(1);
    }
}
BENCHMARK(BM_MenuCreateWithProfilePanel)->Unit(benchmark::kMillisecond);

// The reconnect scene's create (which removes the menu) and show, the sign-in itself left out.
void BM_RefreshCreateAndShow(benchmark::State& state) {
    Game game;
    // Replaced after Game has run the start-up and before "refresh" is first entered.
    qv::shell::shellState().nubixLogin = [] {};
    for (auto _ : state) {
        engine::composer::gotoScene("refresh");
        game.h->frames(1);
        state.PauseTiming();
        // The untimed return gives the next round a menu to remove again.
        engine::composer::gotoScene("menu");
        game.h->frames(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RefreshCreateAndShow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
