// The results scene: its lifecycle, the small builders the other files share, the tile and info popups.
#include "results/results_scene.hpp"

#include <memory>

#include "app/save/online.hpp"
#include "app/save/progress_sync.hpp"
#include "app/save/save_store.hpp"
#include "app/shell/music.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/audio/audio.hpp"
#include "engine/display/sprite/sprites.hpp"
#include "results/results_scene_class.hpp"

namespace qv::results {
namespace scene {

// Runs one visit to the results, from judging the race to freeing its sounds. create settles the
// outcome and draws the verdict; show adds the star plate, then opens a tile popup or goes
// straight to rankStep, which starts the tally. A tile popup calls rankStep from its own button,
// so the tally waits until the player closes it. What the visit has worked out is kept in v_, and
// lasting progress in the globals. The timer and tween helpers record their handles, because the
// callbacks hold a bare pointer to this scene and destroy must cancel them.
void ResultsScene::create(engine::SceneEvent&) {
    Globals& g = globals();
    // A recycled scene object did not load the module again: its visit starts afresh here.
    if (!loaded_) v_ = moduleLoad(g);
    // The constructor sets this to true along with a fresh v_, so only the first create may skip
    // moduleLoad. Clearing it here makes a later create on the same object reload the visit.
    loaded_ = false;
    refilled_ = barBuilt_ = false;
    refill_ = challenge_ = nullptr;
    const auto& s = shell::shellState();
    W_ = s.W;
    H_ = s.H;

    g.slamSound = engine::audio::loadSound("sounds/slamSound.ogg");
    g.appearSound = engine::audio::loadSound("sounds/appear.ogg");
    const float fx = static_cast<float>(g.collectTable.FXVolume.value_or(1));
    // Channels 5 to 7 carry the slams of the three tally amounts and 8 to 10 the sounds of the
    // three stars, so this range covers both sets. A missing volume setting counts as full volume.
    for (int ch = 5; ch <= 10; ++ch) engine::audio::setVolume(ch, fx);
    runConnectionTest(ConnectionAlerts::Silent);

    // The order matters: judge fills in the visit that buildVerdict then draws, so drawing earlier
    // would show an undecided race.
    openVisit(g, v_);
    buildFrame(g);
    judge(g, v_);
    // Handed over before the tally starts, because the save comes later, in rankStep.
    if (v_.ghost) progressSync().setPendingGhost(*v_.ghost);
    buildVerdict(g);
    // Called by activate once the star reveal allows the button bar. It captures this scene, so
    // destroy has to empty it again.
    g.activateButtons = [this] { activateButtons(); };
}

// Acts in two phases: before the scene is on screen it only adds the star plate, and once it is up
// it starts the popups or the tally. Exactly one of the three branches runs, and each leads to a
// single rankStep, so the race is paid once.
void ResultsScene::show(engine::SceneEvent& e) {
    if (e.phase != engine::ScenePhase::Did) {
        buildStarPlate();
        return;
    }
    Globals& g = globals();
    // A completed word wins over a single found tile, so only one tile popup opens even when both
    // flags are set.
    if (g.collectedPrize)
        tileWordPopup(g);
    else if (g.tileFound)
        tilePopup(g);
    else
        rankStep();
    // Needs at least 126 first places. With 18 levels in both tables and three flags counted per
    // level, that is 2 * 18 * 3 = 108, plus the 18 cup and boss flags.
    if (!g.collectTable.gotAllFirst.value_or(false) && firstPlaceCount(g) > 125) {
        // The flag is set before the popup opens, so it appears only once. If rankStep ran above,
        // its save has already been requested, which is why the popup's button saves again.
        g.collectTable.gotAllFirst = true;
        g.collectTable.choiceChecked = true;
        showInfoPopup(
            "The Choice Unlocked",
            "You have earned a first place ribbon on every level.\n\nYou will now have the choice to "
            "race most levels in Zero-G or Normal Gravity.");
    }
    // A separate check, not an else, so this popup can come on top of a tile popup or of the one
    // above. Each has its own button and is closed on its own.
    if (!g.collectTable.firstTimeRaceFinished.value_or(false)) {
        g.collectTable.firstTimeRaceFinished = true;
        showInfoPopup(
            "Tutorial",
            "After each race, you'll be brought here to see the results.\n\nIf you have an internet "
            "connection, you can Challenge anyone on your Friends List to the race you just "
            "finished.\n\nThere's some extra Rezur in it for both you and your friend.");
    }
    engine::composer::removeHidden();
}

// Acts only in the Will phase, so the tanks are capped once per departure instead of once for each
// phase.
void ResultsScene::hide(engine::SceneEvent& e) {
    if (e.phase == engine::ScenePhase::Will) capSurgeTanks(globals());
}

// Undoes what create and the tally set up. Pending work is cancelled first, since its callbacks
// use the texts and sounds released further down.
void ResultsScene::destroy(engine::SceneEvent&) {
    Globals& g = globals();
    for (auto& t : timers_) engine::Timers::current().cancel(t);
    timers_.clear();
    for (auto& t : tweens_) engine::Transitions::current().cancel(t);
    tweens_.clear();
    // The stored function captures this scene, and calling it after the scene has gone would use a
    // dead pointer.
    g.activateButtons = nullptr;
    g.slamChannel = 0;
    engine::audio::dispose(g.slamSound);
    // Emptying the handle after dispose makes later checks such as the one before the slam fail,
    // so a freed sound isn't played.
    g.slamSound = {};
    engine::audio::dispose(g.appearSound);
    g.appearSound = {};
    g.appearChannel = 0;
    engine::audio::dispose(g.silverArrowSound);
    g.silverArrowSound = {};
    if (g.raceFinishedSound) engine::audio::dispose(g.raceFinishedSound);
    if (g.raceFinishedSoundLoss) engine::audio::dispose(g.raceFinishedSoundLoss);
    g.raceFinishedSound = {};
    g.raceFinishedSoundLoss = {};
    g.raceFinishedChannel = 0;
    if (g.bossDefeatedSound) {
        engine::audio::dispose(g.bossDefeatedSound);
        g.bossDefeatedSound = {};
        g.bossDefeatedChannel = 0;
    }
    // The challenge data is reset only when the visit was left with this mark set; other ways out
    // leave it for whatever follows.
    if (v_.menuPressed == 1) {
        v_.menuPressed = 0;
        resetChallengeData(g);
    }
    closeFriendList();
    // Replacing the token drops this scene's hold on the old one, so an answer that watches it
    // weakly can tell that its visit is over.
    alive_ = std::make_shared<int>(0);
    // A reused scene object keeps its members, so these are cleared to stop the next visit from
    // touching display objects of this one.
    currencyText_ = rankNumber_ = extremeText_ = surgeCount_ = nullptr;
    rankBadge_ = nullptr;
    rankBox_ = bar_ = nullptr;
    refill_ = challenge_ = nullptr;
}

std::shared_ptr<engine::Text> ResultsScene::text(Group& parent, const std::string& str, double size, double x,
                                                 double y, const std::string& name, Color color,
                                                 double width) {
    engine::TextDef def;
    def.text = str;
    def.font = shell::kDisplayFont;
    def.fontSize = size;
    def.width = width;
    def.align = engine::TextAlign::Center;
    def.color = color;
    auto t = engine::display::newText(&parent, def, x, y);
    t->name = name;
    return t;
}

std::shared_ptr<engine::Image> ResultsScene::image(Group& parent, const std::string& path, double w, double h,
                                                   double x, double y, const std::string& name) {
    auto img = engine::display::newImageRect(&parent, path, w, h);
    img->x = x;
    img->y = y;
    img->name = name;
    return img;
}

// Wraps a callback without arguments for the engine's timer and keeps the handle, so destroy can
// cancel it. Callbacks here capture this scene, so a delay started around this helper could fire
// after the scene is gone.
engine::TimerHandle ResultsScene::timer(double ms, std::function<void()> fn) {
    auto t = performWithDelay(ms, [fn = std::move(fn)](const engine::TimerEvent&) { fn(); });
    timers_.push_back(t);
    return t;
}

// Same rule as for timer: the handle is kept so that destroy stops the movement along with its
// onComplete, which often starts the next step.
engine::TransitionHandle ResultsScene::tween(const std::shared_ptr<DisplayObject>& obj,
                                             engine::TransitionDef def) {
    auto h = engine::Transitions::current().to(obj, std::move(def));
    tweens_.push_back(h);
    return h;
}

// Endless scale pulse between `big` and `small`, restarted from its end so it lasts as long as the scene.
void ResultsScene::pulse(const std::shared_ptr<DisplayObject>& obj, double big, double bigMs, double small,
                         double smallMs) {
    engine::TransitionDef up;
    up.props.xScale = up.props.yScale = big;
    up.time = bigMs;
    // The callbacks hold the object weakly, so the pulse doesn't keep it alive. Once it is gone,
    // the next step finds nothing and the chain ends.
    std::weak_ptr<DisplayObject> weak = obj;
    up.onComplete = [this, weak, big, bigMs, small, smallMs](DisplayObject&) {
        auto o = weak.lock();
        if (!o) return;
        engine::TransitionDef down;
        down.props.xScale = down.props.yScale = small;
        down.time = smallMs;
        down.onComplete = [this, weak, big, bigMs, small, smallMs](DisplayObject&) {
            if (auto o2 = weak.lock()) pulse(o2, big, bigMs, small, smallMs);
        };
        tween(o, down);
    };
    tween(obj, up);
}

// A dimmed cover that swallows every touch and tap, and a box on it.
std::shared_ptr<Group> ResultsScene::popup(const std::string& title, double boxW, double boxH) {
    auto group = engine::display::newGroup(&view());
    ui::newCover(group.get());
    // The cover goes in before the box and title, so it lies beneath them and above what the view
    // already shows. The title sits 22 below the box's top edge: with H_ 320 and boxH 208, at 160
    // - 104 + 22 = 78.
    image(*group, "images/blankBox.png", boxW, boxH, W_ / 2, H_ / 2);
    text(*group, title, 16, W_ / 2, H_ / 2 - boxH / 2 + 22);
    return group;
}

// A button's action: the tap sound first, and while `guarded` only the first tap of the scene acts, so two
// quick taps never start two scene changes.
std::function<void()> ResultsScene::tapped(std::function<void()> act, bool guarded) {
    return [this, act = std::move(act), guarded] {
        // The guard is tested before the sound, so an ignored tap is silent too. The flag is in v_
        // and shared by the guarded buttons, so a tap on one blocks the others until it is
        // cleared; popups that stay in the scene clear it themselves.
        if (guarded && v_.tapBusy) return;
        if (guarded) v_.tapBusy = true;
        ui::playTap();
        act();
    };
}

// The word's tiles in one row of small black squares; `shown` letters from the left, the last of them
// blinking when `blink` (all letters when `shown` is negative).
void ResultsScene::tileRow(Group& parent, const Globals& g, bool second, int shown, bool blink, double y) {
    const auto& table = second ? g.letterTable2 : g.letterTable;
    if (table.empty()) return;
    const auto& word = table.front();
    // The row is centred, with no gap after the last tile. Eight letters give 8 * 26 - 4 = 204, so
    // the first tile's centre lies 102 - 11 = 91 left of the middle.
    const double size = 22, gap = 4, width = word.size() * (size + gap) - gap;
    for (std::size_t k = 0; k < word.size(); ++k) {
        const double x = W_ / 2 - width / 2 + size / 2 + k * (size + gap);
        auto tile = engine::display::newRect(&parent, x, y, size, size);
        tile->setFillColor(0, 0, 0);
        tile->strokeWidth = 1;
        tile->setStrokeColor(0.8, 0.8, 0.8);
        // Positions count from 1 to match `shown`: with 3, the first three squares get letters and
        // the third may blink, while 0 leaves them all empty.
        const int pos = static_cast<int>(k) + 1;
        if (shown >= 0 && pos > shown) continue;
        auto letter = text(parent, word[k], 12, x, y, "resultsTile" + std::to_string(pos));
        if (blink && pos == shown) {
            // blink doesn't go through tween, so both handles are recorded by hand for destroy to
            // cancel.
            tweens_.push_back(engine::Transitions::current().blink(tile, 2000));
            tweens_.push_back(engine::Transitions::current().blink(letter, 2000));
        }
    }
}

// Pays for a completed word. The first one unlocks Quor Ball; once gotQuorBall is set, a completed
// word comes from the second table and pays 5000 instead. The choice is read into `second` at the
// start, so setting the flag further down doesn't change the rest of this popup.
void ResultsScene::tileWordPopup(Globals& g) {
    g.collectedPrize = false;
    std::string message;
    const bool second = g.collectTable.gotQuorBall.value_or(false);
    if (second) {
        // The real balance rises at once, while the number on screen follows only when the flying
        // text lands and countIn runs. Leaving early therefore costs the player nothing.
        g.CURRENCY += 5000;
        message = "You collected all 9 tiles and earned 5000 Bonus Rezur!";
    } else {
        g.collectTable.quorBallFound = true;
        g.collectTable.quorBallUnlocked = true;
        message = "You collected all 8 tiles and unlocked Quor Ball\n\nYou'll see it in the Main Menu!";
    }
    auto group = popup("Tile Group Collected", 0.65 * W_, 0.65 * H_);
    tileRow(*group, g, second, -1, false, H_ / 2 - 0.1 * H_);
    if (!second) g.collectTable.gotQuorBall = true;
    text(*group, message, 9, W_ / 2, H_ / 2 + 0.08 * H_, {}, Color::rgb(1, 1, 1), 0.55 * W_);
    if (second) {
        // "+5000 Rezur" grows, flies onto the balance and is counted in, also once the popup is closed.
        auto bonus = text(view(), "+5000 Rezur", 12, W_ / 2, H_ / 2 - 0.03 * H_, "resultsTileBonus",
                          Color::rgb(0.2, 0.9, 0.2));
        engine::TransitionDef grow;
        grow.props.xScale = grow.props.yScale = 2.5;
        // One second of waiting, one of growing and 0.2 of flying: the amount is counted in about
        // 2.2 seconds after the popup opens.
        grow.delay = 1000;
        grow.time = 1000;
        grow.onComplete = [this](DisplayObject& self) {
            engine::TransitionDef fly;
            fly.props.x = currencyText_->x;
            fly.props.y = currencyText_->y;
            fly.time = 200;
            fly.onComplete = [this](DisplayObject& o) {
                o.removeSelf();
                countIn(5000);
            };
            tween(self.self(), fly);
        };
        tween(bonus, grow);
    } else {
        engine::SheetLayout layout;
        layout.width = layout.height = 31;
        layout.numFrames = 23;
        // 155 / 31 gives 5 by 5 cells, of which 23 are frames. The roll uses the first 20 in 400
        // ms, so 20 ms each.
        layout.sheetContentWidth = layout.sheetContentHeight = 155;
        engine::SpriteSequence roll;
        roll.name = "roll";
        roll.start = 1;
        roll.count = 20;
        roll.time = 400;
        auto ball = engine::display::newSprite(
            group.get(), engine::display::newImageSheet("images/quorBallSprite.png", layout), {roll});
        ball->x = W_ / 2;
        ball->y = H_ / 2 - 0.03 * H_;
        ball->name = "resultsQuorBall";
        ball->setSequence("roll");
        ball->play();
        auto tapBall = engine::display::newCircle(group.get(), ball->x, ball->y, 16);
        tapBall->alpha = 0;
        // The circle is fully transparent, so it is marked as hit-testable to receive touches in
        // place of the ball beneath it.
        tapBall->isHitTestable = true;
        tapBall->addTouchListener([this](const engine::TouchEvent& e) {
            if (e.phase == engine::TouchPhase::Ended) ui::playTap();
            return true;
        });
    }
    // The button belongs to the group, so a strong pointer in its callback would form a cycle and
    // keep the closed popup alive.
    std::weak_ptr<Group> weak = group;
    ui::newColourButton(group.get(), {.id = kTileButton,
                                      .label = "Sweet!",
                                      .x = W_ / 2,
                                      .y = H_ / 2 + 0.22 * H_,
                                      .width = 100,
                                      .height = 30,
                                      .face = Color::rgb(0.1, 0.6, 0.2),
                                      .onRelease = tapped([this, weak] {
                                          if (auto gr = weak.lock()) gr->removeSelf();
                                          Globals& gl = globals();
                                          if (isOnline(gl))
                                              progressSync().nubixPush();
                                          else {
                                              gl.playedOffline = 1;
                                              saveStore().dbPushSpecial();
                                          }
                                          // The popup closes without leaving the scene, so the tap
                                          // guard is released; otherwise the guarded buttons that
                                          // come later would stay dead.
                                          v_.tapBusy = false;
                                          rankStep();
                                      })});
}

void ResultsScene::tilePopup(Globals& g) {
    g.tileFound = false;
    auto group = popup("Tile Found", 0.65 * W_, 0.65 * H_);
    const bool second = g.collectTable.gotQuorBall.value_or(false);
    // The stored number is one ahead of the letters to show: 4 gives p = 3, so three letters
    // appear and the third blinks. A missing value counts as 1 and shows none.
    const int p = (second ? g.collectTable.collect2 : g.collectTable.collect).value_or(1) - 1;
    // The floor at 0 matters because tileRow takes a negative count to mean the whole word.
    tileRow(*group, g, second, std::max(p, 0), true, H_ / 2 - 0.1 * H_);
    text(*group, "You found a tile!", 10, W_ / 2, H_ / 2 + 0.02 * H_);
    std::weak_ptr<Group> weak = group;
    ui::newColourButton(group.get(), {.id = kTileButton,
                                      .label = "Nice",
                                      .x = W_ / 2,
                                      .y = H_ / 2 + 0.22 * H_,
                                      .width = 100,
                                      .height = 30,
                                      .face = Color::rgb(0.1, 0.6, 0.2),
                                      .onRelease = tapped([this, weak] {
                                          if (auto gr = weak.lock()) gr->removeSelf();
                                          v_.tapBusy = false;
                                          rankStep();
                                      })});
}

// Shows a message that is independent of the tally: its button saves and closes but never calls
// rankStep, so it can lie over a tile popup without starting the payout twice.
void ResultsScene::showInfoPopup(const std::string& title, const std::string& body) {
    auto group = popup(title, 0.7 * W_, 0.7 * H_);
    text(*group, body, 9, W_ / 2, H_ / 2 - 0.02 * H_, {}, Color::rgb(1, 1, 1), 0.6 * W_);
    std::weak_ptr<Group> weak = group;
    ui::newColourButton(group.get(), {.id = kGotItButton,
                                      .label = "Got It",
                                      .x = W_ / 2,
                                      .y = H_ / 2 + 0.26 * H_,
                                      .width = 100,
                                      .height = 30,
                                      .face = Color::rgb(0.1, 0.6, 0.2),
                                      .onRelease = tapped([this, weak] {
                                          if (auto gr = weak.lock()) gr->removeSelf();
                                          progressSync().saveProgress();
                                          // Released so that the button of a popup beneath this
                                          // one reacts again.
                                          v_.tapBusy = false;
                                      })});
}

}  // namespace scene

void registerResultsScene() {
    installSettleSender();
    // The factory gives every new scene a visit loaded by its constructor, which is why create
    // doesn't load it again the first time.
    engine::SceneManager::current().registerScene("raceFinished",
                                                  [] { return std::make_unique<scene::ResultsScene>(); });
}

}  // namespace qv::results
