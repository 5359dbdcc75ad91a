// The garage scene: entry set-up, layout, popups, car switching, Submit, Cancel and the scene's life.
#include "garage/garage_scene.hpp"

#include <algorithm>
#include <utility>

#include "app/save/online.hpp"
#include "app/save/progress_sync.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "app/shell/system_events.hpp"
#include "engine/audio/audio.hpp"
#include "engine/display/display.hpp"
#include "engine/display/sprite/sprites.hpp"
#include "engine/native/device.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/timer.hpp"

namespace qv::garage {
namespace {

// Both helpers read the shell state on each call and keep nothing, so positions worked out from
// them follow whatever size the shell holds at that moment.
double W() {
    return shell::shellState().W;
}
double H() {
    return shell::shellState().H;
}

}  // namespace

// Sets font, size, alignment and colour through the text definition, but name and alpha on the
// finished object. The name is what lookups such as carBox_->find("garageTitle") go by, so
// renaming a label can break code that searches for it.
std::shared_ptr<engine::Text> label(engine::Group* parent, const std::string& s, double size, double x,
                                    double y, const std::string& name, double alpha, engine::Color color,
                                    const std::string& font) {
    engine::TextDef def;
    def.text = s;
    def.font = font;
    def.fontSize = size;
    def.align = engine::TextAlign::Center;
    def.color = color;
    auto t = engine::display::newText(parent, def, x, y);
    t->name = name;
    t->alpha = alpha;
    return t;
}

// State comes first and objects second, because the objects show that state: setBalanceText prints
// garageCurrency_, and Submit's enabled look depends on selectedCar_. Within the second half,
// insertion order is drawing order, so moving a block also changes what covers what.
void GarageScene::create(engine::SceneEvent&) {
    Globals& g = globals();
    engine::native::setNavigationBar("immersiveSticky");
    // One short table is enough to set all the catalogues again; when all three are long enough
    // they are left as they are.
    if (g.colorTable.size() < kColorCount || g.decalTable.size() < kDecalCount ||
        g.wheelTable.size() < kWheelCount)
        setPaintCatalogues(g);

    // Entry set-up: everything the visit works on is taken afresh, and the records from the save file or the
    // backend are put into the ranges the garage shows before Cancel's copy is taken.
    garageCurrency_ = g.CURRENCY;
    // A stored selection outside 1..kCarCount, such as 0, falls back to car 2, so the car - 1
    // indexing used throughout stays in bounds.
    selectedCar_ = g.CAR_SELECTION >= 1 && g.CAR_SELECTION <= kCarCount ? g.CAR_SELECTION : 2;
    for (int car = 1; car <= kCarCount; ++car) {
        holdCarRecord(g.carTable(car), car);
        // Cars count from 1 and the array from 0, so car 1 is kept in snapshot_[0]. cancel() reads
        // it back with the same shift.
        snapshot_[car - 1] = g.carTable(car);
    }
    g.activateSuperColor = false;
    g.cameFromMain = true;
    sceneTimers_.clear();
    sceneTransitions_.clear();
    flameWheelSprites_.clear();
    tapBusy_ = false;
    slideFromBelow_ = false;

    CollectTable& t = g.collectTable;
    // A missing count is treated as 1. Only the limit is clamped here; unlike the two counts
    // below, the stored colour count is not written back.
    colorLimit_ = std::clamp(t.colorsUnlocked.value_or(1), 1, kColorCount);
    // Cuts a stored count that exceeds its catalogue and returns the limit for this visit. With a
    // catalogue of 30, a stored 35 becomes 30 and gives 30, while a stored 0 stays 0 but gives 1.
    // The lower bound therefore applies to the limit only, never to the record.
    auto holdCount = [](std::optional<int>& count, int catalogue) {
        if (count.value_or(1) > catalogue) count = catalogue;
        return std::clamp(count.value_or(1), 1, catalogue);
    };
    wheelLimit_ = holdCount(t.wheelsUnlocked, kWheelCount);
    decalLimit_ = holdCount(t.decalsUnlocked, kDecalCount);
    // Levels are derived from the raw values for every car at once, not just the one on show, so
    // switching cars needs no new conversion. The fields are dereferenced without a default and
    // must hold values by now, which is why this loop stays after the holdCarRecord pass.
    for (int car = 1; car <= kCarCount; ++car) {
        CarStats& c = g.carTable(car);
        for (int s = 0; s < kStatCount; ++s) {
            auto stat = static_cast<Stat>(s);
            levels_[car - 1][s] = levelFromRaw(car, stat, *rawField(c, stat));
        }
        nitroDisplay_[car - 1] = *c.NITRO_TANK;
        nitroFillDisplay_[car - 1] = *c.NITRO_FILL;
    }
    // Raised counts widen the cycles from the next visit on.
    auto raise = [](std::optional<int>& count, const std::optional<int>& perm) {
        // Needs both counts present, the unlocked one at 19 or more, and the permanent one larger:
        // 19 with a permanent 24 becomes 24, while 18 stays 18. The calls must stay below the
        // limits worked out above, or the raise would already count in this visit.
        if (count && perm && *count >= 19 && *perm > *count) count = *perm;
    };
    raise(t.colorsUnlocked, t.permColors);
    raise(t.decalsUnlocked, t.permDecals);
    raise(t.wheelsUnlocked, t.permWheels);

    // Both groups start without a parent. They are filled by the builders below and join the view
    // only afterwards, which puts their contents above the background and the stat boxes.
    carBox_ = engine::Group::create();
    carDisplayGroup_ = engine::Group::create();
    carBox_->name = "carBox";
    carDisplayGroup_->name = "carDisplayGroup";

    background_ = engine::display::newImageRect(&view(), "images/blankBg.png", W(), H());
    background_->x = W() / 2;
    background_->y = H() / 2;
    background_->alpha = 0.8;
    background_->name = "garageBackground";

    runConnectionTest(ConnectionAlerts::Silent);

    auto coin = engine::display::newImageRect(&view(), "images/coin.png", 30, 28);
    coin->x = 0.15 * W();
    coin->y = 0.95 * H();
    // The coin is 30 wide, so 17 from its centre leaves a gap of 2 after its edge. With anchorX at
    // 0 the text's left edge stays there and a longer balance grows to the right instead of over
    // the coin.
    balanceText_ = label(&view(), "", 22, coin->x + 17, coin->y, "balanceText", 1);
    balanceText_->anchorX = 0;
    setBalanceText();

    // The order matters at the end: buildButtons reads previewFrame_'s height to place Up and
    // Down, so the preview box has to exist before it runs.
    buildStatBoxes();
    showUpgradePanel();
    buildPreviewBox();
    showCarPreview();
    buildButtons();

    // Inserting an object again moves it to the top of its new parent. The title is taken out of
    // carBox_ so that it lies over the car group, and the info buttons are lifted back over both
    // groups so they stay visible and can be pressed.
    view().insert(carBox_);
    view().insert(carDisplayGroup_);
    if (auto* title = carBox_->find("garageTitle")) view().insert(title->self());
    for (auto& b : boxes_) view().insert(b.info);
    // A high rating's number reaches under its box's info button: the numbers stay over the buttons.
    for (auto& b : boxes_)
        if (b.rating) view().insert(b.rating);

    // Shared by Submit and Cancel, which change only identity, art, position and action. The
    // height is also a fraction of W, so the shape stays 2.5 to 1 on every screen: 75 by 30 when W
    // is 480.
    const ui::PictureButtonDef bottom{.width = 0.15625 * W(),
                                      .height = 0.0625 * W(),
                                      .fontSize = 12,
                                      .labelDefault = engine::Color::grey(0.9),
                                      .labelOver = engine::Color::grey(0.1)};
    ui::PictureButtonDef submitDef = bottom;
    submitDef.id = "submitButton";
    submitDef.label = "Submit";
    submitDef.art = "greenButton";
    submitDef.x = 0.35 * W();
    submitDef.y = 0.84 * H();
    submitDef.onRelease = [this] { submit(); };
    submitButton_ = ui::newPictureButton(&view(), submitDef);
    // Submit follows the car on show from the start, so a locked car is never submitted.
    submitButton_->setEnabled(carOpen(t, selectedCar_));
    ui::PictureButtonDef cancelDef = bottom;
    cancelDef.id = "cancelButton";
    cancelDef.label = "Cancel";
    cancelDef.art = "redButton";
    cancelDef.x = 0.15 * W();
    cancelDef.y = 0.84 * H();
    cancelDef.onRelease = [this] { cancel(); };
    cancelButton_ = ui::newPictureButton(&view(), cancelDef);
    // The preview may already have made the locked group, and the two buttons just added would
    // then be drawn over it.
    if (lockedGroup_) lockedGroup_->toFront();

    // The back key leaves as Cancel does, so nothing bought outlives the visit unpaid.
    shell::setSceneCancelExit(kSceneName, [this] { cancel(); });
}

// Everything waits for the Did phase, so the drift and the tutorial start once and not also in the
// earlier phase of the same entry.
void GarageScene::show(engine::SceneEvent& e) {
    if (e.phase != engine::ScenePhase::Did) return;
    drift(true);
    shell::loadingScreenReg(0);
    CollectTable& t = globals().collectTable;
    // A missing flag counts as a first visit. It is set in memory before the popup opens and
    // reaches the save when "Got It" closes the popup, or with any other saveProgress call, such
    // as Submit's.
    if (!t.firstTimeGarage.value_or(false)) {
        t.firstTimeGarage = true;
        showInfoPopup("Tutorial", kTutorialText);
    }
    engine::composer::removeHidden(true);
}

// Callbacks are stopped before references are dropped, because the timers' and transitions'
// handlers may use this scene and its members. An object or handle added to the class needs its
// own line here.
void GarageScene::destroy(engine::SceneEvent&) {
    globals().activateSuperColor = false;
    for (auto h : sceneTimers_) engine::timer::cancel(h);
    for (auto h : sceneTransitions_) engine::transition::cancel(h);
    for (auto h : {pendingEmitter_, cycleTimer_, wheelRebuild_}) engine::timer::cancel(h);
    // The drift is not in sceneTransitions_ and starts itself again whenever a leg ends, so its
    // current handle has to be cancelled separately.
    engine::transition::cancel(drift_);
    sceneTimers_.clear();
    sceneTransitions_.clear();
    flameWheelSprites_.clear();
    pendingEmitter_ = cycleTimer_ = wheelRebuild_ = {};
    // The back key's handler captures this scene, so it is replaced by an empty one before the
    // scene goes.
    shell::setSceneCancelExit(kSceneName, {});
    // The view goes with every object in it; drop the references so nothing outlives it.
    background_.reset();
    balanceText_.reset();
    for (auto& b : boxes_) b = Box{};
    weightBoxActual_.reset();
    submitButton_.reset();
    cancelButton_.reset();
    popup_.reset();
    lockedGroup_.reset();
    nitroGroup_.reset();
    for (int s = 0; s < kStatCount; ++s) {
        statGroups_[s].reset();
        levelTexts_[s].reset();
        bars_[s].reset();
    }
    weightLbsText_.reset();
    nitroLevelText_.reset();
    carBox_.reset();
    carDisplayGroup_.reset();
    previewFrame_.reset();
    gradientRect_.reset();
    gradient_.reset();
    carDisplayBoxText_.reset();
    carLevelText_.reset();
    colorNameText_.reset();
    carDisplay_.reset();
    carDisplay2_.reset();
    carDisplay3_.reset();
    carDisplay4_.reset();
    emitter_.reset();
    rowLabels_.clear();
    for (auto& b : sideButtons_) b.reset();
    for (auto& r : rowIndex_) r[0].reset(), r[1].reset();
}

// Stacks the boxes from the top of the screen down its right half. Each is a sixth of the height,
// so with H at 320 a box is about 53.3 high and the first centres are at 26.7 and 80. The loop
// runs one past the stats: index kStatCount is the Surge Tank's box, so boxes_ needs kStatCount +
// 1 entries.
void GarageScene::buildStatBoxes() {
    const double bw = 0.5 * W(), bh = 0.1667 * H(), x = 0.75 * W();
    static const char* const kNitroInfo =
        "Surge Tanks are a precious commodity.\n\nYou will earn more Surge Tanks as you progress through the "
        "game, "
        "but it costs to refill them after use.";
    for (int i = 0; i <= kStatCount; ++i) {
        const bool nitro = i == kStatCount;
        const std::string key = nitro ? "nitro" : statInfo(static_cast<Stat>(i)).key;
        const std::string title = nitro ? "Surge Tank" : statInfo(static_cast<Stat>(i)).title;
        const std::string info = nitro ? kNitroInfo : statInfo(static_cast<Stat>(i)).info;
        Box& b = boxes_[i];
        b.x = x;
        b.w = bw;
        b.h = bh;
        b.y = bh / 2 + i * bh;
        b.box = engine::display::newImageRect(&view(), "images/squareBox.png", bw, bh);
        b.box->x = b.x;
        b.box->y = b.y;
        b.box->setFillColor(0.6);
        b.box->name = key + "Box";
        b.title = label(&view(), title, 12, b.x, 0, key + "BoxText", 1);
        // The text is made at y 0 first because its height is known only once it exists. Centring
        // it 0.7 of that height below the box's top edge leaves a gap of 0.2 of its height. The
        // cost text below is placed the same way from the bottom edge.
        b.title->y = b.y - bh / 2 + 0.7 * b.title->height();

        // The handler copies title and info, since both locals end with this turn of the loop
        // while the button lives on.
        b.info =
            ui::newPictureButton(&view(), {.id = key + "InfoButton",
                                           .art = "infoButton",
                                           .x = b.x + (nitro ? 0.2 : 0.25) * bw,
                                           .y = b.title->y + 3,
                                           .width = 0.07 * H(),
                                           .height = 0.07 * H(),
                                           .onRelease = [this, title, info] { showStatInfo(title, info); }});

        b.cost = label(&view(), "Cost: 100", 7, b.x + 0.405 * bw, 0, key + "CostText");
        b.cost->y = b.y + bh / 2 - 0.75 * b.cost->height();
        const double fw = nitro ? 35 : 50, fh = nitro ? 25 : 15;
        auto field = engine::display::newRect(&view(), b.x, b.y + (nitro ? 0.1 : 0.275) * bh, fw, fh);
        field->setFillColor(0.8);
        field->alpha = 0.6;
        field->name = key + "NumBox";
        b.numField = field;
        // The Surge Tank's box has no track and no rating, so both stay null there and users of
        // boxes_ must test them, as create() does before raising the numbers.
        if (!nitro) {
            auto track = engine::display::newImageRect(&view(), "images/grayLine.png", bw / 2, 0.2 * bh);
            track->x = b.x;
            track->y = b.y;
            track->name = key + "Track";
            b.track = track;
            b.rating = label(&view(), "", 8, b.x, b.y, key + "RatingText");  // over the track
        }
        // Weight shows a second field to the left of the usual one. The centres are 1.2 * 50 = 60
        // apart and the widths are 50 and 45, which leaves 12.5 between them.
        if (i == Weight) {
            auto actual = engine::display::newRect(&view(), field->x - 1.2 * fw, field->y, 45, 11);
            actual->alpha = 0.6;
            actual->name = "weightBoxActual";
            weightBoxActual_ = actual;
        }
        if (nitro) {
            label(&view(), "Fill", 10, b.x + 0.18 * bw, b.y + 0.1 * bh, "nitroFillText", 1);
            label(&view(), "Sell", 10, b.x - 0.18 * bw, b.y + 0.1 * bh, "nitroFillText2", 1);
        }
    }
}

// Gives only the shared look. The caller still has to set id, label, position and onRelease before
// making a button from it.
engine::widget::ButtonDef GarageScene::darkButton(double width, double height) {
    engine::widget::ButtonDef def;
    def.shape = engine::widget::ButtonShape::RoundedRect;
    def.width = width;
    def.height = height;
    def.cornerRadius = 4;
    def.fillDefault = engine::Color::grey(0.1);
    def.fillOver = engine::Color::grey(0.5);
    def.strokeDefault = engine::Color::rgb(1, 1, 1, 0.6);
    def.strokeOver = engine::Color::rgb(0, 0, 0, 0.2);
    def.strokeWidth = 2;
    def.font = shell::kDisplayFont;
    def.labelDefault = engine::Color::rgb(1, 1, 1, 0.8);
    def.labelOver = engine::Color::rgb(0, 0, 0);
    return def;
}

// One definition serves both buttons, so whatever is not set again carries over from Up to Down.
// Id, label, y and onRelease must all be replaced before the second newButton call, or Down would
// act as Up.
void GarageScene::buildButtons() {
    engine::widget::ButtonDef def = darkButton(100, 25);
    def.x = fx();
    def.id = "upButton";
    def.label = "Up";
    def.y = fy() - 0.28 * previewFrame_->height();
    def.onRelease = [this](const engine::widget::ButtonEvent&) { switchCar(true); };
    engine::widget::newButton(carBox_.get(), def);
    def.id = "downButton";
    def.label = "Down";
    def.y = fy() + 0.36 * previewFrame_->height();
    def.onRelease = [this](const engine::widget::ButtonEvent&) { switchCar(false); };
    engine::widget::newButton(carBox_.get(), def);
}

// Moves the shown car's parts into a group of their own, starts their slide, and then builds the
// next car in the emptied members. Taps during a slide are accepted: every call makes its own
// outgoing group, so several can be leaving at once.
void GarageScene::switchCar(bool up) {
    ui::playTap();
    slideFromBelow_ = up;
    // The outgoing car slides out in its own group, which goes when the slide ends (or with the view).
    auto out = engine::display::newGroup(&view());
    out->name = "carSlideOut";
    // Fixed targets from the resting places, so a car still sliding in when Up or Down comes again leaves
    // by the same 200 up or 300 down as a car at rest.
    const double shift = up ? -200 : 300;
    // Read before selectedCar_ changes, because the resting offsets must be those of the car that
    // is leaving.
    const CarLook& look = carLook(selectedCar_);
    std::vector<std::pair<engine::DisplayObjectPtr, double>> parts;
    // Skips a part this car does not have or that is already removed. The "Out" suffix keeps a
    // search by name from finding the leaving part instead of its successor, and resetting the
    // slot leaves it free for the next preview. For the label the target is fy() - 240 going up
    // and fy() + 260 going down.
    auto take = [&](auto& slot, double restY) {
        if (!slot || slot->isRemoved()) return;
        engine::transition::cancel(slot.get());  // its slide-in, if still running, gives way to the slide-out
        slot->name += "Out";
        out->insert(slot);
        parts.emplace_back(slot, restY + shift);
        slot.reset();
    };
    take(carDisplayBoxText_, fy() - 40);
    take(carDisplay_, fy() + look.bodyDy);
    take(carDisplay2_, fy() + look.layerDy);
    take(carDisplay3_, fy() + look.rightDy);
    take(carDisplay4_, fy() + look.leftDy);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        engine::TransitionDef def;
        def.time = 250;
        def.props.y = parts[i].second;
        // All the parts start together and take the same 250 ms, so the last one's end can remove
        // the whole group. The weak pointer covers the case where the view has already gone.
        if (i + 1 == parts.size()) {
            std::weak_ptr<engine::Group> weak = out;
            def.onComplete = [weak](engine::DisplayObject&) {
                if (auto g = weak.lock()) g->removeSelf();
            };
        }
        keep(engine::transition::to(parts[i].first, def));
    }
    // With nothing to slide no completion would ever run, and the empty group would stay in the
    // view.
    if (parts.empty()) out->removeSelf();
    removeSideButtons();
    // Wraps at both ends. With 5 cars, Up from 5 gives 5 % 5 + 1 = 1, and Down from 1 gives 5. The
    // preview and the panel are rebuilt after this line because they show the newly selected car.
    selectedCar_ = up ? (selectedCar_ % kCarCount) + 1 : (selectedCar_ == 1 ? kCarCount : selectedCar_ - 1);
    showCarPreview();
    showUpgradePanel();
}

