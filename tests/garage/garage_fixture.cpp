// The garage fixture.
#include "tests/garage/garage_fixture.hpp"

#include "engine/display/text.hpp"
#include "engine/scene/scene_manager.hpp"

namespace qv::garagetest {

// Moves a game between menu and garage through scene names, taps and the harness clock. enter()
// relies on startAtMenu(), which does nothing at the menu but otherwise goes through the whole
// start-up, so entering again without leaving first starts over.
void GarageTest::startAtMenu() {
    if (scene() == "menu") return;
    startBackend();
    storeAccount({});
    garage::registerGarageScene();
    startGame();
    advanceTo(2600);
    ASSERT_EQ(scene(), "menu");
}

void GarageTest::enter(const std::function<void(Globals&)>& setup, bool settle, const std::string& effect) {
    startAtMenu();
    Globals& g = globals();
    // Comes before the setup, so a setup can still turn it off.
    g.collectTable.firstTimeGarage = true;
    if (setup) setup(g);
    ASSERT_TRUE(engine::composer::gotoScene("garage", {.effect = effect, .time = 500, .params = {}}));
    if (!settle) return;
    // Outlasts the 500 ms scene change.
    h->advance(600);
    ASSERT_TRUE(waitForBackend());  // the garage's connection test
    h->frames(1);
    ASSERT_EQ(scene(), "garage");
}

void GarageTest::leaveWithCancel() {
    ASSERT_TRUE(h->tap("cancelButton"));
    h->advance(500);
    ASSERT_EQ(scene(), "menu");
}

garage::GarageScene& GarageTest::garage() {
    auto* s = dynamic_cast<garage::GarageScene*>(engine::SceneManager::current().scene("garage"));
    if (!s) throw std::runtime_error("no garage scene");
    return *s;
}

std::string GarageTest::textOf(const std::string& name) const {
    auto* t = dynamic_cast<engine::Text*>(h->find(name));
    // The marker carries the name, so a failed text comparison shows which object was absent.
    return t ? t->text() : "<no text " + name + ">";
}

bool GarageTest::tapSounds(const std::string& name) {
    // Cleared first, so a 32 left by an earlier tap cannot pass for this one.
    globals().tapChannel = 0;
    EXPECT_TRUE(h->tap(name)) << name;
    return globals().tapChannel == 32;
}

void GarageTest::allCars(Globals& g, int level, int max) {
    g.collectTable.car1Unlock = g.collectTable.car3Unlock = g.collectTable.car5Unlock = 1;
    for (int car = 1; car <= garage::kCarCount; ++car) {
        CarStats& c = g.carTable(car);
        for (int s = 0; s < garage::kStatCount; ++s) {
            auto stat = static_cast<garage::Stat>(s);
            // The raw value depends on car and stat, so it is worked out for each pair.
            garage::rawField(c, stat) = garage::rawAtLevel(car, stat, level);
            garage::maxField(c, stat) = max;
        }
    }
}

}  // namespace qv::garagetest
