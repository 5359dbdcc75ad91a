// The cup popup: a cup's holo, mode and Grand Prix races as one lit path, and the mode buttons' poses.
#include <cstdlib>

#include "app/shell/shell_state.hpp"
#include "engine/time/easing.hpp"
#include "select/circuits.hpp"
#include "select/level_select.hpp"
#include "select/popup_parts.hpp"

namespace qv::select {

using engine::Color;

// Draws one cup's popup and keeps its mode buttons in motion. showCupPopup turns the cup's four
// levels into twelve slots, joins them with a path, puts a button and number on each, and lays the
// Grand Prix button over the last row. Release handlers pass the tapBusy guard and call
// startCircuitRace with race kind 1, 2 or 3. poseCycle starts its next tween from the end of the
// last, so the motion lasts until a tween is cancelled or its object is gone.
void LevelSelect::poseCycle(const std::shared_ptr<engine::DisplayObject>& obj, const FlameCircuit& c,
                            bool toPlain) {
    poseCycle(obj, c.pose, toPlain);
}

// A call runs one leg of the motion, and its completion starts the next with toPlain turned round.
// For Mirror, an object at xScale -1 with toPlain true waits 3 s, turns to 1 in 1 s, waits 3 s and
// turns back to -1: 8 s a round.
void LevelSelect::poseCycle(const std::shared_ptr<engine::DisplayObject>& obj, ModePose pose, bool toPlain) {
    engine::TransitionDef d;
    if (pose == ModePose::Rotate) {
        // Back to 0 before each turn: a finished turn leaves the angle at 360, and a tween from
        // 360 to 360 would show no movement.
        obj->rotation = 0;
        d.props.rotation = 360;
        d.time = 10000;
    } else {
        const double target = toPlain ? 1 : -1;
        if (pose == ModePose::Mirror)
            d.props.xScale = target;
        else
            d.props.yScale = target;
        d.delay = 3000;
        d.time = 1000;
    }
    std::weak_ptr<engine::DisplayObject> weak = obj;
    // A removed button's tween is cancelled, not completed, so the cycle ends with its popup.
    d.onComplete = [this, weak, pose, toPlain](engine::DisplayObject&) {
        auto o = weak.lock();
        if (o && !o->isRemoved()) poseCycle(o, pose, !toPlain);
    };
    tween(obj, std::move(d));
}

void LevelSelect::showCupPopup(int circuit, int cupNumber) {
    const auto& s = shell::shellState();
    const double W = s.W, H = s.H;
    Globals& g = globals();
    const FlameCircuit& c = flameCircuit(circuit);
    const Cup& cp = cup(cupNumber);

    tapBusy = false;
    qv::ui::playTap();
    auto group = engine::display::newGroup(sceneView_.get());
    group->name = kCupPopup;
    cupPopup_ = group;
    qv::ui::newCover(group.get(), {.scale = 1.5});
    qv::ui::newBox(group.get(), {.x = W / 2, .y = H / 2, .width = 0.95 * W, .height = 0.95 * H});
    auto frame = engine::display::newImageRect(group.get(), "images/ovalBorderBg.png", 0.7 * W, 0.255 * H);
    frame->x = W / 2;
    frame->y = 0.83 * H;
    auto title = addText(*group, std::string(cp.name) + " Cup", 22, W / 2, 0.025 * H + 14);
    title->anchorY = 0;
    addPopupClose(group, kCupClose, 0.975 * W - 0.03 * W, 0.025 * H + 0.05 * H, 0.1 * H,
                  [this] { cupPopup_.reset(); });
    tapBusy = false;

    // Places in race order: holo left to right, mode right to left, Grand Prix legs left to right.
    const double holoX[4] = {0.25, 0.418, 0.586, 0.754}, modeX[4] = {0.8595, 0.618, 0.3765, 0.135};
    struct Slot {
        int row;  // 0 holo, 1 mode, 2 Grand Prix leg
        int level;
        double x, y;
        bool open;
    };
    // Stored in path order, four per row: 0-3 holo, 4-7 mode, 8-11 Grand Prix legs. The connecting
    // lines rely on this order. As the mode row runs right to left, the path steps down from 0.754
    // W to 0.8595 W on the right and from 0.135 W to 0.25 W on the left.
    std::vector<Slot> slots;
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 4; ++k) {
            const int L = cp.levels[k];
            const auto& table = row == 0 ? g.holoLockTable : row == 1 ? g.modeLockTable : g.levelLockTable;
            slots.push_back({row, L, (row == 1 ? modeX[k] : holoX[k]) * W,
                             (row == 0   ? 0.275
                              : row == 1 ? 0.553
                                         : 0.831) *
                                 H,
                             lockFlag(table, L, c.open)});
        }
    // Starts at 1 because line i joins slot i-1 to slot i, eleven lines for twelve slots. The slot
    // at the far end decides the colour, so a closed race greys the line that leads to it.
    for (std::size_t i = 1; i < slots.size(); ++i) {
        auto line =
            engine::display::newLine(group.get(), slots[i - 1].x, slots[i - 1].y, slots[i].x, slots[i].y);
        line->strokeWidth = 5;
        line->strokeColor = slots[i].open ? Color::rgb(1, 1, 1) : Color::grey(0.5);
        line->name = "cupLine" + std::to_string(i);
    }