// Balance and selection are the two values the visit keeps apart from the globals, so they are
// written back before saveProgress runs. tapBusy_ is left set on purpose of the exit: a second tap
// on Submit or Cancel during the 400 ms slide does nothing, and the next create() clears it.
void GarageScene::submit() {
    if (tapBusy_) return;
    tapBusy_ = true;
    ui::playTap();
    Globals& g = globals();
    g.CURRENCY = garageCurrency_;
    g.CAR_SELECTION = selectedCar_;
    progressSync().saveProgress();
    engine::composer::gotoScene("menu", {.effect = "slideLeft", .time = 400, .params = {}});
}

// Puts back every car's record, not just the selected one, since several may have been changed in
// one visit. The visit's balance and selection are dropped by not being copied to the globals, and
// nothing is saved here.
void GarageScene::cancel() {
    if (tapBusy_) return;
    tapBusy_ = true;
    ui::playTap();
    Globals& g = globals();
    for (int car = 1; car <= kCarCount; ++car) g.carTable(car) = snapshot_[car - 1];
    engine::composer::gotoScene("menu", {.effect = "slideLeft", .time = 400, .params = {}});
}

void GarageScene::setBalanceText() {
    if (balanceText_) balanceText_->setText(" " + std::to_string(garageCurrency_));
}

