// The stat panel: levels, prices, bars and the "+" and "-" of the five stats, the locked view, and the
// Surge Tank box with Fill and Sell.
#include <algorithm>

#include "app/shell/shell_state.hpp"
#include "engine/display/display.hpp"
#include "engine/widget/progress_view.hpp"
#include "garage/garage_scene.hpp"

namespace qv::garage {
namespace {

double W() {
    return shell::shellState().W;
}
double H() {
    return shell::shellState().H;
}

// The round +/- buttons, a share of the content width; a locked car's are grey, without a pressed face, and
// keep their label white under the finger.
constexpr double kRoundSide = 0.06;

}  // namespace

// Rebuilds the panel for selectedCar_. The boxes with their titles, ratings and costs stay, while
// everything that differs between an open and a locked car sits in groups that are thrown away
// here. openStat, lockedView and nitroBox draw into these groups and need them fresh.
void GarageScene::showUpgradePanel() {
    for (auto* g : {&lockedGroup_, &nitroGroup_}) {
        if (*g) (*g)->removeSelf();
        *g = engine::display::newGroup(&view());
    }
    for (auto& g : statGroups_) {
        if (g) g->removeSelf();
        g = engine::display::newGroup(&view());
    }
    lockedGroup_->name = "lockedGroup";
    // A locked car gets no new bars, so without this reset bars_ would go on holding those of the
    // last car.
    for (auto& t : levelTexts_) t.reset();
    for (auto& b : bars_) b.reset();
    weightLbsText_.reset();
    nitroLevelText_.reset();
    for (int s = 0; s < kStatCount; ++s)
        boxes_[s].rating->setText(ratingText(selectedCar_, static_cast<Stat>(s)));

    if (carOpen(globals().collectTable, selectedCar_)) {
        // lockedView disables Submit, so coming back to an open car has to enable it again.
        if (submitButton_) submitButton_->setEnabled(true);
        for (int s = 0; s < kStatCount; ++s) openStat(static_cast<Stat>(s));
        nitroBox(false);
    } else {
        lockedView();
    }
    for (auto& b : boxes_) b.info->toFront();
    // A high rating's number reaches under its box's info button: the numbers stay over the buttons.
    for (auto& b : boxes_)
        if (b.rating) b.rating->toFront();
}

// Draws one stat of an open car and readies what plus and minus work on: the held level and
// price_. It must run before either button can be tapped.
void GarageScene::openStat(Stat stat) {
    CarStats& car = globals().carTable(selectedCar_);
    const StatInfo& info = statInfo(stat);
    const std::string key = info.key;
    Box& b = boxes_[stat];
    engine::Group* group = statGroups_[stat].get();
    group->name = key + "Group";
    int& level = levels_[selectedCar_ - 1][stat];
    // level is a reference, so the clamp is written back to levels_: -3 becomes 1 and 30 becomes
    // 25.
    level = std::clamp(level, kMinLevel, kMaxLevel);
    const int m = *maxField(car, stat);  // held to 1-25 at entry
    // With 25 bought nothing is left to buy. A level below the highest bought one, such as 3 of 7,
    // can be raised free; otherwise the next step costs the tier of m.
    if (m >= kMaxLevel)
        b.cost->setText("Maxed");
    else if (level < m)
        b.cost->setText("Free");
    else
        b.cost->setText(tierText(m));
    // price_ has one slot per stat, not per car, so it must be set again for each car shown.
    price_[stat] = tierPrice(m);

    const double trackW = b.track->width();
    // The bar's width shows the car's rating, and its filling shows the level.
    const double barW = trackW * ratingShare(selectedCar_, stat);
    engine::widget::ProgressViewDef bar;
    bar.id = key + "Bar";
    bar.width = barW;
    bar.height = 0.5 * b.track->height();
    // Lines up the left edges of bar and track. A track 200 wide centred at 300 starts at 200;
    // with rating 84 the bar is 168 wide, gets x 300 - 100 + 84 = 284 and starts at 200 too.
    bar.x = b.track->x - trackW / 2 + barW / 2;
    bar.y = b.track->y;
    bar.isAnimated = true;
    bars_[stat] = engine::widget::newProgressView(group, bar);
    // Dividing by 25.0 avoids whole-number division, which would give 0 for each level below 25.
    bars_[stat]->setProgress(level / 25.0);
    // Half the width reaches the bar's right end, and the extra 0.05 sets the number just past it.
    b.rating->x = bar.x + 0.55 * barW;
    b.rating->y = bar.y;

    levelTexts_[stat] =
        label(group, std::to_string(level), 10, b.numField->x, b.numField->y, key + "LevelText");
    ui::newPictureButton(group, {.id = key + "PlusButton",
                                 .label = "+",
                                 .art = "rndBtnGreen",
                                 .x = b.x + 0.4 * b.w,
                                 .y = b.y - 3,
                                 .width = kRoundSide * W(),
                                 .height = kRoundSide * W(),
                                 .onRelease = [this, stat] { plus(stat); }});
    ui::newPictureButton(group, {.id = key + "MinusButton",
                                 .label = "-",
                                 .art = "rndBtnRed",
                                 .x = b.x - 0.4 * b.w,
                                 .y = b.y - 3,
                                 .width = kRoundSide * W(),
                                 .height = kRoundSide * W(),
                                 .onRelease = [this, stat] { minus(stat); }});
    if (stat == Weight)
        weightLbsText_ = label(group, weightText(*car.CAR_WEIGHT), 7, weightBoxActual_->x,
                               weightBoxActual_->y, "weightLbsText", 1, engine::Color::grey(0.2));
}

// Shows the stats of a car that is not unlocked. The buttons keep their places but get no
// onRelease, so a tap changes neither levels nor Rezur.
void GarageScene::lockedView() {
    if (submitButton_) submitButton_->setEnabled(false);
    engine::Group* group = lockedGroup_.get();
    for (int s = 0; s < kStatCount; ++s) {
        Box& b = boxes_[s];
        const std::string key = statInfo(static_cast<Stat>(s)).key;
        levelTexts_[s] = label(group, "Locked", 10, b.numField->x, b.numField->y, key + "LevelText");
        ui::newPictureButton(group, {.id = key + "PlusButton",
                                     .label = "+",
                                     .art = "rndBtnGrey",
                                     .overArt = "rndBtnGrey",
                                     .x = b.x + 0.4 * b.w,
                                     .y = b.y - 3,
                                     .width = kRoundSide * W(),
                                     .height = kRoundSide * W(),
                                     .labelOver = engine::Color::rgb(1, 1, 1)});
        ui::newPictureButton(group, {.id = key + "MinusButton",
                                     .label = "-",
                                     .art = "rndBtnGrey",
                                     .overArt = "rndBtnGrey",
                                     .x = b.x - 0.4 * b.w,
                                     .y = b.y - 3,
                                     .width = kRoundSide * W(),
                                     .height = kRoundSide * W(),
                                     .labelOver = engine::Color::rgb(1, 1, 1)});
        // openStat moves this same text to the end of a car's bar. No bar is drawn here, so the
        // rating goes where a bar of share 1 would put it.
        b.rating->x = b.track->x + 0.55 * b.track->width();
        b.rating->y = b.track->y;
    }
    weightLbsText_ = label(group, "Locked", 7, weightBoxActual_->x, weightBoxActual_->y, "weightLbsText", 1,
                           engine::Color::grey(0.2));
    auto lock = engine::display::newImageRect(group, "images/lock.png", 50, 50);
    lock->x = 0.25 * W();
    lock->y = 0.375 * H();
    lock->alpha = 0.75;
    lock->name = "lockImage";
    nitroBox(true);
}

// Raises the level by one and writes the new raw value to the car record at once. Rezur is paid
// only when the level passes the highest bought one.
void GarageScene::plus(Stat stat) {
    CarStats& car = globals().carTable(selectedCar_);
    int& level = levels_[selectedCar_ - 1][stat];
    auto& m = maxField(car, stat);
    // Levels are whole numbers from 1 to 25; a level above the highest bought one costs its tier price.
    if (level >= kMaxLevel) return;
    // The balance counts only for a new level; bought levels can be climbed again with no Rezur at
    // all. A purchase needs its price covered, so it can't take the balance below zero.
    if (level >= *m && price_[stat] > garageCurrency_) return;
    ui::playTap();
    ++level;
    rawField(car, stat) = rawAtLevel(selectedCar_, stat, level);
    // The old price is paid before price_ moves on. At level 4 of 4 the step to 5 costs 100, then
    // tierPrice(5) makes the following one 150.
    if (level > *m) {
        m = level;
        garageCurrency_ -= price_[stat];
        price_[stat] = tierPrice(level);
    }
    refreshStat(stat);
    Box& b = boxes_[stat];
    // Once 25 has been bought the text stays "Maxed", even while the player climbs back from a
    // lower level.
    if (*m >= kMaxLevel || level >= kMaxLevel)
        b.cost->setText("Maxed");
    else if (level < *m)
        b.cost->setText("Free");
    else
        b.cost->setText(tierText(level));
    setBalanceText();
}

// Lowers the level but keeps the highest bought one and gives no Rezur back. The balance text
// therefore needs no update, and plus can return to the old level free.
void GarageScene::minus(Stat stat) {
    CarStats& car = globals().carTable(selectedCar_);
    int& level = levels_[selectedCar_ - 1][stat];
    if (level <= kMinLevel) return;
    ui::playTap();
    --level;
    rawField(car, stat) = rawAtLevel(selectedCar_, stat, level);
    refreshStat(stat);
    if (*maxField(car, stat) < kMaxLevel) boxes_[stat].cost->setText("Free");
}

// Redraws one stat after a step. The weight text is read from the car record, so plus and minus
// must write the raw field before they call this.
void GarageScene::refreshStat(Stat stat) {
    const int level = levels_[selectedCar_ - 1][stat];
    if (levelTexts_[stat]) levelTexts_[stat]->setText(std::to_string(level));
    if (bars_[stat]) bars_[stat]->setProgress(level / 25.0);
    if (stat == Weight && weightLbsText_)
        weightLbsText_->setText(weightText(*globals().carTable(selectedCar_).CAR_WEIGHT));
}

// Draws the Surge Tank box for both views, into lockedGroup_ or nitroGroup_. The icon and capacity
// after the branch are common to both, so NITRO_TANK must hold a value even for a locked car.
void GarageScene::nitroBox(bool locked) {
    CarStats& car = globals().carTable(selectedCar_);
    Box& b = boxes_[kStatCount];
    engine::Group* group = locked ? lockedGroup_.get() : nitroGroup_.get();
    nitroGroup_->name = "nitroGroup";
    if (locked) {
        nitroLevelText_ = label(group, "Locked", 7, b.numField->x, b.numField->y, "nitroLevelText");
        ui::newPictureButton(group, {.id = "nitroFillBuy",
                                     .label = "+",
                                     .art = "rndBtnGrey",
                                     .overArt = "rndBtnGrey",
                                     .x = b.x + 0.3 * b.w,
                                     .y = b.y + 0.025 * b.h,
                                     .width = kRoundSide * W(),
                                     .height = kRoundSide * W(),
                                     .labelOver = engine::Color::rgb(1, 1, 1)});
        ui::newPictureButton(group, {.id = "nitroFillSell",
                                     .label = "-",
                                     .art = "rndBtnGrey",
                                     .overArt = "rndBtnGrey",
                                     .x = b.x - 0.3 * b.w,
                                     .y = b.y + 0.025 * b.h,
                                     .width = kRoundSide * W(),
                                     .height = kRoundSide * W(),
                                     .labelOver = engine::Color::rgb(1, 1, 1)});
    } else {
        // A tank of 0 with 0 filled also reads "Full".
        b.cost->setText(*car.NITRO_FILL == *car.NITRO_TANK ? "Full" : "Cost: 100");
        nitroLevelText_ =
            label(group, std::to_string(*car.NITRO_FILL), 14, b.numField->x, b.numField->y, "nitroLevelText");
        ui::newPictureButton(group, {.id = "nitroFillBuy",
                                     .label = "+",
                                     .art = "rndBtnGreen",
                                     .x = b.x + 0.3 * b.w,
                                     .y = b.y + 0.025 * b.h,
                                     .width = kRoundSide * W(),
                                     .height = kRoundSide * W(),
                                     .onRelease = [this] { fill(); }});
        ui::newPictureButton(group, {.id = "nitroFillSell",
                                     .label = "-",
                                     .art = "rndBtnRed",
                                     .x = b.x - 0.3 * b.w,
                                     .y = b.y + 0.025 * b.h,
                                     .width = kRoundSide * W(),
                                     .height = kRoundSide * W(),
                                     .onRelease = [this] { sell(); }});
    }
    // Icon, "x" and capacity form a column at the box's left edge, one icon height apart. In a box
    // 200 wide the icon is 20 wide and centred 85 left of the middle, which leaves a margin of 5.
    const double iw = 0.1 * b.w, ih = 0.2 * b.h;
    auto icon = engine::display::newImageRect(group, "images/nitroTank2.png", iw, ih);
    icon->x = b.x - b.w / 2 + 0.75 * iw;
    icon->y = b.y - 0.1 * b.h;
    icon->name = "nitroTankIcon";
    label(group, "x", 6, icon->x, icon->y + ih, "nitroTankX");
    // No member keeps this label: fill and sell change the filled count, not the capacity, so it
    // stands until the next build.
    label(group, std::to_string(*car.NITRO_TANK), 12, icon->x, icon->y + 2 * ih, "nitroCapacityText");
}

// Buys one fill if there is room and the balance covers it; a refused tap makes no sound. The
// limit is tested on the display arrays, so they and the record must go up together.
void GarageScene::fill() {
    const int i = selectedCar_ - 1;
    if (nitroFillDisplay_[i] >= nitroDisplay_[i] || garageCurrency_ < kFillPrice) return;
    ui::playTap();
    garageCurrency_ -= kFillPrice;
    CarStats& car = globals().carTable(selectedCar_);
    car.NITRO_FILL = *car.NITRO_FILL + 1;
    ++nitroFillDisplay_[i];
    refreshNitro();
}

// Gives back the full kFillPrice, so a fill followed by a sale leaves the balance as it was.
void GarageScene::sell() {
    const int i = selectedCar_ - 1;
    if (nitroFillDisplay_[i] <= 0) return;
    garageCurrency_ += kFillPrice;
    ui::playTap();
    CarStats& car = globals().carTable(selectedCar_);
    car.NITRO_FILL = *car.NITRO_FILL - 1;
    --nitroFillDisplay_[i];
    refreshNitro();
}

// The number comes from nitroFillDisplay_ and the cost text from the car record, so both must be
// changed before this call.
void GarageScene::refreshNitro() {
    CarStats& car = globals().carTable(selectedCar_);
    setBalanceText();
    if (nitroLevelText_) nitroLevelText_->setText(std::to_string(nitroFillDisplay_[selectedCar_ - 1]));
    boxes_[kStatCount].cost->setText(*car.NITRO_FILL == *car.NITRO_TANK ? "Full" : "Cost: 100");
}

}  // namespace qv::garage
