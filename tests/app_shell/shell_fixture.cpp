// The shell fixture.
#include "tests/app_shell/shell_fixture.hpp"

#include "accounts/accounts.hpp"
#include "app/nubix/mod_nubix.hpp"
#include "app/save/save_store.hpp"
#include "app/shell/startup.hpp"
#include "engine/native/alert.hpp"
#include "engine/net/push_client.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/database.hpp"
#include "engine/testing/closed_port.hpp"
#include "menu/menu.hpp"
#include "race/race_scene.hpp"
#include "tests/nubix/drain.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::shelltest {
namespace {

// Shared by the game's settings, the server and the client that registers accounts, so that the
// three agree.
constexpr const char* kKey = "shell-test-key";

}  // namespace

// Leaves the game pointed at a closed port, so a test that never calls startBackend() gets refused
// connections and the offline path.
ShellTest::ShellTest() {
    h = std::make_unique<engine::testing::Harness>();
    settings = defaultSettings();
    settings.verifierCost = "min";
    settings.apiKey2 = kKey;
    settings.appId2 = "http://127.0.0.1:" + std::to_string(engine::testing::closedPort());
}

// Requests still under way are waited out first, while the harness and the server they use exist.
// The push client stops before its harness goes, and the server goes last; it is null when the
// test ran without a backend.
ShellTest::~ShellTest() {
    waitForBackend();
    engine::net::PushClient::instance().shutdown();
    h.reset();
    if (server) server->stop();
}

// Must run before startGame(), which passes the settings on, and before registerOnBackend(), which
// uses the server.
void ShellTest::startBackend() {
    backend::Settings s;
    // Port 0 lets the system pick a free port, so the address is known only once the server has
    // started; baseUrl() is therefore read last.
    s.port = 0;
    s.dataDir = h->dataDir() + "/backend";
    s.apiKey = kKey;
    // The same id the game's settings carry, so its connection test asks for an object this server
    // knows.
    s.connectionTestId = settings.connectionTestObjectId;
    s.passwordCost = *backend::passwordCostNamed("min");
    s.quiet = true;
    server = std::make_unique<backend::Server>(s);
    server->start();
    settings.appId2 = server->baseUrl();
}

// The scenes are registered before shell::main runs, because start-up changes to them by name.
void ShellTest::startGame() {
    accounts::registerAccountScenes();
    race::registerRaceScene();
    // A test may have registered its own "menu" already; that one stays.
    if (!engine::SceneManager::current().isRegistered("menu")) menu::registerMenuScene();
    placeholder::registerPlaceholderScenes();
    shell::main(settings);
    // Start-up fires the connection test at once; its answer comes in wall time. Taking it before
    // virtual time moves on keeps every timeline the same however busy the machine is.
    EXPECT_TRUE(waitForBackend());
    // The wait above spends real time only, so this is still the virtual time at which start-up
    // ran.
    t0 = h->now();
}

// A condition that depends on frames has to run them inside `done`, as the callers with
// h->frames(1) do.
bool ShellTest::waitReal(const std::function<bool()>& done) {
    return nubixtest::drainUntil(done);
}

// Counts only the requests of the global nubix client. The push tests watch
// engine::net::pendingRequests() for the rest.
bool ShellTest::waitForBackend() {
    return waitReal([] { return nubix.pendingCount() == 0; });
}

// Works on a Globals of its own, so the running game's state isn't touched. Call it before
// startGame(), which reads these files.
void ShellTest::storeAccount(const StoredAccount& a) {
    Globals g;
    SaveStore store(g, settings, documents());
    ASSERT_TRUE(store.createDatabase());  // the device file
    g.email = a.email;
    g.name = a.name;
    g.password = a.password;
    g.autoFBLogin = a.autoFBLogin;
    g.CURRENCY = a.currency;
    g.rank = a.rank;
    g.collectTable.onlineAccount = a.online;
    g.collectTable.carChosen = a.carChosen;
    // An empty token leaves the optional unset, which is different from storing an empty text.
    if (!a.sessionToken.empty()) g.sessionToken = a.sessionToken;
    g.collectTable.playerTable = std::vector<PlayerEntry>{{.e = a.email,
                                                           .p = std::nullopt,
                                                           .n = a.name,
                                                           .u = a.online ? "true" : "false",
                                                           .extra = Json::object()}};
    ASSERT_TRUE(store.createDatabase());
    ASSERT_TRUE(store.dbPush());
    ASSERT_TRUE(store.dbPushSpecial());
}