// Handles that have ended leave the lists, so a long visit (the pulse, the colour cycle) keeps them short.
void GarageScene::keep(engine::TimerHandle timer) {
    auto& timers = engine::Timers::current();
    std::erase_if(sceneTimers_, [&](engine::TimerHandle h) { return !timers.isActive(h); });
    if (timer) sceneTimers_.push_back(timer);
}

void GarageScene::keep(engine::TransitionHandle tween) {
    auto& tweens = engine::Transitions::current();
    std::erase_if(sceneTransitions_, [&](engine::TransitionHandle h) { return !tweens.isActive(h); });
    if (tween) sceneTransitions_.push_back(tween);
}

// Tidies first, so the result counts timers still active and not all those ever kept.
std::size_t GarageScene::timerCount() {
    keep(engine::TimerHandle{});
    return sceneTimers_.size();
}

// The background's drift is not counted, because drift() stores its handle in drift_ and does not
// pass it to keep().
std::size_t GarageScene::transitionCount() {
    keep(engine::TransitionHandle{});
    return sceneTransitions_.size();
}

// The position moves relative to where the background is, so the two directions must alternate: x
// goes from W/2 to W/2 + 5 and back. The scale targets are absolute. Each leg lasts ten seconds
// and starts the opposite one when it ends, storing the new handle for destroy() to cancel.
void GarageScene::drift(bool out) {
    if (!background_) return;
    engine::TransitionDef def;
    def.time = 10000;
    def.props.x = background_->x + (out ? 5 : -5);
    def.props.y = background_->y + (out ? -5 : 5);
    def.props.xScale = def.props.yScale = out ? 1.05 : 1.0;
    def.onComplete = [this, out](engine::DisplayObject&) { drift(!out); };
    drift_ = engine::transition::to(background_, def);
}

