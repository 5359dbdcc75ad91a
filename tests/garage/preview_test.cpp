// The car preview: slides, side rows, finishes, decals, wheels and flames, and the scene's handle lists.
#include <cmath>

#include "app/save/progress_sync.hpp"
#include "engine/display/image.hpp"
#include "engine/fx/emitter.hpp"
#include "engine/fx/paints.hpp"
#include "engine/scene/scene_manager.hpp"
#include "garage/stat_rules.hpp"
#include "tests/garage/garage_fixture.hpp"

namespace qv::garagetest {
namespace {

// Taps the preview's buttons, moves the clock by fixed amounts and compares named display objects
// with the frame's centre plus each part's offset. Setups write the shared state before the scene
// is entered, and entering unsettled with no effect leaves the clock at the start of the first
// slide, which the timing tests need. After Up or Down the plain names belong to the incoming car
// and the old parts carry an "Out" suffix, so objects are looked up again after a tap unless their
// identity is what is tested.
constexpr double kFx = 120, kFy = 120;  // the frame's centre on the 480 x 320 content

class GaragePreview : public GarageTest {
  protected:
    engine::DisplayObject* obj(const std::string& name) { return h->find(name); }
    engine::Image* image(const std::string& name) { return dynamic_cast<engine::Image*>(h->find(name)); }
    // True only for a fill with exactly one filter, Pixelate at 20; a missing object or another
    // kind of paint gives false, not a crash.
    bool pixelated(const std::string& name) {
        auto* o = h->find(name);
        auto* p = o ? dynamic_cast<engine::fx::FilteredImagePaint*>(o->fill.source.get()) : nullptr;
        return p && p->filters().size() == 1 && p->filters()[0].kind == engine::fx::Filter::Kind::Pixelate &&
               p->filters()[0].numPixels == 20;
    }
    // Writes the looks of car 2, which the garage opens on unless a test sets CAR_SELECTION. The
    // limits are raised first so that Plus steps such as 24 to 25 do not wrap to 1.
    static void styled(Globals& g, int color, int decal, int wheel) {
        g.collectTable.colorsUnlocked = 25;
        g.collectTable.decalsUnlocked = 20;
        g.collectTable.wheelsUnlocked = 20;
        g.car2Table.CAR_COLOR = color;
        g.car2Table.DECAL = decal;
        g.car2Table.WHEEL = wheel;
    }
};

TEST_F(GaragePreview, FirstCarDropsFrom200AboveAndUpBringsTheNextFrom300Below) {
    // Unsettled, because the first slide takes 250 ms and settling would run past it. The body
    // then starts at 120 - 200 = -80.
    enter({}, false, "");
    auto* body = obj("carDisplay");
    ASSERT_NE(body, nullptr);
    EXPECT_DOUBLE_EQ(body->y, kFy - 200);
    EXPECT_DOUBLE_EQ(obj("carDisplay3")->y, kFy - 200);
    EXPECT_DOUBLE_EQ(obj("carLevelText")->y, kFy + 65) << "the level text does not slide";
    h->advance(260);
    EXPECT_DOUBLE_EQ(obj("carDisplay")->y, kFy);
    EXPECT_DOUBLE_EQ(obj("carDisplayBoxText")->y, kFy - 40);
    h->advance(400);
    ASSERT_TRUE(h->tap("upButton"));
    EXPECT_EQ(textOf("carDisplayBoxText"), "Silhouette");
    EXPECT_DOUBLE_EQ(obj("carDisplay")->x, kFx + 2) << "car 3 sits 2 px right";
    // The side offset applies from the first frame; only the height slides, here from 120 + 300 =
    // 420.
    EXPECT_DOUBLE_EQ(obj("carDisplay")->y, kFy + 300);
    EXPECT_NE(obj("carDisplayOut"), nullptr) << "the old car slides out";
    h->advance(260);
    EXPECT_DOUBLE_EQ(obj("carDisplay")->y, kFy);
    EXPECT_EQ(obj("carDisplayOut"), nullptr) << "and goes when its slide ends";
    EXPECT_DOUBLE_EQ(obj("carDisplay3")->x, kFx + 43);
    EXPECT_DOUBLE_EQ(obj("carDisplay3")->y, kFy - 4);
    EXPECT_DOUBLE_EQ(obj("carDisplay4")->x, kFx - 43);
    ASSERT_TRUE(h->tap("downButton"));
    // Down brings its car from above, the opposite side to Up.
    EXPECT_DOUBLE_EQ(obj("carDisplay")->y, kFy - 200);
    EXPECT_EQ(textOf("carDisplayBoxText"), "Daradiv");
}

// A second Up or Down while the new car still slides in sends it out to the same fixed places as a car at
// rest: 200 above or 300 below its resting places, not 200 or 300 from wherever the slide-in had got to.
TEST_F(GaragePreview, UpOrDownDuringASlideSendsTheCarToTheFixedTargets) {
    // The shift belongs to the second button alone: Up sends the car out to 200 above, Down to 300
    // below, whichever way it was coming in.
    struct Case {
        const char* first;
        const char* second;
        double shift;
    };
    const Case cases[] = {{"upButton", "upButton", -200},
                          {"downButton", "downButton", 300},
                          {"upButton", "downButton", 300},
                          {"downButton", "upButton", -200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        // From the second case on, the garage is still the current scene, so this goes through the
        // start-up again and each case begins with a new first slide.
        enter({}, false, "");
        h->advance(660);
        ASSERT_TRUE(h->tap(c.first));
        h->advance(100);  // the new car is part of the way in
        // Read after the first tap, so the offsets are those of the car sliding in, which the
        // second tap will send out.
        const garage::CarLook& look = garage::carLook(garage().selectedCar());
        const struct {
            const char* name;
            double rest;
        } parts[] = {{"carDisplayBoxText", kFy - 40},
                     {"carDisplay", kFy + look.bodyDy},
                     {"carDisplay3", kFy + look.rightDy},
                     {"carDisplay4", kFy + look.leftDy}};
        // The slide-out starts from wherever each part is at the second tap, so those heights are
        // kept for the expected path.
        double startY[4];
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(obj(parts[i].name), nullptr) << parts[i].name;
            startY[i] = obj(parts[i].name)->y;
            // The fixed and the relative target lie exactly this distance apart. With more than 50
            // px between them, the two paths differ by about 40 px at four fifths of the slide,
            // far beyond the 1 px tolerance below.
            ASSERT_GT(std::abs(startY[i] - parts[i].rest), 50) << parts[i].name << " is still sliding in";
        }
        ASSERT_TRUE(h->tap(c.second));
        const double tapped = h->now();
        h->advance(200);  // before the 250 ms slide-out ends and takes its group away
        // Measured from the clock rather than taken as 200 / 250 = 0.8, so the expected height
        // matches the time that really passed.
        const double progress = (h->now() - tapped) / 250;
        ASSERT_LT(progress, 1);
        for (int i = 0; i < 4; ++i) {
            auto* out = obj(std::string(parts[i].name) + "Out");
            ASSERT_NE(out, nullptr) << parts[i].name;
            const double target = parts[i].rest + c.shift;
            // The slide is linear. For car 3's body caught at 300 and sent up, the target is 120 -
            // 200 = -80, and at 0.8 it is at 300 - 380 * 0.8 = -4. Aiming 200 above the caught
            // height would put it at 140 instead.
            EXPECT_NEAR(out->y, startY[i] + (target - startY[i]) * progress, 1) << parts[i].name;
        }
        // Brings the slide-out to about 300 ms, past its 250 ms, so the outgoing group must be
        // gone.
        h->advance(100);
        EXPECT_EQ(obj("carDisplayOut"), nullptr);
    }
}

TEST_F(GaragePreview, RowsOnlyForAnOpenCarWithATileGroup) {
    // Car 2 is open here, so only collectAll at 0 keeps the rows away.
    enter([](Globals& g) { g.collectTable.collectAll = 0; });
    EXPECT_EQ(obj("colorPlusButton"), nullptr);
    // Back at the menu, the next enter() changes collectAll within the same running game instead
    // of starting a new one.
    leaveWithCancel();
    enter([](Globals& g) { g.collectTable.collectAll = 1; });
    for (const char* name : {"colorPlusButton", "colorMinusButton", "decalPlusButton", "decalMinusButton",
                             "wheelPlusButton", "wheelMinusButton"})
        EXPECT_NE(obj(name), nullptr) << name;
    // The same collectAll now gives no rows, so the lock alone decides; the row's text goes along
    // with its buttons.
    h->tap("upButton");  // car 3, locked
    EXPECT_EQ(obj("colorPlusButton"), nullptr);
    EXPECT_EQ(obj("colorText"), nullptr);
}

TEST_F(GaragePreview, RowsWrapAtTheirLimits) {
    enter([](Globals& g) {
        // With a limit of 1, Plus and Minus both wrap from 1 back to 1.
        g.collectTable.colorsUnlocked = 1;
        g.collectTable.decalsUnlocked = 5;
        g.car2Table.CAR_COLOR = 1;
        g.car2Table.DECAL = 9;  // written under a higher limit
    });
    h->tap("colorPlusButton");
    EXPECT_EQ(globals().car2Table.CAR_COLOR, 1);
    h->tap("colorMinusButton");
    EXPECT_EQ(globals().car2Table.CAR_COLOR, 1);
    EXPECT_EQ(textOf("colorNameText"), "White");
    // Minus takes one off even above the limit of 5, so 9 gives 8 and is not pulled down to 5.
    // Plus from 8 is past the limit and gives 1, and Minus from 1 then wraps to the limit, 5.
    h->tap("decalMinusButton");
    EXPECT_EQ(globals().car2Table.DECAL, 8) << "down by one from above the limit";
    h->tap("decalPlusButton");
    EXPECT_EQ(globals().car2Table.DECAL, 1) << "above the limit wraps to 1";
    EXPECT_EQ(textOf("decalPlusIndex"), "1");
    EXPECT_EQ(textOf("decalMinusIndex"), "1");
    h->tap("decalMinusButton");
    EXPECT_EQ(globals().car2Table.DECAL, 5);
}

TEST_F(GaragePreview, ColourStepsIntoGoldAndOnIntoRedFlame) {
    // Colour 19 lies one step before Gold (20) and two before Red Flame (21), so two Plus taps
    // cross both changes of art.
    enter([](Globals& g) { styled(g, 19, 1, 1); });
    ASSERT_TRUE(h->tap("colorPlusButton"));
    EXPECT_EQ(globals().car2Table.CAR_COLOR, 20);
    EXPECT_EQ(textOf("colorNameText"), "Gold");
    EXPECT_EQ(image("carDisplay")->path(), "images/cars/tumblerBody1Gold.png");
    EXPECT_EQ(image("carDisplay2")->path(), "images/cars/tumblerBody2Gold.png");
    // A tween would still show the old tint right after the tap. The second look, 20 ms later,
    // shows that no tween then moves the colour away from white.
    EXPECT_EQ(obj("carDisplay")->fill.color, engine::Color::rgb(1, 1, 1)) << "set, not tweened";
    h->advance(20);
    EXPECT_EQ(obj("carDisplay")->fill.color, engine::Color::rgb(1, 1, 1));

    ASSERT_TRUE(h->tap("colorPlusButton"));
    EXPECT_EQ(textOf("colorNameText"), "Red Flame");
    auto* name = dynamic_cast<engine::Text*>(obj("colorNameText"));
    EXPECT_EQ(name->def().font, garage::kFuturismFont);
    EXPECT_EQ(image("carDisplay")->path(), "images/cars/tumblerRed.png");
    auto* emitter = dynamic_cast<engine::Emitter*>(obj("emitter"));
    ASSERT_NE(emitter, nullptr) << "at once";
    EXPECT_DOUBLE_EQ(emitter->alpha, 0.5);
    h->advance(500);
    // Halfway through the 1000 ms blend green should be near 0.5; the wide bounds only rule out a
    // jump to either end.
    const auto mid = obj("carDisplay")->fill.color;
    EXPECT_GT(mid.g, 0.2);
    EXPECT_LT(mid.g, 0.8) << "white to red over 1000 ms";
    // 1020 ms in total, just past the end, so the colour must be exactly red.
    h->advance(520);
    EXPECT_EQ(obj("carDisplay")->fill.color, engine::Color::rgb(1, 0, 0));
    // Stepping back has to take the emitter away and put the gold art back, not just change the
    // name.
    ASSERT_TRUE(h->tap("colorMinusButton"));
    EXPECT_EQ(obj("emitter"), nullptr);
    EXPECT_EQ(image("carDisplay")->path(), "images/cars/tumblerBody1Gold.png");
}

TEST_F(GaragePreview, ChameleonBackAndForthLeavesOneCycle) {
    // Colour 24 starts the cycle on entry, with no tap needed.
    enter([](Globals& g) { styled(g, 24, 1, 1); });
    EXPECT_TRUE(globals().activateSuperColor);
    EXPECT_EQ(garage().runningCycles(), 1);
    EXPECT_EQ(dynamic_cast<engine::Text*>(obj("colorNameText"))->def().font, garage::kFuturismFont);
    // The body and its name blend to a drawn catalogue colour every second.
    int tinted = 0;
    for (int i = 0; i < 6; ++i) {
        h->advance(1000);
        const auto body = obj("carDisplay")->fill.color;
        // Counted over six steps instead of required at each, because White is a catalogue colour
        // too.
        tinted += !(body == engine::Color::rgb(1, 1, 1));
        EXPECT_EQ(obj("colorNameText")->fill.color, body);
    }
    EXPECT_GT(tinted, 0);
    // Leaving and returning takes 600 ms in all, less than one 1000 ms step. A timer that outlived
    // the switch would therefore still be due after the return and run beside the new one; the
    // 2500 ms wait below reaches well past that moment.
    h->advance(300);
    h->tap("colorPlusButton");
    EXPECT_EQ(textOf("colorNameText"), "Ghosted");
    EXPECT_FALSE(globals().activateSuperColor);
    EXPECT_EQ(garage().runningCycles(), 0);
    h->advance(300);
    h->tap("colorMinusButton");
    EXPECT_EQ(garage().runningCycles(), 1);
    // The older cycle's step would have come now; one timer drives the colour.
    h->advance(2500);
    EXPECT_EQ(garage().runningCycles(), 1);
    EXPECT_EQ(garage().timerCount(), 2u) << "the pulse and one cycle";
}

TEST_F(GaragePreview, ACarStillSlidingInLeavesForTheFixedPlaces) {
    // The first tap is Up in both passes; only the tap that interrupts the slide changes.
    for (const std::string button : {"upButton", "downButton"}) {
        SCOPED_TRACE(button);
        enter({}, false, "");
        h->advance(400);
        ASSERT_TRUE(h->tap("upButton"));  // the next car rises from 300 below
        h->advance(100);                  // and is still on its way when the next tap comes
        ASSERT_TRUE(h->tap(button));
        auto* name = obj("carDisplayBoxTextOut");
        ASSERT_NE(name, nullptr);
        // Read right after the tap, before the slide-out has moved the name.
        const double start = name->y, shift = button == "upButton" ? -200 : 300;
        // The name rests at 80 and comes from 380, so 100 ms in it is near 260. Sent up, its fixed
        // target is -120 and the relative one 60. After 200 of 250 ms the right path is near -44,
        // which is 76 from the fixed target and 104 from the other; the wrong path would be near
        // 100 and closer to the relative one.
        const double fixed = kFy - 40 + shift, relative = start + shift;
        h->advance(200);
        // Confirms the outgoing name still exists before the kept pointer is read again.
        ASSERT_NE(obj("carDisplayBoxTextOut"), nullptr);
        EXPECT_LT(std::abs(name->y - fixed), std::abs(name->y - relative)) << name->y;
        h->advance(100);
        EXPECT_EQ(obj("carDisplayOut"), nullptr);
    }
}

TEST_F(GaragePreview, SwitchingAwayBeforeTheFlameStartsLeavesNoEmitter) {
    enter(
        [](Globals& g) {
            // Red Flame on the first car: its emitter waits 500 ms after entry, and both Up taps
            // come before that.
            styled(g, 21, 1, 1);
            g.collectTable.car3Unlock = 1;
        },
        false, "");
    h->advance(100);
    ASSERT_TRUE(h->tap("upButton"));
    h->advance(100);
    ASSERT_TRUE(h->tap("upButton"));
    // Far beyond the 500 ms, so an emitter still waiting for car 2 would have appeared by now.
    h->advance(1500);
    EXPECT_EQ(obj("emitter"), nullptr);
    EXPECT_EQ(garage().selectedCar(), 4);
}

TEST_F(GaragePreview, FlameFinishAtFirstDrawingComesAfter500Ms) {
    enter([](Globals& g) { styled(g, 23, 1, 1); }, false, "");
    // The slide-in is over after 250 ms, so at 400 ms only the delay holds the flame back; 600 ms
    // is past it.
    h->advance(400);
    EXPECT_EQ(obj("emitter"), nullptr);
    h->advance(200);
    ASSERT_NE(obj("emitter"), nullptr);
    EXPECT_DOUBLE_EQ(obj("emitter")->y, kFy) << "at the body's resting place";
}

TEST_F(GaragePreview, AColourStepBeforeTheDelayedFlameKeepsItsOwnEmitter) {
    // On entry the Red Flame's emitter is put off by 500 ms, while a colour step creates its own
    // at once. The step at 100 ms must therefore cancel the waiting one.
    enter([](Globals& g) { styled(g, 21, 1, 1); }, false, "");
    h->advance(100);
    ASSERT_TRUE(h->tap("colorPlusButton"));
    EXPECT_EQ(textOf("colorNameText"), "Blue Flame");
    auto* blue = obj("emitter");
    ASSERT_NE(blue, nullptr);
    // 700 ms after entry, past the moment the delayed emitter was due. Comparing pointers shows
    // that the blue one was neither replaced nor rebuilt.
    h->advance(600);
    EXPECT_EQ(obj("emitter"), blue) << "the Red Flame's waiting emitter never comes";
}

TEST_F(GaragePreview, DecalNineteenPixelatesBodyLayerAndWheels) {
    // Decal 18 is an ordinary pattern blended over the body, 19 is the pixel effect on all four
    // parts, and 20 is a pattern again, so two steps go into the effect and out of it.
    enter([](Globals& g) { styled(g, 3, 18, 1); });
    auto* composite = dynamic_cast<engine::fx::CompositePaint*>(obj("carDisplay")->fill.source.get());
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->basePath(), "images/cars/tumblerRed.png");
    EXPECT_EQ(composite->blendPath(), "images/cars/decals/pattern18.png");
    EXPECT_DOUBLE_EQ(composite->alpha(), 0.8);
    h->tap("decalPlusButton");
    for (const char* n : {"carDisplay", "carDisplay2", "carDisplay3", "carDisplay4"})
        EXPECT_TRUE(pixelated(n)) << n;
    h->tap("wheelPlusButton");
    h->advance(20);
    EXPECT_TRUE(pixelated("carDisplay3")) << "new wheels keep the effect";
    h->tap("decalPlusButton");
    // Layer and wheels must lose their filtered fill, as only the body carries a pattern.
    for (const char* n : {"carDisplay2", "carDisplay3", "carDisplay4"})
        EXPECT_EQ(obj(n)->fill.source, nullptr) << n;
    // Fetched again because the body's paint has been exchanged twice since the first look.
    composite = dynamic_cast<engine::fx::CompositePaint*>(obj("carDisplay")->fill.source.get());
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->blendPath(), "images/cars/decals/pattern20.png");
    // Colour 3's tint is still on the body after the effect has come and gone.
    EXPECT_EQ(obj("carDisplay")->fill.color, engine::Color::rgb(0.8, 0.1, 0.1));
}

