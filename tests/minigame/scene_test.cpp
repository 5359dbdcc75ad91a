// The scene `miniGame` through the harness: the shell's real start-up into the menu from a stored local
// account, real save files, the mini-game's own file, and a backend on loopback.
#include <gtest/gtest.h>

#include <string>

#include "app/nubix/mod_nubix.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/audio/audio.hpp"
#include "engine/display/image.hpp"
#include "engine/display/sprite/sprite.hpp"
#include "engine/display/text.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/database.hpp"
#include "engine/store/json.hpp"
#include "minigame/mini_game_menus.hpp"
#include "minigame/mini_game_scene.hpp"
#include "minigame/mini_game_store.hpp"
#include "tests/app_shell/shell_fixture.hpp"

namespace qv::minigame {
namespace {

// Plays the mini-game through its real buttons and touches in the harness's simulated time, then
// checks what is shown, saved and paid. The usual path is enter, play and launch, lose with a
// chosen score, then advance past the payout step 2500 ms after the loss. The score and the ball
// are written straight into the scene's state, so no test has to play for its points. The globals,
// the utilities and the menus are reached through shared accessors, so set-up resets the utilities
// and tear-down removes the overlay. Results are read from memory and again from the save files or
// the backend.
constexpr double kFree[2] = {420, 280};  // a point of the screen with no button on it, overlays included

// Fixture for a signed-in local account. The helpers that assert return void, as googletest's
// ASSERT macros need, and they build on each other: enter comes before playAndLaunch, and that
// before loseWith.
class QuorBallScene : public shelltest::ShellTest {
  protected:
    // Start-up from a stored local account (1234 Rezur) into the menu, then into the mini-game.
    void SetUp() override {
        // The utilities object is shared between tests, so a best score or option from an earlier
        // one would leak in without this.
        miniGameUtilities().resetValues();
        startBackend();
        // The account has to be on disk before startGame, since start-up reads it to reach the
        // menu instead of the login.
        storeAccount({});
        registerMiniGameScene();
        startGame();
        advanceTo(2400);
        ASSERT_EQ(scene(), "menu");
        ASSERT_EQ(alertsTitled("Network Connection"), 0);
    }
    // The overlay hangs on the stage and not in the scene's view, so leaving the scene to go away
    // by itself would not be enough.
    void TearDown() override { miniGameMenus().removeOverlay(); }

    void enter() {
        ASSERT_TRUE(engine::composer::gotoScene(kSceneName, {.effect = "fade", .time = 500, .params = {}}));
        // The fade takes 500 ms; 600 lets it finish before the scene name is checked.
        h->advance(600);
        ASSERT_EQ(scene(), kSceneName);
    }
    // No overlay, or only the empty layer that "play" leaves.
    static bool noOverlay() {
        auto* layer = miniGameMenus().overlay();
        return !layer || layer->numChildren() == 0;
    }
    // Call it only after enter(): the cast result is dereferenced unchecked, and a scene that
    // doesn't exist would give a null pointer.
    MiniGameScene& game() { return *dynamic_cast<MiniGameScene*>(h->engine().scenes().scene(kSceneName)); }

