// The race world: view and zoom, HUD, terrain and blocks, finish and checkpoints, letter tile and coins.
#include "engine/physics/world.hpp"

#include "levels/level_library.hpp"
#include "race/objects/checkpoints.hpp"
#include "race/objects/coins.hpp"
#include "race/objects/finish.hpp"
#include "race/objects/tutorial_sensors.hpp"
#include "race/world.hpp"
#include "tests/race/race_fixture.hpp"

namespace qv::racetest {
namespace {

using launch::RaceKind;

// Builds race worlds through the fixture and compares what is read back from race() with expected
// numbers: poses, HUD texts, block bodies, sensors, the letter tile and coins. What a case varies,
// such as the control scheme, letter progress or seed, goes into globals or the setup before the
// scene is built, because the world takes its shape then. The case next runs frames or advances
// time when a tween or fade must finish. A case that races more than once returns to the menu and
// runs two frames before entering again. The music choice and the coin row points are called
// directly, without a race.
class RaceWorld : public RaceTest {};

TEST_F(RaceWorld, ZoomsByView) {
    // A mirrored view has a negative x scale, so its origin moves to the right to keep the picture
    // on screen. Zoomed in, the origin at W with scale -1 covers W down to 0; zoomed out,
    // 0.8515625 W with scale -0.7 covers 0.8515625 W down to 0.1515625 W.
    enter({.level = 3, .style = launch::RaceStyleKind::Mirror});
    const double W = race().W, H = race().H;
    auto out = race::zoomOutPose(race());
    EXPECT_DOUBLE_EQ(*out.x, 0.8515625 * W);
    EXPECT_DOUBLE_EQ(*out.y, 0.152778 * H);
    EXPECT_DOUBLE_EQ(out.xScale, -0.7);
    EXPECT_DOUBLE_EQ(out.yScale, 0.7);
    auto in = race::zoomInPose(race());
    ASSERT_TRUE(in);
    EXPECT_DOUBLE_EQ(*in->x, W);
    EXPECT_DOUBLE_EQ(*in->y, 0);
    EXPECT_DOUBLE_EQ(in->xScale, -1);
    EXPECT_DOUBLE_EQ(in->time, 1000);

    // The installed function tweens the view there.
    race().zoomOutSmall();
    // The wait must outlast the zoom's tween, since the checks after it want the final pose and
    // not a point on the way.
    h->advance(1100);
    EXPECT_NEAR(race().sceneView->x, 0.8515625 * W, 1e-6);
    EXPECT_NEAR(race().sceneView->xScale, -0.7, 1e-9);

    // The flags are switched in the running race, as zoomInPose reads them on each call. Inverting
    // moves the origin to y = H with y scale -1, the vertical counterpart of the mirror, and takes
    // 1500 ms where the mirrored zoom took 1000.
    race().currentMirror = 0;
    race().currentInvert = 1;
    EXPECT_DOUBLE_EQ(race::zoomInPose(race())->time, 1500);
    EXPECT_DOUBLE_EQ(*race::zoomInPose(race())->y, H);
    EXPECT_DOUBLE_EQ(race::zoomInPose(race())->yScale, -1);
}

TEST_F(RaceWorld, NoZoomInOnTheBossLevels) {
    for (int level : {9, 18}) {
        enter(level);
        // The result is empty on these levels and not a neutral pose, so a caller has to test it
        // before reading through it.
        EXPECT_FALSE(race::zoomInPose(race())) << level;
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
}

TEST_F(RaceWorld, GrandPrixLegMusicAndTheLayoutsOwn) {
    Globals g;
    g.bossLevel = true;
    LevelLoad layout;
    layout.bgSound = "sounds/own.ogg";
    EXPECT_EQ(race::raceMusicFile(g, 7, layout), "sounds/grandPrix3.ogg");
    EXPECT_EQ(race::raceMusicFile(g, 14, layout), "sounds/grandPrix1.ogg");
    EXPECT_EQ(race::raceMusicFile(g, 9, layout), "sounds/uprising1.ogg");
    // bossLevel is still true here, so this shows which flag wins: level 9 goes from uprising1 to
    // the layout's own file.
    g.developerRace = true;
    EXPECT_EQ(race::raceMusicFile(g, 9, layout), "sounds/own.ogg");
}

TEST_F(RaceWorld, HudTextsAndGridsOfSchemeThreeOnATallScreen) {
    // The setup and the scene change are made by hand so that ratio can be set between them, after
    // the setup and before the scene builds its grids from it.
    globals().collectTable.currentControls = 3;
    launch::applyRaceSetup({.level = 3}, globals());
    globals().ratio = 0.75;
    engine::composer::gotoScene("game");
    h->frames(1);
    const double W = race().W;
    EXPECT_EQ(race().buttonGrid->path(), "images/buttonGrid3.png");
    EXPECT_NEAR(race().buttonGrid->width(), 1.3400474 * W, 1e-9);
    EXPECT_NEAR(race().buttonGridZG->width(), 0.725 * W, 1e-9);
    EXPECT_EQ(race().timeText->text(), "Time: 0.00");
    EXPECT_EQ(race().rezurText->text(), "Rezur:  0");
    EXPECT_EQ(race().lapText->text(), "Lap 1 of " + std::to_string(race().numLaps));
    EXPECT_LT(race().hudGroup->alpha, 0.05) << "built invisible, show fades it in";
    // One frame after building, the HUD is still almost invisible; 900 ms more must be enough for
    // the fade to end at full alpha.
    h->advance(900);
    EXPECT_NEAR(race().hudGroup->alpha, 1, 1e-9);
}

TEST_F(RaceWorld, MiniMapPlaceByScheme) {
    for (int scheme = 1; scheme <= 6; ++scheme) {
        globals().collectTable.currentControls = scheme;
        enter(1);
        // Schemes 2, 5 and 6 lift the map to 0.4 of the height; 1, 3 and 4 leave it at 0.93.
        const bool high = scheme == 2 || scheme == 5 || scheme == 6;
        EXPECT_DOUBLE_EQ(race().miniMap->y, (high ? 0.4 : 0.93) * race().H) << scheme;
        EXPECT_EQ(race().miniMap->height(), 96);
        // The height is fixed at 96 and the width follows the picture's proportions: 96 / 87.5 *
        // 300 is about 329.14.
        EXPECT_NEAR(race().miniMap->width(), 96 / 87.5 * 300, 0.01) << "level 1's 300 x 87.5 picture";
        EXPECT_EQ(race().miniMap->parent(), race().flipGroup.get());
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
    globals().collectTable.currentControls = 9;  // a damaged save value races scheme 1
    enter(9);
    // The map is still built and placed although its alpha is 0, so its y can be read below and
    // shows scheme 1's place.
    EXPECT_EQ(race().miniMap->alpha, 0);
    EXPECT_EQ(race().buttonGrid->path(), "images/buttonGrid.png");
    EXPECT_DOUBLE_EQ(race().miniMap->y, 0.93 * race().H);
}

TEST_F(RaceWorld, BossBattleMusicPlaysOnceThenItsSecondPieceLoops) {
    enter({.level = 9, .kind = RaceKind::Battle});
    auto first = engine::audio::channelInfo(1);
    EXPECT_TRUE(first.active);
    // A loops value of 0 plays the piece once and -1 repeats it without end. The first piece must
    // be finite, because its end is what starts the second.
    EXPECT_EQ(first.loops, 0);
    EXPECT_NE(first.path.find("uprising1.ogg"), std::string::npos);
    const double firstMs = engine::audio::getDuration(race().sounds.bgSound);
    // The wait below is computed from this length; with zero or a negative value it would stop
    // before the piece had ended.
    ASSERT_GT(firstMs, 0);
    h->advance(firstMs + 100);  // the first piece ends (a stop would not chain the second)
    // The second piece plays on channel 31, apart from the first piece's channel 1.
    auto second = engine::audio::channelInfo(31);
    EXPECT_TRUE(second.active);
    EXPECT_EQ(second.loops, -1);
    EXPECT_NE(second.path.find("uprising2.ogg"), std::string::npos);
    engine::composer::gotoScene("menu");
    h->frames(2);
    enter(3);
    EXPECT_EQ(engine::audio::channelInfo(1).loops, -1) << "an ordinary race loops its music";
}

TEST_F(RaceWorld, LevelOneBlocksAreTurnedSquareBodies) {
    enter(1);
    // Stops the case on a wrong count, as back() below needs a block to exist.
    ASSERT_EQ(race().lvlBlksTableGround.size(), 2u);
    for (const auto& b : race().lvlBlksTableGround) {
        // As wide as the loop's faces (120 px), each laid on one.
        EXPECT_EQ(b->width(), 120);
        EXPECT_EQ(b->height(), 120);
        EXPECT_EQ(b->rotation, 46);
        EXPECT_EQ(race::objType(b.get()), "ground");
        EXPECT_TRUE(engine::physics::World::current().bodyOf(*b));
    }
    // physBody can hold more than one kind of value. get_if gives null when it is not a plain
    // BodyParams, so the assertion has to come before the fields are read.
    const auto& rec = race().levelLoad->levelBlockGround.front();
    const auto* values = std::get_if<BodyParams>(&rec.physBody);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->density, 2);
    EXPECT_EQ(values->bounce, 0);
    EXPECT_EQ(values->friction, 3);
    // The last block built is kept as the same object that ends the table, not as a copy.
    EXPECT_EQ(race().lastBlockGround, race().lvlBlksTableGround.back());
    EXPECT_EQ(race::objType(race().groundGroup.get()), "ground");
    EXPECT_EQ(race::objType(race().ceilingBody.get()), "ceiling");
    EXPECT_EQ(race::objType(race().walls.get()), "walls");
}

TEST_F(RaceWorld, LevelEighteenBattleBuildsNoBlocksButItsSensors) {
    enter({.level = 18, .kind = RaceKind::Battle});
    EXPECT_TRUE(race().lvlBlksTableGround.empty());
    EXPECT_TRUE(race().lvlBlksTableCeiling.empty());
    EXPECT_FALSE(race().lastBlockGround);
    EXPECT_EQ(race().levelBlockGroundGroup->numChildren(), 0u);
    std::size_t sensors = 0;
    // rfind with position 0 matches only at the start of the type, so this is a prefix test: a
    // type with anything after loopSensor counts, one with loopSensor further in does not.
    for (const auto& o : race().loopObjects->children())
        if (race::objType(o.get()).rfind("loopSensor", 0) == 0) ++sensors;
    EXPECT_EQ(sensors, race().levelLoad->levelBlockSensors.size());
    EXPECT_EQ(race().kind<race::Finish>()->finishSensor->x, 0);
    EXPECT_EQ(race().kind<race::Finish>()->finishSensor->y, -4050);
    EXPECT_EQ(race().kind<race::Finish>()->finishSensor->rotation, 90);
}

TEST_F(RaceWorld, LevelNineFinishHeightByMode) {
    enter(9);
    // Noted before the battle is entered, to show that the battle's finish height of 50 is not
    // written back to the layout that other races read.
    const double asRead = race().levelLoad->finishLine.height;
    EXPECT_EQ(race().kind<race::Finish>()->finishSensor->height(), 120);
    EXPECT_DOUBLE_EQ(race().kind<race::Finish>()->finishImage->alpha, 0.5);
    engine::composer::gotoScene("menu");
    h->frames(2);
    enter({.level = 9, .kind = RaceKind::Battle});
    EXPECT_EQ(race().kind<race::Finish>()->finishSensor->height(), 50);
    EXPECT_EQ(race().levelLoad->finishLine.height, asRead) << "the shared layout is left as read";
    EXPECT_EQ(race().kind<race::Finish>()->finishSensor->x, -3785);
    EXPECT_EQ(race().kind<race::Finish>()->finishSensor->y, -2930);
    EXPECT_EQ(race().kind<race::Finish>()->finishImage->alpha, 0);
    // Checkpoints are made at their new size in the battle.
    ASSERT_FALSE(race().kind<race::Checkpoints>()->checkPointSensors.empty());
    EXPECT_EQ(race().kind<race::Checkpoints>()->checkPointSensors[0]->width(), 45);
    EXPECT_TRUE(race().kind<race::Checkpoints>()->redWheel);
}

TEST_F(RaceWorld, LetterTileOnDrawNineteenNotTwenty) {
    enter({.level = 3, .seed = seedForFirstDraw(19)});
    // The seed is picked for its first draw, so this also checks that the tile's draw comes first.
    // A random call added ahead of it would fail here and not as a puzzling missing tile.
    EXPECT_EQ(race().kind<race::Coins>()->letterDraw, 19);
    ASSERT_TRUE(race().kind<race::Coins>()->collected);
    EXPECT_EQ(race::objType(race().kind<race::Coins>()->collected.get()), "collectible");
    EXPECT_TRUE(race().sounds.secretSound2);
    engine::composer::gotoScene("menu");
    h->frames(2);
    enter({.level = 3, .seed = seedForFirstDraw(20)});
    EXPECT_EQ(race().kind<race::Coins>()->letterDraw, 20);
    EXPECT_FALSE(race().kind<race::Coins>()->collected);
    EXPECT_FALSE(race().sounds.secretSound2);
}

TEST_F(RaceWorld, LetterProgressIsClampedBeforeTheDraw) {
    struct Case {
        std::optional<int> collectAll, collect, collectAll2, collect2;
        bool quorBall;
        int storedAll, stored, storedAll2, stored2;
        std::string letter;
    };
    // The catalogues must be filled first, because the word counts and expected letters below are
    // taken from them.
    setRankAndLetterCatalogues(globals());
    const auto& t1 = globals().letterTable;
    const auto& t2 = globals().letterTable2;
    const int n1 = static_cast<int>(t1.size()), n2 = static_cast<int>(t2.size());
    // Stored progress counts from 1 and the tables from 0, so in the third row word 2, letter 3 of
    // the second list is t2[1][2]. gotQuorBall picks the list that gives the letter, yet n1 + 5 in
    // the other list is still brought down to n1.
    const Case cases[] = {
        {n1 + 1, 1, 1, 1, false, n1, 1, 1, 1, t1.back()[0]},  // one past the last word: its first letter
        {1, 99, 1, 1, false, 1, 1, 1, 1, t1[0][0]},           // beyond the word: its first letter, stored 1
        {n1 + 5, 2, 2, 3, true, n1, 2, 2, 3, t2[1][2]},       // the second list, the first still clamped
        {1, 1, n2 + 1, 1, true, 1, 1, n2, 1, t2.back()[0]},
    };
    // All cases share one seed with a draw that places a tile, so they differ only in their stored
    // progress.
    const auto seed = seedForFirstDraw(5);
    for (const auto& c : cases) {
        auto& ct = globals().collectTable;
        ct.collectAll = c.collectAll;
        ct.collect = c.collect;
        ct.collectAll2 = c.collectAll2;
        ct.collect2 = c.collect2;
        ct.gotQuorBall = c.quorBall;
        enter({.level = 4, .seed = seed});
        ASSERT_TRUE(race().kind<race::Coins>()->collectText) << c.letter;
        EXPECT_EQ(race().kind<race::Coins>()->collectText->text(), c.letter);
        // The corrected progress is written back to the table, not just used to choose the letter.
        EXPECT_EQ(*ct.collectAll, c.storedAll);
        EXPECT_EQ(*ct.collect, c.stored);
        EXPECT_EQ(*ct.collectAll2, c.storedAll2);
        EXPECT_EQ(*ct.collect2, c.stored2);
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
}

TEST_F(RaceWorld, ALevelWithoutTilePlacesPlacesNothing) {
    enter(3);  // loads the shared layout, which the race only reads: the fixture changes it in the library
    auto& layout = *LevelLibrary::shared({race().W, race().H}).levelLoad(3).value;
    // The layout outlives this race, so the emptied table would reach later cases if it were not
    // put back at the end. The checks in between are EXPECTs, which carry on after a failure, so
    // the restoring line is still reached.
    const auto saved = layout.collTable;
    engine::composer::gotoScene("menu");
    h->frames(2);
    layout.collTable.clear();
    enter({.level = 3, .seed = seedForFirstDraw(7)});
    // The draw is made even with no place for a tile; only the placing is skipped.
    EXPECT_EQ(race().kind<race::Coins>()->letterDraw, 7);
    EXPECT_FALSE(race().kind<race::Coins>()->collected);
    EXPECT_FALSE(race().sounds.secretSound2) << "no tile, no sound";
    layout.collTable = saved;
}

TEST(RaceCoins, RowPoints) {
    // Coins stand 60 apart and the first is one step past the row's own point: 100 + 60 = 160,
    // then 220 and 280. The flag turns the row along y, where 50 + 60 gives 110.
    CoinRow row{100, 50, 3};
    auto pairs = [](const std::vector<engine::Vec2>& v) {
        std::vector<std::pair<double, double>> out;
        for (auto p : v) out.emplace_back(p.x, p.y);
        return out;
    };
    using P = std::vector<std::pair<double, double>>;
    EXPECT_EQ(pairs(race::coinRowPoints(row, false)), (P{{160, 50}, {220, 50}, {280, 50}}));
    EXPECT_EQ(pairs(race::coinRowPoints(row, true)), (P{{100, 110}, {100, 170}, {100, 230}}));
}

TEST_F(RaceWorld, CoinsAreTaggedSensorsThatBob) {
    enter(16);
    ASSERT_FALSE(race().kind<race::Coins>()->coins.empty());
    // The cast is unchecked and relies on row coins being images.
    auto coin = std::static_pointer_cast<engine::Image>(race().kind<race::Coins>()->coins.front());
    EXPECT_EQ(coin->path(), "images/coinPixel.png");
    EXPECT_EQ(race::objType(coin.get()), "coin");
    const double y0 = coin->y;
    h->advance(1000);
    // One leg of the bob moves y by 4 in 1000 ms and the next brings it back, so a full cycle
    // takes 2000 ms. The tolerance allows for time advancing in whole frames.
    EXPECT_NEAR(coin->y, y0 + 4, 0.2);
    h->advance(1000);
    EXPECT_NEAR(coin->y, y0, 0.2);
}

// The rows' coins share one tween: frame by frame each lands on exactly the value a tween of its own gives,
// through a pause, a coin moved by code and a coin taken on the way.
TEST_F(RaceWorld, CoinsBobbingTogetherMatchEachCoinsOwnTween) {
    enter(16);
    auto* parent = race().levelObjectsBack.get();
    auto coin = [&](double y) {
        auto c = engine::display::newRect(parent, 100, y, 10, 10);
        return race::ObjPtr(c);
    };
    // Both sets start from equal heights, with fractions, a negative and a large value among them,
    // since the comparison below is exact and would show any difference in rounding.
    const std::vector<race::ObjPtr> alone = {coin(10.5), coin(-3), coin(1000.25)};
    const std::vector<race::ObjPtr> together = {coin(10.5), coin(-3), coin(1000.25)};
    for (const auto& c : alone) race::bobCoin(race(), c);
    race::bobTogether(race(), together);
    const std::size_t taken = 2;
    for (int frame = 0; frame < 300; ++frame) {
        // Both sets are held by the same tag for 25 frames and must resume at the same point of
        // their leg.
        if (frame == 70) engine::transition::pause("pause");
        if (frame == 95) engine::transition::resume("pause");
        if (frame == 130)  // moved by code mid-leg: the next leg starts from where the tween then puts it
            for (const auto* set : {&alone, &together}) (*set)[1]->y += 7.25;
        // The vectors still own the removed coins, so their y stays readable and goes on being
        // compared. Taking one coin must not disturb the others that share its tween.
        if (frame == 150) alone[taken]->removeSelf(), together[taken]->removeSelf();
        h->frames(1);
        for (std::size_t i = 0; i < alone.size(); ++i)
            ASSERT_EQ(together[i]->y, alone[i]->y) << "coin " << i << ", frame " << frame;
    }
    // Two sets that both stood still would also match frame by frame; this rules that out.
    EXPECT_NE(together[0]->y, 10.5) << "still bobbing";
}

TEST_F(RaceWorld, TutorialSensorsOnlyInTheTutorial) {
    // The same level is entered twice, so the race kind alone accounts for the sensors and signs.
    enter(1);
    EXPECT_TRUE(race().kind<race::TutorialSensors>()->tutorialSensors.empty());
    EXPECT_TRUE(race().kind<race::TutorialSensors>()->arrowSigns.empty());
    engine::composer::gotoScene("menu");
    h->frames(2);
    enter({.level = 1, .kind = RaceKind::Tutorial});
    EXPECT_EQ(race().kind<race::TutorialSensors>()->tutorialSensors.size(), 7u);
    EXPECT_EQ(race::objType(race().kind<race::TutorialSensors>()->tutorialSensors.front().get()),
              "tutSense1");
    EXPECT_FALSE(race().kind<race::TutorialSensors>()->arrowSigns.empty());
}

}  // namespace
}  // namespace qv::racetest
