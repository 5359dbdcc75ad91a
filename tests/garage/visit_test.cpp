// A visit: Cancel, the back key and Submit, saving offline and online, the tutorial, the limits, the checks
// on stored records, and the locked cars.
#include "app/nubix/mod_nubix.hpp"
#include "app/save/online.hpp"
#include "app/save/save_record.hpp"
#include "engine/display/image.hpp"
#include "engine/scene/scene_manager.hpp"
#include "tests/garage/garage_fixture.hpp"

namespace qv::garagetest {
namespace {

// Plays whole garage visits through the buttons and checks what they leave in globals(), in the
// save rows and on the backend. carTables turns the five car records into one JSON array, car n at
// index n - 1, so that a single comparison covers them all. The records change while the visit
// runs and the balance is a working copy, so Cancel has to put the records back and Submit has to
// pay the balance in. Further tests enter with odd stored values or locked cars and check what the
// garage makes of them on the way in.
Json carTables(const Globals& g) {
    Json out = Json::array();
    for (int car = 1; car <= 5; ++car) out.push_back(toJson(const_cast<Globals&>(g).carTable(car)));
    return out;
}

class GarageVisit : public GarageTest {
  protected:
    // Buys a level, fills a tank, sells one elsewhere and restyles a car.
    void spendAndStyle() {
        // Needs setUpCars and car 2 on show. Car 2 pays 100 for Speed and 100 for a fill, then car
        // 4 gets 100 for its sold fill and pays 100 for Jump: 1000 becomes 800. A failed ASSERT
        // ends just this helper, so the tests check the outcome again.
        ASSERT_TRUE(h->tap("speedPlusButton"));
        ASSERT_TRUE(h->tap("nitroFillBuy"));
        ASSERT_TRUE(h->tap("colorPlusButton"));
        ASSERT_TRUE(h->tap("decalPlusButton"));
        ASSERT_TRUE(h->tap("wheelMinusButton"));
        h->advance(20);
        ASSERT_TRUE(h->tap("upButton"));
        ASSERT_TRUE(h->tap("upButton"));
        h->advance(300);
        ASSERT_TRUE(h->tap("nitroFillSell"));
        ASSERT_TRUE(h->tap("jumpPlusButton"));
    }
    static void setUpCars(Globals& g) {
        // The values leave room for each step of spendAndStyle: car 2's tank has space for a fill,
        // car 4's has one to sell, and the counts of 5 let the plus buttons move on.
        g.CURRENCY = 1000;
        g.car2Table.NITRO_TANK = 3;
        g.car2Table.NITRO_FILL = 1;
        g.car4Table.NITRO_TANK = 2;
        g.car4Table.NITRO_FILL = 2;
        g.collectTable.colorsUnlocked = 5;
        g.collectTable.decalsUnlocked = 5;
        g.collectTable.wheelsUnlocked = 5;
    }
};

TEST_F(GarageVisit, CancelPutsEveryRecordBackAndPaysNothing) {
    startAtMenu();
    const auto row5 = row(globals().email, 5);
    enter(setUpCars);
    // Taken after enter, because both setUpCars and the garage's own checks on entry may change
    // the tables. A copy from before would differ even after a perfect Cancel.
    const Json before = carTables(globals());
    spendAndStyle();
    // Without a real change here, the equal tables after Cancel would prove nothing.
    EXPECT_NE(carTables(globals()), before);
    EXPECT_EQ(garage().garageCurrency(), 1000 - 100 - 100 + 100 - 100);
    leaveWithCancel();
    EXPECT_EQ(carTables(globals()), before);
    EXPECT_EQ(globals().CURRENCY, 1000);
    // The visit ended on car 4, so the 2 shows that browsing is undone as well.
    EXPECT_EQ(globals().CAR_SELECTION, 2);
    EXPECT_EQ(row(globals().email, 5), row5) << "Cancel saves nothing";
}

TEST_F(GarageVisit, BackKeyLeavesAsCancelDoes) {
    startAtMenu();
    const auto row5 = row(globals().email, 5);
    enter(setUpCars);
    const Json before = carTables(globals());
    spendAndStyle();
    EXPECT_TRUE(h->key("back"));
    h->advance(500);
    EXPECT_EQ(scene(), "menu");
    EXPECT_EQ(carTables(globals()), before);
    EXPECT_EQ(globals().CURRENCY, 1000);
    EXPECT_EQ(row(globals().email, 5), row5);
}

TEST_F(GarageVisit, SubmitSavesTheBalanceTheCarAndTheRecordsAndTheNextVisitStartsFromThem) {
    enter(setUpCars);
    spendAndStyle();
    const Json after = carTables(globals());
    ASSERT_TRUE(h->tap("submitButton"));
    h->tap("cancelButton");  // swallowed: the change has begun
    h->advance(500);
    ASSERT_EQ(scene(), "menu");
    EXPECT_EQ(globals().CURRENCY, 800);
    EXPECT_EQ(globals().CAR_SELECTION, 4);
    EXPECT_EQ(carTables(globals()), after);
    // A missing row becomes an empty object, so the checks below fail on their defaults and the
    // parse does not throw.
    const Json saved = Json::parse(row(globals().email, 5).value_or("{}"));
    EXPECT_EQ(saved.value("CURRENCY", 0), 800);
    EXPECT_EQ(saved.value("CAR_SELECTION", 0), 4);
    EXPECT_EQ(saved["car2Table"], after[1]);
    EXPECT_EQ(saved["car4Table"], after[3]);

    // A second visit: fresh working copies and a fresh copy for Cancel.
    enter();
    EXPECT_EQ(garage().garageCurrency(), 800);
    EXPECT_EQ(garage().selectedCar(), 4);
    // Car 4 is shown and holds 1 of 2 after the earlier sale, so a fill can be bought. Cancel must
    // then return to the submitted records, not to those of the first visit.
    ASSERT_TRUE(h->tap("nitroFillBuy"));
    leaveWithCancel();
    EXPECT_EQ(carTables(globals()), after);
}

TEST_F(GarageVisit, SubmitBeforeTheConnectionTestAnswersSavesOffline) {
    enter(
        [](Globals& g) {
            g.internetAvailable = 0;
            g.localPlay = false;
            g.localPlayHard = false;
            g.playedOffline = 0;
        },
        false, "");
    // No frame has run since create, so the garage's connection test cannot have answered.
    ASSERT_EQ(scene(), "garage");
    ASSERT_TRUE(h->tap("submitButton"));
    // Read with no advance in between, so the flag has to be set within the tap itself and not
    // when a connection answer arrives later.
    EXPECT_EQ(globals().playedOffline, 1);
    EXPECT_EQ(row("0", 4), "1") << "the device file marks the backend as behind";
}

TEST_F(GarageVisit, OnlineSubmitReachesTheUserRecord) {
    garage::registerGarageScene();
    // An ASSERT that fails inside a helper returns from the helper alone; this wrapper makes the
    // test stop too.
    ASSERT_NO_FATAL_FAILURE(startSignedIn({}));
    enter([](Globals& g) { g.CURRENCY = 700; });
    ASSERT_TRUE(isOnline(globals()));
    ASSERT_TRUE(h->tap("speedPlusButton"));
    ASSERT_TRUE(h->tap("upButton"));
    ASSERT_TRUE(h->tap("upButton"));
    h->advance(300);
    ASSERT_TRUE(h->tap("submitButton"));
    ASSERT_TRUE(waitForBackend());
    h->advance(500);
    ASSERT_TRUE(waitForBackend());

    NubixResponse me;
    ASSERT_NO_FATAL_FAILURE(readBackendUser(me));
    ASSERT_FALSE(me.failed());
    EXPECT_EQ(me.result.value("currency", 0), 600);
    EXPECT_EQ(me.result.value("carSelection", 0), 4);
    // The backend keeps the car record as a string of JSON inside its JSON answer, so it takes a
    // second parse.
    const Json car2 = Json::parse(me.result.value("car2Table", std::string("{}")));
    EXPECT_EQ(car2.value("SPEED_MAX", 0), 2);
    EXPECT_EQ(car2.value("TOP_SPEED", 0.0), 1410);
    EXPECT_EQ(globals().playedOffline, 0);
}

class GarageTutorial : public GarageTest {};

TEST_F(GarageTutorial, ShowsOnTheFirstVisitOnlyAndItsFlagIsStored) {
    startAtMenu();
    // The flag reads the other way round from its name: false means that the tutorial is still to
    // be shown, and true that it has been seen.
    globals().collectTable.firstTimeGarage = false;
    ASSERT_TRUE(engine::composer::gotoScene("garage"));
    h->advance(100);
    ASSERT_TRUE(h->isShown("infoPopup"));
    {
        auto* popup = h->find("infoPopup");
        auto* info = h->find("speedInfoButton");
        // Positions in a group can be compared only under the same parent. Later children are
        // drawn on top, so the popup needs the higher index.
        ASSERT_EQ(popup->parent(), info->parent());
        EXPECT_GT(popup->parent()->indexOf(popup), popup->parent()->indexOf(info))
            << "the popup covers everything";
    }
    EXPECT_EQ(textOf("infoPopupTitle"), "Tutorial");
    EXPECT_EQ(textOf("infoPopupText"), garage::kTutorialText);
    h->tap("speedPlusButton");
    EXPECT_EQ(globals().car2Table.SPEED_MAX, 1) << "the cover swallows taps";
    ASSERT_TRUE(h->tap("gotItButton"));
    EXPECT_EQ(h->find("infoPopup"), nullptr);
    // Checked before the visit ends. Cancel saves nothing, so a flag left to the end of the visit
    // would be lost and the tutorial would return.
    const Json saved = Json::parse(row(globals().email, 5).value_or("{}"));
    EXPECT_EQ(saved["collectTable"].value("firstTimeGarage", false), true) << "the next start-up reads it";
    leaveWithCancel();
    ASSERT_TRUE(engine::composer::gotoScene("garage"));
    h->advance(100);
    EXPECT_EQ(h->find("infoPopup"), nullptr);
}

TEST_F(GarageTutorial, StatInfoOpensWithItsTextAndOkayClosesIt) {
    enter();
    ASSERT_TRUE(h->tap("weightInfoButton"));
    EXPECT_EQ(textOf("statInfoPopupTitle"), "Car Weight");
    EXPECT_EQ(textOf("statInfoPopupText"), garage::statInfo(garage::Weight).info);
    ASSERT_TRUE(h->tap("okayButton"));
    EXPECT_EQ(h->find("statInfoPopup"), nullptr);
}

class GarageLimits : public GarageTest {};

TEST_F(GarageLimits, CountsAreHeldToTheCataloguesAndPermanentCountsWidenTheNextVisit) {
    // Limit and stored count are separate. 25 wheels are cut to 20 in both, 30 colours give a
    // limit of 25 but stay 30 in the record, and 19 decals hold for this visit while the record
    // already rises to the permanent 22.
    enter([](Globals& g) {
        g.collectTable.wheelsUnlocked = 25;
        g.collectTable.colorsUnlocked = 30;
        g.collectTable.decalsUnlocked = 19;
        g.collectTable.permDecals = 22;
    });
    EXPECT_EQ(garage().wheelLimit(), 20);
    EXPECT_EQ(globals().collectTable.wheelsUnlocked, 20);
    EXPECT_EQ(garage().colorLimit(), 25);
    EXPECT_EQ(globals().collectTable.colorsUnlocked, 30);
    EXPECT_EQ(garage().decalLimit(), 19) << "this visit still ends at 19";
    EXPECT_EQ(globals().collectTable.decalsUnlocked, 22);
    leaveWithCancel();
    enter();
    EXPECT_EQ(garage().decalLimit(), 20) << "22 held to the 20 decals";
}

TEST_F(GarageLimits, ColourRaisedTo22TheNextVisit) {
    enter([](Globals& g) {
        g.collectTable.colorsUnlocked = 19;
        g.collectTable.permColors = 22;
    });
    EXPECT_EQ(garage().colorLimit(), 19);
    leaveWithCancel();
    enter();
    EXPECT_EQ(garage().colorLimit(), 22);
}

TEST_F(GarageLimits, StoredValuesOutsideTheirRangesAreMadeSafeBeforeTheCopy) {
    enter([](Globals& g) {
        g.car2Table.CAR_COLOR = 26;
        g.car2Table.DECAL = 0;
        g.car2Table.WHEEL = 21;
        // NaN compares false with everything, so a test for "below the low end or above the high
        // end" alone would let it through.
        g.car2Table.TOP_SPEED = std::numeric_limits<double>::quiet_NaN();
        g.car2Table.JUMP_POWER.reset();
        g.car2Table.SPEED_MAX = 0;
        g.car2Table.ACCEL_MAX = 40;
        g.car2Table.NITRO_TANK = 3;
        g.car2Table.NITRO_FILL = 9;
        g.collectTable.colorsUnlocked = 0;
        g.collectTable.wheelsUnlocked = -4;
        g.CAR_SELECTION = 9;
        // As a damaged save record or backend copy would give it: looks not whole, stats and tank missing.
        g.car4Table = recordFromJson<CarStats>(Json{{"DECAL", 2.5}, {"WHEEL", "7"}, {"CAR_COLOR", -3}});
    });
    const CarStats& c4 = globals().car4Table;
    EXPECT_EQ(c4.DECAL, 1);
    EXPECT_EQ(c4.WHEEL, 1);
    EXPECT_EQ(c4.CAR_COLOR, 1);
    EXPECT_EQ(*c4.ACCEL_RATE, 1.62);
    EXPECT_EQ(c4.GRIP_MAX, 1);
    EXPECT_EQ(c4.NITRO_TANK, 0);
    EXPECT_EQ(c4.NITRO_FILL, 0);
    const CarStats& c = globals().car2Table;
    EXPECT_EQ(garage().selectedCar(), 2);
    EXPECT_EQ(c.CAR_COLOR, 1);
    EXPECT_EQ(c.DECAL, 1);
    EXPECT_EQ(c.WHEEL, 1);
    // Both the NaN and the missing Jump value become the car's level 1 values, just as the maximum
    // of 0 becomes 1. A maximum of 40 goes down to 25, and the fill of 9 to the tank's 3.
    EXPECT_EQ(*c.TOP_SPEED, 1370);
    EXPECT_EQ(*c.JUMP_POWER, 1.271);
    EXPECT_EQ(c.SPEED_MAX, 1);
    EXPECT_EQ(c.ACCEL_MAX, 25);
    EXPECT_EQ(c.NITRO_FILL, 3);
    EXPECT_EQ(garage().colorLimit(), 1);
    EXPECT_EQ(garage().wheelLimit(), 1);
    EXPECT_EQ(textOf("colorNameText"), "White");
    leaveWithCancel();
    // The mending comes before the copy for Cancel is taken. In the other order Cancel would bring
    // the 26 back.
    EXPECT_EQ(globals().car2Table.CAR_COLOR, 1) << "Cancel keeps the mended colour";
}

class GarageLocked : public GarageTest {};

TEST_F(GarageLocked, LockedCarsShowTheLockedViewAndCannotBeSubmitted) {
    enter([](Globals& g) {
        g.collectTable.car1Unlock = g.collectTable.car3Unlock = g.collectTable.car5Unlock = 0;
        g.collectTable.car4Unlock = 0;  // an old save's default: McQuor stays open all the same
        g.collectTable.car2Unlock.reset();
        g.CAR_SELECTION = 1;
        g.CURRENCY = 1000;
    });
    auto* submit = dynamic_cast<engine::widget::Button*>(h->find("submitButton"));
    ASSERT_NE(submit, nullptr);
    for (int car = 1; car <= 5; ++car) {
        SCOPED_TRACE("car " + std::to_string(car));
        ASSERT_EQ(garage().selectedCar(), car);
        // Follows from the set-up above: 1, 3 and 5 are locked, while 2 and 4 stay open even with
        // a missing or zero flag.
        const bool locked = car % 2 == 1;
        EXPECT_EQ(submit->isEnabled(), !locked);
        EXPECT_EQ(h->find("lockImage") != nullptr, locked);
        for (const char* key : {"speed", "jump", "weight", "accel", "grip"}) {
            EXPECT_EQ(textOf(std::string(key) + "LevelText") == "Locked", locked);
            if (locked) {
                // Tapped on locked cars alone, since on an open car the step would be paid and
                // spoil the check of the balance at the end.
                EXPECT_FALSE(tapSounds(std::string(key) + "PlusButton"));
            }
        }
        EXPECT_EQ(textOf("weightLbsText") == "Locked", locked);
        EXPECT_EQ(textOf("nitroLevelText") == "Locked", locked);
        if (locked) {
            EXPECT_FALSE(tapSounds("nitroFillBuy"));
            EXPECT_FALSE(tapSounds("nitroFillSell"));
            auto* body = dynamic_cast<engine::Image*>(h->find("carDisplay"));
            ASSERT_NE(body, nullptr);
            EXPECT_NE(body->path().find("Blackout"), std::string::npos) << body->path();
            EXPECT_EQ(h->find("colorPlusButton"), nullptr);
        } else {
            EXPECT_NE(h->find("colorPlusButton"), nullptr);
        }
        // On an open car this tap would submit and leave the garage in the middle of the loop.
        if (locked) {
            EXPECT_FALSE(tapSounds("submitButton"));
        }
        ASSERT_EQ(scene(), "garage");
        h->tap("upButton");
        h->advance(300);
    }
    EXPECT_EQ(globals().CURRENCY, 1000);
}

TEST_F(GarageLocked, FirstCarLockedStartsWithSubmitOff) {
    enter([](Globals& g) {
        g.collectTable.car5Unlock = 0;
        g.CAR_SELECTION = 5;
    });
    // No car has been switched yet, so the button must be off from the moment the scene opens and
    // not just after an Up or Down.
    EXPECT_FALSE(tapSounds("submitButton"));
    EXPECT_EQ(scene(), "garage");
    h->tap("downButton");
    ASSERT_EQ(garage().selectedCar(), 4);
    EXPECT_TRUE(tapSounds("submitButton"));
    h->advance(500);
    EXPECT_EQ(scene(), "menu");
    EXPECT_EQ(globals().CAR_SELECTION, 4);
}

}  // namespace
}  // namespace qv::garagetest
