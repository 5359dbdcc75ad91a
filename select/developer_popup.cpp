// The Developer Circuit: every level against the developers' recorded run, with the player's Normal
// record and a ribbon where that run has been beaten.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/shell/shell_state.hpp"
#include "select/circuits.hpp"
#include "select/level_select.hpp"
#include "select/popup_parts.hpp"

namespace qv::select {

using engine::Color;

namespace {

// Shows the Developer Circuit as a grid of level cells, six across. showDeveloperCircuit takes the
// times from recordTimes_, which create has to fill first, and the ribbons from the lock table. A
// tapped cell gives its level to startDeveloper, which goes on into the launcher. The welcome
// popup, when due, is made last so that it lies over the grid.
const char* kDeveloperWelcome =
    "You have proven yourself a worthy adversary.\n\nWe challenge you to race our ghosts and see if you can "
    "defeat the developers of Quorvex Racing.";

// The plain decimal form: up to 14 significant digits, no trailing zeros (45.5, 45.67).
std::string plainTime(double t) {
    // kNoTimeA marks a level without a record. The test allows a difference of 1e-9 instead of
    // comparing doubles for equality.
    if (std::fabs(t - kNoTimeA) < 1e-9) return "-";
    char buf[40];
    // Fourteen digits round off binary noise: 45.67 has no exact double, and 17 digits would print
    // a stray tail.
    std::snprintf(buf, sizeof buf, "%.14g", t);
    return buf;
}

}  // namespace

std::string developerCellId(int level) {
    return "developerLevel" + std::to_string(level);
}

void LevelSelect::showDeveloperCircuit() {
    const auto& s = shell::shellState();
    const double W = s.W, H = s.H;
    Globals& g = globals();
    auto group = engine::display::newGroup(sceneView_.get());
    group->name = kDeveloperPopup;
    qv::ui::newCover(group.get(), {.scale = 1.5});
    qv::ui::newBox(group.get(), {.x = W / 2, .y = H / 2, .width = 0.95 * W, .height = 0.95 * H});
    auto title = addText(*group, "Developer Circuit", 20, W / 2, 0.025 * H + 14);
    title->anchorY = 0;

    // Never more cells than the record and lock tables hold.
    const int cells = std::clamp(g.amountOfLevels, 0, static_cast<int>(recordTimes_.size()));
    for (int i = 1; i <= cells; ++i) {
        // Levels count from 1, columns and rows from 0. Level 8: 7 % 6 = 1 gives x = 0.29 W and 7
        // / 6 = 1 gives y = 0.553 H, the second cell of the second row.
        const double x = 0.15 * W + 0.14 * W * ((i - 1) % 6);
        const double y = 0.275 * H + 0.278 * H * ((i - 1) / 6);
        const double bw = 0.102 * W, bh = 0.094 * W;
        qv::ui::newPictureButton(group.get(), {.id = developerCellId(i),
                                               .art = "levelButton2",
                                               .overArt = "levelButtonOver2",
                                               .x = x,
                                               .y = y,
                                               .width = bw,
                                               .height = bh,
                                               .fontSize = 10,
                                               .labelDefault = kLabel,
                                               .labelOver = kPressedLabel,
                                               .onRelease = [this, i] {
                                                   if (tapBusy) return;
                                                   tapBusy = true;
                                                   qv::ui::playTap();
                                                   startDeveloper(i);
                                               }});
        addCellTexts(*group, "developer", i, Color::rgb(0.3, 0.3, 1), plainTime(recordTimes_[i - 1]), x, y,
                     bw, bh);
        // Letter h of the holo table says the developers' run is beaten; addDeveloperButton counts
        // the same letter for the main screen's mark.
        addMark(*group, developerCellId(i), lockFlag(g.holoLockTable, i, &LockRecord::h), false, x + bw / 2,
                y - bh / 2, W);
    }

    addPopupClose(group, kDeveloperClose, 0.975 * W - 0.023 * W, 0.025 * H + 0.042 * H, 0.1 * H);
    tapBusy = false;

    CollectTable& ct = g.collectTable;
    // A missing flag counts as already welcomed: the popup needs a stored false.
    if (!ct.firstTimeDeveloper.value_or(true)) {
        ct.firstTimeDeveloper = true;  // set first, so the popup's save stores it
        showInfoPopup("Developer Circuit", kDeveloperWelcome, 5);
    }
}

}  // namespace qv::select
