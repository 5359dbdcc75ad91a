// The verdict view: the frame and rank box, the record table, the message, ribbon and badge, the holo box,
// the Grand Prix scoreboard and the pictures of what the race unlocked.
#include <algorithm>

#include "app/shell/shell_state.hpp"
#include "app/state/color_tween.hpp"
#include "engine/display/sprite/sprites.hpp"
#include "engine/fx/emitter.hpp"
#include "engine/fx/paints.hpp"
#include "engine/native/utf8.hpp"
#include "levels/level_facts.hpp"
#include "results/results_scene.hpp"
#include "results/results_scene_class.hpp"

namespace qv::results::scene {

// Has to run before the verdict is built: the panel measures and the rank box set here are used by
// the later steps.
void ResultsScene::buildFrame(Globals& g) {
    Group& sv = view();
    image(sv, "images/newRaceComplete.png", W_, H_, W_ / 2, H_ / 2);
    // The panel hugs the right edge. At a width of 480 it is 210 wide, centred on 375, and covers
    // 270 to 480.
    panelW_ = 0.4375 * W_;
    panelH_ = 0.99 * H_;
    panelX_ = W_ - panelW_ / 2;
    panelY_ = H_ / 2;
    auto panel = image(sv, "images/challengeResults.png", panelW_, panelH_, panelX_, panelY_);
    // The picture stays invisible; what the other methods use is the column it marks out, through
    // the panel fields.
    panel->alpha = 0;
    text(sv, "Level " + std::to_string(g.currentLevel), 30, 0.25 * W_, 0.32 * H_);
    text(sv, v_.circuitTitle, 10, panelX_, 0.08 * H_);
    text(sv, v_.raceKindTitle, 20, panelX_, 0.15 * H_);
    if (!v_.trackLabel.empty()) text(sv, v_.trackLabel, 10, panelX_, 0.215 * H_);
    // Kept in a member and given a name so that the shown amount can be reached after the frame is
    // built.
    currencyText_ = text(sv, std::to_string(v_.shownCurrency), 14, 0.2 * W_, 0.78 * H_, kCurrencyText,
                         Color::rgb(1, 0.85, 0.2));

    const double bx = 0.5 * W_, by = 0.14 * H_;
    rankBox_ = engine::display::newGroup(&sv);
    image(*rankBox_, "images/blankBox.png", 0.16 * W_, 0.25 * H_, bx, by);
    text(*rankBox_, "Current Rank", 7, bx, by - 0.095 * H_, {}, Color::rgb(0.2, 0.2, 0.25));
    // Starts with the rank held in startRank, not with one worked out here.
    drawBadge(g, v_.startRank);
}

// Picks the badge in two stages: the loaded rank table if it covers the entry, otherwise the
// built-in one, so a short or empty table still gives a picture.
std::string ResultsScene::badgePicture(const Globals& g, int rank) const {
    const auto& table = g.rankTable;
    // An extreme level above 0 overrides the rank and fixes the badge to entry 20.
    const int entry = g.collectTable.extremeLevel.value_or(0) > 0 ? 20 : rank;
    if (entry >= 1 && entry <= static_cast<int>(table.size()))
        return table[static_cast<std::size_t>(entry - 1)];
    // The clamp turns rank 0 into entry 1 and a rank that is too high into the last one. The
    // built-in table must hold at least kRankCount entries.
    return makeRankTable()[static_cast<std::size_t>(std::clamp(entry, 1, kRankCount) - 1)];
}

// Draws into the rank box, so buildFrame must have made that group. The members are overwritten
// without removing what they pointed to; whoever redraws the badge has to take the earlier objects
// away first.
void ResultsScene::drawBadge(const Globals& g, int rank) {
    const double bx = 0.5 * W_, by = 0.15 * H_;
    rankBadge_ = image(*rankBox_, badgePicture(g, rank), 0.08 * W_, 0.12 * H_, bx, by);
    // The number is the true rank, even where the badge shows entry 20 for an extreme level.
    rankNumber_ = text(*rankBox_, std::to_string(rank), 9, bx + 0.045 * W_, by + 0.05 * H_);
    if (const int x = g.collectTable.extremeLevel.value_or(0); x > 0)
        extremeText_ = text(*rankBox_, std::to_string(x), 12, bx, by);
}

void ResultsScene::buildVerdict(Globals& g) {
    Group& sv = view();
    const double tx = 0.25 * W_, ty = 0.45 * H_;
    text(sv, secondsText(v_.levelTime), 26, tx, ty, kTimeText);
    // The record table: Normal, Mirror, Invert, Rotation; the run's own style in red when it equals it.
    const double cells[4] = {v_.normalRecord, v_.mirrorRecord, v_.invertRecord, v_.rotationRecord};
    const char* badges[4] = {"images/rndBtnGreen.png", "images/rndBtnRed.png", "images/rndBtnBlue.png",
                             "images/rndBtnWhite.png"};
    const char* labels[4] = {"Normal", "Mirror", "Invert", "Rotation"};
    // Column of the run's own style, matching the order of the arrays above. Without a style flag
    // it is 0, the Normal column.
    const int own = g.mirrorLevel ? 1 : g.invertLevel ? 2 : g.rotationLevel ? 3 : 0;
    for (int k = 0; k < 4; ++k) {
        // The columns stand at 0.07, 0.19, 0.31 and 0.43 of the width, which keeps them left of
        // the panel at 0.5625.
        const double cx = 0.07 * W_ + k * 0.12 * W_, cy = 0.62 * H_;
        image(sv, badges[k], 0.07 * W_, 0.07 * W_, cx, cy - 0.07 * H_);
        auto label = text(sv, labels[k], 6, cx, cy - 0.07 * H_, {}, Color::rgb(0.1, 0.1, 0.1));
        // The words Mirror and Invert are themselves flipped, sideways and upside down.
        if (k == 1) label->xScale = -1;
        if (k == 2) label->yScale = -1;
        const std::string cell = recordCell(cells[k]);
        Color c = Color::rgb(1, 1, 1);
        // Compares doubles exactly: red needs a record holding the very same value as this run's
        // time, not one that merely prints alike. The dash test keeps an empty record from
        // matching.
        if (!g.bossBattleLost && k == own && cell != "-" && cells[k] == v_.levelTime)
            c = Color::rgb(0.8, 0, 0);
        text(sv, cell, 9, cx, cy, "resultsRecord" + std::to_string(k + 1), c);
    }
    if (v_.grandPrix) scoreboard(g);
    if (!v_.message.empty()) {
        const bool bossWin = g.bossLevel && !g.developerRace && (isBossLevel(g.currentLevel));
        // Share of the panel height by which the message sits above the panel's middle; the first
        // matching case wins. At a height of 320 the panel is 316.8 high, so a Grand Prix message
        // is lifted by about 44 and an ordinary one by about 55, leaving more room for what
        // follows below.
        const double lift = g.bossBattleLost ? 0.05 : v_.grandPrix ? 0.14 : bossWin ? 0.125 : 0.175;
        const double my = panelY_ - lift * panelH_;
        text(sv, v_.message, 10, panelX_, my, kMessageText, Color::rgb(1, 1, 1), 220);
    }
    if (v_.ribbon) {
        auto ribbon = image(sv, "images/ribbon1.png", 0.0625 * W_, 0.075 * W_, 0.96 * W_, 0.15 * H_, kRibbon);
        pulse(ribbon, 1.2, 800, 0.8, 900);
    }
    // A lost boss battle or an unranked run has no placing to show, so the four-racer box is left
    // out.
    if (g.holoRace && !g.bossBattleLost && !v_.unranked) holoBox(g);
    // Called without a condition: the unlock flags of the visit decide inside which pictures
    // appear.
    unlockPictures(g);
    if (v_.newRecordBadge() && !g.bossBattleLost) {
        // Above the four-racer box and the Grand Prix scoreboard (both reach up to 0.6 H), clear of them
        // and of the record row even at the pulse's 1.4 times, so it never hides the player's name.
        auto badge = image(sv, "images/newRecord.png", 70, 25, 0.58 * W_, 0.535 * H_, kNewRecordBadge);
        pulse(badge, 1.4, 900, 1.0, 900);
    }
}

// The four racers in order of time, the player's name cut to its column by whole characters.
void ResultsScene::holoBox(const Globals& g) {
    Group& sv = view();
    // Anchored to the right edge with a margin of 2 % of the width. At 480 the box is 201.6 wide
    // and centred on 369.6.
    const double bw = 0.42 * W_, bh = 0.16 * H_, bx = W_ - bw / 2 - 0.02 * W_, by = 0.72 * H_;
    image(sv, "images/holoResultsBox.png", bw, bh, bx, by);
    struct Racer {
        std::string name;
        std::optional<double> time;
        Color color;
        // Marks a rival already placed, so two rivals with equal times do not both come out under
        // the first one's name.
        bool used = false;
    };
    // The times are optional: a rival without one matches no column and is skipped.
    std::vector<Racer> rivals = {{"Brix", g.holo1Time, Color::rgb(205 / 255.0, 100 / 255.0, 0)},
                                 {"Tovo", g.holo2Time, Color::rgb(1, 1, 1 / 255.0)},
                                 {"Nilo", g.holo3Time, Color::rgb(57 / 255.0, 1, 20 / 255.0)}};
    bool playerShown = false;
    // The times are drawn in the order given, without sorting, and stop at four because the box is
    // divided into four columns.
    for (std::size_t k = 0; k < v_.placingTimes.size() && k < 4; ++k) {
        const double t = v_.placingTimes[k];
        std::string name;
        Color color = Color::rgb(1, 1, 1);
        // The player is recognised by the exact time and takes the first match. With 40, 42, 42
        // and 45 and a player time of 42, the second column is the player's and the third goes to
        // the rival with 42.
        if (!playerShown && t == v_.levelTime) {
            playerShown = true;
            name = fitName(g.name);
        } else {
            // If no rival matches, the name stays empty and the time is still drawn, in white.
            for (auto& r : rivals)
                if (!r.used && r.time && *r.time == t) {
                    r.used = true;
                    name = r.name;
                    color = r.color;
                    break;
                }
        }
        // Middle of a quarter of the box: one eighth in from the left edge, then a quarter further
        // for each racer.
        const double cx = bx - bw / 2 + bw / 8 + k * bw / 4;
        text(sv, name, 8, cx, by - 0.03 * H_, "resultsRacer" + std::to_string(k + 1), color);
        text(sv, secondsText(t), 8, cx, by + 0.03 * H_, {}, color);
    }
}

// The Grand Prix scoreboard: the player's row over the boss's, four tracks and the totals.
void ResultsScene::scoreboard(Globals& g) {
    Group& sv = view();
    const GrandPrixTimes& r = grandPrixRecord(g);
    const double fw = 0.44 * W_, fh = 0.24 * H_, fx = W_ - fw / 2 - 0.01 * W_, fy = 0.72 * H_;
    image(sv, "images/gpFinishBox.png", fw, fh, fx, fy);
    // The box is split into seven cells and left is the middle of the first; the positions below
    // count in cells from there.
    const double cell = fw / 7, left = fx - fw / 2 + cell * 0.5;
    const double rowY[2] = {fy - 0.02 * H_, fy + 0.06 * H_};
    // The record keeps the player's four tracks in a to d and the boss's in e to h. A missing time
    // becomes 0, which is shown as a dash.
    const double mine[4] = {r.a.value_or(0), r.b.value_or(0), r.c.value_or(0), r.d.value_or(0)};
    const double boss[4] = {r.e.value_or(0), r.f.value_or(0), r.g.value_or(0), r.h.value_or(0)};
    const Color white = Color::rgb(1, 1, 1), red = Color::rgb(0.9, 0.1, 0.1);
    auto cellText = [](double t) { return t == 0 ? std::string("-") : secondsText(t); };
    for (int k = 0; k < 4; ++k)
        text(sv, "Track\n" + std::to_string(k + 1), 5, left + (k + 1) * cell, fy - 0.085 * H_);
    for (int row = 0; row < 2; ++row) {
        const double* times = row == 0 ? mine : boss;
        const Color c = row == 0 ? white : red;
        image(sv, "images/numBox.png", cell * 1.4, 0.06 * H_, left + 0.2 * cell, rowY[row]);
        text(sv, row == 0 ? fitScoreName(g.name) : "Boss", 5, left + 0.2 * cell, rowY[row],
             row == 0 ? "resultsGpName" : "", c);
        double total = 0;
        // One pass fills the row's cells and adds up its total, so the total shown is the sum of
        // the exact times, not of the rounded texts.
        for (int k = 0; k < 4; ++k) {
            total += times[k];
            // The extra 0.2 follows the name box, which is wider than a cell and shifted right by
            // the same amount.
            const double cx = left + (k + 1.2) * cell;
            image(sv, "images/numBox.png", cell * 0.9, 0.06 * H_, cx, rowY[row]);
            text(sv, cellText(times[k]), 6, cx, rowY[row],
                 "resultsGp" + std::string(row == 0 ? "Player" : "Boss") + std::to_string(k + 1), c);
            // Strictly less, so a track with equal times gets no mark in either row.
            const bool wonTrack = row == 0 ? mine[k] < boss[k] : boss[k] < mine[k];
            if (wonTrack) image(sv, "images/colorSample.png", 6, 6, cx + cell * 0.4, rowY[row] - 0.025 * H_);
        }
        const double tx = left + 5.5 * cell;
        image(sv, "images/numBox.png", cell * 1.2, 0.06 * H_, tx, rowY[row]);
        text(sv, cellText(total), 6, tx, rowY[row], row == 0 ? "resultsGpPlayerTotal" : "resultsGpBossTotal",
             c);
    }
    // Supplies the two counts for the legend, the second being the boss's. The player's goes above
    // the upper row and the boss's below the lower one.
    const auto [player, ghost] = tracksWon(r);
    const double wx = left + 5.5 * cell;
    image(sv, "images/colorSample.png", 6, 6, wx - 12, rowY[0] - 0.045 * H_);
    text(sv, "= " + std::to_string(player), 6, wx + 2, rowY[0] - 0.045 * H_, "resultsGpPlayerWon");
    image(sv, "images/colorSample.png", 6, 6, wx - 12, rowY[1] + 0.045 * H_);
    text(sv, "= " + std::to_string(ghost), 6, wx + 2, rowY[1] + 0.045 * H_, "resultsGpBossWon", red);
}

// The scoreboard's name box: at most 28 characters, fewer until it fits 13 % of the width.
std::string ResultsScene::fitScoreName(const std::string& name) {
    // The full name is measured first and then shorter prefixes of the original, from 27
    // characters down. If nothing fits, the loop ends at 0 with an empty name.
    int count = 28;
    std::string shown = name;
    while (count > 0 && measure(shown) > 0.13 * W_) shown = engine::native::utf8Prefix(name, --count);
    // Still needed when the loop did not run: a name of 35 narrow characters may fit the width but
    // must not exceed 28.
    return engine::native::utf8Prefix(shown, 28);
}

// Builds a text object just to read its width and does not keep it. The size of 8 is the one
// holoBox draws names with; the scoreboard draws them at 5, so its limit is measured at a larger
// size than the one shown.
double ResultsScene::measure(const std::string& s) const {
    engine::TextDef def;
    def.text = s;
    def.font = shell::kDisplayFont;
    def.fontSize = 8;
    return engine::Text::create(def)->width();
}

// Wheels 8, 14 and 20 burn: a looping flame sprite over the wheel's picture.
void ResultsScene::flameOver(Group& parent, int wheel, double frame, double x, double y) {
    const char* sheets[] = {"images/flameSkullSprite2.png", "images/flameSkullSprite3.png",
                            "images/flameSkullSprite4.png"};
    // The wheel number chooses the sheet; other wheels give -1 and get no flame, so callers need
    // not check first.
    const int k = wheel == 8 ? 0 : wheel == 14 ? 1 : wheel == 20 ? 2 : -1;
    if (k < 0) return;
    engine::SheetLayout layout;
    layout.width = layout.height = frame;
    layout.numFrames = 25;
    // 25 frames lie in a grid of five by five, so the sheet is five frames wide and high: a frame
    // of 44 gives 220.
    layout.sheetContentWidth = layout.sheetContentHeight = frame * 5;
    engine::SpriteSequence fire;
    fire.name = "fireBall";
    fire.start = 1;
    fire.count = 25;
    // One round of 25 frames takes 1500, which is 60 a frame.
    fire.time = 1500;
    auto sprite =
        engine::display::newSprite(&parent, engine::display::newImageSheet(sheets[k], layout), {fire});
    sprite->x = x;
    sprite->y = y;
    sprite->name = "resultsFlameWheel";
    sprite->setSequence("fireBall");
    sprite->play();
}

// What this race unlocked, in the results column.
void ResultsScene::unlockPictures(Globals& g) {
    Group& sv = view();
    const auto& t = g.collectTable;
    // Two rows for the pictures: cy a tenth of the panel height below its middle and low three
    // tenths below. At a height of 320 these are about 192 and 255.
    const double cx = panelX_, cy = panelY_ + 0.1 * panelH_, low = panelY_ + 0.3 * panelH_;
    const bool car = v_.vuzerUnlocked || v_.quorPodUnlocked || v_.silhouetteUnlocked;
    auto caption = [&](Group& parent, const std::string& what, double x, double y) {
        // The object's name is built from the caption, spaces included; code that looks one up
        // needs the exact caption.
        text(parent, what, 8, x, y, "resultsUnlock" + what);
    };
    // Declared outside the wheel's block because the surge tank and the colour swatch place
    // themselves relative to the wheel.
    double wheelX = cx, wheelY = cy;
    if (v_.wheelUnlocked) {
        // The wheel gives up the middle when a car shares the column or the level has a boss. It
        // goes to the lower left, while a car stands to the right of the middle.
        if (car || isBossLevel(g.currentLevel)) {
            wheelX = cx - 0.3 * panelW_;
            wheelY = low;
        }
        // On level 18 the wider Silhouette picture pushes the wheel further left.
        if (g.currentLevel == 18 && v_.silhouetteUnlocked) wheelX = cx - 0.38 * panelW_;
        // The unlocked count doubles as the number of the newest wheel, so it must have been
        // raised before this view is built. A number outside the table falls back to the first
        // built-in wheel.
        const int wheel = t.wheelsUnlocked.value_or(1);
        const auto& wheels = g.wheelTable;
        const std::string pic = wheel >= 1 && wheel <= static_cast<int>(wheels.size())
                                    ? wheels[static_cast<std::size_t>(wheel - 1)]
                                    : makeWheelTable().front();
        image(sv, pic, 44, 44, wheelX, wheelY, kWheelUnlocked);
        flameOver(sv, wheel, 44, wheelX, wheelY);
        caption(sv, "Wheel Unlocked", wheelX, wheelY - 30);
    }
    if (v_.surgeTankUnlocked) {
        double sx = cx, sy = low;
        if (v_.wheelUnlocked && g.currentLevel == 9) sx = wheelX + 0.3 * panelW_;
        // On level 18 the tank goes above the wheel, a fifth of the panel height higher, instead
        // of beside it.
        if (v_.wheelUnlocked && g.currentLevel == 18) sy = wheelY - 0.2 * panelH_;
        image(sv, "images/nitroTank2.png", 24, 36, sx, sy);
        caption(sv, "Surge Tank Unlocked", sx, sy - 28);
    }
    if (v_.decalUnlocked) {
        const int decal = t.decalsUnlocked.value_or(1);
        auto sample = image(sv, "images/decalSample.png", 60, 30, cx, cy, kDecalSample);
        const auto& decals = g.decalTable;
        // Decal 19 is the pixelated look; any other paints the sample with its picture in vivid light.
        if (decal == 19)
            engine::fx::setFilter(*sample, engine::fx::Filter::pixelate(20));
        else if (decal >= 1 && decal <= static_cast<int>(decals.size()))
            engine::fx::setComposite(*sample, "images/decalSample.png",
                                     decals[static_cast<std::size_t>(decal - 1)], 1);
        caption(sv, "Decal Unlocked", cx, cy - 26);
    }
    // With a wheel on level 18 the swatch moves to the height above the wheel; otherwise it takes
    // the upper row.
    if (v_.colorUnlocked)
        colourSwatch(g, cx, low, v_.wheelUnlocked && g.currentLevel == 18 ? wheelY - 0.2 * panelH_ : cy);
    if (car) carPicture(g, cx + 0.25 * panelW_, low);
}

void ResultsScene::colourSwatch(Globals& g, double cx, double low, double placeY) {
    Group& sv = view();
    // The clamp keeps the index into the colour names valid, provided that list has kColorCount
    // entries.
    const int n = std::clamp(v_.nextColor, 1, kColorCount);
    const std::string name = colorNames()[static_cast<std::size_t>(n - 1)];
    double x = cx, y = placeY;
    // Colours from 21 on are moved to the lower row. Number 21 also shifts right, unless the
    // Silhouette picture already stands there.
    if (n >= 21) {
        y = low;
        if (n == 21) x = v_.silhouetteUnlocked ? cx : cx + 0.25 * panelW_;
    }
    auto swatch = image(sv, n == 20 ? "images/colorSampleGold.png" : "images/colorSample.png", 60, 30, x, y,
                        "resultsColorSwatch");
    // Only 1 to 19 take their fill from the table, and only if it reaches that far. Number 20
    // keeps its own golden picture unpainted.
    if (n <= 19 && n <= static_cast<int>(g.colorTable.size())) {
        const Rgb& c = g.colorTable[static_cast<std::size_t>(n - 1)];
        swatch->setFillColor(c.r, c.g, c.b);
    } else if (n == 21) {
        swatch->setFillColor(1, 0, 0);
    } else if (n == 22) {
        swatch->setFillColor(0, 0, 0.9);
    }
    text(sv, name, 7, x, y, "resultsColorName", Color::rgb(0.5, 0.5, 0.5));
    if (n <= 20) text(sv, "Color Unlocked", 8, x, y - 26, "resultsUnlockColor Unlocked");
    const char* pex[] = {"Fire1.pex", "Fire2.pex", "Fire3.pex"};
    if (n >= 21 && n <= 23) {
        // Drawing also changes the saved state here: the permanent colour count is raised to 21
        // but not lowered if it is higher.
        if (n == 21 && g.collectTable.permColors.value_or(0) < 21) g.collectTable.permColors = 21;
        // The array starts at colour 21, so 21, 22 and 23 read entries 0, 1 and 2.
        engine::fx::newEmitter(&sv, pex[n - 21], {}, x, y)->alpha = n == 23 ? 0.4 : 0.5;
    } else if (n == 25) {
        engine::fx::newEmitter(&sv, "emitters/jellyfish.pex", "emitters/jellyfish.png", x, y)->alpha = 0.5;
    } else if (n == 24) {
        chameleon(swatch, g.colorTable.empty() ? Rgb{} : g.colorTable.front());
    }
}

// Colour 24: every second the swatch fades to another colour of the table, for as long as it is shown.
void ResultsScene::chameleon(const std::shared_ptr<engine::Image>& swatch, Rgb from) {
    // A weak pointer, so the waiting timer does not keep the swatch alive. Once the swatch is
    // gone, or the table is empty, the callback returns without a new timer and the chain ends.
    std::weak_ptr<engine::Image> weak = swatch;
    timer(1000, [this, weak, from] {
        auto s = weak.lock();
        const auto& colors = globals().colorTable;
        if (!s || colors.empty()) return;
        // The draw counts from 1 and the index from 0, hence the subtraction. The same colour may
        // come up twice running.
        const Rgb to =
            colors[static_cast<std::size_t>(shell::randomInt(1, static_cast<int>(colors.size())) - 1)];
        tweens_.push_back(fromtocolor(s, {.from = from, .to = to, .time = 1000}));
        // Hands the target on as the next start. The next timer waits 1000, as long as this fade
        // takes, so the following fade picks up at the colour this one reached.
        chameleon(s, to);
    });
}

// Called when at least one of the three car flags is set. If several are, Vuzer comes before Quor
// Pod, and Silhouette is what remains.
void ResultsScene::carPicture(Globals& g, double x, double y) {
    struct Look {
        const char *body1, *body2;
        // The fields right and left are the distances of the two wheels from the car's middle, and
        // dy is their shift downwards; wheel is their size.
        double w, h, wheel, right, left, dy;
        const char* caption;
    };
    const Look look =
        v_.vuzerUnlocked ? Look{"images/cars/vuzerBody1.png",
                                "images/cars/vuzerBody2.png",
                                65,
                                28,
                                35,
                                44,
                                45,
                                2,
                                "Vuzer Unlocked"}
        : v_.quorPodUnlocked
            ? Look{"images/cars/quorPod.png", "images/cars/quorPod2.png", 119, 49, 50, 35, 35, -1,
                   "Quor Pod Unlocked"}
            : Look{"images/cars/silhouetteBody.png",
                   "images/cars/silhouetteBody2.png",
                   65,
                   23,
                   36,
                   42,
                   43,
                   -4,
                   "Silhouette Unlocked"};
    auto group = engine::display::newGroup(&view());
    group->name = kUnlockCarGroup;
    // The wheel the player has mounted, not the one just unlocked. A number beyond the loaded
    // table falls back to the first built-in wheel.
    const int wheel = std::clamp(g.carWheel, 1, kWheelCount);
    const std::string wheelPic = wheel <= static_cast<int>(g.wheelTable.size())
                                     ? g.wheelTable[static_cast<std::size_t>(wheel - 1)]
                                     : makeWheelTable().front();
    image(*group, look.body1, look.w, look.h, x, y);
    image(*group, look.body2, look.w, look.h, x, y);
    // The flame is larger than the wheel it covers: 45 over 35, 64 over 50 and 46 over 36.
    const double flame = v_.vuzerUnlocked ? 45 : v_.quorPodUnlocked ? 64 : 46;
    // For the Vuzer this gives one wheel at x + 44 and one at x - 45.
    for (double wx : {x + look.right, x - look.left}) {
        image(*group, wheelPic, look.wheel, look.wheel, wx, y + look.dy);
        flameOver(*group, wheel, flame, wx, y + look.dy);
    }
    text(*group, look.caption, 8, x, y - look.h / 2 - 14, "resultsUnlockCar");
}

std::string ResultsScene::fitName(const std::string& name) {
    const double limit = 0.155 * W_;
    // A name that fits is still held to 28 characters. At a width of 480 the limit is 74.4.
    if (measure(name) <= limit) return engine::native::utf8Prefix(name, 28);
    std::string cut = engine::native::utf8Prefix(name, 27);
    // Drops one whole character a round, counted in UTF-8 so that no multi-byte character is
    // split, and stops at the empty string if even one is too wide.
    while (!cut.empty() && measure(cut) > limit)
        cut = engine::native::utf8Prefix(cut, engine::native::utf8Length(cut) - 1);
    return cut;
}

}  // namespace qv::results::scene