    std::string text(const char* name) const {
        auto* t = dynamic_cast<engine::Text*>(h->find(name));
        return t ? t->text() : "<none>";
    }
    void tapFree() {
        // Began and Ended share one point, so the drag distance is 0 and the paddle stays where it
        // is.
        h->touchAt(kFree[0], kFree[1], engine::TouchPhase::Began);
        h->touchAt(kFree[0], kFree[1], engine::TouchPhase::Ended);
    }
    // "Play", then a tap that launches the ball.
    void playAndLaunch() {
        // Needs the start screen's play button. After a game over that button is gone, and tests
        // tap kPlayAgainButton instead.
        ASSERT_TRUE(h->tap(kPlayButton));
        tapFree();
        ASSERT_TRUE(game().launched());
        ASSERT_TRUE(game().running());
    }
    // The ball about to leave on the left: the next frame ends the game with `score`.
    void loseWith(int score) {
        auto& s = game().state();
        // The score goes in before the frame runs, because the loss in that frame reads it for the
        // best, the record and the payout.
        s.score = score;
        // The right edge is left at 0.5 and one frame moves the ball about 10 to the left, so it
        // passes 0 at once. Height 250 is clear of a paddle resting at 160, whose band ends at
        // 205.
        s.ballX = -kBallRadius + 0.5;
        s.ballY = 250;
        s.angle = -90;
        h->frames(1);
        ASSERT_FALSE(game().running());
    }
    Json saveRecord() const {
        auto r = row(globals().email, 5);
        // No row, or text that doesn't parse, gives a default Json, so the caller's comparison
        // reports the failure.
        return r ? engine::store::parseJson(*r).valueOr(Json()) : Json();
    }
    std::string storedHighscore() const {
        // Opens the account's file anew, so the answer is what was really written and not what the
        // scene holds in memory.
        auto db = engine::store::Database::open(documents() + "/" + globals().email + kFileSuffix);
        auto r = db.value().query("SELECT highscore FROM playerInfo WHERE id = 1");
        return r.value()[0].text(0).value_or("<null>");
    }
    // The balance of the default stored account. Payouts are checked as this plus three times the
    // score.
    long long startRezur = 1234;
};

TEST_F(QuorBallScene, TheStartScreenShowsBalanceBestAndItsButtons) {
    {
        // A separate object writes the best to the file before the scene is entered, so the 12 on
        // screen can only have been loaded.
        MiniGameUtilities preset(documents());
        preset.loadPlayerInfo();
        preset.highscore = 12;
        preset.savePlayerInfo();
    }
    // Set before entering, because the scene hands this volume to its three channels when it
    // opens.
    globals().collectTable.FXVolume = 0.3;
    enter();
    EXPECT_EQ(text(kRezurText), " 1234");
    EXPECT_EQ(text(kScoreText), "12");
    for (const char* name : {kPlayButton, kExitButton, kTitle, kSettingsButton, kPaddle, kBall})
        EXPECT_TRUE(h->isShown(name)) << name;
    EXPECT_FALSE(h->isShown(kScoreBoard));
    for (int channel : {kBounceChannel, kLossChannel, kStartChannel})
        EXPECT_FLOAT_EQ(engine::audio::getVolume(channel), 0.3f);
    EXPECT_TRUE(globals().cameFromMain);  // the menu music plays on
    EXPECT_FALSE(game().running());
}

// Every picture the scene and its overlays name is there and loads: no missing-image placeholder.
TEST_F(QuorBallScene, EveryPictureLoads) {
    enter();
    // A lambda can't name itself inside its own body, so it gets itself as the second argument to
    // walk down the tree.
    auto check = [](const engine::DisplayObject& root, auto& self) -> void {
        if (const auto* image = dynamic_cast<const engine::Image*>(&root)) {
            EXPECT_TRUE(image->loaded()) << image->path();
        }
        if (const auto* group = dynamic_cast<const engine::Group*>(&root))
            for (const auto& c : group->children()) self(*c, self);
    };
    check(game().view(), check);
    auto* ball = dynamic_cast<engine::Sprite*>(h->find(kBall));
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->sequence(), "roll");
    EXPECT_TRUE(ball->isPlaying());
    // Overlays aren't children of the scene's view, so each is opened and walked on its own.
    miniGameMenus().showMenu("settings", {});
    check(*miniGameMenus().overlay(), check);
    miniGameMenus().showMenu("gameOver",
                             {.from = std::nullopt, .onComplete = nullptr, .score = 3, .highscore = 9});
    check(*miniGameMenus().overlay(), check);
    EXPECT_EQ(text(kGameOverScore), "3");
    EXPECT_EQ(text(kGameOverBest), "9");
    for (const char* sound : {"sounds/ballBounce.ogg", "sounds/ballDead.ogg", "sounds/ballStart.ogg"}) {
        auto handle = engine::audio::loadSound(sound);
        // Loading a missing sound still gives a handle; the placeholder flag tells it from a real
        // one.
        EXPECT_FALSE(engine::audio::soundInfo(handle).placeholder) << sound;
        engine::audio::dispose(handle);
    }
}

TEST_F(QuorBallScene, AHitLocksForAHundredMillisecondsAndShowsTheScore) {
    enter();
    playAndLaunch();
    auto& s = game().state();
    // A gap of 2 and a straight path left: the frame's travel of 10 closes it. The hit then sends
    // the ball right at 70, so no second hit renews the lock while the time is measured.
    s.ballX = s.paddleX + kPaddleHalfWidth + kBallRadius + 2;
    s.ballY = s.paddleY;
    s.angle = -90;
    h->frames(1);
    EXPECT_EQ(s.score, 1);
    EXPECT_EQ(text(kScoreText), "1");
    EXPECT_FALSE(s.hitLockOpen);
    EXPECT_TRUE(engine::audio::isChannelActive(kBounceChannel));
    // 80 ms and then 120 ms after the hit, on both sides of the lock's 100 ms.
    h->advance(80);
    EXPECT_FALSE(s.hitLockOpen);
    h->advance(40);
    EXPECT_TRUE(s.hitLockOpen);
}

TEST_F(QuorBallScene, GameOverShakesTheViewAndRevealsTheScoreOnTheBoard) {
    enter();
    playAndLaunch();
    loseWith(4);
    EXPECT_TRUE(engine::audio::isChannelActive(kLossChannel));
    // The final score is drawn with a leading space, unlike the running score, which is the bare
    // number.
    EXPECT_EQ(text(kScoreText), " 4");
    bool moved = false;
    // Each frame's offset must stay between -4 and 15. A single offset may happen to be 0, so
    // movement is collected over all eight frames.
    for (int i = 0; i < 8; ++i) {
        const auto& v = game().view();
        EXPECT_TRUE(v.x >= -4 && v.x <= 15 && v.y >= -4 && v.y <= 15) << v.x << ", " << v.y;
        moved = moved || v.x != 0 || v.y != 0;
        h->frames(1);
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(h->isShown(kScoreBoard));  // faded in over 10 ms
    // The shake must end with the view exactly at 0, or everything in it would stay displaced.
    h->advance(200);
    EXPECT_DOUBLE_EQ(game().view().x, 0);
    EXPECT_DOUBLE_EQ(game().view().y, 0);
    h->advance(1800);  // the board has grown at the centre
    EXPECT_NEAR(h->find(kScoreBoard)->xScale, 1.5, 1e-9);
    // 160 is the middle of the 320 high screen.
    EXPECT_NEAR(h->find(kScoreBoard)->y, 160, 1e-9);
}

TEST_F(QuorBallScene, ExitLeavesForTheMenuWithTheMusicPlayingOn) {
    enter();
    // Taken before leaving, so the sound on channel 1 can be compared afterwards: the same sound
    // still playing means that the menu didn't load and start another.
    const auto music = engine::audio::channelInfo(1);
    ASSERT_TRUE(music.active);
    // The back key is the shell's: here it asks before closing the app.
    h->key("back");
    h->frames(1);
    EXPECT_TRUE(hasMessage("Are you sure you want to exit?"));
    // The second answer declines: the scene stays, and its own exit button can be tapped next.
    ASSERT_TRUE(answer("Confirmation", 2));
    ASSERT_TRUE(h->tap(kExitButton));
    h->advance(600);
    EXPECT_EQ(scene(), "menu");
    EXPECT_FALSE(globals().cameFromMain);  // the menu found it set and did not start the music again
    EXPECT_EQ(engine::audio::channelInfo(1).sound, music.sound);
    EXPECT_TRUE(engine::audio::isChannelPlaying(1));
}

TEST_F(QuorBallScene, PlayThenATapLaunchesTheBallWithoutMovingThePaddle) {
    enter();
    ASSERT_TRUE(h->tap(kPlayButton));
    EXPECT_EQ(h->find(kPlayButton), nullptr);
    EXPECT_EQ(h->find(kExitButton), nullptr);
    EXPECT_EQ(h->find(kTitle), nullptr);
    EXPECT_TRUE(game().running());
    EXPECT_FALSE(game().launched());
    EXPECT_EQ(text(kScoreText), "0");
    // The game already runs here, but the ball waits for the launch, so ten frames must not move
    // it.
    h->frames(10);
    EXPECT_DOUBLE_EQ(game().state().ballX, 48 + 12.5 + 15.5);  // resting until launched
    tapFree();
    EXPECT_TRUE(game().launched());
    EXPECT_DOUBLE_EQ(game().state().paddleY, 160);
    h->frames(2);
    // 76 is the resting position, so any larger x shows that the ball has left the paddle.
    EXPECT_GT(game().state().ballX, 76.0);
    // The picture is placed from the state each frame; the two must not drift apart.
    EXPECT_DOUBLE_EQ(h->find(kBall)->x, game().state().ballX);
}

TEST_F(QuorBallScene, ADragMovesThePaddleBySensitivityAndNeverOffScreen) {
    enter();
    // Outside a game a drag does nothing.
    h->drag({kFree[0], 200}, {kFree[0], 260});
    EXPECT_DOUBLE_EQ(game().state().paddleY, 160);
    EXPECT_FALSE(game().launched());

    ASSERT_TRUE(h->tap(kPlayButton));
    h->drag({kFree[0], 200}, {kFree[0], 230});  // medium: 1.4
    // 30 of finger travel times 1.4 is 42, so the paddle goes from 160 to 202.
    EXPECT_DOUBLE_EQ(game().state().paddleY, 160 + 30 * 1.4);
    EXPECT_DOUBLE_EQ(game().state().ballY, 160 + 30 * 1.4);  // the resting ball travels with it
    EXPECT_DOUBLE_EQ(h->find(kPaddle)->y, 160 + 30 * 1.4);
    EXPECT_TRUE(game().launched());  // the release launched it

    // 290 up times 1.4 would put the paddle far above the screen, so it stops at 45, half its
    // height. The drag back down is held at 275 in the same way.
    h->drag({kFree[0], 300}, {kFree[0], 10});
    EXPECT_DOUBLE_EQ(game().state().paddleY, 45);
    h->drag({kFree[0], 10}, {kFree[0], 310});
    EXPECT_DOUBLE_EQ(game().state().paddleY, 320 - 45);
}

TEST_F(QuorBallScene, GameOverPaysThreeRezurAPointOnceAfter2500msAndSaves) {
    enter();
    playAndLaunch();
    loseWith(5);
    // The best and the record are stored in the frame of the loss; only the currency waits for the
    // payout step.
    EXPECT_EQ(miniGameUtilities().highscore, 5);
    EXPECT_EQ(storedHighscore(), "5");
    EXPECT_DOUBLE_EQ(globals().winLossRecord[6], 5);
    EXPECT_EQ(globals().CURRENCY, startRezur);
    // 2400 ms is still before the step and 2550 after it. 5 points then pay 15, which makes 1249.
    h->advance(2400);
    EXPECT_EQ(globals().CURRENCY, startRezur);
    EXPECT_TRUE(noOverlay());
    h->advance(150);
    EXPECT_EQ(globals().CURRENCY, startRezur + 15);
    EXPECT_EQ(text(kRezurText), " 1249");
    EXPECT_EQ(text(kGameOverScore), "5");
    EXPECT_EQ(text(kGameOverBest), "5");
    EXPECT_EQ(saveRecord().value("CURRENCY", 0LL), startRezur + 15);
    EXPECT_EQ(row("0", 4), "1");  // offline: the device file marks the account as played offline
    EXPECT_EQ(globals().playedOffline, 1);
    // A long wait afterwards shows that the payout doesn't repeat.
    h->advance(5000);
    EXPECT_EQ(globals().CURRENCY, startRezur + 15);
}

TEST_F(QuorBallScene, AScoreOfZeroPaysNothingButSavesAndShowsTheOverlay) {
    enter();
    playAndLaunch();
    loseWith(0);
    // Changed after the loss, so finding 777 in the save record proves that the payout step saved
    // although it added nothing.
    globals().CURRENCY = 777;  // whatever the balance is when the payout saves
    h->advance(2600);
    EXPECT_EQ(globals().CURRENCY, 777);
    EXPECT_EQ(saveRecord().value("CURRENCY", 0LL), 777);
    EXPECT_EQ(text(kGameOverScore), "0");
    EXPECT_TRUE(h->isShown(kPlayAgainButton));
}

TEST_F(QuorBallScene, TheBestIsTheHigherOfTheAccountsCopyAndTheScore) {
    struct Case {
        double stored;
        int score, best;
    };
    enter();
    // The stored 25 beats 12 and stays, while 30 beats 25 and replaces it. In each case the winner
    // must reach the overlay, the file and the account's record alike.
    for (const auto& c : {Case{25, 12, 25}, Case{25, 30, 30}}) {
        globals().winLossRecord[6] = c.stored;
        // The first case starts from the start screen, the second from the game-over overlay that
        // the first one left.
        if (h->find(kPlayButton))
            ASSERT_TRUE(h->tap(kPlayButton));
        else
            ASSERT_TRUE(h->tap(kPlayAgainButton));
        tapFree();
        loseWith(c.score);
        h->advance(2600);
        EXPECT_EQ(text(kGameOverBest), std::to_string(c.best)) << c.score;
        EXPECT_EQ(storedHighscore(), std::to_string(c.best)) << c.score;
        EXPECT_DOUBLE_EQ(globals().winLossRecord[6], c.best) << c.score;
    }
}

TEST_F(QuorBallScene, ANewGameBeforeThePayoutPaysTheFinishedGameAtOnceAndKeepsItsOwn) {
    enter();
    playAndLaunch();
    loseWith(4);
    h->advance(1000);
    ASSERT_TRUE(h->tap(kSettingsButton));  // outside a game: "Continue" starts a new one
    EXPECT_TRUE(h->isShown(kSoundText));
    ASSERT_TRUE(h->tap(kContinueButton));
    // The 4 points pay 12 on the tap itself, before the new game sets the score to 0 and the
    // amount would be lost.
    EXPECT_EQ(globals().CURRENCY, startRezur + 12);
    EXPECT_EQ(saveRecord().value("CURRENCY", 0LL), startRezur + 12);
    EXPECT_TRUE(game().running());
    EXPECT_EQ(text(kScoreText), "0");
    EXPECT_TRUE(h->isShown(kScoreText));
    EXPECT_FALSE(h->isShown(kScoreBoard));
    // The new ball hasn't been launched, so it rests through these three seconds and the new game
    // can't end by itself.
    h->advance(3000);  // past the old payout step: nothing more, no overlay over the new game
    EXPECT_EQ(globals().CURRENCY, startRezur + 12);
    EXPECT_TRUE(noOverlay());

    tapFree();
    loseWith(2);
    h->advance(2600);
    // The two games pay separately: 12 for the first and 6 for the second.
    EXPECT_EQ(globals().CURRENCY, startRezur + 12 + 6);
    EXPECT_EQ(text(kGameOverScore), "2");
}

TEST_F(QuorBallScene, LeavingBeforeThePayoutPaysAtOnce) {
    enter();
    playAndLaunch();
    loseWith(3);
    h->advance(500);
    ASSERT_TRUE(h->tap(kSettingsButton));
    ASSERT_TRUE(h->tap(kQuitButton));
    EXPECT_TRUE(noOverlay());
    // Quitting pays the 3 points at once, since the scene is on its way out before the timed step
    // would come.
    EXPECT_EQ(globals().CURRENCY, startRezur + 9);
    EXPECT_EQ(saveRecord().value("CURRENCY", 0LL), startRezur + 9);
    // Long enough for the change to the menu and for the moment of the old payout step, which must
    // not pay again or put an overlay over the menu.
    h->advance(3000);
    EXPECT_EQ(scene(), "menu");
    EXPECT_EQ(globals().CURRENCY, startRezur + 9);
    EXPECT_TRUE(noOverlay());
}

TEST_F(QuorBallScene, ClosingOrSuspendingTheAppBeforeThePayoutPaysAtOnce) {
    enter();
    for (auto event :
         {engine::SystemEventType::ApplicationSuspend, engine::SystemEventType::ApplicationExit}) {
        // Back to the start balance, so both events are checked against the same sum.
        globals().CURRENCY = startRezur;
        if (h->find(kPlayButton))
            playAndLaunch();
        else {
            ASSERT_TRUE(h->tap(kPlayAgainButton));
            tapFree();
        }
        loseWith(2);
        h->advance(300);
        h->system(event);
        EXPECT_EQ(globals().CURRENCY, startRezur + 6);
        EXPECT_EQ(saveRecord().value("CURRENCY", 0LL), startRezur + 6);
        // 300 + 2400 is 2700 ms after the loss, past the step at 2500. The early payment must
        // leave the overlay's timing alone and make the step add nothing.
        h->advance(2400);  // the overlay still comes at its time, and nothing is paid twice
        EXPECT_EQ(text(kGameOverScore), "2");
        EXPECT_EQ(globals().CURRENCY, startRezur + 6);
    }
}

TEST_F(QuorBallScene, APauseKeepsTheGameAndContinueGoesOnWithoutAJump) {
    enter();
    playAndLaunch();
    h->frames(5);
    ASSERT_TRUE(h->tap(kSettingsButton));
    EXPECT_FALSE(game().running());
    // A copy, not a reference: the state goes on changing, and a reference would compare it with
    // itself.
    const BallState paused = game().state();
    h->advance(1000);
    EXPECT_DOUBLE_EQ(game().state().ballX, paused.ballX);
    EXPECT_DOUBLE_EQ(game().state().ballY, paused.ballY);
    ASSERT_TRUE(h->tap(kContinueButton));
    EXPECT_TRUE(noOverlay());
    EXPECT_TRUE(game().running());
    h->frames(1);
    const auto& s = game().state();
    EXPECT_EQ(s.score, paused.score);
    EXPECT_DOUBLE_EQ(s.speed, paused.speed);
    // One frame at 600 covers 10, and the limit is 12. If the paused second were counted as frame
    // time, the ball would be some 600 further on.
    EXPECT_LT(std::hypot(s.ballX - paused.ballX, s.ballY - paused.ballY), paused.speed / 60 + 2);
    EXPECT_GT(std::hypot(s.ballX - paused.ballX, s.ballY - paused.ballY), 0);
}

TEST_F(QuorBallScene, SettingsAgainWhilePausedGivesTheOverlayForOutsideAGame) {
    enter();
    playAndLaunch();
    h->frames(3);
    // A score other than 0 tells the outcomes apart: resuming would keep the 6, a new game shows
    // 0.
    game().state().score = 6;
    ASSERT_TRUE(h->tap(kSettingsButton));
    ASSERT_TRUE(h->tap(kSettingsButton));
    EXPECT_EQ(h->engine().stage().stageLayer().numChildren() > 0, true);
    int overlays = 0;
    // The comparison adds 1 for each overlay layer on the stage. Two would mean that the second
    // tap stacked its overlay on the first.
    for (const auto& c : h->engine().stage().stageLayer().children()) overlays += c->name == kOverlayLayer;
    EXPECT_EQ(overlays, 1);
    ASSERT_TRUE(h->tap(kContinueButton));
    EXPECT_TRUE(game().running());
    EXPECT_FALSE(game().launched());
    EXPECT_EQ(game().state().score, 0);
}

TEST_F(QuorBallScene, TheSoundSwitchClicksOnlyWhenItWasOnAndIsStoredAtOnce) {
    enter();
    ASSERT_TRUE(h->tap(kSettingsButton));
    EXPECT_EQ(text(kSoundText), "Sound: on");
    // Channel 32 carries the click. It is silenced before a tap is judged, so an active channel
    // can only come from that tap.
    engine::audio::stop(32);
    ASSERT_TRUE(h->tap(kSoundButton));
    EXPECT_EQ(text(kSoundText), "Sound: off");
    EXPECT_TRUE(engine::audio::isChannelActive(32));
    {
        // A fresh object has nothing in memory, so the false it reports was read from the file
        // right after the tap.
        MiniGameUtilities fromFile(documents());
        fromFile.loadOptionsInfo();
        EXPECT_FALSE(fromFile.soundOn);
    }
    engine::audio::stop(32);
    ASSERT_TRUE(h->tap(kSoundButton));
    EXPECT_EQ(text(kSoundText), "Sound: on");
    EXPECT_FALSE(engine::audio::isChannelActive(32));
    ASSERT_TRUE(h->tap(kSoundButton));

    // Off: the next opening and the next creation of the scene show it off, and the game is silent.
    ASSERT_TRUE(h->tap(kQuitButton));
    h->advance(600);
    // Memory is set against the file on purpose: the scene has to read the file again when it
    // opens to get back to off.
    miniGameUtilities().soundOn = true;
    enter();
    EXPECT_FALSE(miniGameUtilities().soundOn);
    ASSERT_TRUE(h->tap(kPlayButton));
    EXPECT_FALSE(engine::audio::isChannelActive(kStartChannel));
    ASSERT_TRUE(h->tap(kSettingsButton));
    EXPECT_EQ(text(kSoundText), "Sound: off");
}

TEST_F(QuorBallScene, ThreeSensitivityTapsComeBackEachStoredAtOnce) {
    enter();
    ASSERT_TRUE(h->tap(kSettingsButton));
    EXPECT_EQ(text(kSenseText), "Sense: medium");
    // The order is a ring, from medium to high, low and medium again. The file is read after each
    // tap, so a save delayed until the overlay closes would fail here.
    for (const char* next : {"high", "low", "medium"}) {
        ASSERT_TRUE(h->tap(kSenseButton));
        EXPECT_EQ(text(kSenseText), std::string("Sense: ") + next);
        MiniGameUtilities fromFile(documents());
        fromFile.loadOptionsInfo();
        EXPECT_EQ(fromFile.sensitivity, next);
    }
}

TEST_F(QuorBallScene, ExitAndComingBackShowsTheBalanceWithThePayout) {
    enter();
    playAndLaunch();
    loseWith(7);
    h->advance(2600);
    ASSERT_TRUE(h->tap(kGameOverExit));
    // Checked before time advances: the overlay goes with the tap and not with the end of the
    // fade.
    EXPECT_TRUE(noOverlay());
    h->advance(600);
    ASSERT_EQ(scene(), "menu");
    enter();
    // 7 points pay 21, so the reopened scene shows 1255, and the best of 7 stands where the
    // running score was.
    EXPECT_EQ(text(kRezurText), " " + std::to_string(startRezur + 21));
    EXPECT_EQ(text(kScoreText), "7");
    EXPECT_TRUE(h->isShown(kPlayButton));
}

TEST_F(QuorBallScene, PlayAgainStartsANewGame) {
    enter();
    playAndLaunch();
    loseWith(1);
    h->advance(2600);
    ASSERT_TRUE(h->tap(kPlayAgainButton));
    EXPECT_TRUE(noOverlay());
    EXPECT_TRUE(game().running());
    // Play again resets the game but doesn't launch it; the ball rests until the next tap, as
    // after the first play.
    EXPECT_FALSE(game().launched());
    EXPECT_EQ(text(kScoreText), "0");
    EXPECT_TRUE(h->isShown(kScoreText));  // back after the reveal hid it
    EXPECT_TRUE(engine::audio::isChannelActive(kStartChannel));
}

// Reached before any sign-in (the e-mail is still "0"), a game keeps its best and options in memory and
// leaves no "0-quorBallScores.db3" behind for an account nobody made.
class QuorBallBeforeSignIn : public QuorBallScene {
  protected:
    // Replaces the parent's set-up without calling it: no account is stored, so start-up ends at
    // the login with the e-mail still "0". The helpers and the tear-down are inherited.
    void SetUp() override {
        miniGameUtilities().resetValues();
        startBackend();
        registerMiniGameScene();
        startGame();
        advanceTo(900);
        ASSERT_EQ(scene(), "login");
        ASSERT_EQ(globals().email, "0");
    }
};

TEST_F(QuorBallBeforeSignIn, AGameWritesNoScoresFile) {
    enter();
    playAndLaunch();
    loseWith(4);
    h->advance(2600);
    // The best is still worked out and shown, from memory alone.
    EXPECT_EQ(text(kGameOverBest), "4");
    ASSERT_TRUE(h->tap(kSettingsButton));
    ASSERT_TRUE(h->tap(kSoundButton));  // an option that is stored at once when signed in
    EXPECT_EQ(text(kSoundText), "Sound: off");
    // Gives a write that was merely put off time to happen before the folder is searched.
    h->advance(100);
    EXPECT_FALSE(std::filesystem::exists(documents() + "/0" + std::string(kFileSuffix)));
    // Looks through the whole folder as well, in case a scores file was made under another name.
    for (const auto& entry : std::filesystem::directory_iterator(documents()))
        EXPECT_EQ(entry.path().filename().string().find(kFileSuffix), std::string::npos) << entry.path();
}

// Online, the payout reaches the backend's user record through the save order.
class QuorBallOnline : public shelltest::ShellTest {};

TEST_F(QuorBallOnline, ThePayoutIsPushedToTheBackend) {
    miniGameUtilities().resetValues();
    startBackend();
    StoredAccount ann{.online = true};
    // Registration comes first because its session token has to be in the account that is stored
    // for start-up.
    ann.sessionToken = registerOnBackend(ann);
    storeAccount(ann);
    registerMiniGameScene();
    startGame();
    advanceTo(1200);
    // The sign-in is a real request over loopback, which simulated time alone can't complete. The
    // wait therefore runs in real time and steps a frame on each try. Ending on "login" too lets a
    // refused sign-in fail at the check below instead of waiting out the limit.
    ASSERT_TRUE(waitReal([&] {
        h->frames(1);
        return scene() == "menu" || scene() == "login";
    }));
    h->advance(600);
    ASSERT_EQ(scene(), "menu");
    ASSERT_FALSE(globals().localPlay);
    // Read after the sign-in, so the expected sums don't depend on which balance the account came
    // with.
    const long long before = globals().CURRENCY;

    ASSERT_TRUE(engine::composer::gotoScene(kSceneName, {.effect = "fade", .time = 500, .params = {}}));
    h->advance(600);
    auto& game = *dynamic_cast<MiniGameScene*>(h->engine().scenes().scene(kSceneName));
    ASSERT_TRUE(h->tap(kPlayButton));
    h->touchAt(420, 280, engine::TouchPhase::Began);
    h->touchAt(420, 280, engine::TouchPhase::Ended);
    // This fixture lacks loseWith, so the loss is set up by hand: 6 points, and a ball whose right
    // edge is 0.5 from being lost.
    game.state().score = 6;
    game.state().ballX = -kBallRadius + 0.5;
    game.state().angle = -90;
    // Covers the frame of the loss and the 2500 ms up to the payout, which adds 18.
    h->advance(2600);
    EXPECT_EQ(globals().CURRENCY, before + 18);
    // The push must have arrived before the record is asked for, or the old balance could come
    // back.
    ASSERT_TRUE(waitForBackend());

    // A second client asks the backend itself, so the sum is what the server holds and not the
    // game's own copy.
    ModNubix client;
    client.init({server->baseUrl(), "shell-test-key"});
    NubixResponse got;
    bool done = false;
    // The callback writes to got and done by reference, so both must live until the wait below has
    // seen it run.
    client.getUser(*globals().userId, [&](const NubixResponse& r, const engine::net::HttpEvent&) {
        got = r;
        done = true;
    });
    ASSERT_TRUE(waitReal([&] { return done; }));
    EXPECT_EQ(got.result.value("currency", 0LL), before + 18);
    // Stays 0 because the save reached the backend; the same payout offline sets it to 1.
    EXPECT_EQ(globals().playedOffline, 0);
}

}  // namespace
}  // namespace qv::minigame