    const double side = 0.1 * W;
    for (const Slot& sl : slots) {
        const int L = sl.level;
        const char suffix = sl.row == 0 ? 'h' : sl.row == 1 ? 'm' : 'b';
        const std::string id = std::to_string(L) + suffix;
        // Legs get no handler even when open: they show the course of the Grand Prix, and the
        // button laid over them takes the tap.
        const bool handled = sl.open && sl.row < 2;
        auto holder = engine::display::newGroup(group.get());  // button and number pose together
        if (sl.row == 2) holder->name = kLegsRow;
        holder->x = sl.x;
        holder->y = sl.y;
        engine::widget::ButtonDef d;
        d.id = id;
        d.width = d.height = side;
        d.defaultFile = sl.open ? levelButtonImage(c, L) : "images/rndBtnGrey.png";
        d.overFile = sl.open ? levelButtonImage(c, L, true) : "images/rndBtnGrey.png";
        if (handled) {
            const bool dark = darkLabel(L);
            d.label = sl.row == 0 ? "Holo" : c.modeStyle;
            d.font = shell::kDisplayFont;
            d.fontSize = 12;
            d.labelYOffset = -16;
            d.labelDefault = dark ? Color::rgb(0.1, 0.1, 0.1, 0.8) : Color::rgb(1, 1, 1, 0.5);
            d.labelOver = dark ? Color::rgb(1, 1, 1, 0.5) : Color::rgb(0.1, 0.1, 0.1, 0.8);
            // The row gives the race kind: holo row 0 becomes 1, mode row 1 becomes 2. The Grand
            // Prix button passes 3.
            const int kind = sl.row + 1;
            d.onEvent = [this, circuit, cupNumber, L, kind](const engine::widget::ButtonEvent& e) {
                globals().currentLevel = L;
                if (e.phase != "ended" || tapBusy) return;
                tapBusy = true;
                qv::ui::playTap();
                startCircuitRace(circuit, kind, cupNumber);
            };
        }
        auto button = engine::widget::newButton(holder.get(), d);
        const Color numberColour = sl.open       ? c.cupNumber
                                   : sl.row == 0 ? Color::grey(0.5)
                                                 : Color::rgb(0, 0, 0, 0.5);
        auto number = addText(*holder, std::to_string(L), 30, 0, 0.1 * side, numberColour);
        number->name = "number_" + id;
        if (sl.row == 1) {
            // Rotate turns the button alone, while Mirror and Invert flip the holder, button and
            // number together. The holder starts at -1 whether the race is open or not, so a
            // closed race stays flipped and an open one turns to plain first.
            if (c.pose == ModePose::Rotate) {
                if (sl.open) poseCycle(button, c, true);  // the number stays upright
            } else {
                (c.pose == ModePose::Mirror ? holder->xScale : holder->yScale) = -1;
                if (sl.open) poseCycle(holder, c, true);
            }
        }
        if (sl.row < 2) {
            // Marks hang on the popup group at the slot's top right corner, not on the holder, so
            // they do not flip or turn with it.
            const auto& table = sl.row == 0 ? g.holoLockTable : g.modeLockTable;
            addMark(*group, id, lockFlag(table, L, c.first), lockFlag(table, L, c.done), sl.x + side / 2,
                    sl.y - side / 2, W);
        }
    }

    // The Grand Prix button over the legs' row; its mark lies beneath it.
    const bool gpOpen = lockFlag(g.levelLockTable, cp.levels[0], c.open);
    const double gw = 0.7 * W, gh = 0.143 * W, gx = W / 2, gy = 0.83 * H;
    // Cup numbers count from 1 and these arrays from 0: cup 3 reads gpFirst[2] and gpWon[2].
    addMark(*group, kGrandPrixButton, progressFlag(g.collectTable, c.gpFirst[cp.number - 1]),
            progressFlag(g.collectTable, c.gpWon[cp.number - 1]), gx + gw / 2, gy - gh / 2, W);
    engine::widget::ButtonDef d;
    d.id = kGrandPrixButton;
    d.x = gx;
    d.y = gy;
    d.width = gw;
    d.height = gh;
    const std::string colour = c.colour;
    d.defaultFile =
        gpOpen ? "images/grandPrix" + colour + "ButtonOver.png" : "images/grandPrixGreyButton.png";
    d.overFile = gpOpen ? "images/grandPrix" + colour + "Button.png" : "images/grandPrixGreyButton.png";
    d.label = std::string(cp.name) + " Cup Grand Prix";
    d.font = shell::kDisplayFont;
    d.fontSize = 25;
    d.labelDefault = Color::grey(gpOpen ? 0.9 : 0.6);
    d.labelOver = Color::grey(gpOpen ? 0.4 : 0.6);
    if (gpOpen)
        d.onEvent = [this, circuit, cupNumber, first = cp.levels[0]](const engine::widget::ButtonEvent& e) {
            globals().currentLevel = first;
            if (e.phase == "began") {
                // The fire is filed under the cup's first level. Its entry is erased as well as
                // the emitter removed, so a second press does not find an emitter that is already
                // gone.
                if (auto it = fireEmitters_.find(first); it != fireEmitters_.end()) {
                    if (it->second) it->second->removeSelf();
                    fireEmitters_.erase(it);
                }
            }
            if (e.phase != "ended" || tapBusy) return;
            tapBusy = true;
            qv::ui::playTap();
            startCircuitRace(circuit, 3, cupNumber);
        };
    engine::widget::newButton(group.get(), d);
    group->toFront();
}

}  // namespace qv::select