TEST_F(GaragePreview, PatternFollowsTheArtIntoAndOutOfGold) {
    // Wheel 8 is a flame wheel, which the stacking checks below need; colour 19 is one step from
    // Gold.
    enter([](Globals& g) { styled(g, 19, 5, 8); });
    // Joins both picture paths so one comparison covers art and pattern; "none" stands for a body
    // without a composite fill.
    auto base = [&] {
        auto* c = dynamic_cast<engine::fx::CompositePaint*>(obj("carDisplay")->fill.source.get());
        return c ? c->basePath() + " + " + c->blendPath() : std::string("none");
    };
    h->tap("colorPlusButton");
    EXPECT_EQ(base(), "images/cars/tumblerBody1Gold.png + images/cars/decals/pattern5.png");
    // A higher index in the group is drawn later, so new art has to go in below the wheels and
    // their flames, not on top of the group.
    auto* group = obj("carDisplay")->parent();
    EXPECT_GT(group->indexOf(obj("carDisplay3")), group->indexOf(obj("carDisplay")))
        << "wheels over the new art";
    EXPECT_GT(group->indexOf(obj("flameWheel1")), group->indexOf(obj("carDisplay3")))
        << "flames over the wheels";
    h->tap("decalPlusButton");
    EXPECT_EQ(base(), "images/cars/tumblerBody1Gold.png + images/cars/decals/pattern6.png");
    // The decal was changed while the gold art was up, so the plain art must take pattern 6, not
    // the 5 it last had.
    h->tap("colorMinusButton");
    EXPECT_EQ(base(), "images/cars/tumblerRed.png + images/cars/decals/pattern6.png");
    // Exchanging the art twice must not shift the body from its resting place.
    EXPECT_DOUBLE_EQ(obj("carDisplay")->x, kFx);
    EXPECT_DOUBLE_EQ(obj("carDisplay")->y, kFy);
}

