// The circuit popup with its six stations, the circuit's race handler and the Grand Prix bracket.
#include <cmath>

#include "app/save/progress_sync.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/audio/audio.hpp"
#include "levels/level_facts.hpp"
#include "select/circuits.hpp"
#include "select/level_select.hpp"
#include "select/popup_parts.hpp"
#include "select/text_fit.hpp"

namespace qv::select {

using engine::Color;

namespace {

// The Yes handler in confirmRestartGrandPrix plays flameSound_ on this fixed channel and keeps the
// result in flameChannel_.
constexpr int kFlameChannel = 21;

// Adds the line to the parent at once, so the order of calls sets the stacking: the popups draw
// their lines before the buttons and boxes that cover the ends. The line is returned so that a
// caller can name it.
std::shared_ptr<engine::Line> lineBetween(engine::Group& parent, double x1, double y1, double x2, double y2,
                                          double width, Color colour) {
    auto line = engine::display::newLine(&parent, x1, y1, x2, y2);
    line->strokeWidth = width;
    line->strokeColor = colour;
    return line;
}

}  // namespace

// Builds the six-station popup from the flags in collectTable as they stand at the call. Nothing
// here updates it afterwards, so a changed flag shows up only when the popup is built again. Each
// open station leads on to showBossLevelPopup or showCupPopup; a locked one is drawn grey and
// leads nowhere.
void LevelSelect::showCircuitPopup(int circuit) {
    const auto& s = shell::shellState();
    const double W = s.W, H = s.H;
    const FlameCircuit& c = flameCircuit(circuit);
    Globals& g = globals();
    auto group = engine::display::newGroup(sceneView_.get());
    group->name = kCircuitGroup;
    qv::ui::newCover(group.get(), {.scale = 1.5});
    qv::ui::newBox(group.get(), {.x = W / 2, .y = H / 2, .width = 0.95 * W, .height = 0.95 * H});
    auto title = addText(*group, std::string(c.colour) + " Flame Circuit", 20, W / 2, 0.025 * H + 14);
    title->anchorY = 0;
    addPopupClose(group, kCircuitClose, 0.975 * W - 0.023 * W, 0.025 * H + 0.042 * H, 0.1 * H);
    tapBusy = false;

    // Two rows of three: Noob, Mediocre, Level 9 / Pro, Pwn, Apex.
    const double cols[] = {0.25 * W, 0.585 * W, 0.86 * W};
    const double rows[] = {0.3 * H, 0.85 * H};
    struct Place {
        double x, y;
    };
    Place places[6];
    // k % 3 picks the column and k / 3 the row, so k = 4 (Pwn) lands in column 1, row 1, at 0.585
    // W and 0.85 H.
    for (int k = 0; k < 6; ++k) places[k] = {cols[k % 3], rows[k / 3]};
    for (int k = 1; k < 6; ++k) {
        const bool lit = progressFlag(g.collectTable, c.stationFlags[k]);
        lineBetween(*group, places[k - 1].x, places[k - 1].y, places[k].x, places[k].y, 5,
                    lit ? Color::rgb(1, 1, 1) : Color::grey(0.5, 0.5))
            ->name = "circuitLine" + std::to_string(k);
    }
    static const char* labels[] = {"Noob Cup", "Mediocre Cup", "Level 9", "Pro Cup", "Pwn Cup", "Apex"};
    const std::string colour = c.colour;
    for (int k = 0; k < 6; ++k) {
        const int station = k + 1;
        // Stations 3 and 6 stand for a single level, 9 and 18, where the other four stand for a
        // cup of four levels. The size, the art and the tap target below all follow from this
        // split.
        const bool boss = station == 3 || station == 6;
        const bool open = progressFlag(g.collectTable, c.stationFlags[k]);
        const double w = boss ? 0.12 * W : 0.234 * W, h = 0.117 * W;
        engine::widget::ButtonDef d;
        d.id = stationId(station);
        d.x = places[k].x;
        d.y = places[k].y;
        d.width = w;
        d.height = h;
        const std::string shape = boss ? "rnd" : "oval";
        // An open station 3 in the Red circuit gets images/rndBtnRed.png and, when pressed,
        // images/rndBtnRedOver.png. A locked one uses images/rndBtnGrey.png for both, so pressing
        // it changes no art.
        d.defaultFile =
            open ? "images/" + shape + "Btn" + colour + ".png" : "images/" + shape + "BtnGrey.png";
        d.overFile = open ? "images/" + shape + "Btn" + colour + "Over.png" : d.defaultFile;
        d.label = labels[k];
        d.font = shell::kDisplayFont;
        d.fontSize = 12;
        d.labelDefault = Color::rgb(0, 0, 0, 0.5);
        d.labelOver = open ? Color::grey(0.9) : Color::rgb(0, 0, 0, 0.5);
        // A locked station is left without a handler, and this is the sole thing that keeps its
        // popup from opening; the handler itself does not check the flag again.
        if (open)
            d.onEvent = [this, circuit, station, boss](const engine::widget::ButtonEvent& e) {
                // Events come for other phases of the touch too. Acting on the end alone opens the
                // next popup once per tap.
                if (e.phase != "ended") return;
                // Boss stations pass a level number, cup stations a cup number. Station 3 is no
                // cup, so the stations after it shift down by one: station 4 opens cup 3 and
                // station 5 opens cup 4. rawMarks in circuits.cpp uses the same mapping, and the
                // two must stay in step.
                if (boss)
                    showBossLevelPopup(circuit, station == 3 ? 9 : 18);
                else
                    showCupPopup(circuit, station < 3 ? station : station - 1);
            };
        engine::widget::newButton(group.get(), d);
        // stationMarks returns no marks for a locked station and at most one of the two for an
        // open one. The mark is placed at the top right corner of the button.
        const Marks m = stationMarks(g, c, station);
        addMark(*group, d.id, m.first, m.done, d.x + w / 2, d.y - h / 2, W);
    }
    group->toFront();
}

// Routes a race choice by kind: 1 is a Holo race, 2 a Mode race, and 3 either a boss battle or the
// Grand Prix bracket. The level is not a parameter but is read from globals().currentLevel, so the
// caller must set that first. cupNumber matters just for the bracket, and an unknown kind does
// nothing except release tapBusy.
void LevelSelect::startCircuitRace(int circuit, int kind, int cupNumber) {
    Globals& g = globals();
    const FlameCircuit& c = flameCircuit(circuit);
    if (kind == 1 || kind == 2) {
        qv::ui::playTap();
        // c.index is passed on instead of circuit because flameCircuit clamps its argument: a
        // circuit of 0 gives index 1, so the launched race matches the table entry in use.
        launchSetup({.level = g.currentLevel,
                     .kind = kind == 1 ? launch::RaceKind::Holo : launch::RaceKind::Mode,
                     .circuit = c.index});
    } else if (kind == 3 && isBossLevel(g.currentLevel)) {
        launchSetup({.level = g.currentLevel, .kind = launch::RaceKind::Battle, .circuit = c.index});
    } else if (kind == 3) {
        // The bracket plays the tap sound itself, so none is played here.
        grandPrixPopup(circuit, cupNumber);
    }
    // Released on each path. The Yes handler of the restart dialog sets tapBusy and counts on this
    // line to clear it; otherwise the new bracket's main and restart buttons would ignore taps.
    tapBusy = false;
}

// Draws the bracket for one cup: the player's row above, the boss's row below and the four legs
// between them. It works from the saved times and from the open and done flags in levelLockTable,
// and changes no result itself. Its buttons lead to startGrandPrixLeg and confirmRestartGrandPrix,
// which read the saved state afresh.
void LevelSelect::grandPrixPopup(int circuit, int cupNumber) {
    const auto& s = shell::shellState();
    const double W = s.W, H = s.H;
    Globals& g = globals();
    const FlameCircuit& c = flameCircuit(circuit);
    const Cup& cp = cup(cupNumber);
    // This is a copy, enough for drawing. The call can still alter collectTable, since
    // grandPrixRecord creates a zeroed record when the cup has none.
    const GrandPrixTimes rec = grandPrixRecord(g.collectTable, c, cp.number);
    const bool runWon = progressFlag(g.collectTable, c.gpTemp[cp.number - 1]);
    // Fields a to d hold the player's times for legs 1 to 4, and e to h the boss's. A missing time
    // becomes 0, which the code below treats as a leg not yet raced.
    const double P[4] = {rec.a.value_or(0), rec.b.value_or(0), rec.c.value_or(0), rec.d.value_or(0)};
    const double B[4] = {rec.e.value_or(0), rec.f.value_or(0), rec.g.value_or(0), rec.h.value_or(0)};

    qv::ui::playTap();
    auto group = engine::display::newGroup(sceneView_.get());
    group->name = kGrandPrixPopup;
    qv::ui::newCover(group.get(), {.scale = 1.5});
    const double boxY = 0.6425 * H;
    qv::ui::newBox(group.get(), {.x = W / 2, .y = boxY, .width = 0.99 * W, .height = 0.65 * H});
    addText(*group, std::string(cp.name) + " Cup Grand Prix", 18, W / 2, boxY - 0.65 * H / 2 + 16);

    const double legX[4] = {0.25 * W, 0.418 * W, 0.586 * W, 0.754 * W};
    const double rowY = boxY, side = 0.1 * W;
    const double playerY = rowY - 0.175 * H, bossY = rowY + 0.175 * H;
    const double nameX = 0.11 * W, totalX = 0.89 * W;
    const double tbW = 0.09 * W, tbH = 0.05 * H, nbW = 0.15 * W, nbH = 0.05 * H;
    // These sit a quarter of the way from the centre row to the time rows (0.04375 is 0.175 / 4),
    // so the name and total boxes lie closer together than the time boxes, and the first and last
    // lines slope.
    const double sideP = rowY - 0.04375 * H, sideB = rowY + 0.04375 * H;

    // Lines under everything: name box, the four time boxes, the total box.
    auto open = [&](int k) { return lockFlag(g.levelLockTable, cp.levels[k], c.open); };
    // The last segment ends at the total box, which has no lock of its own, so it needs leg 4 to
    // be both open and done.
    const bool lastLit = open(3) && lockFlag(g.levelLockTable, cp.levels[3], c.done);
    for (int row = 0; row < 2; ++row) {
        const double y = row == 0 ? playerY : bossY, ySide = row == 0 ? sideP : sideB;
        const Color lit = row == 0 ? Color::rgb(0.3, 1, 0.3) : c.bossLine;
        double px = nameX, py = ySide;
        // Segment k ends at leg k and is lit when that leg is open. With legs 1 and 2 open, the
        // lines from the name box to leg 1 and from leg 1 to leg 2 are lit and the rest are grey.
        // Both rows follow the same flags and differ just in colour.
        for (int k = 0; k < 4; ++k) {
            lineBetween(*group, px, py, legX[k], y, 2, open(k) ? lit : Color::grey(0.5));
            px = legX[k];
            py = y;
        }
        lineBetween(*group, px, py, totalX, ySide, 2, lastLit ? lit : Color::grey(0.5));
    }

    int playerLegs = 0, bossLegs = 0;
    const auto& buttons = levelButtons(circuit);
    for (int k = 0; k < 4; ++k) {
        const int L = cp.levels[k];
        const bool legOpen = open(k);
        // Levels count from 1 and the image list from 0, so level 10 uses buttons[9].
        const std::string img = legOpen ? buttons[L - 1] : "images/rndBtnGrey.png";
        // The leg buttons get no onRelease and the same art for both states: they display the leg,
        // and races start from the main button. The id matters, as addMark below uses it to refer
        // to the leg.
        qv::ui::newPictureButton(group.get(), {.id = "gpLeg" + std::to_string(k + 1),
                                               .art = img,
                                               .overArt = img,
                                               .x = legX[k],
                                               .y = rowY,
                                               .width = side,
                                               .height = side,
                                               .fontSize = 10,
                                               .labelDefault = kLabel,
                                               .labelOver = kPressedLabel});
        for (int row = 0; row < 2; ++row) {
            auto box = engine::display::newImageRect(group.get(), "images/numBox.png", tbW, tbH);
            box->x = legX[k];
            box->y = row == 0 ? playerY : bossY;
        }
        // The lower time takes the leg. Equal times give it to neither side, which also covers an
        // unraced leg, where both are 0. For example, 31.2 against 30.5 adds one to bossLegs and
        // puts the mark on the boss's time box.
        if (P[k] < B[k] || P[k] > B[k]) {
            const bool player = P[k] < B[k];
            (player ? playerLegs : bossLegs)++;
            auto mark = engine::display::newImageRect(group.get(), "images/colorSample.png", 10, 10);
            mark->x = legX[k] + tbW / 2;
            mark->y = (player ? playerY : bossY) - tbH / 2;
            mark->name = std::string(player ? "gpPlayerMark" : "gpBossMark") + std::to_string(k + 1);
        }
        auto pt = addText(*group, legTime(P[k]), 6, legX[k], playerY);
        pt->name = "gpPlayerTime" + std::to_string(k + 1);
        auto bt = addText(*group, legTime(B[k]), 6, legX[k], bossY, c.bossText);
        bt->name = "gpBossTime" + std::to_string(k + 1);
        // A won run shows smoke and a check on the legs that are done, and no fire at all. Until
        // then each open leg burns.
        if (runWon) {
            if (lockFlag(g.levelLockTable, L, c.done)) {
                addSmoke(*group, L, legX[k] + 0.2 * side, rowY - 0.45 * 256,
                         "gpSmoke" + std::to_string(k + 1));
                addMark(*group, "gpLeg" + std::to_string(k + 1), false, true, legX[k] + side / 2,
                        rowY - side / 2, W);
            }
        } else if (legOpen) {
            auto fire = engine::fx::newEmitter(group.get(), c.fireEmitter, {}, legX[k], rowY);
            fire->alpha = 0.5;
            // Fire on a leg that already has a player time is turned by 90 degrees; leg 4 keeps 0
            // whatever its time.
            fire->rotation = (k < 3 && P[k] > 0) ? 90 : 0;
            fire->name = "gpFire" + std::to_string(k + 1);
            // Stored under the level number, not the leg number, so building the bracket again
            // replaces the entry for the same level.
            fireEmitters_[L] = fire;
        }
        // Added after the button and the fire, so that the number is drawn over both.
        auto number = addText(*group, std::to_string(L), 30, legX[k], rowY + 0.1 * side,
                              legOpen ? c.gpNumber : Color::rgb(0, 0, 0, 0.5));
        number->name = "gpLegNumber" + std::to_string(k + 1);
    }

    // Name boxes and totals.
    for (int row = 0; row < 2; ++row) {
        const double y = row == 0 ? sideP : sideB;
        for (double x : {nameX, totalX}) {
            auto box = engine::display::newImageRect(group.get(), "images/numBox.png", nbW, nbH);
            box->x = x;
            box->y = y;
        }
    }
    engine::TextDef measure;
    measure.font = shell::kDisplayFont;
    measure.fontSize = 8;
    // The callback gives the width of a candidate text in the display font at size 8, to be held
    // against 0.15 W, the width of the name box. The one TextDef is reused, with just its text
    // replaced for each try.
    const std::string shown = fitPlayerName(g.name, 0.15 * W, [&](const std::string& t) {
        measure.text = t;
        return engine::Text::create(measure)->width();
    });
    addText(*group, shown, 6, nameX, sideP)->name = "gpPlayerName";
    addText(*group, std::string(c.colour) + " Flame Boss", 6, nameX, sideB, c.bossText)->name = "gpBossName";
    // Unraced legs count as 0, so in mid-run these are running totals.
    const double playerTotal = P[0] + P[1] + P[2] + P[3], bossTotal = B[0] + B[1] + B[2] + B[3];
    // Starts a tenth of the box width in from the box's left edge: 0.89 W - 0.075 W + 0.015 W =
    // 0.83 W. The left anchor set below keeps that start fixed however long the total grows.
    auto pTot =
        addText(*group, "Total:   " + plainTotal(playerTotal), 6, totalX - nbW / 2 + 0.1 * nbW, sideP);
    pTot->anchorX = 0;
    pTot->name = "gpPlayerTotal";
    auto bTot = addText(*group, "Total:   " + plainTotal(bossTotal), 6, totalX - nbW / 2 + 0.1 * nbW, sideB,
                        c.bossText);
    bTot->anchorX = 0;
    bTot->name = "gpBossTotal";
    for (int row = 0; row < 2; ++row) {
        // The counts of legs won go outside the pair of total boxes, one box height above the
        // player's and one below the boss's.
        const double y = row == 0 ? sideP - nbH : sideB + nbH;
        auto mark = engine::display::newImageRect(group.get(), "images/colorSample.png", 10, 10);
        mark->x = totalX - 12;
        mark->y = y;
        auto count = addText(*group, "= " + std::to_string(row == 0 ? playerLegs : bossLegs), 7, totalX + 6,
                             y, row == 0 ? Color::rgb(1, 1, 1) : Color::rgb(1, 0, 0));
        count->name = row == 0 ? "gpPlayerLegs" : "gpBossLegs";
    }
    // Legs won decide first, and the total time counts just when they are level. A 3 to 1 result
    // wins even with the slower total; at 2 to 2, a total of 120.4 beats 121.0. If the totals are
    // equal as well, the player does not lead.
    const bool playerLeads = playerLegs == bossLegs ? playerTotal < bossTotal : playerLegs > bossLegs;

    // Main button and restart.
    const double bw = 0.2 * W, bh = 0.05625 * W, by = boxY + 0.65 * H / 2 - bh;
    // A fourth time above 1 means the run is over. The main button then shows the result and gets
    // no handler, which keeps startGrandPrixLeg from being called for a finished run.
    if (P[3] > 1) {
        qv::ui::newPictureButton(group.get(), {.id = kGpMainButton,
                                               .label = playerLeads ? "Grand Prix Won" : "Grand Prix Lost",
                                               .art = "greyButton",
                                               .overArt = "greyButton",
                                               .x = 0.75 * W,
                                               .y = by,
                                               .width = bw,
                                               .height = bh,
                                               .fontSize = 8,
                                               .labelDefault = kLabel,
                                               .labelOver = kPressedLabel});
    } else {
        // Legs are raced in order, so the latest time found tells the stage. Times of 40, 38, 0
        // and 0 give "Continue Grand Prix", and a third time turns it into "Finish Grand Prix".
        const char* label = P[2] > 1   ? "Finish Grand Prix"
                            : P[0] > 1 ? "Continue Grand Prix"
                                       : "Start Grand Prix";
        qv::ui::newPictureButton(group.get(), {.id = kGpMainButton,
                                               .label = label,
                                               .art = "greenButton",
                                               .x = 0.75 * W,
                                               .y = by,
                                               .width = bw,
                                               .height = bh,
                                               .fontSize = 8,
                                               .labelDefault = kLabel,
                                               .labelOver = kPressedLabel,
                                               .onRelease = [this, circuit, cupNumber] {
                                                   startGrandPrixLeg(circuit, cupNumber);
                                               }});
    }
    qv::ui::newPictureButton(group.get(), {.id = kGpRestartButton,
                                           .label = "Restart Grand Prix",
                                           .art = "redButton",
                                           .x = 0.25 * W,
                                           .y = by,
                                           .width = bw,
                                           .height = bh,
                                           .fontSize = 8,
                                           .labelDefault = kLabel,
                                           .labelOver = kPressedLabel,
                                           .onRelease = [this, circuit, cupNumber] {
                                               confirmRestartGrandPrix(circuit, cupNumber);
                                           }});
    addPopupClose(group, kGpClose, W / 2 + 0.99 * W / 2 - 0.03 * W, boxY - 0.65 * H / 2 + 0.05 * H, 0.1 * H);
}

// Launches the next unraced leg of the cup. It has no case for a finished run: with four times
// recorded it would choose leg 4 again, so the bracket offers it just while the fourth time is
// missing.
void LevelSelect::startGrandPrixLeg(int circuit, int cupNumber) {
    if (tapBusy) return;
    Globals& g = globals();
    const FlameCircuit& c = flameCircuit(circuit);
    const Cup& cp = cup(cupNumber);
    const GrandPrixTimes& rec = grandPrixRecord(g.collectTable, c, cp.number);
    qv::ui::playTap();
    // Looks from the latest leg back, with the same threshold of 1 as the button label. Times of
    // 40, 38 and 0 give leg 3, which in the Mediocre cup is levels[2], level 7.
    const int leg = rec.c.value_or(0) > 1 ? 4 : rec.b.value_or(0) > 1 ? 3 : rec.a.value_or(0) > 1 ? 2 : 1;
    launchSetup({.level = cp.levels[leg - 1],
                 .kind = launch::RaceKind::Boss,
                 .circuit = c.index,
                 .run = shell::randomInt(1, 4)});
}

// Asks before wiping a run. The dialog is a child of the bracket popup, so removing the popup
// takes the dialog with it. tapBusy is held while the dialog is built and released at the end.
void LevelSelect::confirmRestartGrandPrix(int circuit, int cupNumber) {
    if (tapBusy) return;
    tapBusy = true;
    qv::ui::playTap();
    const auto& s = shell::shellState();
    const double W = s.W, H = s.H;
    // There may be no scene view, or no bracket in it. Both give null here, and tapBusy must then
    // be released before returning, or the taps that check it would stay blocked.
    auto* popup = sceneView_ ? dynamic_cast<engine::Group*>(sceneView_->find(kGrandPrixPopup)) : nullptr;
    if (!popup) {
        tapBusy = false;
        return;
    }
    auto group = engine::display::newGroup(popup);
    group->name = kGpConfirm;
    qv::ui::newCover(group.get(), {.scale = 1.5});
    const double boxY = 0.6425 * H;
    qv::ui::newBox(group.get(), {.x = W / 2, .y = boxY, .width = 0.75 * W, .height = 0.65 * H});
    addText(*group, "Restart Grand Prix", 18, W / 2, boxY - 0.25 * H);
    addText(*group, "Erase current results and Restart this Grand Prix?", 12, W / 2, boxY - 0.06 * H,
            Color::rgb(1, 1, 1), 400);
    // The handler is stored on buttons inside this group. A shared pointer there would let the
    // group keep itself alive; with a weak one, the handler simply skips the removal if the group
    // is gone.
    std::weak_ptr<engine::Group> weak = group;
    auto no = [this, weak] {
        tapBusy = false;
        qv::ui::playTap();
        if (auto gr = weak.lock()) gr->removeSelf();
    };
    const double bw = 0.2 * W, bh = 0.05625 * W, by = boxY + 0.17 * H;
    qv::ui::newPictureButton(group.get(), {.id = kGpNo,
                                           .label = "No",
                                           .art = "redButton",
                                           .x = 0.37 * W,
                                           .y = by,
                                           .width = bw,
                                           .height = bh,
                                           .fontSize = 8,
                                           .labelDefault = kLabel,
                                           .labelOver = kPressedLabel,
                                           .onRelease = no});
    qv::ui::newPictureButton(
        group.get(), {.id = kGpYes,
                      .label = "Yes",
                      .art = "greenButton",
                      .x = 0.63 * W,
                      .y = by,
                      .width = bw,
                      .height = bh,
                      .fontSize = 8,
                      .labelDefault = kLabel,
                      .labelOver = kPressedLabel,
                      .onRelease = [this, circuit, cupNumber] {
                          // Stops a second tap from wiping and reopening twice. startCircuitRace
                          // clears the flag at the end of the sequence.
                          if (tapBusy) return;
                          tapBusy = true;
                          Globals& g = globals();
                          const FlameCircuit& c = flameCircuit(circuit);
                          const Cup& cp = cup(cupNumber);
                          // Clears just the flag for the current run. The lasting gpWon and
                          // gpFirst flags are left alone, so a restart does not cost the cup
                          // station its check or ribbon.
                          g.collectTable.*(c.gpTemp[cp.number - 1]) = false;
                          GrandPrixTimes& rec = grandPrixRecord(g.collectTable, c, cp.number);
                          GrandPrixTimes::fields(rec, [](const char*, std::optional<double>& v) { v = 0.0; });
                          for (int k = 0; k < 4; ++k) {
                              // Puts the cup back to its starting state: leg 1 open, legs 2 to 4
                              // locked, none done. For the Noob cup that leaves level 1 open and
                              // levels 2, 3 and 4 locked, for this circuit's flags alone.
                              setLockFlag(g.levelLockTable, cp.levels[k], c.open, k == 0);
                              setLockFlag(g.levelLockTable, cp.levels[k], c.done, false);
                          }
                          // The old bracket must go before the new one is built, because both
                          // carry the name kGrandPrixPopup and a later find by that name could
                          // return the stale one.
                          if (sceneView_)
                              if (auto* gp = sceneView_->find(kGrandPrixPopup)) gp->removeSelf();
                          // Saved once the flags, times and locks have all been reset, so the
                          // stored progress does not hold a half-cleared run.
                          progressSync().saveProgress();
                          engine::audio::PlayDef d;
                          d.channel = kFlameChannel;
                          flameChannel_ = engine::audio::play(flameSound_, d);
                          // startCircuitRace chooses between battle and bracket by the current
                          // level. If this were left at a boss level, kind 3 would launch a battle
                          // instead of reopening the bracket.
                          g.currentLevel = cp.levels[0];
                          startCircuitRace(circuit, 3, cupNumber);
                      }});
    qv::ui::newCloseButton(group.get(), {.id = "gpConfirmClose",
                                         .x = W / 2 + 0.75 * W / 2 - 0.03 * W,
                                         .y = boxY - 0.65 * H / 2 + 0.05 * H,
                                         .size = 0.1 * H,
                                         .onRelease = no});
    // The Yes handler returns at once while tapBusy is set, so it has to be released before the
    // dialog can be answered.
    tapBusy = false;
}

}  // namespace qv::select
