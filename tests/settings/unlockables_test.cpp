// The trophy room: tiles by unlock counts, letter tiles, the car shelf's looks, the tutorial and Back.
#include <gtest/gtest.h>

#include "engine/display/image.hpp"
#include "engine/fx/emitter.hpp"
#include "engine/fx/paints.hpp"
#include "engine/scene/scene_manager.hpp"
#include "settings/settings_scenes.hpp"
#include "tests/settings/settings_fixture.hpp"

namespace qv::settingstest {
namespace {

namespace n = settings::names;

// Helpers that look at how a named object is drawn. A missing object, or one of another type,
// gives null, false or an empty path, so a wrong tile normally shows up as a failed comparison.
class TrophyRoom : public SettingsTest {
  protected:
    // Starts offline; `set` changes the progress before the trophy room's module loads.
    void open(const std::function<void(Globals&)>& set = {}) {
        startOffline();
        // Set before the caller's changes so that the first-visit tutorial does not cover the
        // room; a test may still override it.
        globals().collectTable.firstTimeUnlocks = true;
        if (set) set(globals());
        enter("unlockables", 600);
    }
    engine::Image* img(const std::string& name) const { return dynamic_cast<engine::Image*>(h->find(name)); }
    std::string path(const std::string& name) const {
        auto* i = img(name);
        return i ? i->path() : "";
    }
    // Null means either no such object or a fill that is not a blend. The result points into the
    // object's own fill and must not be used after the object is gone.
    const engine::fx::CompositePaint* composite(const std::string& name) const {
        auto* o = h->find(name);
        return o ? dynamic_cast<const engine::fx::CompositePaint*>(o->fill.source.get()) : nullptr;
    }
    const engine::fx::FilteredImagePaint* filtered(const std::string& name) const {
        auto* o = h->find(name);
        return o ? dynamic_cast<const engine::fx::FilteredImagePaint*>(o->fill.source.get()) : nullptr;
    }
    // True only for a single Pixelate filter with 20 pixels; a second filter on the same fill
    // makes it false.
    bool pixelated(const std::string& name) const {
        auto* f = filtered(name);
        return f && f->filters().size() == 1 && f->filters()[0].kind == engine::fx::Filter::Kind::Pixelate &&
               f->filters()[0].numPixels == 20;
    }
    bool isA(const std::string& name, const char* kind) const {
        auto* o = h->find(name);
        return o && std::string(o->kind()) == kind;
    }
};

// The stored count, the count the room should hold it to, and whether tile 25 should have its
// emitter.
struct ColourCase {
    int unlocked, heldTo;
    bool ghosted;
};
void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << "colorsUnlocked " << c.unlocked;
}

class TrophyColours : public TrophyRoom, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(TrophyColours, OwnedTilesShowTheirNamesTheRestAreBlanks) {
    const ColourCase c = GetParam();
    open([&](Globals& g) { g.collectTable.colorsUnlocked = c.unlocked; });
    // The room writes the limited count back to the shared table: 30 becomes 25 and -3 becomes 0.
    // The tiles are then checked against that limited count.
    EXPECT_EQ(*globals().collectTable.colorsUnlocked, c.heldTo);
    // Colour 20 is the one owned tile with a picture of its own; the others share one sample
    // picture. Tiles above the count lose both picture and name.
    for (int i = 1; i <= 25; ++i) {
        const std::string id = std::to_string(i);
        if (i <= c.heldTo) {
            EXPECT_EQ(path("colorTile" + id),
                      i == 20 ? "images/colorSampleGold.png" : "images/colorSample.png");
            EXPECT_NE(textOf("colorName" + id), "???") << i;
        } else {
            EXPECT_EQ(path("colorTile" + id), "images/colorBlank.png") << i;
            EXPECT_EQ(textOf("colorName" + id), "???");
        }
    }
    // The emitter belongs to colour 25 alone, so a count of 24, one short of it, must not create
    // it.
    EXPECT_EQ(isA("colorEmitter25", "emitter"), c.ghosted);
    if (c.heldTo >= 24) {
        // The cycle tweens the tile away from its catalogue tint within its first second.
        auto* tile = h->find("colorTile24");
        // A copy of the colour, not a reference, since the tween changes the tile itself.
        const auto before = tile->fill.color;
        h->advance(2500);
        EXPECT_NE(tile->fill.color, before);
    }
}

// One count above the catalogue, one just below its end, none at all and a negative one.
INSTANTIATE_TEST_SUITE_P(Counts, TrophyColours,
                         ::testing::Values(ColourCase{30, 25, true}, ColourCase{24, 24, false},
                                           ColourCase{0, 0, false}, ColourCase{-3, 0, false}));

// Wheel 14 is the last one owned here, so both the last owned tile and the first blank one, 15,
// are checked.
TEST_F(TrophyRoom, DecalAndWheelTilesByTheirCounts) {
    open([](Globals& g) {
        g.collectTable.decalsUnlocked = 1;
        g.collectTable.wheelsUnlocked = 14;
    });
    EXPECT_EQ(path("decalTile1"), "images/decalSample.png");
    EXPECT_EQ(composite("decalTile1"), nullptr) << "decal 1 is the plain sample";
    EXPECT_EQ(textOf("decalNumber1"), "1");
    // Unlike colours, decals that are not owned keep their number on a blank tile; only the
    // picture is withheld.
    for (int i = 2; i <= 20; ++i) {
        EXPECT_EQ(path("decalTile" + std::to_string(i)), "images/cars/wheels/wheelBlank.png");
        EXPECT_EQ(textOf("decalNumber" + std::to_string(i)), std::to_string(i));
    }
    // Tile names count from 1 and wheelTable from 0, hence the i - 1.
    for (int i = 1; i <= 14; ++i)
        EXPECT_EQ(path("wheelTile" + std::to_string(i)), globals().wheelTable[i - 1]);
    for (int i = 15; i <= 20; ++i)
        EXPECT_EQ(path("wheelTile" + std::to_string(i)), "images/cars/wheels/wheelBlank.png");
    // Flames are sprites of their own beside the wheel tiles. Wheels 8 and 14 are owned and have
    // one; tile 20 is blank at this count and must have none.
    EXPECT_TRUE(isA("wheelFlame8", "sprite"));
    EXPECT_TRUE(isA("wheelFlame14", "sprite"));
    EXPECT_EQ(h->find("wheelFlame20"), nullptr);
}

// Decal 19 shows its effect by pixelating the tile itself, while decal 5 blends its pattern over
// the plain sample. The blend is at full strength here, against 0.8 on a car body.
TEST_F(TrophyRoom, AllDecalsBlendExceptThePlainAndThePixelated) {
    open([](Globals& g) { g.collectTable.decalsUnlocked = 20; });
    EXPECT_TRUE(pixelated("decalTile19"));
    auto* c = composite("decalTile5");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->basePath(), "images/decalSample.png");
    EXPECT_EQ(c->blendPath(), "images/cars/decals/pattern5.png");
    EXPECT_DOUBLE_EQ(c->alpha(), 1.0);
}