TEST_F(GaragePreview, FlameWheelsComeAndGoWithTheWheel) {
    // Wheel 7 has no flames, 8 has them and 9 has none, so one Plus tap brings the sprites and the
    // next removes them.
    enter([](Globals& g) { styled(g, 1, 1, 7); });
    EXPECT_TRUE(garage().flameWheelSprites().empty());
    h->tap("wheelPlusButton");
    h->advance(20);
    ASSERT_EQ(garage().flameWheelSprites().size(), 2u);
    EXPECT_EQ(garage().flameSheetKind(), 1);
    auto* sprite = dynamic_cast<engine::Sprite*>(obj("flameWheel1"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isPlaying());
    // The flame takes its place from the wheel it burns on.
    EXPECT_DOUBLE_EQ(sprite->x, obj("carDisplay3")->x);
    EXPECT_EQ(image("carDisplay3")->path(), "images/cars/wheels/wheel8.png");
    auto* group = obj("carDisplay3")->parent();
    EXPECT_GT(group->indexOf(sprite), group->indexOf(obj("carDisplay3"))) << "flames over the wheels";
    h->tap("wheelPlusButton");
    h->advance(20);
    EXPECT_TRUE(garage().flameWheelSprites().empty());
    EXPECT_EQ(obj("flameWheel1"), nullptr);
}

TEST_F(GaragePreview, LockedCarShowsBlankWheelsAndItsStoredFinish) {
    // The stored looks differ from what a locked car may show, so the checks can tell which parts
    // are hidden and which still come through.
    enter([](Globals& g) {
        g.collectTable.car5Unlock = 0;
        g.car5Table.CAR_COLOR = 20;
        g.car5Table.WHEEL = 14;
        g.car5Table.DECAL = 4;
        g.CAR_SELECTION = 5;
    });
    EXPECT_EQ(image("carDisplay")->path(), "images/cars/vuzerBody1Blackout.png");
    EXPECT_EQ(image("carDisplay3")->path(), "images/cars/wheels/wheelBlank.png");
    EXPECT_EQ(textOf("colorNameText"), "Gold");
    // The flames follow stored wheel 14 although the wheels themselves are blank.
    EXPECT_EQ(garage().flameWheelSprites().size(), 2u);
    EXPECT_EQ(garage().flameSheetKind(), 2);
    auto* composite = dynamic_cast<engine::fx::CompositePaint*>(obj("carDisplay")->fill.source.get());
    ASSERT_NE(composite, nullptr);
    // The pattern of stored decal 4 is withheld too; the blank wheel picture is blended in its
    // place.
    EXPECT_EQ(composite->blendPath(), "images/cars/wheels/wheelBlank.png");
}

// The fifth car once unlocked, reached by Up from car 4: its name, level, plain art, stored wheel, finish
// and decal, its resting places, and side buttons whose steps write its own record; Submit is open.
TEST_F(GaragePreview, UnlockedCarFiveShowsVuzerWithItsLooksAndSideButtons) {
    enter([](Globals& g) {
        styled(g, 1, 1, 1);
        g.collectTable.collectAll = 1;
        g.collectTable.car5Unlock = 1;
        g.car5Table.CAR_COLOR = 3;
        g.car5Table.WHEEL = 5;
        g.car5Table.DECAL = 4;
        // Starts one car below, so car 5 is reached by the button and slides in like any other.
        g.CAR_SELECTION = 4;
    });
    ASSERT_TRUE(h->tap("upButton"));
    // Past the 250 ms slide, so the places checked below are resting places.
    h->advance(300);
    ASSERT_EQ(garage().selectedCar(), 5);
    EXPECT_EQ(textOf("carDisplayBoxText"), "Vuzer");
    EXPECT_EQ(textOf("carLevelText"), "Car Level: 2");
    EXPECT_EQ(image("carDisplay")->path(), "images/cars/vuzerBody1.png");
    EXPECT_EQ(image("carDisplay2")->path(), "images/cars/vuzerBody2.png");
    // Looks count from 1 and the tables from 0: wheel 5 is entry 4, and decal 4 is entry 3.
    EXPECT_EQ(image("carDisplay3")->path(), globals().wheelTable[4]);
    EXPECT_EQ(image("carDisplay4")->path(), globals().wheelTable[4]);
    EXPECT_EQ(textOf("colorNameText"), garage::colorName(3));
    EXPECT_DOUBLE_EQ(obj("carDisplay")->y, kFy);
    // The wheel offsets are not mirror images: 44 to the right but 45 to the left.
    EXPECT_DOUBLE_EQ(obj("carDisplay3")->x, kFx + 44);
    EXPECT_DOUBLE_EQ(obj("carDisplay3")->y, kFy + 2);
    EXPECT_DOUBLE_EQ(obj("carDisplay4")->x, kFx - 45);
    EXPECT_DOUBLE_EQ(obj("carDisplay4")->y, kFy + 2);
    auto* composite = dynamic_cast<engine::fx::CompositePaint*>(obj("carDisplay")->fill.source.get());
    ASSERT_NE(composite, nullptr) << "decal 4 over the body";
    EXPECT_EQ(composite->blendPath(), globals().decalTable[3]);
    auto* submit = dynamic_cast<engine::widget::Button*>(h->find("submitButton"));
    ASSERT_NE(submit, nullptr);
    EXPECT_TRUE(submit->isEnabled());
    for (const char* row : {"color", "decal", "wheel"}) {
        EXPECT_TRUE(h->isShown(std::string(row) + "PlusButton")) << row;
        EXPECT_TRUE(h->isShown(std::string(row) + "MinusButton")) << row;
    }
    // Each row steps from car 5's own values: colour 3 to 4, wheel 5 to 4, decal 4 to 5. Car 2's
    // colour stays at 1, which shows the steps did not go to the wrong record.
    ASSERT_TRUE(h->tap("colorPlusButton"));
    ASSERT_TRUE(h->tap("wheelMinusButton"));
    ASSERT_TRUE(h->tap("decalPlusButton"));
    h->advance(50);
    EXPECT_EQ(globals().car5Table.CAR_COLOR, 4);
    EXPECT_EQ(globals().car5Table.WHEEL, 4);
    EXPECT_EQ(globals().car5Table.DECAL, 5);
    EXPECT_EQ(globals().car2Table.CAR_COLOR, 1) << "the other cars keep theirs";
    EXPECT_EQ(image("carDisplay3")->path(), globals().wheelTable[3]);
}

TEST_F(GaragePreview, EndedTimersAndTweensLeaveTheLists) {
    enter([](Globals& g) { styled(g, 24, 1, 1); });
    // Long enough for over 800 pulses and about 60 colour steps. Handles kept after their end
    // would pile up far beyond the small counts allowed below.
    h->advance(60000);  // the 70 ms pulse and the colour cycle for a minute
    EXPECT_EQ(garage().timerCount(), 2u);
    // An upper bound, since how many tweens are running depends on where in the cycle the minute
    // ends.
    EXPECT_LE(garage().transitionCount(), 4u) << "the cycle's two colour tweens, perhaps two more ending";
}

}  // namespace
}  // namespace qv::garagetest