// Builds the cover, box, title and body; the caller adds the close button and stores the group in
// popup_. A negative titleY asks for the default place, 7 below the box's top edge. With H at 320
// that is 160 - 80 + 7 = 87, close to the 86.4 that showInfoPopup passes itself.
engine::GroupPtr GarageScene::popup(const std::string& name, const std::string& title, double titleSize,
                                    double titleY, const std::string& body) {
    auto group = engine::display::newGroup(&view());
    group->name = name;
    ui::newCover(group.get());
    const double bw = 0.65 * W(), bh = 0.5 * H();
    auto box = engine::display::newImageRect(group.get(), "images/blankBox.png", bw, bh);
    box->x = W() / 2;
    box->y = H() / 2;
    box->setFillColor(0.6);
    label(group.get(), title, titleSize, W() / 2, titleY < 0 ? H() / 2 - bh / 2 + 7 : titleY, name + "Title",
          1);
    engine::TextDef def;
    def.text = body;
    def.font = shell::kDisplayFont;
    def.fontSize = 10;
    def.width = 330;
    def.align = engine::TextAlign::Center;
    // The body sits a little above the centre to leave room for the button. With H at 320 the box
    // is 160 high, the text's centre is 15.2 above the middle and the button's is 48 below it.
    auto t = engine::display::newText(group.get(), def, W() / 2, H() / 2 - 0.095 * bh);
    t->name = name + "Text";
    return group;
}

