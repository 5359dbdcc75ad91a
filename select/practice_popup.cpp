// Practice: the grid of levels with record times and emblem ratings, the Solo Race popup with its four
// styles and the record-ghost switch.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/shell/shell_state.hpp"
#include "app/state/seconds_text.hpp"
#include "engine/fx/paints.hpp"
#include "select/circuits.hpp"
#include "select/level_select.hpp"
#include "select/popup_parts.hpp"

namespace qv::select {

using engine::Color;

namespace {

// Shown by showPractice through the info popup the first time the grid is opened on a save, and
// not again once firstTimePractice is set.
const char* kPracticeTutorial =
    "This is more than just a traditional Practice Mode.\n\nYou can race against a Ghost of your best times "
    "and "
    "see where your time is rated in the Quorvex world.\n\nStrive to get a 3-Emblem rating on each track.";

// Tells "no record yet" from a real time. The tolerance lets a value that differs from kNoTimeA
// only by rounding still count as no time, which an exact comparison would miss.
bool noTime(double t) {
    return std::fabs(t - kNoTimeA) < 1e-9;
}

struct StyleRow {
    RaceStyle style;
    const char* label;
    const char* image;
    const char* pressed;
};

// The rows must stay in the numeric order of RaceStyle, because soloStyleId indexes this table
// with the enum value. showSoloRace also lays the buttons out left to right in this order.
const StyleRow kStyles[] = {
    {RaceStyle::Normal, "Normal", "images/rndBtnGreen.png", "images/rndBtnGreenOver.png"},
    {RaceStyle::Mirror, "Mirror", "images/rndBtnRed.png", "images/rndBtnRedOver.png"},
    {RaceStyle::Invert, "Invert", "images/rndBtnBlue.png", "images/rndBtnBlueOver.png"},
    {RaceStyle::Rotation, "Rotation", "images/rndBtnWhite.png", "images/rndBtnWhiteOver.png"},
};

// Normal has no lock. Each of the others reads its own flag in the level's mode lock record: `a`
// for Mirror, `b` for Invert, `c` for Rotation. A value outside the enum falls through to the
// final return and counts as locked.
bool styleOpen(const Globals& g, int level, RaceStyle style) {
    switch (style) {
        case RaceStyle::Normal:
            return true;
        case RaceStyle::Mirror:
            return lockFlag(g.modeLockTable, level, &LockRecord::a);
        case RaceStyle::Invert:
            return lockFlag(g.modeLockTable, level, &LockRecord::b);
        case RaceStyle::Rotation:
            return lockFlag(g.modeLockTable, level, &LockRecord::c);
    }
    return false;
}

}  // namespace

std::string practiceCellId(int level) {
    return "practiceLevel" + std::to_string(level);
}

// The style must be one of the four in kStyles, since its value is used as the index directly.
std::string soloStyleId(RaceStyle style) {
    return std::string("solo") + kStyles[static_cast<int>(style)].label;
}

// Builds the whole grid from the save tables and recordTimes_ each time it is called, so locks,
// times and emblems are those of the moment it opens. An open cell leads to showSoloRace, whose
// popup is added beside this one in sceneView_, leaving the grid in place beneath.
void LevelSelect::showPractice() {
    const auto& s = shell::shellState();
    const double W = s.W, H = s.H;
    Globals& g = globals();
    auto group = engine::display::newGroup(sceneView_.get());
    group->name = kPracticePopup;
    qv::ui::newCover(group.get(), {.scale = 1.5});
    qv::ui::newBox(group.get(), {.x = W / 2, .y = H / 2, .width = 0.99 * W, .height = 0.99 * H});
    auto title = addText(*group, "Practice", 20, W / 2, 0.025 * H);
    title->anchorY = 0;
    title->name = kPracticeTitle;

    // A negative level count gives an empty grid.
    const int cells = std::max(0, g.amountOfLevels);
    for (int i = 1; i <= cells; ++i) {
        // Six cells to a row, filled left to right. Level 8 has i - 1 = 7, so column 1 and row 1:
        // x = 0.29 W, y = 0.573 H.
        const double x = 0.15 * W + 0.14 * W * ((i - 1) % 6);
        const double y = 0.295 * H + 0.278 * H * ((i - 1) / 6);
        const double bw = 0.102 * W, bh = 0.094 * W;
        // The strip sits on the button's top edge, which keeps the first row clear of the title.
        const double stripY = y - bh / 2 - 0.05 * H;
        const double stripW = 0.12 * W, stripH = 0.1 * H;
        // recordTimes_ may be shorter than the level count. A level without an entry is drawn as a
        // locked button with its bare strip, and the loop skips its texts and emblems, which would
        // read past the end.
        const bool known = i <= static_cast<int>(recordTimes_.size());
        // Level 1 is open whatever its flag says, so there is a level to start with.
        const bool open = known && (i == 1 || lockFlag(g.levelLockTable, i, &LockRecord::g));
        qv::ui::newPictureButton(
            group.get(), {.id = practiceCellId(i),
                          .art = open ? "images/levelButton.png" : "images/levelButtonLocked.png",
                          .overArt = open ? "images/levelButtonOver.png" : "images/levelButtonLocked.png",
                          .x = x,
                          .y = y,
                          .width = bw,
                          .height = bh,
                          .fontSize = 10,
                          .labelDefault = kLabel,
                          .labelOver = kPressedLabel,
                          .onRelease = open ? std::function<void()>([this, i] { showSoloRace(i); })
                                            : std::function<void()>()});
        auto strip =
            engine::display::newImageRect(group.get(), "images/raceTrackBackGround.png", stripW, stripH);
        strip->x = x;
        strip->y = stripY;
        strip->name = "practiceStrip" + std::to_string(i);
        if (!known) continue;

        const double t = recordTimes_[i - 1];
        addCellTexts(*group, "practice", i,
                     Color::grey(lockFlag(g.levelLockTable, i, &LockRecord::g) ? 0.3 : 0.6),
                     noTime(t) ? "-" : secondsText(t), x, y, bw, bh);

        // Three separate thresholds, each strictly under: right for `a`, middle for `b`, left for `c`.
        const StarThresholds stars =
            i <= static_cast<int>(g.recordStarTable.size()) ? g.recordStarTable[i - 1] : StarThresholds{};
        const std::optional<double> limits[] = {stars.a, stars.b, stars.c};
        for (int k = 0; k < 3; ++k) {
            // With a = 60, b = 55 and c = 50, a time of 54 earns the right and middle emblems but
            // not the left; a time of exactly 55 earns only the right. An unset threshold earns
            // nothing, so a level beyond the end of recordStarTable shows no emblems.
            if (noTime(t) || !limits[k] || !(t < *limits[k])) continue;
            // For k = 0, 1, 2 the offset is +0.33, 0 and -0.33 of the strip's width, so the
            // emblems run from right to left.
            const double ex = x + stripW * (0.33 - 0.33 * k);
            auto big = engine::display::newImageRect(group.get(), "images/goldLogo.png", 0.06 * W, 0.1 * H);
            big->x = ex;
            big->y = stripY;
            big->name = "emblem" + std::to_string(i) + "_" + std::to_string(k + 1);
            // The large copy is the glow: sunbeams in its place, the seed by slot, round at its aspect.
            engine::fx::setSunbeams(*big, {0.5, 0.5, big->width() / big->height(), 100.0 - 50.0 * k});
            auto small =
                engine::display::newImageRect(group.get(), "images/goldLogo.png", 0.03 * W, 0.05 * H);
            small->x = ex;
            small->y = stripY;
        }
        if (lockFlag(g.holoLockTable, i, &LockRecord::h)) {
            auto track = engine::display::newImageRect(group.get(), "images/raceTrack.png", stripW, stripH);
            track->x = x;
            track->y = stripY;
            track->name = "practiceTrack" + std::to_string(i);
        }
    }

    // The box's top right corner is at (0.995 W, 0.005 H). Moving in by half the button's side,
    // 0.05 H, keeps the button wholly inside the box.
    addPopupClose(group, kPracticeClose, 0.995 * W - 0.05 * H, 0.005 * H + 0.05 * H, 0.1 * H);
    // showSoloRace and styleTap return at once while tapBusy is set, so the cells would not
    // respond if it stayed set.
    tapBusy = false;

    CollectTable& ct = g.collectTable;
    // A save without the flag counts as not having seen the tutorial.
    if (!ct.firstTimePractice.value_or(false)) {
        ct.firstTimePractice = true;  // set first, so the popup's save stores it
        showInfoPopup("Tutorial", kPracticeTutorial);
    }
}

void LevelSelect::showSoloRace(int level) {
    if (tapBusy) return;
    const auto& s = shell::shellState();
    const double W = s.W, H = s.H;
    Globals& g = globals();
    qv::ui::playTap();
    // Must come before the buttons are built: the locks below, and later the style taps, go by
    // g.currentLevel and not by the argument. The clamp turns a level of 0 into 1.
    launch::writeRaceFields({.level = std::clamp(level, 1, kLevelCount), .kind = launch::RaceKind::Plain}, g);

    auto group = engine::display::newGroup(sceneView_.get());
    group->name = kSoloRacePopup;
    // The popup, status text, switch and ghost label are held weakly, so the callbacks lock them
    // first and skip whatever has gone with a closed popup.
    soloPopup_ = group;
    qv::ui::newCover(group.get(), {.scale = 1.5});
    qv::ui::newBox(group.get(), {.x = W / 2, .y = H / 2, .width = 0.65 * W, .height = 0.65 * H});
    addText(*group, "Solo Race", 18, W / 2, 0.24 * H);
    auto status = addText(*group, "Choose Game Mode", 12, W / 2, 0.34 * H);
    status->name = kSoloStatus;
    soloStatus_ = status;

    const double side = 0.115 * 0.99 * W;
    for (int k = 0; k < 4; ++k) {
        const StyleRow& row = kStyles[k];
        const bool open = styleOpen(g, g.currentLevel, row.style);
        // The four centres lie at -0.21, -0.07, +0.07 and +0.21 W from the middle, symmetric about
        // it.
        const double x = W / 2 + (k - 1.5) * 0.14 * W;
        const RaceStyle style = row.style;
        auto b = qv::ui::newPictureButton(
            group.get(), {.id = soloStyleId(style),
                          .label = row.label,
                          .art = open ? row.image : "images/rndBtnGrey.png",
                          .overArt = open ? row.pressed : "images/rndBtnGrey.png",
                          .x = x,
                          .y = 0.5 * H,
                          .width = side,
                          .height = side,
                          .fontSize = 9,
                          .labelDefault = kLabel,
                          .labelOver = kPressedLabel,
                          .onRelease = open ? std::function<void()>([this, style] { styleTap(style); })
                                            : std::function<void()>()});
        b->setLabelColor(open ? Color::grey(0.2) : Color::rgb(1, 1, 1), Color::rgb(1, 1, 1));
        // The flip shows what the style does to the track. It is set before the lock check, so a
        // locked button is flipped too but stays still, while an open one goes on to cycle from
        // this pose.
        if (style == RaceStyle::Mirror) b->xScale = -1;
        if (style == RaceStyle::Invert) b->yScale = -1;
        if (!open) continue;
        if (style == RaceStyle::Mirror) poseCycle(b, ModePose::Mirror, true);
        if (style == RaceStyle::Invert) poseCycle(b, ModePose::Invert, true);
        if (style == RaceStyle::Rotation) poseCycle(b, ModePose::Rotate, true);
    }

    engine::widget::SwitchDef sd;
    sd.id = kGhostSwitch;
    sd.x = 0.25 * W;
    sd.y = 0.73 * H;
    sd.onPress = [this](const engine::widget::SwitchEvent& e) {
        // The label and `selfGhostRace` follow the switch at every press.
        globals().selfGhostRace = e.isOn;
        if (auto l = ghostLabel_.lock())
            l->setText(e.isOn ? "Race Record Ghost On" : "Race Record Ghost Off");
    };
    auto sw = engine::widget::newSwitch(group.get(), sd);
    ghostSwitch_ = sw;
    auto label = addText(*group, "Race Record Ghost Off", 10, 0.25 * W + 0.04 * W, 0.73 * H);
    label->anchorX = 0;
    label->name = kGhostSwitchLabel;
    ghostLabel_ = label;

    // Unlike the Practice close button, this one is centred on the box's corner, as the box
    // reaches 0.325 of W and H from the middle.
    addPopupClose(group, kSoloClose, W / 2 + 0.325 * W, H / 2 - 0.325 * H, 0.1 * H,
                  [] { globals().soloLevel = false; });
}

// tapBusy is held from here so a second tap cannot start another race. soloFields must run before
// the branch, because loadRecordGhost reads the chosen style back from the race fields.
void LevelSelect::styleTap(RaceStyle style) {
    if (tapBusy) return;
    tapBusy = true;
    if (style != RaceStyle::Normal) qv::ui::playTap();
    Globals& g = globals();
    // Written afresh with empty ghost lists, so no earlier race's ghost can ride along.
    soloFields(style);
    if (!g.selfGhostRace)
        launchRace();
    else
        loadRecordGhost();
}

// The set-up passed to writeRaceFields says nothing about the record ghost, so the switch's choice
// is saved before the write and put back after it.
void LevelSelect::soloFields(RaceStyle style) {
    Globals& g = globals();
    const bool ghostSwitchOn = g.selfGhostRace;  // the switch's, until its slide ends
    launch::writeRaceFields({.level = g.currentLevel, .style = style, .kind = launch::RaceKind::Plain}, g);
    g.selfGhostRace = ghostSwitchOn;
}

// Either launches with the record ghost or returns the popup to a usable state. tapBusy is cleared
// first, so after a failed read the player can pick again. A missing or unknown style name is read
// as Normal.
void LevelSelect::loadRecordGhost() {
    tapBusy = false;
    Globals& g = globals();
    const RaceStyle style =
        raceStyleFromName(g.challengeData.raceStyle.value_or("Normal")).value_or(RaceStyle::Normal);
    if (readRecordGhost(style)) {
        if (auto st = soloStatus_.lock()) st->setText("Game On!!!");
        launchRace();
        return;
    }
    if (auto st = soloStatus_.lock()) st->setText("No Ghost Data");
    // Back to the popup's opening state: no ghost, style Normal, no mode flag.
    soloFields(RaceStyle::Normal);
    // Runs when the switch has finished sliding to off, or at once if the switch is gone. Until
    // then selfGhostRace stays true, so a style tapped during the slide still asks for the ghost.
    const auto settle = [this] {
        globals().selfGhostRace = false;
        if (auto l = ghostLabel_.lock()) l->setText("Race Record Ghost Off");
    };
    if (auto sw = ghostSwitch_.lock())
        sw->setState(false, true, settle);
    else
        settle();
}

}  // namespace qv::select
