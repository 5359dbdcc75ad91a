// A save store and its sync with the real backend started in-process on a free loopback port.
#pragma once

#include <functional>

#include "app/save/progress_sync.hpp"
#include "backend/server.hpp"
#include "save_fixture.hpp"
#include "tests/nubix/drain.hpp"

namespace qv::testing {

// Runs a real backend inside the save store fixture's folder and joins a client and a sync to it.
// Answers come back through callbacks while the test drains them, so wait() and push() turn such a
// call into a plain return value. signUp() makes the account that me() and userData() then read.
inline constexpr const char* kKey = "sync-test-key";

class SyncTest : public SaveStoreTest {
  protected:
    SyncTest() {
        backend::Settings s;
        // Port 0 leaves the choice to the system, so baseUrl() is read only after start().
        s.port = 0;
        s.dataDir = dir / "backend";
        s.apiKey = kKey;
        s.passwordCost = *backend::passwordCostNamed("min");
        s.quiet = true;
        server = std::make_unique<backend::Server>(s);
        server->start();
        client.init({server->baseUrl(), kKey});
        sync = std::make_unique<ProgressSync>(*g, settings, *store, client,
                                              [this](const SaveAlert& a) { alerts.push_back(a); });
    }
    ~SyncTest() override {
        // Answers still due are taken in while the targets of their callbacks exist; then sync
        // goes before the client and store it was built on.
        drainUntil([&] { return client.pendingCount() == 0; });
        sync.reset();
        server.reset();
    }

    bool drainUntil(const std::function<bool()>& done) { return nubixtest::drainUntil(done); }

    template <class Start>
    NubixResponse wait(Start start) {
        std::optional<NubixResponse> got;
        start([&](const NubixResponse& r, const engine::net::HttpEvent&) { got = r; });
        // The callback writes to a local, so the call waits here until it has run; a wait that
        // runs out is a test failure and returns an empty response.
        EXPECT_TRUE(drainUntil([&] { return got.has_value(); }));
        return got.value_or(NubixResponse{});
    }

    // An online account with its userData object, signed in, and both save files in place.
    void signUp() {
        Json fields = {{"email", "ann@example.com"},
                       {"password", "pw"},
                       {"name", "Ann"},
                       {"FriendsList", "[]"},
                       {"authData", Json::object()}};
        ASSERT_FALSE(wait([&](auto cb) { client.registerUser(fields, cb); }).failed());
        auto in = wait([&](auto cb) { client.loginUser("ann@example.com", "pw", cb); });
        ASSERT_FALSE(in.failed()) << in.error.value_or("");
        g->userId = in.result.value("objectId", "");
        auto data = wait([&](auto cb) {
            client.createObject(
                "userData", {{"myObjectId", *g->userId}, {"messages", "[]"}, {"winLossRecord", "[]"}}, cb);
        });
        ASSERT_FALSE(data.failed()) << data.error.value_or("");
        g->userDataObjId = data.result.value("objectId", "");
        ASSERT_TRUE(store->createDatabase());  // device file
        // The email decides which file createDatabase() writes, so it is set between the two
        // calls: first the device file, then the account's.
        g->email = "ann@example.com";
        g->collectTable.onlineAccount = true;
        ASSERT_TRUE(store->createDatabase());
        g->internetAvailable = 1;
    }

    Json me() {
        auto r = wait([&](auto cb) { client.getMe(cb); });
        EXPECT_FALSE(r.failed()) << r.error.value_or("");
        return r.result;
    }
    Json userData() {
        auto r = wait([&](auto cb) { client.getObject("userData", g->userDataObjId, cb); });
        EXPECT_FALSE(r.failed()) << r.error.value_or("");
        return r.result;
    }
    bool push() {
        std::optional<bool> accepted;
        sync->nubixPush([&](bool ok) { accepted = ok; });
        // Waits for sync to go idle as well, so a following push doesn't meet one under way.
        EXPECT_TRUE(drainUntil([&] { return accepted.has_value() && !sync->pushing(); }));
        return accepted.value_or(false);
    }

    std::unique_ptr<backend::Server> server;
    ModNubix client;
    std::unique_ptr<ProgressSync> sync;
};

}  // namespace qv::testing
