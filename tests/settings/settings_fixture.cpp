#include "tests/settings/settings_fixture.hpp"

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
    ASSERT_NO_FATAL_FAILURE(startSignedIn(account));
    ASSERT_EQ(globals().internetAvailable, 1);
    ASSERT_FALSE(globals().localPlayHard);
}

void SettingsTest::enter(const std::string& name, double settleMs) {
    engine::composer::gotoScene(name);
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
    auto* t = dynamic_cast<engine::Text*>(h->find(name));
    return t ? t->text() : std::string{};
}

Json SettingsTest::backendUser() {
    NubixResponse me;
    readBackendUser(me);
    return me.result;
}

}  // namespace qv::settingstest
