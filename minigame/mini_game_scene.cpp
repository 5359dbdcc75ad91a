// The scene `miniGame`.
#include "minigame/mini_game_scene.hpp"

#include <cmath>
#include <string>

#include "app/save/progress_sync.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/display/display.hpp"
#include "engine/display/sprite/sprites.hpp"
#include "engine/display/stage.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/native/device.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/timer.hpp"
#include "engine/widget/button.hpp"
#include "minigame/mini_game_menus.hpp"
#include "minigame/mini_game_store.hpp"

namespace qv::minigame {
namespace {

// Runs the mini-game as a scene: touches move the paddle, each frame steps the rules and copies
// the result to the display, and a lost ball leads through a score reveal to the payout. running_
// and launched_ gate the stepping, so the ball rests until a game runs and its first touch has
// ended. A finished game's score waits in unpaid_, which the payout empties, so several paths may
// ask for payment and only the first pays. show installs the listeners and hide takes them away;
// destroy cancels timers and transitions before it releases what they act on.
constexpr double kHudY = 20;
constexpr double kDriftMs = 10000;
// Empty when no ending is pending. show clears it as it takes the score, so one request ends one
// game.
std::optional<int> gEndOnShow;

std::string rezurLabel() {
    return " " + std::to_string(globals().CURRENCY);
}

std::shared_ptr<engine::Image> picture(engine::Group& layer, const std::string& file, double w, double h,
                                       double x, double y, const char* name = "") {
    auto image = engine::display::newImageRect(&layer, file, w, h);
    image->x = x;
    image->y = y;
    image->name = name;
    return image;
}

std::shared_ptr<engine::Text> hudText(engine::Group& layer, const std::string& text, double x, double y,
                                      const char* name) {
    engine::TextDef def;
    def.text = text;
    def.font = shell::kDisplayFont;
    def.fontSize = 16;
    auto t = engine::display::newText(&layer, def, x, y);
    t->name = name;
    return t;
}

}  // namespace

// Call this before the scene is shown: the score only waits here until show's did phase. A second
// call before then replaces the first.
void endFirstGameOnShow(int score) {
    gEndOnShow = score;
}

MiniGameScene::MiniGameScene() {
    engine::native::setNavigationBar("immersiveSticky");
    // The menu music plays on through the mini-game: the menu must not start it again.
    globals().cameFromMain = true;
}

MiniGameScene::~MiniGameScene() {
    // At shutdown the event source may be gone before the scene, and then there is nothing to
    // remove from. hide sets both handles to 0, so the removals below serve a scene destroyed
    // without a hide.
    if (!engine::RuntimeEvents::exists()) return;
    if (frameListener_) engine::runtime::removeEnterFrame(frameListener_);
    if (systemListener_) engine::runtime::removeSystem(systemListener_);
}

void MiniGameScene::create(engine::SceneEvent&) {
    auto& store = miniGameUtilities();
    store.loadPlayerInfo();
    store.loadOptionsInfo();

    bounce_ = engine::audio::loadSound("sounds/ballBounce.ogg");
    loss_ = engine::audio::loadSound("sounds/ballDead.ogg");
    start_ = engine::audio::loadSound("sounds/ballStart.ogg");
    // Without a stored effects volume the three channels get 0.5.
    const float fx = static_cast<float>(globals().collectTable.FXVolume.value_or(0.5));
    for (int channel : {kBounceChannel, kLossChannel, kStartChannel}) engine::audio::setVolume(channel, fx);

    // Recycled and entered again, the module keeps its values; the music is still the menu's.
    globals().cameFromMain = true;
    const auto& sh = shell::shellState();
    field_ = Field{sh.W, sh.H};
    running_ = launched_ = dragging_ = false;
    unpaid_.reset();
    // resetForGame leaves the hit lock alone, and destroy cancels the timer that opens it. Without
    // this line a visit that ended within 100 ms of a hit could leave the next one with a paddle
    // that never hits.
    s_.hitLockOpen = true;
    resetForGame(s_, field_);
    build();
    syncDisplay();
}

void MiniGameScene::build() {
    const double W = field_.W, H = field_.H;
    // Insertion order is drawing order: background, play layer, heads-up layer, then the score
    // board, which goes straight into the view.
    background_ = engine::display::newGroup(&view());
    play_ = engine::display::newGroup(&view());
    hud_ = engine::display::newGroup(&view());

    bg_ = picture(*background_, "images/newBgBlank.png", W, H, W / 2, H / 2, kBackground);
    bg_->addTouchListener([this](const engine::TouchEvent& e) { return onBackgroundTouch(e); });
    picture(*background_, "images/gradient.png", W, 128, W / 2, 64);
    picture(*background_, "images/gradient.png", W, 128, W / 2, H - 64)->rotation = 180;
    drift(true);

    picture(*play_, "images/magnet.png", 550, 550, field_.magnetX(), field_.magnetY());
    paddle_ = picture(*play_, "images/quorBallPaddle.png", kPaddleWidth, kPaddleHeight, s_.paddleX,
                      s_.paddleY, kPaddle);
    // Frames are 31 px square (twice the radius of 15.5), so the 155 px sheet holds five to a row.
    // The roll uses the first 20 of its 23 frames.
    engine::SheetLayout layout;
    layout.width = layout.height = 2 * kBallRadius;
    layout.numFrames = 23;
    layout.sheetContentWidth = layout.sheetContentHeight = 155;
    engine::SpriteSequence roll;
    roll.name = "roll";
    roll.start = 1;
    roll.count = 20;
    roll.time = 400;
    ball_ = engine::display::newSprite(
        play_.get(), engine::display::newImageSheet("images/quorBallSprite.png", layout), {roll});
    ball_->name = kBall;
    ball_->play();
    // The magnet is drawn twice with the ball between the copies, so the ball passes behind this
    // one and shows only faintly through its opaque parts.
    picture(*play_, "images/magnet.png", 550, 550, field_.magnetX(), field_.magnetY())->alpha = 0.95;

    picture(*hud_, "images/coin.png", 30, 28, 22, kHudY);
    rezurText_ = hudText(*hud_, rezurLabel(), 38, kHudY, kRezurText);
    rezurText_->anchorX = 0;
    // Until the first game starts this text shows the best score; startGame then sets it to 0.
    scoreText_ = hudText(*hud_, std::to_string(miniGameUtilities().highscore), W / 2, kHudY, kScoreText);
    sceneButton(kSettingsButton, "images/settingsButton.png", "", W - 28, 22, 40, 31,
                &MiniGameScene::onSettingsButton);
    playButton_ = sceneButton(kPlayButton, "images/greenButton.png", "Play", W / 2, 0.4 * H, 0.234 * W,
                              0.078125 * W, &MiniGameScene::actPlay);
    exitButton_ = sceneButton(kExitButton, "images/redButton.png", "Exit", W / 2, 0.6 * H, 0.234 * W,
                              0.078125 * W, &MiniGameScene::actExit);
    title_ = picture(*hud_, "images/quorBallTitle.png", 350, 34, W / 2, 0.8 * H, kTitle);

    // Hidden until endGame reveals it. Being in the view after the layers, it covers them.
    board_ = picture(view(), "images/scoreBoard.png", 200, 86, W / 2, 0.4 * H, kScoreBoard);
    board_->isVisible = false;
}

// Scene buttons act on a release inside them, after showing the press at 80 % opacity and size; they
// play no tap sound.
std::shared_ptr<engine::DisplayObject> MiniGameScene::sceneButton(const std::string& name,
                                                                  const std::string& file,
                                                                  const std::string& label, double x,
                                                                  double y, double w, double h,
                                                                  void (MiniGameScene::*action)()) {
    engine::widget::ButtonDef def;
    def.id = name;
    def.x = x;
    def.y = y;
    def.width = w;
    def.height = h;
    def.defaultFile = file;
    // Cuts the last four characters, so the file needs a three-letter extension:
    // images/redButton.png gives images/redButtonOver.png.
    def.overFile = file.substr(0, file.size() - 4) + "Over.png";
    def.label = label;
    def.font = shell::kDisplayFont;
    def.fontSize = 14;
    def.onEvent = [](const engine::widget::ButtonEvent& e) {
        const bool down = e.phase == "began";
        if (!down && e.phase != "ended" && e.phase != "cancelled") return;
        e.target->alpha = down ? 0.8 : 1.0;
        e.target->xScale = e.target->yScale = down ? 0.8 : 1.0;
    };
    def.onRelease = [this, action](const engine::widget::ButtonEvent&) { (this->*action)(); };
    return engine::widget::newButton(hud_.get(), def);
}

// Several paths lead on from the start screen and each calls this. The handles are reset, so a
// later call finds nothing and does nothing.
void MiniGameScene::removeStartButtons() {
    for (auto* b : {&playButton_, &exitButton_}) {
        if (*b) (*b)->removeSelf();
        b->reset();
    }
}

void MiniGameScene::actPlay() {
    removeStartButtons();
    MenuOptions o;
    o.onComplete = [this] { startGame(); };
    // Going through "play" instead of calling startGame directly also drops an overlay that is
    // still up.
    miniGameMenus().showMenu("play", o);
}

void MiniGameScene::actExit() {
    removeStartButtons();
    shell::gotoFade("menu", 500);
}

void MiniGameScene::onSettingsButton() {
    // show's did phase sets shown_ and hide's will phase clears it, so a tap once the scene has
    // begun to leave opens nothing.
    if (!shown_) return;
    removeStartButtons();
    MenuOptions o;
    if (running_) {
        // Clearing this flag is the whole pause: onFrame stops stepping, while position, speed,
        // angle and launch state stay in place for resumeGame.
        running_ = false;
        o.from = "game";
        o.onComplete = [this] { resumeGame(); };
    } else {
        // This also covers the time between a lost ball and the payout step, when running_ is
        // already false: "Continue" then starts a new game.
        o.from = "none";
        o.onComplete = [this] { startGame(); };
    }
    miniGameMenus().showMenu("settings", o);
}

void MiniGameScene::show(engine::SceneEvent& e) {
    if (e.phase != engine::ScenePhase::Did) return;
    engine::composer::removeHidden();
    shown_ = true;
    // A second show without a hide between must not add another listener, or the ball would be
    // stepped twice a frame.
    if (!frameListener_)
        frameListener_ = engine::runtime::addEnterFrame([this](const engine::FrameEvent& f) { onFrame(f); });
    // The app may be closed, or suspended and never resumed, before the payout step: pay at once then
    // (the game-over overlay still follows at its time).
    if (!systemListener_)
        systemListener_ = engine::runtime::addSystem([this](const engine::SystemEvent& e) {
            if (e.type == engine::SystemEventType::ApplicationSuspend ||
                e.type == engine::SystemEventType::ApplicationExit)
                payout();
        });
    if (gEndOnShow) {
        const int score = *gEndOnShow;
        gEndOnShow.reset();
        removeStartButtons();
        // startGame sets the score to 0, so the wanted score is put in after it and before endGame
        // reads it.
        startGame();
        launched_ = true;
        s_.score = score;
        endGame();
    }
}

void MiniGameScene::hide(engine::SceneEvent& e) {
    if (e.phase != engine::ScenePhase::Will) return;
    shown_ = false;
    if (frameListener_) engine::runtime::removeEnterFrame(frameListener_);
    // Zero is what show takes as not installed, so the next show adds the listener again.
    frameListener_ = 0;
    if (systemListener_) engine::runtime::removeSystem(systemListener_);
    systemListener_ = 0;
    // A finished game is paid when the scene leaves before its payout step, not lost.
    if (payoutTimer_) engine::timer::cancel(payoutTimer_);
    payoutTimer_ = {};
    // With the timer cancelled, payoutStep can no longer open the game-over overlay over the next
    // scene, so the payment it would have made is made here.
    payout();
    miniGameMenus().removeOverlay();
}

void MiniGameScene::destroy(engine::SceneEvent&) {
    // Timer and transition callbacks use this object and its display objects, so they are
    // cancelled before those are released.
    for (auto t : timers_) engine::timer::cancel(t);
    for (auto t : transitions_) engine::transition::cancel(t);
    timers_.clear();
    transitions_.clear();
    for (auto* layer : {&background_, &play_, &hud_}) {
        if (*layer) {
            engine::transition::cancel(layer->get());
            (*layer)->removeSelf();
        }
        layer->reset();
    }
    for (auto* sound : {&bounce_, &loss_, &start_}) {
        engine::audio::dispose(*sound);
        *sound = {};
    }
    // The board, and after a game over the score text too, hang in the view itself and not in a
    // layer, so only their handles are dropped here.
    bg_.reset();
    paddle_.reset();
    board_.reset();
    title_.reset();
    playButton_.reset();
    exitButton_.reset();
    ball_.reset();
    scoreText_.reset();
    rezurText_.reset();
}

void MiniGameScene::remember(engine::TimerHandle t) {
    // Finished ones go, so a long visit does not pile up handles.
    if (timers_.size() >= 64)
        std::erase_if(timers_, [](engine::TimerHandle h) { return !engine::Timers::current().isActive(h); });
    timers_.push_back(t);
}

// Keeps the handle so that destroy can cancel it. The 64 is where clearing starts, not a limit: if
// all are still active, the list grows on.
void MiniGameScene::remember(engine::TransitionHandle t) {
    if (transitions_.size() >= 64)
        std::erase_if(transitions_,
                      [](engine::TransitionHandle h) { return !engine::Transitions::current().isActive(h); });
    transitions_.push_back(t);
}

void MiniGameScene::play(engine::audio::SoundHandle sound, int channel) const {
    if (miniGameUtilities().soundOn) engine::audio::play(sound, {.channel = channel});
}

void MiniGameScene::syncDisplay() {
    if (paddle_) {
        paddle_->x = s_.paddleX;
        paddle_->y = s_.paddleY;
    }
    if (ball_) {
        ball_->x = s_.ballX;
        ball_->y = s_.ballY;
    }
}

// Each leg starts the opposite one when it completes, so the picture swings without end until
// destroy cancels the current leg. The growth hides the shift: at 480 by 320, 1.05 adds 12 px on
// each side and 8 px above and below, more than the 5 px it moves.
void MiniGameScene::drift(bool out) {
    if (!bg_) return;
    engine::TransitionDef def;
    def.props.x = field_.W / 2 + (out ? 5 : 0);
    def.props.y = field_.H / 2 - (out ? 5 : 0);
    def.props.xScale = def.props.yScale = out ? 1.05 : 1.0;
    def.time = kDriftMs;
    def.onComplete = [this, out](engine::DisplayObject&) { drift(!out); };
    remember(engine::transition::to(bg_, def));
}

void MiniGameScene::onFrame(const engine::FrameEvent& e) {
    // Measured on every frame, also while no game runs, so a pause causes no jump.
    const double t = e.time / 1000.0;
    // Zero stands for no frame seen yet; the first frame then gets a dt of 0 instead of the whole
    // time the program has run.
    if (lastFrameTime_ == 0) lastFrameTime_ = t;
    const double dt = t - lastFrameTime_;
    lastFrameTime_ = t;
    if (!running_ || !launched_) return;

    const StepOutcome out = advanceFrame(s_, field_, dt);
    // One sound a frame, however many bounces its sub-steps counted.
    if (out.bounces > 0) play(bounce_, kBounceChannel);
    if (out.hits > 0) {
        scoreText_->setText(std::to_string(s_.score));
        // subStep closed the lock at the hit. Opening it only 100 ms later keeps a ball that still
        // overlaps the paddle from scoring again in the next frames.
        lockTimer_ =
            performWithDelay(kHitLockMs, [this](const engine::TimerEvent&) { s_.hitLockOpen = true; });
        remember(lockTimer_);
    }
    syncDisplay();
    if (out.lost) {
        endGame();
        shakeScreen();
    }
}

bool MiniGameScene::onBackgroundTouch(const engine::TouchEvent& e) {
    auto& stage = engine::Stage::current();
    switch (e.phase) {
        case engine::TouchPhase::Began:
            // A touch that begins outside a game is ignored to its end.
            if (!running_) return true;
            dragging_ = true;
            dragStartY_ = s_.paddleY;
            // With the focus set, the later phases of this touch come to the background even when
            // the finger passes over other objects.
            stage.setFocus(bg_.get(), e.id);
            return true;
        case engine::TouchPhase::Moved:
            // A game can end or be paused in the middle of a drag. The paddle then stays put, but
            // dragging_ is kept so that the release still gives the focus back.
            if (!dragging_ || !running_) return true;
            // The paddle follows the distance dragged, not the finger's position: with a factor of
            // 2, a finger 20 px below its start moves a paddle from 160 to 200.
            s_.paddleY = dragPaddleY(e.y, e.yStart, dragStartY_, dragFactor(miniGameUtilities().sensitivity),
                                     field_.H);
            // Before the launch the ball rests against the paddle and must go up and down with it.
            if (!launched_) s_.ballY = s_.paddleY;
            syncDisplay();
            return true;
        case engine::TouchPhase::Ended:
        case engine::TouchPhase::Cancelled:
            if (!dragging_) return true;
            dragging_ = false;
            stage.setFocus(nullptr, e.id);
            // The first release after a game start launches the ball, a plain tap too.
            if (!launched_) launched_ = true;
            return true;
    }
    return true;
}

// Undoes the score reveal at whatever point it stands. Timer and transitions are cancelled first,
// since one still running would overwrite the values set here. The text's wording, colour and
// opacity are left to startGame.
void MiniGameScene::stopReveal() {
    if (payoutTimer_) engine::timer::cancel(payoutTimer_);
    payoutTimer_ = {};
    if (board_) {
        engine::transition::cancel(board_.get());
        board_->isVisible = false;
        board_->alpha = 1;
        board_->x = field_.W / 2;
        board_->y = 0.4 * field_.H;
        board_->xScale = board_->yScale = 1;
    }
    if (scoreText_) {
        engine::transition::cancel(scoreText_.get());
        // The reveal's last leg hides the text, and this is where it becomes visible again.
        scoreText_->isVisible = true;
        scoreText_->x = field_.W / 2;
        scoreText_->y = kHudY;
        scoreText_->xScale = scoreText_->yScale = 1;
    }
}

void MiniGameScene::startGame() {
    if (title_) title_->removeSelf();
    title_.reset();
    // A game over still short of its payout step is paid now, its own score, and its overlay dropped.
    stopReveal();
    // stopReveal has cancelled the timer, so payoutStep cannot open the last game's overlay during
    // the new one. With nothing unpaid this call does nothing.
    payout();
    running_ = true;
    launched_ = false;
    dragging_ = false;
    resetForGame(s_, field_);
    scoreText_->setText("0");
    // endGame coloured the text green for the reveal.
    scoreText_->setFillColor(1, 1, 1);
    scoreText_->alpha = 1;
    play(start_, kStartChannel);
    syncDisplay();
}

void MiniGameScene::resumeGame() {
    // The flag is enough: onFrame kept its clock current during the pause, so the next dt covers
    // one frame and the ball goes on as it was.
    running_ = true;
}

void MiniGameScene::endGame() {
    running_ = false;
    play(loss_, kLossChannel);

    // The best is the account's copy (entry 7 of the win-loss record) or this score, whichever is higher.
    auto& store = miniGameUtilities();
    auto& record = globals().winLossRecord;
    // Entry 6 is read next, so a short record is lengthened first; the added entries are 0.
    if (record.size() < kWinLossSize) record.resize(kWinLossSize, 0.0);
    // A NaN would make the comparison below false for every score, so a non-finite entry counts as
    // no best and is replaced. With a stored 12, a score of 15 becomes the best and a score of 9
    // leaves 12.
    const bool hasBest = std::isfinite(record[6]);
    if (!hasBest || s_.score > record[6]) {
        store.highscore = s_.score;
        record[6] = s_.score;
    } else {
        store.highscore = static_cast<int>(record[6]);
    }
    store.savePlayerInfo();
    // The payout empties unpaid_, so the overlay's score is kept apart in overScore_.
    unpaid_ = overScore_ = s_.score;
    overBest_ = store.highscore;

    // The score reveal: onto the board, the board grows to the centre, the score flies to the Rezur text.
    const double W = field_.W, H = field_.H;
    board_->x = W / 2;
    board_->y = 0.4 * H;
    board_->xScale = board_->yScale = 1;
    board_->alpha = 0;
    board_->isVisible = true;
    engine::TransitionDef in;
    in.props.alpha = 1;
    in.time = 10;
    remember(engine::transition::to(board_, in));

    scoreText_->setText(" " + std::to_string(s_.score));
    scoreText_->setFillColor(0, 1, 0);
    // This takes the text out of hud_, and later games leave it in the view.
    view().insert(scoreText_);  // in front of the board
    auto tween = [this](const std::shared_ptr<engine::DisplayObject>& o, double delay, double time, double x,
                        double y, std::optional<double> scale) {
        engine::TransitionDef d;
        d.props.x = x;
        d.props.y = y;
        if (scale) d.props.xScale = d.props.yScale = *scale;
        d.delay = delay;
        d.time = time;
        remember(engine::transition::to(o, d));
    };
    // The delays chain the legs: to the board until 500 ms, with the growing board until 2000, to
    // the Rezur text until 2500, then back. A changed time means moving the later delays too,
    // since overlapping legs on the text would both set its x and y.
    tween(scoreText_, 0, 500, W / 2 - 60, 0.4 * H, std::nullopt);
    tween(board_, 500, 1500, W / 2, H / 2, 1.5);
    tween(scoreText_, 500, 1500, 0.375 * W, H / 2, 1.25);
    tween(scoreText_, 2000, 500, rezurText_->x + 25, rezurText_->y, 0.05);
    engine::TransitionDef back;
    back.props.x = W / 2;
    back.props.y = kHudY;
    back.props.xScale = back.props.yScale = 1;
    back.delay = 2500;
    back.time = 50;
    // Hidden as the return begins, so the jump back to the top is not seen.
    back.onStart = [](engine::DisplayObject& o) { o.isVisible = false; };
    remember(engine::transition::to(scoreText_, back));

    // Kept in a member as well as in the list, so hide and stopReveal can cancel this step alone.
    payoutTimer_ = performWithDelay(kPayoutDelayMs, [this](const engine::TimerEvent&) { payoutStep(); });
    remember(payoutTimer_);
}

// Pays the finished game once, 3 Rezur a point, and saves (also a score of 0).
void MiniGameScene::payout() {
    if (!unpaid_) return;
    const int score = *unpaid_;
    unpaid_.reset();
    Globals& g = globals();
    // The cast makes the product a long long, so a huge score cannot overflow an int. A score of
    // 14 adds 42.
    g.CURRENCY += static_cast<long long>(kRezurPerPoint) * score;
    if (rezurText_) rezurText_->setText(rezurLabel());
    // Saved after the amount is raised, so the saved progress includes the payment.
    progressSync().saveProgress();
}

void MiniGameScene::payoutStep() {
    // The timer has fired, so its handle is cleared and hide or stopReveal will not cancel a
    // finished one.
    payoutTimer_ = {};
    // Pays nothing if a suspend already did; the overlay below follows either way.
    payout();
    engine::TransitionDef out;
    out.props.alpha = 0;
    out.time = 50;
    out.onComplete = [](engine::DisplayObject& b) { b.isVisible = false; };
    remember(engine::transition::to(board_, out));
    MenuOptions o;
    o.score = overScore_;
    o.highscore = overBest_;
    o.onComplete = [this] { startGame(); };
    miniGameMenus().showMenu("gameOver", o);
}

// Fifteen jolts, at 0 to 140 ms, each set the view's position outright, so the offsets do not add
// up. The last timer, at 150 ms, must come after them all to leave the view at 0, 0.
void MiniGameScene::shakeScreen() {
    for (int i = 0; i < 15; ++i)
        remember(performWithDelay(i * 10, [this](const engine::TimerEvent&) {
            view().x = shell::randomInt(-4, 15);
            view().y = shell::randomInt(-4, 15);
        }));
    remember(performWithDelay(150, [this](const engine::TimerEvent&) {
        view().x = 0;
        view().y = 0;
    }));
}

void registerMiniGameScene() {
    engine::SceneManager::current().registerScene(kSceneName,
                                                  [] { return std::make_unique<MiniGameScene>(); });
}

}  // namespace qv::minigame
