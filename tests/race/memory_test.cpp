// Memory across races: a race left gives back its textures, sounds, bodies and display objects, and the
// resident set comes back to where it was, race after race on different levels.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/display/display.hpp"
#include "engine/display/display_object.hpp"
#include "engine/display/renderer.hpp"
#include "engine/physics/body.hpp"
#include "engine/scene/scene_manager.hpp"
#include "tests/race/race_fixture.hpp"

namespace qv::racetest {
namespace {

using launch::RaceKind;
using launch::RaceStyleKind;

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// What the engine holds, by its own counts.
struct Held {
    std::size_t textures, cachedTextures, displayObjects, bodies, sounds, decodedSounds;
    bool operator==(const Held&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Held& h) {
    return out << "textures " << h.textures << " (cached " << h.cachedTextures << "), display objects "
               << h.displayObjects << ", bodies " << h.bodies << ", sounds " << h.sounds << " (decoded "
               << h.decodedSounds << ")";
}

class RaceMemory : public RaceTest {
  protected:
    Held held() {
        return {engine::Renderer::liveTextures(),   h->engine().renderer().cachedCount(),
                engine::DisplayObject::liveCount(), engine::physics::Body::liveCount(),
                engine::audio::loadedSounds(),      engine::audio::liveSoundData()};
    }
    // Drawn as a window would draw it, so the level's pictures become textures; the gas held after the
    // start, so the car moves, its wheels turn and its particles fly.
    void drive(const launch::RaceSetup& setup) {
        enter(setup);
        ASSERT_NE(race::currentRace(), nullptr) << setup.level;
        for (int f = 0; f < 300; ++f) {
            if (f == 180) h->key("right", engine::KeyPhase::Down);
            h->frames(1);
            if (f % 15 == 0) h->engine().render();
        }
        h->key("right", engine::KeyPhase::Up);
        inRace = held();
        engine::composer::gotoScene("menu");
        for (int f = 0; f < 3; ++f) {
            h->frames(1);
            h->engine().render();
        }
        ASSERT_EQ(race::currentRace(), nullptr);
    }
    Held inRace{};
};

TEST_F(RaceMemory, TwentyRacesOnDifferentLevelsEachGiveBackWhatTheyTook) {
    const std::vector<launch::RaceSetup> setups = {
        {.level = 1},
        {.level = 6, .style = RaceStyleKind::Mirror},
        {.level = 9, .kind = RaceKind::Battle},
        {.level = 13},
        {.level = 18, .style = RaceStyleKind::Rotation},
    };
    // A warm-up round fills what is kept on purpose, bounded: decoded sound files, rasterised texts, fonts;
    // it must not keep a level's pictures or bodies.
    engine::composer::gotoScene("menu");
    h->frames(1);
    h->engine().render();
    const Held atMenu = held();
    const double rssAtMenu = residentMb();
    for (const auto& s : setups) drive(s);
    const Held before = held();
    EXPECT_EQ(before.textures, atMenu.textures) << "the warm-up races kept textures";
    EXPECT_EQ(before.bodies, atMenu.bodies);
    const double rssBefore = residentMb();
#if defined(__SANITIZE_ADDRESS__)
    (void)rssAtMenu;  // ASan keeps freed memory in quarantine: only the counts hold there
#else
    EXPECT_LT(rssBefore, rssAtMenu + 50) << "five different races kept " << rssBefore - rssAtMenu << " MB";
#endif
    double rssPeak = rssBefore;

    for (int i = 0; i < 20; ++i) {
        const auto& s = setups[static_cast<std::size_t>(i) % setups.size()];
        drive(s);
        ASSERT_GT(inRace.textures, atMenu.textures) << "the race drew nothing: the test would see no leak";
        ASSERT_GT(inRace.bodies, atMenu.bodies);
        EXPECT_EQ(held(), before) << "race " << i << " on level " << s.level << " kept some of its own";
        const double rss = residentMb();
        rssPeak = std::max(rssPeak, rss);
#if !defined(__SANITIZE_ADDRESS__)  // ASan keeps freed memory in quarantine; its counts above still hold
        EXPECT_LT(rss, rssBefore + 50) << "race " << i << " on level " << s.level << ": " << rss
                                       << " MB resident after it, " << rssBefore << " MB before the first";
#endif
    }
    RecordProperty("residentMbBefore", std::to_string(rssBefore));
    RecordProperty("residentMbPeakAfterRaces", std::to_string(rssPeak));
}

// A texture the next scene draws too stays cached (no second decode); one only the race drew goes.
TEST_F(RaceMemory, LeavingKeepsWhatTheNextSceneDrawsAndDropsTheRest) {
    auto& renderer = h->engine().renderer();
    auto kept =
        engine::display::newImage(nullptr, "images/coin.png", 40, 40);  // the stage layer: drawn always
    enter(1);
    h->frames(1);
    h->engine().render();
    const auto keptTexture = renderer.imageTexture("images/coin.png");
    ASSERT_NE(keptTexture, nullptr);
    const std::size_t inRaceCached = renderer.cachedCount();
    engine::composer::gotoScene("menu");
    for (int f = 0; f < 3; ++f) {
        h->frames(1);
        h->engine().render();
    }
    EXPECT_LT(renderer.cachedCount(), inRaceCached);
    EXPECT_EQ(renderer.imageTexture("images/coin.png"), keptTexture) << "decoded again";
    kept->removeSelf();
}

}  // namespace
}  // namespace qv::racetest
