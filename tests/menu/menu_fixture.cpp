// The menu fixture.
#include "tests/menu/menu_fixture.hpp"

#include <chrono>
#include <thread>

#include "app/save/save_store.hpp"
#include "engine/core/main_queue.hpp"
#include "engine/net/http.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/files.hpp"
#include "engine/store/zip.hpp"
#include "menu/menu.hpp"

namespace qv::menutest {

// Sets up the test backend and the settings that point the game at it. Real requests and game time
// run side by side in this fixture: call() waits for one answer in real time, while pump() and
// settle() run frames and hold them back as long as requests are pending. The sign-in helpers and
// makeChallenge() are built on these. The backend has to be started before its base address is
// read, and the download address ends in a slash because stored file names are appended to it.
MenuTest::MenuTest() {
    settings.archiveFolder = archives.path().string();
    startBackend();
    settings.downloadAddress = server->baseUrl() + "/files/";
}

// Turns a request with a callback into a plain call. The callback writes into locals of this
// function, so it has to run before the return. If no answer comes in time, the test is marked as
// failed and the response returned is empty.
NubixResponse MenuTest::call(const std::function<void(NubixCallback)>& start) {
    NubixResponse got;
    bool done = false;
    start([&](const NubixResponse& r, const engine::net::HttpEvent&) {
        got = r;
        done = true;
    });
    EXPECT_TRUE(waitReal([&] { return done; }));
    return got;
}

// Builds a complete online account with a client of its own, apart from the game's. The order
// matters: the sign-in supplies the user id that the userData record refers to, and that record's
// id is then written back to the user.
MenuTest::Remote MenuTest::remote(const std::string& email, const std::string& name, int rank,
                                  const std::string& password) {
    Remote r;
    r.client = std::make_shared<ModNubix>();
    r.client->init({server->baseUrl(), "shell-test-key"});
    r.name = name;
    r.email = email;
    auto& c = *r.client;
    call([&](auto cb) {
        c.registerUser(
            {{"email", email}, {"password", password}, {"name", name}, {"FriendsList", "[]"}, {"rank", rank}},
            cb);
    });
    auto in = call([&](auto cb) { c.loginUser(email, password, cb); });
    r.userId = in.result.value("objectId", "");
    auto data = call([&](auto cb) {
        c.createObject("userData",
                       {{"myObjectId", r.userId},
                        {"name", name},
                        {"email", email},
                        {"rank", rank},
                        {"messages", "[]"},
                        {"winLossRecord", "[]"}},
                       cb);
    });
    r.dataId = data.result.value("objectId", "");
    // An account that chose its starter car in an earlier session.
    CollectTable progress = defaultCollectTable();
    // Without this the menu would open with the choice of a starter car in every online test.
    progress.carChosen = true;
    call([&](auto cb) {
        c.updateUser({{"userDataObjId", r.dataId}, {"collectibles", toJson(progress).dump()}}, cb);
    });
    return r;
}

MenuTest::Remote MenuTest::signInOnline(const std::string& email, const std::string& name) {
    Remote me = remote(email, name, 5, "pw-1");
    // The password has to be the one given to remote() above, or a sign-in by password would be
    // refused.
    StoredAccount acc{.email = email, .name = name, .password = "pw-1", .online = true};
    // The game takes over this session instead of opening a second one, so a log-out on either
    // side ends it for both.
    acc.sessionToken = me.client->sessionToken();
    storeAccount(acc);
    startGame();
    // The scene alone is not enough, as the menu also opens for local accounts; the user id shows
    // that the account is an online one.
    EXPECT_TRUE(pump([&] { return scene() == "menu" && globals().userId.has_value(); }));
    settle(600);
    return me;
}

void MenuTest::enterMenuLocal() {
    storeAccount({});
    startGame();
    EXPECT_TRUE(pump([&] { return scene() == "menu"; }));
    settle(600);
}

// Runs frames until the condition holds and returns whether it did. No frame runs while a request
// is pending, so game time stands still and a slow backend cannot shift the timings the tests
// check.
bool MenuTest::pump(const std::function<bool()>& done, int maxFrames) {
    // The limit of 20 seconds covers the whole call and not each request, and it is looked at only
    // while requests are pending. Otherwise maxFrames ends the loop.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int frames = 0; frames < maxFrames; ++frames) {
        if (done()) return true;
        while (nubix.pendingCount() > 0 || engine::net::pendingRequests() > 0) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            // Answers are delivered through the main queue; without draining it here, the pending
            // count would not fall.
            engine::MainQueue::instance().drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        engine::store::waitForZipJobs();
        h->frames(1);
    }
    // The last frame may have fulfilled the condition after the check at the top of the loop.
    return done();
}