// Progress on both words, then what should be seen: how many letters of each word show, and the
// completions text.
struct LetterCase {
    const char* what;
    int collect, collectAll;
    bool gotQuorBall;
    int collect2, collectAll2;
    int firstShown, secondShown;
    const char* completions;
};
void PrintTo(const LetterCase& c, std::ostream* os) {
    *os << c.what;
}

class TrophyLetters : public TrophyRoom, public ::testing::WithParamInterface<LetterCase> {};

TEST_P(TrophyLetters, ShowTheFoundLettersOfBothWords) {
    const LetterCase c = GetParam();
    open([&](Globals& g) {
        auto& t = g.collectTable;
        t.collect = c.collect;
        t.collectAll = c.collectAll;
        t.gotQuorBall = c.gotQuorBall;
        t.collect2 = c.collect2;
        t.collectAll2 = c.collectAll2;
    });
    // Eight letters in the first word and nine in the second, matching the loop limits below.
    // Letters not yet found are expected as empty texts, while the first word's tiles are there
    // regardless.
    const char* word1[] = {"Q", "U", "O", "R", "B", "A", "L", "L"};
    const char* word2[] = {"5", "0", "0", "0", "P", "H", "Y", "R", "E"};
    for (int i = 1; i <= 8; ++i) {
        EXPECT_TRUE(h->find("tile1_" + std::to_string(i)));
        EXPECT_EQ(textOf("letter1_" + std::to_string(i)), i <= c.firstShown ? word1[i - 1] : "") << i;
    }
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(textOf("letter2_" + std::to_string(i)), i <= c.secondShown ? word2[i - 1] : "") << i;
    EXPECT_EQ(textOf(n::kCompletions), c.completions);
    // Opening the room is enough to set this flag; no case sets it beforehand.
    EXPECT_TRUE(*globals().collectTable.firstTileCollected);
}

