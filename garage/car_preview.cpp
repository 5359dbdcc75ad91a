// The car preview: the pulsing box, each car's art sliding in, the paint finishes (Gold art, the flame
// emitters, the Chameleon cycle, Ghosted), decals and wheels, and the Colors, Decals and Wheels rows.
#include <algorithm>

#include "app/shell/shell_state.hpp"
#include "app/state/color_tween.hpp"
#include "engine/display/display.hpp"
#include "garage/garage_scene.hpp"
#include "levels/car_art.hpp"

namespace qv::garage {
namespace {

// Shows the selected car in a pulsing box and lets the player step through its colours, decals and
// wheels. showCarPreview() clears the last car, copies the stored choices into the preview fields,
// builds the parts off their places and slides them in. buildRow() makes the plus and minus
// buttons, whose stepRow() updates both the preview field and the car's stored value before
// colorStep(), applyDecal() or a delayed rebuildWheels() changes the picture. Finishes share one
// emitter slot and a few timers, so commonStart() clears these before the next finish begins.
double W() {
    return shell::shellState().W;
}
double H() {
    return shell::shellState().H;
}

constexpr double kSlideMs = 250;
constexpr double kEmitterDelayMs = 500;
// Also the time between steps of the colour cycle, so one tint ends as the next begins.
constexpr double kTintMs = 1000;
constexpr const char* kBlankWheel = "images/cars/wheels/wheelBlank.png";
constexpr double kPixelate = 20;
// The values index rowIndex_ and kWords and pick the slots in sideButtons_, so their order has to
// match those.
enum Row { Colors, Decals, Wheels };

// Changes the colour but keeps the object's present alpha.
void tint(engine::DisplayObject* object, const Rgb& c) {
    if (object) object->setFillColor(c.r, c.g, c.b, object->fill.color.a);
}

void pixelate(engine::DisplayObject* object) {
    if (object) engine::fx::setFilter(*object, engine::fx::Filter::pixelate(kPixelate));
}

void clear(engine::DisplayObject* object) {
    if (object) engine::fx::clearEffect(*object);
}

template <class T>
void removeSlot(std::shared_ptr<T>& slot) {
    if (slot) slot->removeSelf();
    slot.reset();
}

// Wheels 8, 14 and 20 have flames of kind 1, 2 and 3; 0 means none.
int flameKind(int wheel) {
    return wheel == 8 ? 1 : wheel == 14 ? 2 : wheel == 20 ? 3 : 0;
}

const char* rowKey(int row) {
    return row == Colors ? "color" : row == Decals ? "decal" : "wheel";
}

}  // namespace

double GarageScene::fx() const {
    return previewFrame_->x;
}
double GarageScene::fy() const {
    return previewFrame_->y;
}

Rgb GarageScene::colorEntry(int k) const {
    const auto& table = globals().colorTable;
    // Colours count from 1 and are held within the table, so 0 gives the first entry and a number
    // past the end gives the last.
    return table[std::clamp(k, 1, static_cast<int>(table.size())) - 1];
}

void GarageScene::buildPreviewBox() {
    // Created first because fx() and fy() read its centre, but inserted only after the gradient
    // and the overlay so that it lies over them.
    previewFrame_ = engine::Image::create("images/blankBoxFrame.png", 0.5 * W(), 0.75 * H());
    previewFrame_->x = previewFrame_->width() / 2;
    previewFrame_->y = previewFrame_->height() / 2;
    previewFrame_->setFillColor(0.6);
    previewFrame_->name = "previewFrame";
    const double fh = previewFrame_->height();

    auto rect = engine::display::newRect(carBox_.get(), fx(), fy() + 0.015 * fh, 0.49 * W(), 0.68 * H());
    rect->name = "gradientRect";
    gradientRect_ = rect;
    engine::fx::RadialGradientDef def;
    def.color1 = engine::Color::rgb(0.02, 0.09, 0.13);
    def.color2 = engine::Color::rgb(0.5, 0.5, 0.7);
    def.outerRadius = 0.45;
    def.innerRadius = 0.1;
    gradient_ = engine::fx::setRadialGradient(*rect, def);
    // Set before the first pulse(), which moves on from this radius and then keeps itself going.
    pulseRadius_ = 0.375;
    pulseGrowing_ = true;
    pulse();

    auto overlay =
        engine::display::newImageRect(carBox_.get(), "images/gradient@2x.png", rect->width(), rect->height());
    overlay->x = rect->x;
    overlay->y = rect->y;
    overlay->name = "gradientOverlay";
    carBox_->insert(previewFrame_);
    label(carBox_.get(), "Garage", 20, fx(), fy() - fh / 2 + 10, "garageTitle", 1);
    // The two captions sit 3 units further out than the frame fractions, clear of the Up and Down buttons.
    auto top = label(carBox_.get(), "Car Select", 10, fx(), fy() - 0.375 * fh - 3, "carSelectText");
    top->anchorY = 0;
    auto bottom = label(carBox_.get(), "Car Select", 10, fx(), fy() + 0.45 * fh + 3, "carSelectText2");
    bottom->anchorY = 1;
}

// The first radius swings between 0.375 and 0.605 in steps of 0.01 every 70 ms.
void GarageScene::pulse() {
    // Without a gradient the chain ends here, because the next call is scheduled at the bottom of
    // this method.
    if (!gradient_) return;
    if (pulseRadius_ >= 0.6)
        pulseGrowing_ = false;
    else if (pulseRadius_ <= 0.375)
        pulseGrowing_ = true;
    pulseRadius_ += pulseGrowing_ ? 0.01 : -0.01;
    // Starts from the gradient's current settings, so the two colours carry over while the centre
    // and radii are written again.
    auto def = gradient_->def();
    def.centerX = def.centerY = 0.5;
    def.outerRadius = pulseRadius_;
    def.innerRadius = 0.1;
    gradient_->set(def);
    keep(performWithDelay(70, [this](const engine::TimerEvent&) { pulse(); }));
}

// Takes down the car, its captions, effects and timers but leaves the box and the side buttons.
// Empty slots are fine, so it can run before the first car is shown.
void GarageScene::clearPreview() {
    removeSlot(colorNameText_);
    removeSlot(carDisplayBoxText_);
    for (auto& r : rowIndex_) removeSlot(r[0]), removeSlot(r[1]);
    removeSlot(carDisplay_);
    removeSlot(carDisplay2_);
    removeSlot(carDisplay3_);
    removeSlot(carDisplay4_);
    removeSlot(emitter_);
    // What was started for the last car never reaches the next one.
    for (auto* h : {&pendingEmitter_, &wheelRebuild_, &cycleTimer_}) {
        engine::timer::cancel(*h);
        *h = {};
    }
    setFlameWheels(false);
    // cycleStep() reads this flag and stops when it is false.
    globals().activateSuperColor = false;
    for (auto& l : rowLabels_) l->removeSelf();
    rowLabels_.clear();
    removeSlot(carLevelText_);
}

// clearPreview() doesn't remove these buttons and buildRow() assigns over their slots, so this has
// to run before the rows are built again for the old buttons to leave the box.
void GarageScene::removeSideButtons() {
    for (auto& b : sideButtons_) removeSlot(b);
}

// pair[0] is the body that takes tint and decal, pair[1] the layer drawn over it. The slots are
// simply assigned, so callers remove the old images first.
void GarageScene::makeBody(const char* const pair[2], engine::Group& parent, double shiftY) {
    const CarLook& look = carLook(selectedCar_);
    carDisplay_ = engine::display::newImageRect(&parent, pair[0], look.artW, look.artH);
    carDisplay_->x = fx() + look.bodyDx;
    carDisplay_->y = fy() + look.bodyDy + shiftY;
    carDisplay_->name = "carDisplay";
    carDisplay2_ = engine::display::newImageRect(&parent, pair[1], look.artW, look.artH);
    carDisplay2_->x = fx() + look.layerDx;
    carDisplay2_->y = fy() + look.layerDy + shiftY;
    carDisplay2_->name = "carDisplay2";
}

void GarageScene::showCarPreview() {
    clearPreview();
    Globals& g = globals();
    CarStats& car = g.carTable(selectedCar_);
    const CarLook& look = carLook(selectedCar_);
    previewColor_ = *car.CAR_COLOR;
    previewDecal_ = *car.DECAL;
    previewWheel_ = *car.WHEEL;
    previewLocked_ = !carOpen(g.collectTable, selectedCar_);
    // Parts are built this far from their places and slide back by the same amount: from below, a
    // part meant for y 100 starts at 400 and ends at 100.
    const double shift = slideFromBelow_ ? 300 : -200;

    carDisplayBoxText_ = label(carBox_.get(), look.name, 15, fx(), fy() - 40 + shift, "carDisplayBoxText");
    // Being locked comes first: a locked car shows the blackout art even when its stored colour is
    // 20. This body goes into carBox_, whereas those made by a later colour step go into
    // carDisplayGroup_ beside the wheels.
    makeBody(previewLocked_        ? carArt(selectedCar_).blackout
             : previewColor_ == 20 ? carArt(selectedCar_).gold
                                   : carArt(selectedCar_).plain,
             *carBox_, shift);
    carLevelText_ = label(carDisplayGroup_.get(), look.levelText, 8, fx(), fy() + 65, "carLevelText");
    for (engine::DisplayObjectPtr part :
         {engine::DisplayObjectPtr(carDisplayBoxText_), engine::DisplayObjectPtr(carDisplay_),
          engine::DisplayObjectPtr(carDisplay2_)}) {
        engine::TransitionDef def;
        def.time = kSlideMs;
        def.props.y = part->y - shift;
        keep(engine::transition::to(part, def));
    }
    // The finish comes before the decal, since firstDecal() sets the composite and then tints the
    // body again. The wheels follow and handle their own pixelation and slide.
    firstFinish();
    firstDecal(previewLocked_);
    makeWheels(previewLocked_, shift);
    // The rows appear just for an open car with a collectAll of at least 1; a missing value counts
    // as 0.
    if (!previewLocked_ && g.collectTable.collectAll.value_or(0) >= 1) {
        buildRow(Decals);
        buildRow(Colors);
        buildRow(Wheels);
    }
}

void GarageScene::buildRow(int row) {
    static const char* const kWords[] = {"Colors", "Decals", "Wheels"};
    const double fw = previewFrame_->width();
    const double y0 = fy() + (row == Colors ? -50 : row == Decals ? 10 : 70);
    const std::string key = rowKey(row);
    for (int side = 0; side < 2; ++side) {
        // Side 0 is the right edge with the plus button, side 1 the left edge with the minus
        // button.
        auto t = label(carBox_.get(), kWords[row], 10, side == 0 ? fx() + fw / 2 - 5 : fx() - fw / 2 + 5, y0,
                       key + (side == 0 ? "Text" : "Text2"));
        t->anchorY = 0;
        t->rotation = side == 0 ? 90 : -90;
        rowLabels_.push_back(t);
    }
    const int current = row == Colors ? previewColor_ : row == Decals ? previewDecal_ : previewWheel_;
    for (int side = 0; side < 2; ++side) {
        const bool plusSide = side == 0;
        engine::widget::ButtonDef def = darkButton(25, 50);
        def.id = key + (plusSide ? "PlusButton" : "MinusButton");
        def.label = plusSide ? "+" : "-";
        def.x = plusSide ? fx() + fw / 2 - 30 : fx() - fw / 2 + 30;
        def.y = y0;
        def.onRelease = [this, row, plusSide](const engine::widget::ButtonEvent&) { stepRow(row, plusSide); };
        // Two slots a row: the Decals row uses 2 for plus and 3 for minus.
        sideButtons_[row * 2 + side] = engine::widget::newButton(carBox_.get(), def);
        auto index = label(carDisplayGroup_.get(), std::to_string(current), 8, def.x, y0 + 15,
                           key + (plusSide ? "PlusIndex" : "MinusIndex"));
        index->setFillColor(0.6);
        rowIndex_[row][side] = index;
    }
}

void GarageScene::stepRow(int row, bool plusStep) {
    ui::playTap();
    const int limit = row == Colors ? colorLimit_ : row == Decals ? decalLimit_ : wheelLimit_;
    // A reference, so the assignment below changes the preview field itself. The methods called
    // afterwards read the new value there, which is why the old colour is passed on separately.
    int& index = row == Colors ? previewColor_ : row == Decals ? previewDecal_ : previewWheel_;
    const int old = index;
    // Steps wrap at both ends: with a limit of 20, plus from 20 gives 1 and minus from 1 gives 20.
    index = plusStep ? (index + 1 > limit ? 1 : index + 1) : (index - 1 < 1 ? limit : index - 1);
    CarStats& car = globals().carTable(selectedCar_);
    (row == Colors ? car.CAR_COLOR : row == Decals ? car.DECAL : car.WHEEL) = index;
    for (auto& t : rowIndex_[row])
        if (t) t->setText(std::to_string(index));
    if (row == Colors) {
        colorStep(old, plusStep);
    } else if (row == Decals) {
        applyDecal();
    } else {
        // Each tap restarts the short wait, so taps in quick succession end in a single rebuild
        // with the last wheel chosen.
        engine::timer::cancel(wheelRebuild_);
        wheelRebuild_ = performWithDelay(5, [this](const engine::TimerEvent&) {
            wheelRebuild_ = {};
            rebuildWheels();
        });
        keep(wheelRebuild_);
    }
}

// Ends whatever the previous finish left running and writes the new colour's name. It must run
// before an emitter or cycle is started, since it would remove that too.
void GarageScene::commonStart(int k) {
    removeSlot(emitter_);
    removeSlot(colorNameText_);
    for (auto* h : {&pendingEmitter_, &cycleTimer_}) {
        engine::timer::cancel(*h);
        *h = {};
    }
    globals().activateSuperColor = false;
    colorNameText_ = label(carDisplayGroup_.get(), colorName(k), 12, fx(), fy() + 45, "colorNameText", 0.8,
                           engine::Color::rgb(1, 1, 1), k > 20 ? kFuturismFont : shell::kDisplayFont);
}

void GarageScene::firstFinish() {
    const int k = previewColor_;
    commonStart(k);
    // Colour 20 needs no tint here: an open car already has the gold art from showCarPreview().
    if (k == 20) return;
    if (k == 24) {
        startCycle();
        return;
    }
    tint(carDisplay_.get(), colorEntry(k));
    if (k >= 21) {
        // The wait of 500 ms outlasts the 250 ms slide, so finishEmitter() reads the body's
        // position after it has settled.
        pendingEmitter_ = performWithDelay(kEmitterDelayMs, [this, k](const engine::TimerEvent&) {
            pendingEmitter_ = {};
            if (k == 25)
                ghostEmitter();
            else
                finishEmitter(k);
        });
        keep(pendingEmitter_);
    }
}

void GarageScene::finishEmitter(int k) {
    static const char* const kFiles[] = {"Fire1.pex", "Fire2.pex", "Fire3.pex"};
    removeSlot(emitter_);
    const double x = carDisplay_ ? carDisplay_->x : fx();
    const double y = carDisplay_ ? carDisplay_->y : fy();
    // Colours 21 to 23 map to files 0 to 2; the clamp keeps any other number inside the array.
    emitter_ = engine::fx::newEmitter(carDisplayGroup_.get(), kFiles[std::clamp(k, 21, 23) - 21], {}, x, y);
    emitter_->rotation = 0;
    emitter_->alpha = 0.5;
    emitter_->name = "emitter";
}

// Over the body and its second layer, under the wheels and their flames.
void GarageScene::ghostEmitter() {
    removeSlot(emitter_);
    emitter_ =
        engine::fx::newEmitter(nullptr, "emitters/jellyfish.pex", "emitters/jellyfish.png", fx(), fy());
    emitter_->alpha = 0.5;
    emitter_->name = "emitter";
    std::size_t at = 0;
    // After a colour step has rebuilt the body, its second layer is in this group and the emitter
    // goes right above it. The first body lies in carBox_, so then index 0 puts the emitter
    // beneath the wheels.
    if (carDisplay2_ && carDisplay2_->parent() == carDisplayGroup_.get())
        at = carDisplayGroup_->indexOf(carDisplay2_.get()) + 1;
    carDisplayGroup_->insert(at, emitter_);
}

void GarageScene::startCycle() {
    // One cycle drives the car: a new one ends an older one at once.
    engine::timer::cancel(cycleTimer_);
    cycleTimer_ = {};
    // The flag has to be set before cycleStep(), which gives up at once without it.
    globals().activateSuperColor = true;
    cycleStep(24);
}

void GarageScene::cycleStep(int from) {
    if (!globals().activateSuperColor) {
        cycleTimer_ = {};
        return;
    }
    const int to = shell::randomInt(1, kColorCount);
    // The car and the colour's name get the same tint, so they change together; a slot that is
    // empty is passed over.
    for (engine::DisplayObjectPtr target :
         {engine::DisplayObjectPtr(carDisplay_), engine::DisplayObjectPtr(colorNameText_)})
        if (target) keep(fromtocolor(target, {colorEntry(from), colorEntry(to), kTintMs}));
    // The colour just reached becomes the next start, so the cycle runs on without a jump.
    cycleTimer_ = performWithDelay(kTintMs, [this, to](const engine::TimerEvent&) { cycleStep(to); });
    keep(cycleTimer_);
}

// Moves the car from one colour to the next, changing the art when the step enters or leaves
// colour 20. A swap comes before the tween, which must act on the new body.
void GarageScene::colorStep(int oldK, bool plusStep) {
    const int k = previewColor_;
    const Rgb from = colorEntry(oldK), to = colorEntry(k);
    auto tween = [&] {
        if (carDisplay_) keep(fromtocolor(carDisplay_, {from, to, kTintMs}));
    };
    if (k == 20) {
        commonStart(k);
        applyGoldArt();
    } else if (k >= 21 && k <= 23) {
        // Only a plus step reaches 21 from the gold art; a minus step comes from 22, where the
        // plain art is already in place.
        if (k == 21 && plusStep) swapGoldArt(from, to);
        commonStart(k);
        finishEmitter(k);
        tween();
    } else if (k == 24) {
        commonStart(k);
        // No tween here, because the cycle tints the body itself.
        startCycle();
    } else if (k == 25) {
        commonStart(k);
        ghostEmitter();
        tween();
    } else {
        // These are the other ways off the gold art: down from 20 to 19, or round from 20 to 1
        // when the limit is 20. With a higher limit the wrap to 1 just builds the plain art again.
        if ((plusStep && k == 1) || (!plusStep && k == 19)) swapGoldArt(from, to);
        commonStart(k);
        tween();
    }
}

void GarageScene::applyGoldArt() {
    removeSlot(carDisplay_);
    removeSlot(carDisplay2_);
    makeBody(carArt(selectedCar_).gold, *carDisplayGroup_, 0);
    tint(carDisplay_.get(), colorEntry(20));
    // The new images carry no effects, so the chosen decal is put on again.
    applyDecal();
    raiseWheels();
}

void GarageScene::swapGoldArt(const Rgb& from, const Rgb&) {
    removeSlot(carDisplay_);
    removeSlot(carDisplay2_);
    makeBody(carArt(selectedCar_).plain, *carDisplayGroup_, 0);
    // applyDecal() ends by tinting the body with previewColor_, which is already the new colour,
    // so the tint with `from` has to follow it.
    applyDecal();
    tint(carDisplay_.get(), from);  // the step's tween takes it on to its new colour
    raiseWheels();
}

// Back to front: body, second layer, wheels, flame sprites.
void GarageScene::raiseWheels() {
    // A rebuilt body is added in front of the wheels in the same group, so they are lifted over it
    // again, with the flames last.
    if (carDisplay3_) carDisplay3_->toFront();
    if (carDisplay4_) carDisplay4_->toFront();
    for (auto& s : flameWheelSprites_) s->toFront();
}

void GarageScene::firstDecal(bool locked) {
    const int d = previewDecal_, k = previewColor_;
    const CarArt& art = carArt(selectedCar_);
    // Decal 1 means none, and freshly made images have no effect to clear.
    if (d == 1) return;
    // Decal 19 is a pixelate filter rather than a picture. The wheels don't exist yet at this
    // point, so makeWheels() applies it to them.
    if (d == 19) {
        pixelate(carDisplay_.get());
        pixelate(carDisplay2_.get());
        tint(carDisplay_.get(), colorEntry(k));
        return;
    }
    clear(carDisplay2_.get());
    if (locked) {
        // A locked car gets the blank wheel image in place of its decal, so the stored choice
        // doesn't show.
        engine::fx::setComposite(*carDisplay_, art.blackout[0], kBlankWheel, 0.8);
        if (k != 24) tint(carDisplay_.get(), Rgb{});
    } else {
        // The composite's base must be the art the body is showing, gold for colour 20 and plain
        // otherwise. Decals count from 1 and the table from 0.
        engine::fx::setComposite(*carDisplay_, k == 20 ? art.gold[0] : art.plain[0],
                                 globals().decalTable[d - 1], 0.8);
        tint(carDisplay_.get(), colorEntry(k));
    }
}

void GarageScene::applyDecal() {
    const int d = previewDecal_, k = previewColor_;
    const CarArt& art = carArt(selectedCar_);
    // Unlike firstDecal(), this works on a car already dressed, so the old effect goes first. The
    // wheels are included, since a step on to or off decal 19 changes them too.
    clear(carDisplay_.get());
    engine::DisplayObject* others[] = {carDisplay2_.get(), carDisplay3_.get(), carDisplay4_.get()};
    if (d == 19) {
        pixelate(carDisplay_.get());
        for (auto* o : others) pixelate(o);
    } else {
        for (auto* o : others) clear(o);
        if (d != 1 && carDisplay_)
            engine::fx::setComposite(*carDisplay_, k == 20 ? art.gold[0] : art.plain[0],
                                     globals().decalTable[d - 1], 0.8);
    }
    tint(carDisplay_.get(), colorEntry(k));
}

void GarageScene::makeWheels(bool locked, double shiftY) {
    const CarLook& look = carLook(selectedCar_);
    // Wheel numbers start at 1, hence the step down by one for the table.
    const std::string path = locked ? kBlankWheel : globals().wheelTable[previewWheel_ - 1];
    carDisplay3_ =
        engine::display::newImageRect(carDisplayGroup_.get(), path, look.wheelSize, look.wheelSize);
    carDisplay3_->x = fx() + look.rightDx;
    carDisplay3_->y = fy() + look.rightDy + shiftY;
    carDisplay3_->name = "carDisplay3";
    carDisplay4_ =
        engine::display::newImageRect(carDisplayGroup_.get(), path, look.wheelSize, look.wheelSize);
    carDisplay4_->x = fx() + look.leftDx;
    carDisplay4_->y = fy() + look.leftDy + shiftY;
    carDisplay4_->name = "carDisplay4";
    if (!locked && previewDecal_ == 19) {
        pixelate(carDisplay3_.get());
        pixelate(carDisplay4_.get());
    }
    // Must come before the list below is filled, or the flames would stay behind while the wheels
    // slide in.
    addFlames(shiftY);
    std::vector<engine::DisplayObjectPtr> parts{carDisplay3_, carDisplay4_};
    for (auto& s : flameWheelSprites_) parts.push_back(s);
    // A rebuild passes 0: the parts are already in place and need no slide.
    if (shiftY == 0) return;
    for (auto& part : parts) {
        engine::TransitionDef def;
        def.time = kSlideMs;
        def.props.y = part->y - shiftY;
        keep(engine::transition::to(part, def));
    }
}

void GarageScene::addFlames(double shiftY) {
    const int kind = flameKind(previewWheel_);
    if (kind == 0) return;
    const CarLook& look = carLook(selectedCar_);
    // The flames start from the same shifted positions as the wheels, so both cover the same
    // distance in the slide.
    setFlameWheels(true, kind, fx() + look.rightDx, fy() + look.rightDy + shiftY, fx() + look.leftDx,
                   fy() + look.leftDy + shiftY, look.flameFrame, look.flameSheet, 25);
}

void GarageScene::rebuildWheels() {
    removeSlot(carDisplay3_);
    removeSlot(carDisplay4_);
    // The old flames go before makeWheels(), which adds new ones only if the new wheel has them.
    setFlameWheels(false);
    makeWheels(previewLocked_, 0);
}

}  // namespace qv::garage