// Here tapBusy_ is held only while the popup is built, so its own button works afterwards. The
// check at the top keeps a popup from opening once Submit or Cancel has begun to leave.
void GarageScene::showStatInfo(const std::string& title, const std::string& body) {
    if (tapBusy_) return;
    tapBusy_ = true;
    ui::playTap();
    auto group = popup("statInfoPopup", title, 16, -1, body);
    closeButton(group, "okayButton", "Okay", 12, 0.078125 * W(), {});
    popup_ = group;
    tapBusy_ = false;
}

// Called from show() and not from a tap, so it neither checks tapBusy_ nor plays the tap sound.
void GarageScene::showInfoPopup(const std::string& title, const std::string& body) {
    auto group = popup("infoPopup", title, 14, H() / 2 - 0.46 * 0.5 * H(), body);
    closeButton(group, "gotItButton", "Got It", 10, 0.0781875 * W(),
                [] { progressSync().saveProgress(); });  // keeps the tutorial's flag
    popup_ = group;
}

// The group owns the button and the button owns this handler, so a strong pointer to the group
// would keep all three alive in a circle. afterClose may be empty and runs once the popup is
// removed. The 0.5 * H() in the button's position repeats the box height set in popup(), so the
// two must change together.
void GarageScene::closeButton(const engine::GroupPtr& group, const std::string& id, const std::string& label,
                              double fontSize, double height, std::function<void()> afterClose) {
    std::weak_ptr<engine::Group> weak = group;
    ui::newPictureButton(group.get(), {.id = id,
                                       .label = label,
                                       .art = "greenButton",
                                       .x = W() / 2,
                                       .y = H() / 2 + 0.3 * 0.5 * H(),
                                       .width = 0.234 * W(),
                                       .height = height,
                                       .fontSize = fontSize,
                                       .onRelease = [this, weak, afterClose = std::move(afterClose)] {
                                           if (tapBusy_) return;
                                           tapBusy_ = true;
                                           ui::playTap();
                                           if (auto g = weak.lock()) g->removeSelf();
                                           if (afterClose) afterClose();
                                           tapBusy_ = false;
                                       }});
}