// The counters start at 1, so collect 5 shows four letters. In "prizeOwned" collect 2 would show
// one, but the owned prize shows all eight, and collectAll2 of 3 reads as 2 completions. In
// "secondGroup" a collectAll of 2 also fills the first word while completions stay "0", so that
// text follows the second word. Counts of 40 and 99 stop at the words' ends. The lambda turns each
// label into the test's name, so labels must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Table, TrophyLetters,
                         ::testing::Values(LetterCase{"none", 1, 1, false, 1, 1, 0, 0, "0"},
                                           LetterCase{"four", 5, 1, false, 5, 1, 4, 4, "0"},
                                           LetterCase{"prizeOwned", 2, 1, true, 1, 3, 8, 0, "2"},
                                           LetterCase{"secondGroup", 1, 2, false, 10, 1, 8, 9, "0"},
                                           LetterCase{"pastTheWords", 40, 1, false, 99, 1, 8, 9, "0"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(TrophyRoom, LockedCarsAreSilhouettesWhateverTheirRecordHolds) {
    open([](Globals& g) {
        g.collectTable.car1Unlock = 0;
        g.collectTable.car3Unlock = 0;
        g.collectTable.car5Unlock = 0;
        // Colour 22 would give an unlocked car a flame. The locked car 5 must show neither that
        // nor its wheels or name, so the lock has to be checked before the stored look.
        g.car5Table.CAR_COLOR = 22;
        g.car4Table.CAR_COLOR = 3;
    });
    EXPECT_EQ(path("car5Body1"), "images/cars/vuzerBody1Blackout.png");
    EXPECT_EQ(path("car5Body2"), "images/cars/vuzerBody2Blackout.png");
    EXPECT_EQ(path("car5Wheel1"), "images/cars/wheels/wheelBlank.png");
    EXPECT_EQ(textOf("car5Name"), "???");
    EXPECT_EQ(h->find("car5Emitter"), nullptr);
    EXPECT_EQ(path("car1Body1"), "images/cars/quorPodBlackout.png");
    EXPECT_EQ(path("car3Body1"), "images/cars/silhouetteBodyBlackout.png");
    EXPECT_EQ(path("car2Body1"), "images/cars/tumblerRed.png") << "cars 2 and 4 always show";
    EXPECT_EQ(path("car4Body1"), "images/cars/mcQuorBody1.png");
    EXPECT_EQ(textOf("car4Name"), "McQuor");
}

// Gold has art files of its own, so the decal is blended over the gold picture and the fill stays
// white; a tint would multiply into the gold and spoil it.
TEST_F(TrophyRoom, GoldWithADecalBlendsTheGoldArtUntinted) {
    open([](Globals& g) {
        g.collectTable.car1Unlock = 1;
        g.car1Table.CAR_COLOR = 20;
        g.car1Table.DECAL = 3;
    });
    auto* c = composite("car1Body1");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->basePath(), "images/cars/quorPodGold.png");
    EXPECT_EQ(c->blendPath(), "images/cars/decals/pattern3.png");
    EXPECT_DOUBLE_EQ(c->alpha(), 0.8);
    EXPECT_EQ(h->find("car1Body1")->fill.color, engine::Color::rgb(1, 1, 1));
    EXPECT_EQ(path("car1Body2"), "images/cars/quorPod2Gold.png");
    EXPECT_EQ(textOf("car1Name"), "QuorPod");
}

// Colour 22 has no art of its own: the car's standard picture is the base and the blue comes from
// the fill tint, which still applies when a decal turns the fill into a blend.
TEST_F(TrophyRoom, BlueFlameWithADecalTintsTheBlendAndBurns) {
    open([](Globals& g) {
        g.car2Table.CAR_COLOR = 22;
        g.car2Table.DECAL = 5;
    });
    auto* c = composite("car2Body1");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->basePath(), "images/cars/tumblerRed.png");
    EXPECT_EQ(c->blendPath(), "images/cars/decals/pattern5.png");
    EXPECT_EQ(h->find("car2Body1")->fill.color, engine::Color::rgb(0, 0, 0.9));
    auto* e = dynamic_cast<engine::Emitter*>(h->find("car2Emitter"));
    ASSERT_NE(e, nullptr);
    EXPECT_DOUBLE_EQ(e->alpha, 0.5);
    // The flame has to sit on the car, so its position is compared with the body's and not with a
    // fixed number.
    EXPECT_DOUBLE_EQ(e->x, h->find("car2Body1")->x);
}

