// The settings screen: volumes, "The Choice", the exits and what they save.
#include <gtest/gtest.h>

#include "app/save/progress_sync.hpp"
#include "app/shell/music.hpp"
#include "app/shell/overlays.hpp"
#include "engine/audio/audio.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/ui_driver.hpp"
#include "settings/settings_scenes.hpp"
#include "tests/settings/settings_fixture.hpp"

namespace qv::settingstest {
namespace {

namespace ui = engine::testing::ui;
namespace n = settings::names;

using SettingsScene = SettingsTest;

// Works the settings screen by slider drags, taps and the back key, and checks the shared table,
// the audio channels, the saved rows and the backend's copy. Most tests start offline or online,
// set the globals the screen will read, and only then enter "gameSettings". Offline, a save must
// leave a mark that it is still owed; online, the test waits for the push to end and then reads
// the backend. Several tests look at the state right after a tap and again after some time,
// because leaving the screen takes a while.
struct SliderCase {
    const char* slider;
    const char* number;
    int value;
};
void PrintTo(const SliderCase& c, std::ostream* os) {
    *os << c.slider << " at " << c.value;
}

// SettingsTest is already a googletest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class SettingsSliders : public SettingsTest, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(SettingsSliders, ShowThePercentAndSetTheChannelsAtOnce) {
    const SliderCase c = GetParam();
    startOffline();
    enter("gameSettings");
    const float fxBefore = engine::audio::getVolume(2);
    ASSERT_TRUE(ui::dragSlider(*h, c.slider, c.value));
    h->frames(1);
    EXPECT_EQ(textOf(c.number), std::to_string(c.value) + "%");
    // The values used, 0 and 100, give exactly 0 and 1 as floats, so the double comparisons below
    // hold. A value such as 30 would not: 0.3f and 0.3 differ as doubles.
    const float v = c.value / 100.0f;
    const auto& ct = globals().collectTable;
    // The std::string makes this compare the text; two `const char*` would compare addresses.
    if (std::string(c.slider) == n::kMusicSlider) {
        EXPECT_DOUBLE_EQ(*ct.musicVolume, v);
        EXPECT_FLOAT_EQ(engine::audio::getVolume(1), v);
        EXPECT_FLOAT_EQ(engine::audio::getVolume(2), fxBefore) << "the effects keep theirs";
    } else {
        EXPECT_DOUBLE_EQ(*ct.FXVolume, v);
        // Channel 1 carries the music, and all the others up to 32 follow the effects slider.
        for (int ch = 2; ch <= 32; ++ch) EXPECT_FLOAT_EQ(engine::audio::getVolume(ch), v) << "channel " << ch;
        // The next button's tap sound plays at the new volume.
        ASSERT_TRUE(tapOn(n::kControlsSetup));
        auto tap = engine::audio::channelInfo(32);
        EXPECT_EQ(tap.path, "sounds/tapsound.ogg");
        EXPECT_FLOAT_EQ(tap.volume, v);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, SettingsSliders,
                         ::testing::Values(SliderCase{n::kMusicSlider, n::kMusicNumber, 0},
                                           SliderCase{n::kMusicSlider, n::kMusicNumber, 100},
                                           SliderCase{n::kFxSlider, n::kFxNumber, 0},
                                           SliderCase{n::kFxSlider, n::kFxNumber, 100}),
                         [](const auto& info) {
                             return std::string(info.param.slider) + std::to_string(info.param.value);
                         });

// Each slider's handle (64 high, the tallest part drawn; the slider's box adds 4 units of touch margin
// above and below) stays clear of what lies beneath it: the music handle of the "FX Volume" header, the
// effects handle of "Controls Setup"; and the music header stays on the screen.
TEST_F(SettingsScene, TheSliderHandlesKeepClearOfTheHeaderAndButtonBelow) {
    startOffline();
    enter("gameSettings");
    // An ASSERT cannot be used in a lambda that returns a value. A missing object is therefore
    // reported by EXPECT, and empty bounds keep the test running.
    const auto box = [this](const char* name) {
        auto* o = h->find(name);
        EXPECT_NE(o, nullptr) << name;
        return o ? o->contentBounds() : engine::Bounds{};
    };
    for (int value : {0, 50, 100}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(ui::dragSlider(*h, n::kMusicSlider, value));
        ASSERT_TRUE(ui::dragSlider(*h, n::kFxSlider, value));
        h->frames(1);
        EXPECT_LE(box(n::kMusicSlider).yMax - 4, box(n::kFxHeader).yMin);
        EXPECT_LE(box(n::kFxSlider).yMax - 4, box(n::kControlsSetup).yMin);
    }
    EXPECT_GE(box(n::kMusicHeader).yMin, 0);
    // y grows downwards, so the smaller yMin is the higher object.
    EXPECT_GE(box(n::kMusicSlider).yMin, box(n::kMusicHeader).yMin) << "the header stands above its slider";
    EXPECT_TRUE(h->showsText("FX Volume"));
}

TEST_F(SettingsScene, BackOfflineWritesTheAccountFileMarksItOwedAndWritesTheDeviceFile) {
    startOffline();
    enter("gameSettings");
    ASSERT_TRUE(ui::dragSlider(*h, n::kMusicSlider, 30));
    ASSERT_TRUE(tapOn(n::kBack));
    // The rows are read before the clock is moved on to the menu, so the save has to happen with
    // the tap and not at the end of the scene change. Column 5 holds the record as JSON, and
    // column 4 the owed mark.
    auto record = Json::parse(row("ann@example.com", 5).value_or("{}"));
    EXPECT_DOUBLE_EQ(record["collectTable"]["musicVolume"].get<double>(), 0.3);
    EXPECT_EQ(globals().playedOffline, 1);
    EXPECT_EQ(row("ann@example.com", 4), "1");
    EXPECT_EQ(row("0", 4), "1") << "the device file tells the next start-up to merge";
    h->advance(600);
    EXPECT_EQ(scene(), "menu");
}

TEST_F(SettingsScene, BackOnlinePushesTheCollectiblesToTheBackend) {
    startOnline();
    enter("gameSettings");
    ASSERT_TRUE(ui::dragSlider(*h, n::kFxSlider, 80));
    ASSERT_TRUE(tapOn(n::kBack));
    ASSERT_TRUE(waitReal([] { return !progressSync().pushing(); }));
    auto user = backendUser();
    auto collectibles = Json::parse(user.value("collectibles", std::string("{}")));
    EXPECT_DOUBLE_EQ(collectibles.value("FXVolume", 0.0), 0.8);
    EXPECT_EQ(globals().playedOffline, 0);
    // The account file on the device gets the new volume as well, even though the push went
    // through and nothing is owed.
    auto record = Json::parse(row("ann@example.com", 5).value_or("{}"));
    EXPECT_DOUBLE_EQ(record["collectTable"]["FXVolume"].get<double>(), 0.8);
}

// The back key saves as Back does; before, it saved nothing and the change never reached the backend.
TEST_F(SettingsScene, BackKeySavesLikeBackAndFadesToTheMenu) {
    startOnline();
    enter("gameSettings");
    ASSERT_TRUE(ui::dragSlider(*h, n::kMusicSlider, 10));
    EXPECT_TRUE(h->key("back"));
    // One frame lets the key take effect before pushing() is asked; otherwise the wait could end
    // before the push has begun.
    h->frames(1);
    ASSERT_TRUE(waitReal([] { return !progressSync().pushing(); }));
    auto collectibles = Json::parse(backendUser().value("collectibles", std::string("{}")));
    EXPECT_DOUBLE_EQ(collectibles.value("musicVolume", 0.0), 0.1);
    h->advance(420);
    EXPECT_EQ(scene(), "menu");
}

TEST_F(SettingsScene, SecondTapsBeforeTheChangeDoNothing) {
    startOffline();
    enter("gameSettings");
    ASSERT_TRUE(tapOn(n::kRollEm));
    EXPECT_TRUE(globals().cameFromSettings);
    // The first tap has already chosen where to go. If Back or Play still worked, the scene would
    // not be "endCredits" or tutorialOn would be true.
    tapOn(n::kBack);
    tapOn(n::kPlay);
    h->advance(900);
    EXPECT_EQ(scene(), "endCredits");
    EXPECT_FALSE(globals().tutorialOn);
}

TEST_F(SettingsScene, TheChoiceShowsOnlyOnceEarnedAndFollowsTheCheckbox) {
    startOffline();
    globals().collectTable.gotAllFirst = false;
    globals().collectTable.choiceChecked = true;
    enter("gameSettings");
    EXPECT_EQ(h->find(n::kChoiceBox), nullptr);
    EXPECT_TRUE(*globals().collectTable.choiceChecked);

    globals().collectTable.gotAllFirst = true;
    globals().collectTable.choiceChecked = false;
    // A scene that has been left stays loaded, so it is removed here. The next entry then builds a
    // new one with gotAllFirst set, instead of showing the one made without the checkbox.
    engine::composer::removeScene("gameSettings");
    enter("menu");
    enter("gameSettings");
    EXPECT_EQ(textOf(n::kChoiceText), "Ability to choose Gravity\n\nOff");
    ASSERT_TRUE(tapOn(n::kChoiceBox));
    EXPECT_TRUE(*globals().collectTable.choiceChecked);
    EXPECT_EQ(textOf(n::kChoiceText), "Ability to choose Gravity\n\nOn");
}

TEST_F(SettingsScene, PlayHandsTheTutorialOverAndStartsTheRaceLater) {
    startOffline();
    Globals& g = globals();
    // Each field starts at the opposite of what Play must leave: level 7 becomes 1, "Mirror"
    // becomes "Normal", soloLevel turns true and the other flags false. A field that Play forgot
    // would therefore show.
    g.currentLevel = 7;
    g.mirrorLevel = g.bossLevel = g.ghostLevel = g.challengeRace = g.invertLevel = g.rotationLevel = true;
    g.soloLevel = false;
    g.challengeData.raceStyle = "Mirror";
    enter("gameSettings");
    ASSERT_TRUE(tapOn(n::kPlay));
    EXPECT_TRUE(g.tutorialOn);
    EXPECT_EQ(g.currentLevel, 1);
    EXPECT_EQ(g.challengeData.raceStyle, "Normal");
    EXPECT_TRUE(g.soloLevel);
    for (bool f : {g.ghostLevel, g.bossLevel, g.challengeRace, g.invertLevel, g.mirrorLevel, g.rotationLevel})
        EXPECT_FALSE(f);
    EXPECT_TRUE(h->isShown(shell::kRaceCoverName));
    EXPECT_FALSE(engine::audio::isChannelActive(1));
    // The two steps place the start of the change between about 250 and 350 ms after the tap,
    // while the cover is up and the music is off from the start.
    h->advance(250);
    EXPECT_EQ(scene(), "gameSettings");
    h->advance(100);
    EXPECT_EQ(engine::composer::currentName(), "game") << "the change has begun";
}

TEST_F(SettingsScene, FromTheCreditsTheMenuTrackPlaysAtTheMusicVolume) {
    startOffline();
    engine::audio::stop();
    globals().collectTable.musicVolume = 0.35;
    // With the channel at 0, the 0.35 below proves that the screen sets the volume itself rather
    // than finding it right.
    engine::audio::setVolume(1, 0);  // as the credits leave it
    globals().cameFromEndCredits = true;
    enter("gameSettings");
    auto music = engine::audio::channelInfo(1);
    EXPECT_TRUE(music.active);
    EXPECT_EQ(music.path, shell::kMenuMusicFile);
    EXPECT_FLOAT_EQ(music.volume, 0.35f);
    // The flag is used up by this entry, so a later visit from the menu does not start the track
    // again.
    EXPECT_FALSE(globals().cameFromEndCredits);
}

TEST_F(SettingsScene, FromTheCreditsThenPlayStopsAndReleasesTheTrackItStarted) {
    startOffline();
    engine::audio::stop();
    globals().cameFromEndCredits = true;
    enter("gameSettings");
    // Keeps its own copy of the handle, so the sound can still be looked up after Play, whatever
    // Play does to menuSound.
    const auto track = shell::musicState().menuSound;
    ASSERT_TRUE(track);
    ASSERT_EQ(engine::audio::soundInfo(track).path, shell::kMenuMusicFile);
    ASSERT_TRUE(tapOn(n::kPlay));
    EXPECT_FALSE(engine::audio::isChannelActive(1));
    EXPECT_EQ(engine::audio::soundInfo(track).path, "") << "the stream is freed";
}

TEST_F(SettingsScene, AfterBackAndBackAgainEveryButtonWorksOnTheKeptScene) {
    startOffline();
    enter("gameSettings");
    auto* first = engine::SceneManager::current().scene("gameSettings");
    ASSERT_TRUE(tapOn(n::kBack));
    h->advance(600);
    ASSERT_EQ(scene(), "menu");
    enter("gameSettings");
    // The same pointer shows that this is the old scene object, on which Back was already tapped.
    // Since a first tap blocks later ones until the change, that block must be lifted on re-entry,
    // or the taps below would do nothing.
    EXPECT_EQ(engine::SceneManager::current().scene("gameSettings"), first) << "the module stayed loaded";
    ASSERT_TRUE(tapOn(n::kResetAll));
    EXPECT_TRUE(h->find(n::kFirstDialog));
    tapOn(n::kDialogGreen);
    ASSERT_TRUE(tapOn(n::kBack));
    h->advance(600);
    EXPECT_EQ(scene(), "menu");
}

TEST_F(SettingsScene, FromTheMenuNoMusicIsStarted) {
    startOffline();
    // Silences channel 1 first, so any sound found on it afterwards was started by entering the
    // settings. Here cameFromEndCredits is not set, unlike in the tests above that expect the
    // track.
    engine::audio::stop();
    enter("gameSettings");
    EXPECT_FALSE(engine::audio::isChannelActive(1));
}

}  // namespace
}  // namespace qv::settingstest
