/*
 * Brings a test game to the menu, offline or signed in on a test backend, and offers short ways to
 * change scene, tap, read a text and fetch the backend's user record. Both starts register the
 * settings scenes and store the account before the game starts, since start-up reads it. The
 * online start first registers the account on the backend, because the stored copy must carry the
 * session token; backendUser later signs its own request with that token.
 */
#include "tests/settings/settings_fixture.hpp"

#include "app/nubix/mod_nubix.hpp"
#include "engine/native/alert.hpp"
#include "engine/scene/scene_manager.hpp"
#include "settings/settings_scenes.hpp"

namespace qv::settingstest {

void SettingsTest::startOffline(const StoredAccount& account) {
    settings::registerSettingsScenes();
    storeAccount(account);
    startGame();
    advanceTo(2400);
    ASSERT_EQ(scene(), "menu");
    // With no backend, start-up says the game plays offline.
    while (!engine::native::openAlerts().empty()) answer(engine::native::openAlerts()[0].title, 1);
}

void SettingsTest::startOnline(const StoredAccount& account) {
    settings::registerSettingsScenes();
    startBackend();
    StoredAccount a = account;
    a.online = true;
    sessionToken = registerOnBackend(a);
    a.sessionToken = sessionToken;
    storeAccount(a);
    startGame();
    ASSERT_TRUE(waitForBackend());
    advanceTo(1200);
    // Sign-in depends on real network replies, so this waits in real time while stepping frames.
    // The login scene also ends the wait, so a refused sign-in fails at the next line instead of
    // running into the time limit.
    ASSERT_TRUE(waitReal([&] {
        h->frames(1);
        return scene() == "menu" || scene() == "login";
    }));
    ASSERT_EQ(scene(), "menu");
    h->advance(600);
    ASSERT_TRUE(waitForBackend());
    ASSERT_EQ(globals().internetAvailable, 1);
    ASSERT_FALSE(globals().localPlayHard);
}

void SettingsTest::enter(const std::string& name, double settleMs) {
    engine::composer::gotoScene(name);
    // The frames let the new scene start its connection test; waiting for the backend before that
    // would find nothing to wait for.
    h->frames(2);
    EXPECT_TRUE(waitForBackend());  // the scene's connection test
    h->advance(settleMs);
    ASSERT_EQ(scene(), name);
}

bool SettingsTest::tapOn(const std::string& name) {
    bool ok = h->tap(name);
    h->frames(1);
    return ok;
}

std::string SettingsTest::textOf(const std::string& name) const {
    // The cast gives null both for a missing object and for one that is not a text, and both read
    // as "".
    auto* t = dynamic_cast<engine::Text*>(h->find(name));
    return t ? t->text() : std::string{};
}

// Needs startOnline first, for the server and the token. It asks through a client of its own, so
// the answer shows what the backend holds and not what the game has in memory. The callback writes
// to locals by reference, which is why the function waits for it before returning.
Json SettingsTest::backendUser() {
    ModNubix client;
    client.init({server->baseUrl(), settings.apiKey2});
    client.setSessionToken(sessionToken);
    Json user;
    bool done = false;
    client.getMe([&](const NubixResponse& r, const engine::net::HttpEvent&) {
        user = r.result;
        done = true;
    });
    EXPECT_TRUE(waitReal([&] { return done; }));
    return user;
}

}  // namespace qv::settingstest