// Decal 19 filters both bodies and both wheels, yet the path of a filtered wheel still names its
// picture. The flames are separate sprites whose fill has no source, so the filter does not reach
// them.
TEST_F(TrophyRoom, PixelateDecalWithFlameWheelsLeavesTheFlamesSharp) {
    open([](Globals& g) {
        g.car4Table.DECAL = 19;
        g.car4Table.WHEEL = 14;
    });
    for (const char* part : {"car4Body1", "car4Body2", "car4Wheel1", "car4Wheel2"})
        EXPECT_TRUE(pixelated(part)) << part;
    EXPECT_EQ(path("car4Wheel1"), "images/cars/wheels/wheel14.png");
    EXPECT_TRUE(isA("car4Flame1", "sprite"));
    EXPECT_TRUE(isA("car4Flame2", "sprite"));
    EXPECT_EQ(h->find("car4Flame1")->fill.source, nullptr);
}

// Each value is out of range in its own way: 99 is far above, -4 is negative and 21 is one past
// the last decal. Each falls back to entry 1, and for decals that means no blend at all.
TEST_F(TrophyRoom, LooksOutsideTheirCataloguesDrawAsTheFirst) {
    open([](Globals& g) {
        g.car2Table.CAR_COLOR = 99;
        g.car2Table.WHEEL = -4;
        g.car2Table.DECAL = 21;
    });
    EXPECT_EQ(path("car2Body1"), "images/cars/tumblerRed.png");
    EXPECT_EQ(path("car2Wheel1"), "images/cars/wheels/wheel1.png");
    EXPECT_EQ(composite("car2Body1"), nullptr);
}

// Starts without open(), which would mark the tutorial as seen.
TEST_F(TrophyRoom, FirstVisitTutorialShowsOnceAndGotItSaves) {
    startOffline();
    globals().collectTable.firstTimeUnlocks = false;
    globals().playedOffline = 0;
    enter("unlockables", 600);
    ASSERT_TRUE(h->isShown(n::kTutorialPopup));
    // The flag is set as soon as the popup shows, not when it is dismissed; "Got it" is what
    // writes it to storage.
    EXPECT_TRUE(*globals().collectTable.firstTimeUnlocks);
    // The result of the tap is left unchecked, because what matters is that the scene is unchanged
    // after time for a transition has passed.
    tapOn(n::kTrophyBack);
    h->advance(600);
    EXPECT_EQ(scene(), "unlockables") << "Back lies under the popup's cover";
    ASSERT_TRUE(tapOn(n::kGotIt));
    EXPECT_FALSE(h->find(n::kTutorialPopup));
    // A missing row is parsed as an empty object, so the failure then comes from the absent flag
    // and not from the parser.
    auto record = Json::parse(row("ann@example.com", 5).value_or("{}"));
    EXPECT_TRUE(record["collectTable"]["firstTimeUnlocks"].get<bool>());
    EXPECT_EQ(globals().playedOffline, 1);
    EXPECT_EQ(row("0", 4), "1");

    ASSERT_TRUE(tapOn(n::kTrophyBack));
    // A second tap during the transition must not disturb it; the game still ends up in the menu.
    tapOn(n::kTrophyBack);
    h->advance(600);
    EXPECT_EQ(scene(), "menu");
    // The scene was left but not removed, so this visit reuses the loaded module. A guard against
    // double taps on Back must therefore be released again on re-entry.
    enter("unlockables", 600);
    EXPECT_FALSE(h->find(n::kTutorialPopup)) << "only once";
    ASSERT_TRUE(tapOn(n::kTrophyBack)) << "Back works again on a kept module";
    h->advance(600);
    EXPECT_EQ(scene(), "menu");
}

// The amount is set before the room loads, and the label puts a space in front of it.
TEST_F(TrophyRoom, ShowsTheRezurOfTheModuleLoad) {
    open([](Globals& g) { g.CURRENCY = 777; });
    EXPECT_EQ(textOf(n::kShownRezur), " 777");
    EXPECT_TRUE(globals().cameFromMain);
}

// 25 colours start the cycle on tile 24 and the emitter on tile 25, and car 2 gets a special
// colour as well. The scene is left before it is removed, and the wait afterwards gives a leftover
// timer or tween time to fire. A crash is the failure here, so there is nothing to compare at the
// end.
TEST_F(TrophyRoom, DestroyStopsEveryCycleAndEmitter) {
    open([](Globals& g) {
        g.collectTable.colorsUnlocked = 25;
        g.car2Table.CAR_COLOR = 24;
    });
    tapOn(n::kTrophyBack);
    h->advance(1200);
    ASSERT_EQ(scene(), "menu");
    engine::composer::removeScene("unlockables");
    h->advance(3000);  // a cycle step after destroy would touch a removed tile
    SUCCEED();
}

}  // namespace
}  // namespace qv::settingstest