// With `add` false the other arguments are ignored: the listed sprites are removed and an empty
// list comes back. With it true, two sprites playing the same sheet are placed at the two points
// in carDisplayGroup_, which must exist by then. Frame and sheet are both square, so `frames` has
// to fit: a 256 sheet of 64 frames holds at most 16.
std::vector<engine::SpritePtr> GarageScene::setFlameWheels(bool add, int kind, double x1, double y1,
                                                           double x2, double y2, double frame, double sheet,
                                                           int frames) {
    if (!add) {
        for (auto& s : flameWheelSprites_) s->removeSelf();
        flameWheelSprites_.clear();
        return {};
    }
    flameWheelSprites_.clear();
    // The clamp keeps the index into the three sheets valid: kind 0 is taken as 1 and uses the
    // first, and 7 is taken as 3 and uses the last.
    flameKind_ = std::clamp(kind, 1, 3);
    static const char* const kSheets[] = {"images/flameSkullSprite2.png", "images/flameSkullSprite3.png",
                                          "images/flameSkullSprite4.png"};
    engine::SheetLayout layout;
    layout.width = layout.height = frame;
    layout.numFrames = frames;
    layout.sheetContentWidth = layout.sheetContentHeight = sheet;
    auto imageSheet = engine::display::newImageSheet(kSheets[flameKind_ - 1], layout);
    engine::SpriteSequence seq;
    seq.name = "fireBall";
    seq.start = 1;
    seq.count = frames;
    seq.time = 1500;
    seq.loopCount = 0;
    int n = 0;
    for (auto [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
        auto sprite = engine::display::newSprite(carDisplayGroup_.get(), imageSheet, {seq});
        sprite->x = x;
        sprite->y = y;
        sprite->name = "flameWheel" + std::to_string(++n);
        sprite->play();
        flameWheelSprites_.push_back(sprite);
    }
    return flameWheelSprites_;
}

// Registers a factory and not a scene, so each scene the manager asks for is a new object with its
// members at their initial values. This has to run before anything goes to kSceneName.
void registerGarageScene() {
    engine::SceneManager::current().registerScene(kSceneName, [] { return std::make_unique<GarageScene>(); });
}

}  // namespace qv::garage
