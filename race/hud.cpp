// The race HUD: bars, clock, laps, speed, Rezur, surges, the minimap and the touch-zone grids.
#include "app/shell/shell_state.hpp"
#include "levels/level_facts.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

// The text has no parent yet; the caller inserts it, which also decides its place in the drawing
// order.
TextPtr hudText(const std::string& text, double size, double x, double y) {
    engine::TextDef def;
    def.text = text;
    def.font = shell::kDisplayFont;
    def.fontSize = size;
    auto t = engine::Text::create(def);
    t->x = x;
    t->y = y;
    t->setFillColor(0.7, 0.7, 0.7);
    return t;
}

ImagePtr image(const std::string& path, double w, double h, double x, double y) {
    auto img = engine::Image::create(path, w, h);
    img->x = x;
    img->y = y;
    return img;
}

}  // namespace

void buildHud(RaceContext& ctx) {
    const Globals& g = globals();
    const double W = ctx.W, H = ctx.H;
    const LevelLoad& L = *ctx.levelLoad;
    // A missing scheme or one outside 1 to 6 is laid out as scheme 1.
    const int scheme =
        g.collectTable.currentControls.value_or(1) >= 1 && g.collectTable.currentControls.value_or(1) <= 6
            ? g.collectTable.currentControls.value_or(1)
            : 1;
    // The rows hang on this height. With H = 320 a bar is 28.8 high, the row centres are at 14.4
    // and 305.6, and the Rezur text sits three quarters down the bottom bar at 312.8.
    const double barH = 0.09 * H;
    ctx.hudBarTop = image("images/hudBarTop.png", W, barH, W / 2, barH / 2);
    ctx.hudBarBottom = image("images/hudBarBottom.png", W, barH, W / 2, H - barH / 2);
    ctx.hudBarTop->name = "hudBarTop";
    ctx.hudBarBottom->name = "hudBarBottom";
    const double topMid = barH / 2, bottomMid = H - barH / 2, bottomTop = H - barH;

    // 2. grids
    const bool wide = g.ratio > 0.66;
    // Schemes 1-2, 3-4 and 5-6 each have their own grid picture. The one for 3-4 is wider than the
    // screen, so its sides run off the edges.
    if (scheme <= 2)
        ctx.buttonGrid = image("images/buttonGrid.png", wide ? 0.725 * W : 0.659375 * W, 0.894444 * H,
                               0.5 * W, 0.5 * H - 1);
    else if (scheme <= 4)
        ctx.buttonGrid = image("images/buttonGrid3.png", wide ? 1.3400474 * W : 1.21875 * W, 0.894444 * H,
                               0.5 * W, 0.5 * H + 1);
    else
        ctx.buttonGrid = image("images/buttonGrid2.png", wide ? 0.725 * W : 0.659375 * W, 0.958333 * H,
                               0.5 * W, 0.525 * H);
    // Built in every race, whatever its gravity, so both grids exist and a change of gravity can
    // be shown through their alphas alone.
    ctx.buttonGridZG =
        image("images/buttonGridZG.png", wide ? 0.725 * W : 0.659375 * W, 0.894444 * H, 0.5 * W, 0.5 * H - 1);
    ctx.buttonGrid->name = "buttonGrid";
    ctx.buttonGridZG->name = "buttonGridZG";
    const bool zero = ctx.gravityMode == "zeroGravity";
    ctx.buttonGrid->alpha = zero ? 0 : 0.4;
    ctx.buttonGridZG->alpha = zero ? 0.4 : 0;

    // 3. surges, Rezur, speed
    ctx.nitroTank = image("images/nitroTank2.png", 0.05469 * W, 0.03611 * H, 0.878 * W, bottomMid);
    ctx.nitroTank->name = "nitroTank";
    ctx.nitroText = hudText("= " + std::to_string(ctx.nitroLeft), 9, 0.878 * W + 0.05 * W, bottomMid);
    ctx.nitroText->name = "nitroText";
    ctx.rezurText =
        hudText("Rezur:  " + std::to_string(g.coinsCollected), 10, 0.5 * W, bottomTop + 0.75 * barH);
    ctx.rezurText->name = "rezurText";
    ctx.speedText = hudText("0", 22, 0.5 * W, topMid);
    ctx.speedText->name = "speedText";

    // 4. minimap: 96 high, anchored at the middle of its bottom edge
    const auto& m = L.miniMapTable;
    // Width follows the picture's proportions: a 200 by 100 map becomes 192 by 96. A height of
    // zero or less would break the division, so the map is then a 96 square.
    const double mh = 96, mw = m.height > 0 ? 96 / m.height * m.width : 96;
    ctx.miniMapX = 0.5 * W;
    // This is the map's bottom edge because of the anchor set below. The invert poses in flips.cpp
    // are matched to these two heights, so change them together.
    ctx.miniMapY = (scheme == 2 || scheme == 5 || scheme == 6) ? 0.4 * H : 0.93 * H;
    ctx.miniMap = image(m.image, mw, mh, ctx.miniMapX, ctx.miniMapY);
    ctx.miniMap->anchorY = 1;
    ctx.miniMap->name = "miniMap";
    // A boss level hides the map but still creates it, so its size stays readable by miniMapDot.
    ctx.miniMap->alpha = isBossLevel(ctx.level) ? 0 : 0.6;
    // The map goes into flipGroup, not hudGroup, so a flip turns it while the bars and texts stay
    // upright.
    ctx.flipGroup->insert(ctx.miniMap);

    // 5. stacking, back to front
    for (const ObjPtr& o : std::initializer_list<ObjPtr>{
             ctx.buttonGrid, ctx.buttonGridZG, ctx.hudBarTop, ctx.hudBarBottom, ctx.rezurText, ctx.speedText,
             ctx.nitroText, ctx.nitroTank, ctx.hudSpareGroup, ctx.timersGroup})
        ctx.hudGroup->insert(o);
    // Hides everything in the group at once, including what is added to it later, until its alpha
    // is raised.
    ctx.hudGroup->alpha = 0;

    // 6. clock and laps
    engine::TextDef def;
    def.text = "Time: 0.00";
    def.font = shell::kDisplayFont;
    def.fontSize = 12;
    // A fixed width with left alignment keeps the start of the text in place as the digits change.
    def.width = 128;
    def.align = engine::TextAlign::Left;
    ctx.timeText = engine::Text::create(def);
    ctx.timeText->x = 0.145 * W;
    ctx.timeText->y = topMid;
    ctx.timeText->setFillColor(0.7, 0.7, 0.7);
    ctx.timeText->name = "timeText";
    ctx.lapText = hudText("Lap 1 of " + std::to_string(ctx.numLaps), 12, 0.895 * W, topMid);
    ctx.lapText->name = "lapText";
    ctx.lastLapText = hudText("Last Lap:  ", 9, 0.03 * W, bottomMid);
    // Anchored at its left end, so a longer lap time grows to the right instead of off the screen.
    ctx.lastLapText->anchorX = 0;
    ctx.lastLapText->name = "lastLapText";
    for (const ObjPtr& o : std::initializer_list<ObjPtr>{ctx.timeText, ctx.lapText, ctx.lastLapText})
        ctx.timersGroup->insert(o);

    // 7. the finish sign: a world object, which the finish line moves among the front level objects
    const auto& f = L.finishLine;
    // Created without a parent, but it must exist before buildFinishLapText, which reads its
    // position.
    ctx.finishLineSign = image("images/finishLineSign.png", 100, 76, f.imageX, f.imageY + f.yadjust);
    ctx.finishLineSign->alpha = 0;
    ctx.finishLineSign->name = "finishLineSign";
}

