// The level-select scene: its module load, the opening of create, the info popup, the main screen and the
// scene's show, hide and destroy.
#include "select/level_select.hpp"

#include "app/save/online.hpp"
#include "app/save/progress_sync.hpp"
#include "app/shell/menu_load.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/native/device.hpp"
#include "engine/physics/world.hpp"
#include "engine/scene/scene_manager.hpp"
#include "levels/level_library.hpp"
#include "select/circuits.hpp"
#include "select/popup_parts.hpp"

namespace qv::select {

using engine::Color;

namespace {

// Runs the level-select scene from module load to teardown. The constructor does the work of the
// module load, create resets the visit's state, derives the unlocks and builds the main screen,
// and show starts the background drift and the first-time tutorial. Buttons open popups on
// sceneView_ and share the tapBusy guard, which a handler checks before it acts. Timers made
// through later and tweens under kSceneTag belong to the scene: hide stops the tweens, destroy
// stops both.
constexpr int kFlameChannel = 21;
// The drift's own place in sceneTransitions_. tween hands out slots 1 to 4999 and wraps before
// this one, so it does not overwrite the drift's handle.
constexpr int kDriftSlot = 5000;

const char* kTutorialText =
    "There are 3 Circuits in which to compete.\n\nYou'll start in the Red Flame Circuit and learn the ropes. "
    " The "
    "Blue Flame Circuit is next followed by the White Flame Circuit.\n\nThey get progressively more "
    "difficult.\n\n"
    "Make it through them all to unlock even more challenges.";

// Position L-1 holds level L: with "Red" the first entry is
// images/levelButtons/level1ButtonRed.png.
std::vector<std::string> buttonList(const char* colour) {
    std::vector<std::string> out;
    for (int L = 1; L <= kLevelCount; ++L)
        out.push_back("images/levelButtons/level" + std::to_string(L) + "Button" + colour + ".png");
    return out;
}

std::shared_ptr<engine::Image> fullScreen(engine::Group& parent, const std::string& path) {
    const auto& s = shell::shellState();
    auto img = engine::display::newImageRect(&parent, path, s.W, s.H);
    img->x = s.W / 2;
    img->y = s.H / 2;
    return img;
}

}  // namespace

std::string stationId(int station) {
    return "station" + std::to_string(station);
}

void registerLevelSelectScene() {
    engine::SceneManager::current().registerScene("levelSelect",
                                                  [] { return std::make_unique<LevelSelect>(); });
}

// The instance can serve several visits, so this holds what is done once per module load. State
// that must be fresh on each visit belongs in create or buildMainScreen.
LevelSelect::LevelSelect() {
    engine::native::setNavigationBar("immersiveSticky");
    // The scene makes no bodies; the world stands as the race's neighbours expect to find it.
    auto& world = engine::physics::World::current();
    world.start();
    world.setIterations(6, world.positionIterations());
    world.setGravity(0, 50);

    Globals& g = globals();
    g.justRestarted = false;
    g.cameFromMain = true;

    // The numbers must agree: 1024 / 128 = 8 columns times 1024 / 256 = 4 rows make the 32 frames
    // that addSmoke plays.
    engine::SheetLayout smoke;
    smoke.width = 128;
    smoke.height = 256;
    smoke.numFrames = 32;
    smoke.sheetContentWidth = 1024;
    smoke.sheetContentHeight = 1024;
    smokeSheet_ = engine::display::newImageSheet("images/smoke5Sprite.png", smoke);
    redLevelButtons_ = buttonList("Red");
    blueLevelButtons_ = buttonList("Blue");
    whiteLevelButtons_ = buttonList("White");
    tapBusy = false;

    g.collectTable.trek1RedUnlock = true;  // the Red circuit's first cup is always open
    g.playingOpp = false;
    // A gravity picked in "The Choice" stays in the shared layout until the level's default is put back.
    if (g.currentLevel >= 1 && g.currentLevel <= kLevelCount)
        LevelLibrary::shared({shell::shellState().W, shell::shellState().H}).restoreGravity(g.currentLevel);
}

const std::vector<std::string>& LevelSelect::levelButtons(int circuit) const {
    return circuit == 2 ? blueLevelButtons_ : circuit == 3 ? whiteLevelButtons_ : redLevelButtons_;
}

// Runs fn once after ms and keeps the handle so that destroy can cancel it. The callbacks capture
// this scene, so a delay started elsewhere could fire after the view is gone. Handles of fired
// timers stay in the list until destroy.
engine::TimerHandle LevelSelect::later(double ms, std::function<void()> fn) {
    auto h = performWithDelay(ms, [fn](const engine::TimerEvent&) { fn(); });
    sceneTimers_.push_back(h);
    return h;
}

// Starts a tween that ends with the scene. The scene tag replaces any tag the caller set, and
// cancelTweens goes by that tag. A handle overwritten when the slots wrap round to 1 therefore
// does not leave its tween beyond reach.
engine::TransitionHandle LevelSelect::tween(const std::shared_ptr<engine::DisplayObject>& obj,
                                            engine::TransitionDef def) {
    def.tag = kSceneTag;
    auto h = engine::Transitions::current().to(obj, std::move(def));
    sceneTransitions_[nextTransitionSlot_++] = h;
    if (nextTransitionSlot_ >= kDriftSlot) nextTransitionSlot_ = 1;
    return h;
}

// Also ends the endless motions: poseCycle and drift start their next leg on completion, and a
// cancelled tween does not complete. Timers are left running.
void LevelSelect::cancelTweens() {
    // Only this scene's: a tween another scene or the overlays run goes on.
    engine::Transitions::current().cancel(std::string(kSceneTag));
    sceneTransitions_.clear();
}

// The race hand-over fields: every race chosen here starts from them, and a launch that gives up leaves
// none of its flags to the next one.
void LevelSelect::resetRaceFields() {
    // currentLevel is not touched, so the level a button has just chosen survives the reset.
    Globals& g = globals();
    g.ghostTable = Json::array();
    g.ghostTable2 = Json::array();
    g.challengeData.friendsGhostTable = Json::array();
    g.challengeData.friendsGhostTable2 = Json::array();
    g.ghostCarSelection = g.ghostCarColor = g.ghostCarWheel = g.ghostCarDecal = 0;
    g.selfGhostRace = g.soloLevel = g.invertLevel = g.mirrorLevel = g.ghostLevel = g.bossLevel = false;
    g.rotationLevel = g.challengeData.recordChallenge = g.holoRace = g.redHolo = g.blueHolo = g.whiteHolo =
        false;
    g.challengeRace = g.developerRace = g.grandPrixLevel = g.bossBattle = false;
}

void LevelSelect::create(engine::SceneEvent&) {
    Globals& g = globals();
    const auto& s = shell::shellState();
    const double W = s.W;

    flameSound_ = engine::audio::loadSound("sounds/flameOn.ogg");
    engine::audio::setVolume(kFlameChannel, static_cast<float>(g.collectTable.FXVolume.value_or(1.0)));
    runConnectionTest(ConnectionAlerts::Silent);

    resetRaceFields();

    sceneView_ = viewPtr();
    // Later images are drawn over earlier ones, so this order is the stacking: background, loading
    // image, box, back plate, frame, title.
    backgroundImage_ = fullScreen(view(), "images/newBgBlank.png");
    loadingImage_ = fullScreen(view(), "images/loadScreenReg.png");
    loadingImage_->alpha = 0;
    loadingImage_->name = kLoadingImage;
    fullScreen(view(), "images/blankBox2.png");
    fullScreen(view(), "images/levelSelectBack.png");
    fullScreen(view(), "images/blankBoxFrame.png");
    auto title = addText(view(), "Level Select", 20, W / 2, 12);
    title->anchorY = 0;
    title->name = "levelSelectTitle";

    // Filled with the no-time mark first, because g.records may hold fewer levels than kLevelCount
    // or lack a time. Level L sits at index L-1.
    recordTimes_.assign(kLevelCount, kNoTimeA);
    for (int L = 1; L <= kLevelCount && L <= static_cast<int>(g.records.size()); ++L)
        recordTimes_[L - 1] = g.records[L - 1].a.value_or(kNoTimeA);

    cupPopup_ = engine::Group::create();
    smokeSprites_.clear();
    fireEmitters_.clear();
    polls_ = 0;
    // A launch that reaches the race leaves launching_ set; abortLaunch clears it just for one
    // that gives up. Without this reset the next visit would refuse to launch a race.
    launching_ = bossLaunchPending_ = false;
    pendingOpponent_.reset();

    // Practice opens with the Red holo race of each block; never closed here.
    const auto open = [&](int L) { return lockFlag(g.holoLockTable, L, &LockRecord::a); };
    // Levels 5-8, 10-13 and 14-17 open as blocks on the flag of their first level, 9 and 18 on
    // their own, and 1-4 without a condition. Level 7, for example, asks for level 5's letter a,
    // not its own. Only true is written, so an earlier unlock stays.
    for (int L = 1; L <= kLevelCount; ++L) {
        const bool unlocked = L <= 4 || (L <= 8 && open(5)) || (L == 9 && open(9)) ||
                              (L >= 10 && L <= 13 && open(10)) || (L >= 14 && L <= 17 && open(14)) ||
                              (L == 18 && open(18));
        if (unlocked) setLockFlag(g.levelLockTable, L, &LockRecord::g, true);
    }
    // The Developer Circuit opens with the White Apex boss battle done.
    if (lockFlag(g.levelLockTable, 18, &LockRecord::f))
        for (int L = 1; L <= kLevelCount; ++L) setLockFlag(g.holoLockTable, L, &LockRecord::g, true);

    // Comes last because it reads the flags set above: level 1's letter g in the holo table
    // decides whether the developer button appears.
    buildMainScreen();
}

// The kind changes just the button's label: 5 gives "Game On!", anything else or none gives "Got
// It". Closing the popup saves progress, so a caller must set its seen flag before calling.
void LevelSelect::showInfoPopup(const std::string& title, const std::string& text, std::optional<int> kind) {
    const auto& s = shell::shellState();
    const double W = s.W, H = s.H;
    auto group = engine::display::newGroup(sceneView_.get());
    group->name = kInfoPopup;
    qv::ui::newCover(group.get(), {.scale = 1.5});
    qv::ui::newBox(group.get(), {.x = W / 2, .y = H / 2, .width = 0.65 * W, .height = 0.65 * H});
    addText(*group, title, 18, W / 2, 0.24 * H);
    addText(*group, text, 11, W / 2, 0.45 * H, Color::rgb(1, 1, 1), 330);
    // The group owns the button and the button owns this callback. A strong pointer here would
    // close the circle and keep the group alive after its removal.
    std::weak_ptr<engine::Group> weak = group;
    qv::ui::newPictureButton(group.get(), {.id = kInfoPopupButton,
                                           .label = kind == 5 ? "Game On!" : "Got It",
                                           .art = "greenButton",
                                           .x = W / 2,
                                           .y = 0.74 * H,
                                           .width = 0.2 * W,
                                           .height = 0.0625 * W,
                                           .fontSize = 10,
                                           .labelDefault = kLabel,
                                           .labelOver = kPressedLabel,
                                           .onRelease = [this, weak] {
                                               if (tapBusy) return;
                                               tapBusy = true;
                                               qv::ui::playTap();
                                               if (auto g = weak.lock()) g->removeSelf();
                                               progressSync().saveProgress();
                                               tapBusy = false;
                                           }});
}

void LevelSelect::addCircuitButton(int circuit, double x, double y, bool open) {
    const auto& s = shell::shellState();
    const double W = s.W;
    const FlameCircuit& c = flameCircuit(circuit);
    const std::string colour = c.colour;
    const char* ids[] = {kRedCircuitButton, kBlueCircuitButton, kWhiteCircuitButton};
    const double w = 0.234 * W, h = 0.117 * W;
    // The name text is made after the button so that it is drawn on top, yet the button's handler
    // has to recolour it. Both share this slot, which is filled at the end. It holds the text
    // weakly, so the handler does not keep it alive.
    auto nameSlot = std::make_shared<std::weak_ptr<engine::Text>>();
    engine::widget::ButtonDef d;
    d.id = ids[circuit - 1];
    d.x = x;
    d.y = y;
    d.width = w;
    d.height = h;
    d.defaultFile = open ? "images/ovalBtn" + colour + ".png" : "images/ovalBtnGrey.png";
    d.overFile = open ? "images/ovalBtn" + colour + "Over.png" : "images/ovalBtnGrey.png";
    if (open)
        d.onEvent = [this, nameSlot, circuit](const engine::widget::ButtonEvent& e) {
            auto n = nameSlot->lock();
            if (e.phase == "began" && n) n->setFillColor(0.9);
            if (e.phase == "cancelled" && n) n->setFillColor(0.5);
            if (e.phase != "ended" || tapBusy) return;
            qv::ui::playTap();
            if (n) n->setFillColor(0.5);
            showCircuitPopup(circuit);
        };
    engine::widget::newButton(&view(), d);
    if (open) {
        auto fire = engine::fx::newEmitter(&view(), c.screenFire, "emitters/fire.png", x, y + 30);
        fire->alpha = circuit == 1 ? 0.9 : 0.8;
        fire->name = std::string(ids[circuit - 1]) + "Fire";
    }
    auto name = addText(view(), colour + " Flame Circuit", 10, x, y, Color::grey(open ? 0.5 : 0.7));
    name->name = std::string(ids[circuit - 1]) + "Name";
    *nameSlot = name;
    // The mark goes to the button's top right corner, half its width and height from the centre,
    // and stands for all six stations of the circuit.
    const Marks m = circuitMarks(globals(), c);
    addMark(view(), ids[circuit - 1], m.first, m.done, x + w / 2, y - h / 2, W);
}

void LevelSelect::addDeveloperButton(double x, double y) {
    const double W = shell::shellState().W;
    const Globals& g = globals();
    const double w = 0.234 * W, h = 0.117 * W;
    auto nameSlot = std::make_shared<std::weak_ptr<engine::Text>>();
    engine::widget::ButtonDef d;
    d.id = kDeveloperButton;
    d.x = x;
    d.y = y;
    d.width = w;
    d.height = h;
    d.defaultFile = "images/ovalBtnBlue.png";
    d.overFile = "images/ovalBtnBlueOver.png";
    d.onEvent = [this, nameSlot](const engine::widget::ButtonEvent& e) {
        auto n = nameSlot->lock();
        if (e.phase == "began" && n) n->setFillColor(0.9);
        if (e.phase == "cancelled" && n) n->setFillColor(0.5);
        if (e.phase != "ended" || tapBusy) return;
        qv::ui::playTap();
        if (n) n->setFillColor(0.5);
        showDeveloperCircuit();
    };
    engine::widget::newButton(&view(), d);
    // Each beaten level adds 1, and the mark needs the full kLevelCount: one level short gives
    // none.
    int beaten = 0;
    for (int L = 1; L <= std::min(g.amountOfLevels, kLevelCount); ++L)
        beaten += lockFlag(g.holoLockTable, L, &LockRecord::h);
    addMark(view(), kDeveloperButton, beaten == kLevelCount, false, x + w / 2, y - h / 2, W);
    auto jelly = engine::fx::newEmitter(&view(), "emitters/jellyfish2.pex", "emitters/jellyfish.png", x, y);
    jelly->alpha = 0.7;
    jelly->name = std::string(kDeveloperButton) + "Jellyfish";
    auto name = addText(view(), "Developer Circuit", 10, x, y, Color::grey(0.5));
    name->name = std::string(kDeveloperButton) + "Name";
    *nameSlot = name;
}

void LevelSelect::buildMainScreen() {
    const auto& s = shell::shellState();
    const double W = s.W, H = s.H;
    const CollectTable& t = globals().collectTable;
    // Back leaves the guard set and the module outlives the view: every visit starts taking taps.
    tapBusy = false;
    addCircuitButton(1, 0.175 * W, 0.5 * H, true);
    // A missing unlock flag counts as locked, which gives the grey button without a handler.
    addCircuitButton(2, 0.5 * W, 0.4 * H, t.trek1BlueUnlock.value_or(false));
    addCircuitButton(3, 0.825 * W, 0.5 * H, t.trek1WhiteUnlock.value_or(false));
    qv::ui::newPictureButton(&view(), {.id = kPracticeButton,
                                       .label = "Practice",
                                       .art = "greenButton",
                                       .x = 0.175 * W,
                                       .y = 0.825 * H,
                                       .width = 0.234 * W,
                                       .height = 0.106 * W,
                                       .fontSize = 15,
                                       .labelDefault = kLabel,
                                       .labelOver = kPressedLabel,
                                       .onRelease = [this] {
                                           if (tapBusy) return;
                                           qv::ui::playTap();
                                           showPractice();
                                       }});
    // Asking level 1 is enough, since create sets this letter on all levels together.
    if (lockFlag(globals().holoLockTable, 1, &LockRecord::g)) addDeveloperButton(0.5 * W, 0.8 * H);
    qv::ui::newPictureButton(&view(), {.id = kBackButton,
                                       .label = "Back",
                                       .art = "yellowButton",
                                       .x = 0.825 * W,
                                       .y = 0.825 * H,
                                       .width = 0.234 * W,
                                       .height = 0.106 * W,
                                       .fontSize = 15,
                                       .labelDefault = kLabel,
                                       .labelOver = kPressedLabel,
                                       .onRelease = [this] {
                                           if (tapBusy) return;
                                           // Taken and not released, so the other buttons ignore
                                           // taps during the 400 ms slide to the menu.
                                           tapBusy = true;
                                           qv::ui::playTap();
                                           engine::SceneOptions o;
                                           o.effect = "slideDown";
                                           o.time = 400;
                                           engine::composer::gotoScene("menu", o);
                                       }});
}

// Unlike the other buttons, close does not ask for tapBusy but clears it, so a popup can be left
// even while the guard is set. The optional last step lets the owner drop its own pointer, as the
// cup popup does.
void LevelSelect::addPopupClose(const std::shared_ptr<engine::Group>& group, const std::string& id, double x,
                                double y, double side, std::function<void()> after) {
    std::weak_ptr<engine::Group> weak = group;
    qv::ui::newCloseButton(
        group.get(),
        {.id = id, .x = x, .y = y, .size = side, .onRelease = [this, weak, after = std::move(after)] {
             tapBusy = false;
             qv::ui::playTap();
             if (auto gr = weak.lock()) gr->removeSelf();
             if (after) after();
         }});
}

// Loops all 32 sheet frames in 1.8 s, about 56 ms a frame. smokeSprites_ keeps one sprite per
// level: a second call for the same level replaces the entry, while the first sprite stays in its
// group.
void LevelSelect::addSmoke(engine::Group& group, int level, double x, double y, const std::string& name) {
    engine::SpriteSequence flow;
    flow.name = "smokeFlow";
    flow.start = 1;
    flow.count = 32;
    flow.time = 1800;
    auto smoke = engine::display::newSprite(&group, smokeSheet_, {flow});
    smoke->setSequence("smokeFlow");
    smoke->play();
    smoke->alpha = 0.7;
    smoke->x = x;
    smoke->y = y;
    smoke->name = name;
    smokeSprites_[level] = smoke;
}

// Sways the background without end, 10 s each way. Position is relative, so +5 and -5 are undone
// by the next leg, while scale goes to a fixed 1.05 or 1.0. It sets the scene tag itself because
// it bypasses tween to use its own slot.
void LevelSelect::drift(bool out) {
    if (!backgroundImage_) return;
    engine::TransitionDef d;
    d.props.x = backgroundImage_->x + (out ? 5 : -5);
    d.props.y = backgroundImage_->y + (out ? -5 : 5);
    d.props.xScale = d.props.yScale = out ? 1.05 : 1.0;
    d.time = 10000;
    d.tag = kSceneTag;
    d.onComplete = [this, out](engine::DisplayObject&) { drift(!out); };
    sceneTransitions_[kDriftSlot] = engine::Transitions::current().to(backgroundImage_, std::move(d));
}

void LevelSelect::show(engine::SceneEvent& e) {
    // The scene manager reports show in two phases; acting on Did alone keeps the drift and the
    // tutorial from starting twice.
    if (e.phase != engine::ScenePhase::Did) return;
    drift(true);
    CollectTable& t = globals().collectTable;
    // Here a missing flag counts as not yet seen, so a new save gets the tutorial.
    if (!t.firstTimeLevelSelect.value_or(false)) {
        t.firstTimeLevelSelect = true;  // set first, so the popup's save stores it
        showInfoPopup("Tutorial", kTutorialText);
    }
    engine::composer::removeHidden();
}

// Tweens stop as the scene starts to leave, before its objects go. Timers wait for destroy.
void LevelSelect::hide(engine::SceneEvent& e) {
    if (e.phase == engine::ScenePhase::Will) cancelTweens();
}

// Timers and tweens go first, since their callbacks use the members released below. launching_ and
// pendingOpponent_ are not reset here; create does that for the next visit.
void LevelSelect::destroy(engine::SceneEvent&) {
    for (auto h : sceneTimers_) engine::timer::cancel(h);
    sceneTimers_.clear();
    cancelTweens();
    if (backgroundImage_) backgroundImage_->removeSelf();
    backgroundImage_.reset();
    loadingImage_.reset();
    cupPopup_.reset();
    bossLabel_.reset();
    smokeSprites_.clear();
    fireEmitters_.clear();
    sceneView_.reset();
    flameChannel_ = 0;
    // Pairs with loadSound in create, which loads the sound anew on each visit.
    if (flameSound_) engine::audio::dispose(flameSound_);
    flameSound_ = {};
    tapBusy = false;
}

}  // namespace qv::select