void MenuTest::settle(double ms) {
    // Measured on the game's clock: at 1000 ms, settle(600) runs frames until 1600 ms, then waits
    // for requests still under way.
    const double until = h->now() + ms;
    pump([&] { return h->now() >= until; }, 100000);
    pump([] { return nubix.pendingCount() == 0 && engine::net::pendingRequests() == 0; });
    h->frames(1);
}

void MenuTest::reenterMenu() {
    // Passing through another scene makes the menu leave and enter again, which is when the hub
    // takes up changed globals.
    engine::composer::gotoScene("game");
    h->frames(2);
    engine::composer::gotoScene("menu");
    h->frames(2);
    settle(100);
}

menu::MenuScene* MenuTest::menu() const {
    // Gives null when the scene is missing or is no MenuScene, so callers need the menu to be
    // loaded.
    return dynamic_cast<menu::MenuScene*>(engine::SceneManager::current().scene("menu"));
}

Json MenuTest::packageFor(const std::string& host, int level, const std::string& style, double time) {
    Json samples = Json::array(), samples2 = Json::array();
    // Five samples at steps of 0.1: the last has t = 0.4 and x = 40. Both tables go into the
    // package as JSON text and not as arrays.
    for (int i = 0; i < 5; ++i) {
        samples.push_back({{"t", 0.1 * i}, {"x", 10.0 * i}, {"y", 5.0}, {"j", 0}, {"g", 1}});
        samples2.push_back({{"r", 0.0}, {"b", 0.1 * i}, {"f", 0.1 * i}, {"a", 1}, {"m", 1}});
    }
    return {{"prize", 500},
            {"Level", level},
            {"ghostTable", samples.dump()},
            {"ghostTable2", samples2.dump()},
            {"TimeComplete", time},
            {"carSelection", 2},
            {"carColor", 3},
            {"carWheel", 2},
            {"carDecal", 1},
            {"Host", host},
            {"hostName", "Challenger"},
            {"hostpushplayerId", ""},
            {"raceStyle", style}};
}

Json MenuTest::makeChallenge(Remote& creator, const std::string& friendId, const std::string& friendName,
                             const Json& package, double creatorTime, double friendTime) {
    // Counts on across calls, so two challenges between the same players get different file names,
    // ending in 100001 and 100002.
    static int serial = 0;
    const std::string base = creator.userId + friendId + std::to_string(100000 + ++serial);
    testsupport::TempDir work{"quorvex-menu-package"};
    // A value "<<nested>>" stands for 2,000,000 levels of nesting, about what the 4 MiB package limit allows.
    std::string text = package.dump();
    // The 12 characters replaced include both quotation marks, so the brackets become real nesting
    // and not a string. They add 4,000,000 bytes, just under the limit of 4,194,304.
    if (auto at = text.find("\"<<nested>>\""); at != std::string::npos)
        text.replace(at, 12, std::string(2000000, '[') + std::string(2000000, ']'));
    EXPECT_TRUE(engine::store::writeFileAtomic(work / (base + ".txt"), text));
    EXPECT_TRUE(engine::store::zipFiles({work / (base + ".zip"), work.path(), {base + ".txt"}}));
    auto up = call([&](auto cb) { creator.client->uploadFile({base + ".zip", work.path(), ""}, cb); });
    // The backend chooses the stored name, so the download link and the later deletion must use it
    // and not the local file name.
    const std::string stored = up.result.value("name", "");
    EXPECT_FALSE(stored.empty()) << up.error.value_or("");
    Json record = {{"creatorObjId", creator.userId},
                   {"creatorName", "  " + creator.name},
                   {"creatorRank", 4},
                   {"creatorXtremeLevel", 0},
                   {"creatorTime", creatorTime},
                   {"friendObjId", friendId},
                   {"friendName", "  " + friendName},
                   {"friendRank", 6},
                   {"friendXtremeLevel", 0},
                   {"friendTime", friendTime},
                   {"Level", package.value("Level", 1)},
                   {"raceStyle", package.value("raceStyle", "Normal")},
                   {"challengeType", "PRC"},
                   {"prize", 500},
                   {"status", "new"},
                   {"downloadLink", settings.downloadAddress + stored},
                   {"fileName", base + ".zip"},
                   {"txtFileName", base + ".txt"},
                   {"fileToDelete", stored},
                   {"createdAtTime", h->engine().clock().osTime() - 120}};
    auto made = call([&](auto cb) { creator.client->createObject("Challenges", record, cb); });
    EXPECT_FALSE(made.failed()) << made.error.value_or("");
    // The id is known only after the record is created; it is added so that the caller gets the
    // record as the backend knows it.
    record["objectId"] = made.result.value("objectId", "");
    return record;
}

}  // namespace qv::menutest