// Uses a separate client, so the game's own nubix stays signed out. Registers, signs in, creates
// the userData object and links it to the user; the token returned is the one from the sign-in.
std::string ShellTest::registerOnBackend(const StoredAccount& a) {
    ModNubix client;
    client.init({server->baseUrl(), kKey});
    // Turns a callback request into a blocking one: `start` gets the callback, and the locals it
    // fills stay alive because the wait comes before the return.
    auto call = [&](auto start) {
        NubixResponse got;
        bool done = false;
        start([&](const NubixResponse& r, const engine::net::HttpEvent&) {
            got = r;
            done = true;
        });
        EXPECT_TRUE(waitReal([&] { return done; }));
        EXPECT_FALSE(got.failed()) << got.error.value_or("");
        return got;
    };
    // The friends list is sent as JSON text, not as an array, like the messages and win-loss
    // record further down.
    Json fields = {{"email", a.email},
                   {"password", a.password},
                   {"name", a.name},
                   {"FriendsList", "[]"},
                   {"authData", Json::object()}};
    call([&](auto cb) { client.registerUser(fields, cb); });
    auto in = call([&](auto cb) { client.loginUser(a.email, a.password, cb); });
    const std::string userId = in.result.value("objectId", "");
    auto data = call([&](auto cb) {
        client.createObject("userData", {{"myObjectId", userId}, {"messages", "[]"}, {"winLossRecord", "[]"}},
                            cb);
    });
    const std::string dataId = data.result.value("objectId", "");
    // Closes the link in both directions: userData already names the user through myObjectId, and
    // now the user names userData.
    call([&](auto cb) { client.updateUser({{"userDataObjId", dataId}}, cb); });
    return in.result.value("sessionToken", "");
}

int ShellTest::alertsTitled(const std::string& title) const {
    int n = 0;
    for (const auto& a : engine::native::openAlerts()) n += a.title == title;
    return n;
}

bool ShellTest::hasMessage(const std::string& message) const {
    for (const auto& a : engine::native::openAlerts())
        if (a.message == message) return true;
    return false;
}

// Answers the first open alert with this title and returns false if there is none.
bool ShellTest::answer(const std::string& title, int button) {
    for (const auto& a : engine::native::openAlerts()) {
        if (a.title != title) continue;
        // The result is kept and returned at once, because answering can change the list this loop
        // is walking.
        bool ok = engine::native::answerAlert(a.handle, button);
        h->frames(1);
        return ok;
    }
    return false;
}

// No file, a failed query and a missing row all give nullopt. Opening read-only keeps the look-up
// from creating the file that other checks expect to be absent.
std::optional<std::string> ShellTest::row(const std::string& email, int id) const {
    auto db = engine::store::Database::open(documents() + "/" + email + "-levelTimes.db3",
                                            engine::store::OpenMode::ReadOnly);
    if (!db) return std::nullopt;
    auto r = db.value().query("SELECT fasttime FROM times WHERE id = ?", {static_cast<std::int64_t>(id)});
    if (!r || r.value().empty()) return std::nullopt;
    return r.value()[0].text(0);
}

std::string ShellTest::documents() const {
    return h->engine().paths().documents;
}

std::string ShellTest::scene() const {
    return engine::composer::currentName();
}

// Counts from start-up, not from the last call: after advanceTo(2000), advanceTo(2600) moves 600
// ms. A time already past does nothing.
void ShellTest::advanceTo(double ms) {
    const double left = t0 + ms - h->now();
    if (left > 0) h->advance(left);
}

}  // namespace qv::shelltest