// Turns a world position into a dot's place on the minimap. The sums start from the map's left
// edge and, as the map is anchored at its bottom, from its vertical middle at my - h / 2.
engine::Vec2 miniMapDot(const RaceContext& ctx, double X, double Y) {
    const auto& m = ctx.levelLoad->miniMapTable;
    // Without a map the size counts as zero and the dot is placed around the map's position.
    const double w = ctx.miniMap ? ctx.miniMap->width() : 0, h = ctx.miniMap ? ctx.miniMap->height() : 0;
    const double mx = ctx.miniMapX, my = ctx.miniMapY;
    // The same distance is taken from the other side of mx. With mx = 240, w = 100, xStart = 10,
    // xScale = 0.1 and X = 500, the plain view gives 230 and the mirrored one 250.
    if (ctx.currentMirror)
        return {mx + w / 2 + m.xStart - X * m.xScale, my - h / 2 + m.yStart + Y * m.yScale};
    // Here the vertical terms change sign, reflecting the dot about the map's middle while x stays
    // as in the plain view.
    if (ctx.currentInvert)
        return {mx - w / 2 - m.xStart + X * m.xScale, my - h / 2 - m.yStart - Y * m.yScale};
    return {mx - w / 2 - m.xStart + X * m.xScale, my - h / 2 + m.yStart + Y * m.yScale};
}

// Needs the finish sign and the front object group to exist. The sign's position is read once, so
// a sign moved afterwards does not take the text along.
void buildFinishLapText(RaceContext& ctx) {
    engine::TextDef def;
    def.text = "Lap 1 of " + std::to_string(ctx.numLaps);
    def.font = shell::kDisplayFont;
    def.fontSize = 10;
    def.align = engine::TextAlign::Center;
    ctx.finishLapText = engine::display::newText(ctx.levelObjectsFront.get(), def, ctx.finishLineSign->x,
                                                 ctx.finishLineSign->y);
    ctx.finishLapText->alpha = 0;
    ctx.finishLapText->name = "finishLapText";
}

}  // namespace qv::race
