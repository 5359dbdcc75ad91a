// Full-screen pictures: menu and scene backgrounds, the loading pictures, the logos
// and the race HUD's bars and touch grids. All are drawn on the 480 x 320 content at twice its size.
#include <cmath>
#include <string>
#include <vector>

#include "tools/assets/recipes/recipes.hpp"
#include "tools/assets/src/paint.hpp"

namespace assets::recipes {

namespace {

// Paints the game's large pictures with cairo and adds each to the registry as a name, a size, a
// scale and a drawing function. Helpers paint the shared motifs, and addBackgrounds() layers them
// from back to front, so the order of calls decides what covers what. They all work on one cairo
// context, whose current path survives a fill or stroke; that lets one shape be filled and then
// outlined, but a raw cairo path must be cleared before the next begins. Scattered details come
// from generators with fixed seeds.
constexpr const char* kRecipe = "tools/assets/recipes/backgrounds.cpp";
constexpr double W = 480, H = 320;
// The trophy room's boards (their tops): each right under the row of items its strip shows (cars, colours,
// decals, wheels), so no board crosses an item, a label or the Back button below the last one.
constexpr double kShelfBoards[4] = {77, 133, 190, 252};
// Used by both trophy shelf pictures, which must agree on it: with boards 10 high the bays between
// them run from 87 to 133, 143 to 190 and 200 to 252.
constexpr double kShelfBoardHeight = 10;

// Takes the bare file name and puts the images/ folder before it; w and h are in drawing units,
// which scale turns into pixels, so 480 x 320 at 2 gives 960 x 640.
void add(Registry& r, const std::string& name, double w, double h, double scale,
         std::function<void(cairo_t*)> draw) {
    r.add(Registry::image("images/" + name, w, h, scale, kRecipe, std::move(draw)));
}

void sky(cairo_t* cr, double w, double h, Rgba top, Rgba bottom) {
    cairo_rectangle(cr, 0, 0, w, h);
    fillLinear(cr, 0, 0, 0, h, {{0, top}, {1, bottom}});
    // The fill leaves the rectangle in the path; without this, the next raw cairo shape would be
    // added to it and filled along with it.
    cairo_new_path(cr);
}

// A jagged ridge of 25 points. The sine lifts each by 0 to 1 times height and the generator adds
// up to a fifth more, so with base 270 and height 50 the ridge stays between y 210 and 270. The
// seed also shifts the sine, so another seed changes the broad shape as well as the roughness.
void hills(cairo_t* cr, double w, double base, double height, Rgba c, uint64_t seed) {
    Rng rng(seed);
    cairo_new_path(cr);
    // 400 lies below the 320-high picture, which keeps the bottom edge and its outline out of
    // sight.
    cairo_move_to(cr, 0, 400);
    for (int i = 0; i <= 24; ++i) {
        double x = i * w / 24;
        cairo_line_to(cr, x,
                      base - height * (0.5 + 0.5 * std::sin(i * 0.7 + seed)) - rng.uniform(0, height * 0.2));
    }
    cairo_line_to(cr, w, 400);
    cairo_close_path(cr);
    fill(cr, c);
    stroke(cr, darker(c, 0.35), 2);
    cairo_new_path(cr);
}

// Rolling hills as one smooth curve through seeded heights, flat coloured with a lighter crest and an
// outline.
void smoothHills(cairo_t* cr, double w, double base, double height, Rgba c, uint64_t seed, int humps = 5) {
    Rng rng(seed);
    std::vector<Pt> pts;
    // Even points are crests and odd ones dips, so both ends are crests. Four humps over 480 make
    // nine points 60 apart; with base 236 and height 50, crests lie between y 186 and 208.5 and
    // dips between 221 and 233.5.
    for (int i = 0; i <= humps * 2; ++i) {
        double x = i * w / (humps * 2);
        double up = (i % 2 == 0) ? rng.uniform(0.55, 1.0) : rng.uniform(0.05, 0.3);
        pts.push_back({x, base - height * up});
    }
    // Built twice: closed below the picture for the fill, then left open so the strokes follow
    // only the crest. The 4 units beyond each side hide the ends of the lines.
    auto outlinePath = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, -4, pts[0].y);
        for (size_t i = 1; i < pts.size(); ++i) {
            // Both control points sit halfway across at the heights of their own ends, so the
            // curve is level at every point. Neighbouring pieces therefore join without a kink and
            // never rise above a crest or sink below a dip.
            double mx = (pts[i - 1].x + pts[i].x) / 2;
            cairo_curve_to(cr, mx, pts[i - 1].y, mx, pts[i].y, pts[i].x, pts[i].y);
        }
        cairo_line_to(cr, w + 4, pts.back().y);
    };
    outlinePath();
    cairo_line_to(cr, w + 4, 400);
    cairo_line_to(cr, -4, 400);
    cairo_close_path(cr);
    fillLinear(cr, 0, base - height, 0, base + 30, {{0, lighter(c, 0.15)}, {1, darker(c, 0.12)}});
    cairo_new_path(cr);
    outlinePath();
    // The dark line is 2 wide on top of a light one 5 wide, which leaves a light rim of 1.5 on
    // either side.
    stroke(cr, lighter(c, 0.45), 5);
    stroke(cr, darker(c, 0.45), 2);
    cairo_new_path(cr);
}

// A puffy cloud of overlapping discs with one outline round them all.
void cloud(cairo_t* cr, double x, double y, double s) {
    const double parts[][3] = {
        {0, 0, 1}, {-1.1, 0.35, 0.7}, {1.1, 0.3, 0.75}, {-0.45, -0.35, 0.75}, {0.55, -0.4, 0.8}};
    // All discs are outlined before any is filled. The white fills then cover the lines that run
    // inside the cloud, and only the outer half of the outline round the whole shape is left.
    // Doing both disc by disc would leave arcs across the puffs.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& p : parts) {
            circle(cr, x + p[0] * s, y + p[1] * s, p[2] * s);
            if (pass == 0)
                stroke(cr, withAlpha(hex("#3a6aa8"), 0.9), 3);
            else
                fill(cr, ink::white);
            cairo_new_path(cr);
        }
    // A blue-grey belly, kept inside the puffs.
    cairo_save(cr);
    cairo_new_path(cr);
    // The new sub-path stops cairo from joining one arc to the next with a straight line. The
    // winding rule makes the clip the union of the discs; even-odd would cut holes where two
    // overlap.
    for (const auto& p : parts)
        cairo_new_sub_path(cr), cairo_arc(cr, x + p[0] * s, y + p[1] * s, p[2] * s, 0, 2 * M_PI);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    // The ellipse starts at y + 0.5 s and the discs end at about y + 1.05 s, so the clip leaves a
    // band along the lower part only.
    ellipse(cr, x, y + 1.1 * s, 2.2 * s, 0.6 * s);
    fill(cr, hex("#cfe2f6"));
    cairo_restore(cr);
    cairo_new_path(cr);
}

// A round-topped tree on a short trunk.
void tree(cairo_t* cr, double x, double y, double s, Rgba leaf) {
    // y is the ground under the trunk. The trunk rises 0.6 s and the crown starts at 0.45 s, so
    // they overlap and no gap shows; the top is at 1.65 s, about 36 units up for a tree of size
    // 22.
    roundRect(cr, x - s * 0.12, y - s * 0.6, s * 0.24, s * 0.6, s * 0.06);
    fill(cr, hex("#7a4a22"));
    stroke(cr, ink::outline, 1.5);
    ellipse(cr, x, y - s * 1.05, s * 0.5, s * 0.6);
    fillLinear(cr, 0, y - s * 1.65, 0, y - s * 0.45, {{0, lighter(leaf, 0.25)}, {1, darker(leaf, 0.2)}});
    stroke(cr, ink::outline, 1.8);
    ellipse(cr, x - s * 0.15, y - s * 1.3, s * 0.16, s * 0.1);
    fill(cr, withAlpha(ink::white, 0.35));
    cairo_new_path(cr);
}

// A soft sun: a glow, faint rays and an outlined disc.
void sun(cairo_t* cr, double x, double y, double r) {
    circle(cr, x, y, r * 3);
    fillRadial(cr, x, y, r * 3, {{0, withAlpha(hex("#fff6c8"), 0.7)}, {1, withAlpha(hex("#fff6c8"), 0)}});
    cairo_new_path(cr);
    // Twelve wedges 30 degrees apart, each 0.12 radians wide, run from the centre to 2.6 r, inside
    // the glow's 3 r. The disc is painted after them and hides where they meet.
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6, b = a + 0.12;
        polygon(cr, {{x, y},
                     {x + std::cos(a) * r * 2.6, y + std::sin(a) * r * 2.6},
                     {x + std::cos(b) * r * 2.6, y + std::sin(b) * r * 2.6}});
        fill(cr, withAlpha(ink::white, 0.18));
    }
    circle(cr, x, y, r);
    fillLinear(cr, 0, y - r, 0, y + r, {{0, hex("#fff8c0")}, {1, hex("#ffd23a")}});
    stroke(cr, hex("#e89a1a"), 2.5);
    cairo_new_path(cr);
}

// The race HUD's bar along the top (or, flipped, the bottom) edge: a translucent dark strip with a raised
// middle tab for the readouts, a glowing cyan edge and chevrons at the ends; texts sit on it, so it stays
// calm.
void hudBar(cairo_t* cr, bool bottom) {
    cairo_save(cr);
    if (bottom) {
        // Together these map y to 29 - y, 29 being the picture's height: the outer edge at 0 goes
        // to 29 and the tab's tip at 27 goes to 2. Scaling before translating would put the bar
        // outside the picture.
        cairo_translate(cr, 0, 29);
        cairo_scale(cr, 1, -1);
    }
    cairo_rectangle(cr, 0, 0, W, 24);
    fillLinear(cr, 0, 0, 0, 24, {{0, withAlpha(hex("#0a1024"), 0.92)}, {1, withAlpha(hex("#1c2a58"), 0.82)}});
    cairo_new_path(cr);
    polygon(cr, {{150, 0}, {330, 0}, {318, 27}, {162, 27}});
    fillLinear(cr, 0, 0, 0, 27, {{0, withAlpha(hex("#16204a"), 0.95)}, {1, withAlpha(hex("#2a3c78"), 0.9)}});
    cairo_new_path(cr);
    // The glowing edge follows the tab.
    auto edge = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, 0, 24);
        cairo_line_to(cr, 148.7, 24);
        cairo_line_to(cr, 162, 27);
        cairo_line_to(cr, 318, 27);
        cairo_line_to(cr, 331.3, 24);
        cairo_line_to(cr, W, 24);
    };
    // The same line is stroked twice, wide and faint and then thin and bright, which gives the
    // glow.
    edge();
    stroke(cr, withAlpha(ink::cyan, 0.3), 4);
    edge();
    stroke(cr, ink::cyan, 1.6);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 1);
    cairo_line_to(cr, W, 1);
    stroke(cr, withAlpha(ink::white, 0.12), 1);
    cairo_new_path(cr);
    // The left chevrons start at 8, 17 and 26 and the right ones mirror them from 472 inwards.
    // Their opacity goes 0.25, 0.4, 0.55, so they brighten towards the middle.
    for (int i = 0; i < 3; ++i) {
        double x = 8 + i * 9;
        polygon(cr, {{x, 6}, {x + 4, 6}, {x + 9, 12}, {x + 4, 18}, {x, 18}, {x + 5, 12}});
        fill(cr, withAlpha(ink::cyan, 0.25 + 0.15 * i));
        x = W - 8 - i * 9;
        polygon(cr, {{x, 6}, {x - 4, 6}, {x - 9, 12}, {x - 4, 18}, {x, 18}, {x - 5, 12}});
        fill(cr, withAlpha(ink::cyan, 0.25 + 0.15 * i));
    }
    cairo_new_path(cr);
    cairo_restore(cr);
}

// The Q emblem: a ring with a swept tail, in a square of side s.
void emblem(cairo_t* cr, double cx, double cy, double s) {
    // Radii, tail and line widths are all shares of s, so the emblem keeps its proportions from
    // the small logo at 80 to the sheet at 540. The tail comes last because it crosses the ring.
    circle(cr, cx, cy, s * 0.42);
    fillLinear(cr, 0, cy - s * 0.42, 0, cy + s * 0.42, {{0, hex("#ffe27a")}, {1, hex("#ff7a1a")}});
    stroke(cr, ink::outline, s * 0.05);
    circle(cr, cx, cy, s * 0.22);
    fill(cr, hex("#1a2a5a"));
    stroke(cr, ink::outline, s * 0.04);
    polygon(cr, {{cx + s * 0.08, cy + s * 0.12},
                 {cx + s * 0.48, cy + s * 0.46},
                 {cx + s * 0.3, cy + s * 0.5},
                 {cx - s * 0.02, cy + s * 0.22}});
    fill(cr, ink::red);
    stroke(cr, ink::outline, s * 0.04);
}

void road(cairo_t* cr, double y) {
    cairo_rectangle(cr, 0, y, W, H - y);
    fillLinear(cr, 0, y, 0, H, {{0, hex("#4a5060")}, {1, hex("#2e323e")}});
    cairo_new_path(cr);
    // Red and white kerb along the edge, outlined.
    for (int i = 0; i < 24; ++i) cairo_rectangle(cr, i * 20.0, y, 20, 6);
    fill(cr, ink::white);
    cairo_new_path(cr);
    for (int i = 0; i < 24; i += 2) cairo_rectangle(cr, i * 20.0, y, 20, 6);
    fill(cr, ink::red);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, y);
    cairo_line_to(cr, W, y);
    cairo_move_to(cr, 0, y + 6);
    cairo_line_to(cr, W, y + 6);
    stroke(cr, ink::outline, 1.5);
    cairo_new_path(cr);
    for (int i = 0; i < 12; ++i) cairo_rectangle(cr, i * 44 + 6, y + (H - y) / 2 - 2, 24, 4);
    fill(cr, ink::yellow);
    cairo_new_path(cr);
}

void touchGrid(cairo_t* cr, double w, double h, int cols, int rows) {
    // The inset of 2 keeps the 3-wide line, which reaches 1.5 to each side of its path, inside the
    // picture.
    roundRect(cr, 2, 2, w - 4, h - 4, 12);
    stroke(cr, withAlpha(ink::white, 0.35), 3);
    cairo_new_path(cr);
    // Only the inner dividers are drawn, one fewer than the columns. With 316 wide and 3 columns
    // they fall at about 105 and 211, and they stop 10 short of the top and bottom.
    for (int c = 1; c < cols; ++c) {
        cairo_move_to(cr, w * c / cols, 10);
        cairo_line_to(cr, w * c / cols, h - 10);
    }
    for (int rr = 1; rr < rows; ++rr) {
        cairo_move_to(cr, 10, h * rr / rows);
        cairo_line_to(cr, w - 10, h * rr / rows);
    }
    stroke(cr, withAlpha(ink::white, 0.25), 2);
}

}  // namespace

// The drawing functions capture nothing and depend only on constants and their fixed seeds, so
// they stay valid after this function returns.
void addBackgrounds(Registry& r) {
    add(r, "mainMenuBg.png", W, H, 2, [](cairo_t* cr) {
        sky(cr, W, H, hex("#3f9bff"), hex("#d6f1ff"));
        sun(cr, 392, 66, 28);
        cloud(cr, 90, 62, 16);
        cloud(cr, 250, 40, 11);
        cloud(cr, 440, 130, 9);
        // Far blue mountains with snow caps, then two bands of green hills, trees and the road.
        const Pt peaks[] = {{-20, 210}, {50, 120},  {110, 190}, {170, 140}, {235, 205},
                            {300, 110}, {370, 190}, {430, 135}, {500, 205}};
        // The range starts and ends 20 units outside the picture and closes at y 260, behind the
        // green hills, so its side and bottom outlines never show.
        cairo_new_path(cr);
        cairo_move_to(cr, -20, 260);
        for (Pt p : peaks) cairo_line_to(cr, p.x, p.y);
        cairo_line_to(cr, 500, 260);
        cairo_close_path(cr);
        fillLinear(cr, 0, 110, 0, 230, {{0, hex("#8aa6e0")}, {1, hex("#b4c8f0")}});
        stroke(cr, hex("#5a72b0"), 2);
        cairo_new_path(cr);
        // Odd entries are the summits and their neighbours the valleys. The cap goes 0.28 of the
        // way down each slope: from (50, 120) towards (110, 190) its right corner is (66.8,
        // 139.6). The points between the corners give the snow a ragged lower edge. The 9 is the
        // number of peaks and has to change with the list.
        for (int i = 1; i + 1 < 9; i += 2) {
            Pt p = peaks[i], a = peaks[i - 1], b = peaks[i + 1];
            double t = 0.28;
            polygon(cr, {{p.x, p.y},
                         {p.x + (b.x - p.x) * t, p.y + (b.y - p.y) * t},
                         {p.x + (b.x - p.x) * t * 0.5, p.y + (b.y - p.y) * t * 0.8},
                         {p.x, p.y + (b.y - p.y) * t * 0.9},
                         {p.x + (a.x - p.x) * t * 0.5, p.y + (a.y - p.y) * t * 0.75},
                         {p.x + (a.x - p.x) * t, p.y + (a.y - p.y) * t}});
            fill(cr, ink::white);
            stroke(cr, hex("#5a72b0"), 1.5);
        }
        cairo_new_path(cr);
        smoothHills(cr, W, 236, 50, hex("#8fdc6a"), 3, 4);
        // The remainder moves each tree down by less than 7 so they do not stand in a line: 40
        // gives 237 and 70 gives 232. They come before the nearer hills, which may cover their
        // feet.
        for (double x : {40.0, 70.0, 330.0, 420.0}) tree(cr, x, 232 + std::fmod(x, 7), 22, hex("#3fae4a"));
        smoothHills(cr, W, 262, 30, hex("#4cbf4a"), 7, 3);
        for (double x : {150.0, 190.0, 460.0}) tree(cr, x, 262, 28, hex("#2f9a3c"));
        // Last, because it has to cover everything the hills painted from y 266 down.
        road(cr, 266);
    });
    add(r, "newBgBlank.png", W, H, 2, [](cairo_t* cr) {
        // The menus' backdrop: calm enough for text, with speed stripes, soft lights and a chequered foot.
        sky(cr, W, H, hex("#233a7a"), hex("#4a7ad8"));
        // Each stripe is 30 wide, stands 70 from the next and leans 120 to the right on its way
        // up. The opacity cycles through 0.05, 0.07 and 0.09.
        for (int i = 0; i < 9; ++i) {
            polygon(cr, {{i * 70.0 - 80, H}, {i * 70.0 + 40, 0}, {i * 70.0 + 70, 0}, {i * 70.0 - 50, H}});
            fill(cr, withAlpha(ink::white, 0.05 + 0.02 * (i % 3)));
        }
        // One generator serves all the lights, drawing x, y and radius in turn, so an extra draw
        // inside the loop would move every light after it.
        Rng rng(42);
        for (int i = 0; i < 14; ++i) {
            double x = rng.uniform(0, W), y = rng.uniform(0, H * 0.8), rad = rng.uniform(10, 40);
            circle(cr, x, y, rad);
            fillRadial(cr, x, y, rad, {{0, withAlpha(ink::white, 0.12)}, {1, withAlpha(ink::white, 0)}});
        }
        cairo_new_path(cr);
        // 40 squares of 12 fill the width, in two rows from y 296. They gather in one path and are
        // filled together.
        for (int x = 0; x < 40; ++x)
            for (int y = 0; y < 2; ++y)
                if ((x + y) % 2) cairo_rectangle(cr, x * 12, H - 24 + y * 12, 12, 12);
        fill(cr, withAlpha(ink::white, 0.12));
        cairo_new_path(cr);
        // A light from above the middle and darker corners frame whatever stands on it.
        cairo_rectangle(cr, 0, 0, W, H);
        // The centre is 40 above the picture, so the brightest point is out of sight and the light
        // fades out at y 220 below it.
        fillRadial(cr, W / 2, -40, 260,
                   {{0, withAlpha(hex("#bfe0ff"), 0.3)}, {1, withAlpha(hex("#bfe0ff"), 0)}});
        cairo_new_path(cr);
        cairo_rectangle(cr, 0, 0, W, H);
        // Clear up to 0.55 of the radius, 165 units from the centre, then darkening outwards. A
        // corner is about 288 away, so it gets nearly the full 0.4.
        fillRadial(cr, W / 2, H / 2, 300,
                   {{0.55, withAlpha(hex("#0a1030"), 0)}, {1, withAlpha(hex("#0a1030"), 0.4)}});
        cairo_new_path(cr);
    });
    add(r, "blankBg.png", W, H, 2, [](cairo_t* cr) {
        sky(cr, W, H, hex("#1a2238"), hex("#2c3a60"));
        cairo_rectangle(cr, 0, 230, W, 90);
        fill(cr, hex("#23283a"));
        cairo_new_path(cr);
        // Floor lines in perspective: 40 apart at the horizon and 80 apart at the bottom edge. The
        // seventh is upright at 240, while the first runs from 0 to -240, off the picture.
        for (int i = 0; i <= 12; ++i) {
            cairo_move_to(cr, i * 40, 230);
            cairo_line_to(cr, (i - 6) * 80 + 240, 320);
        }
        cairo_move_to(cr, 0, 260);
        cairo_line_to(cr, W, 260);
        cairo_move_to(cr, 0, 295);
        cairo_line_to(cr, W, 295);
        stroke(cr, withAlpha(ink::cyan, 0.25), 1.5);
    });
    add(r, "levelSelectBack.png", W, H, 2, [](cairo_t* cr) {
        // Three winding roads in the circuits' colours behind the circuit buttons.
        cairo_rectangle(cr, 0, 0, W, H);
        // Only a veil: this picture has no opaque ground, so whatever is shown behind it stays
        // visible.
        fill(cr, withAlpha(hex("#0e1630"), 0.35));
        const Rgba roads[] = {ink::red, ink::blue, ink::white};
        for (int i = 0; i < 3; ++i) {
            double y = 90 + i * 70;
            cairo_new_path(cr);
            cairo_move_to(cr, -10, y + 40);
            cairo_curve_to(cr, 120, y - 60, 200, y + 90, 260, y);
            cairo_curve_to(cr, 320, y - 80, 400, y + 60, 490, y - 30);
            // One path is stroked five times, each narrower than the last, so every layer leaves a
            // rim of the one below: glow, dark edge, circuit colour, road surface and centre line.
            // The colour shows for 2 units on each side of the surface, as 11 less 7 is 4.
            stroke(cr, withAlpha(roads[i], 0.12), 30);
            stroke(cr, withAlpha(ink::night, 0.55), 16);
            stroke(cr, withAlpha(lighter(roads[i], 0.2), 0.45), 11);
            stroke(cr, withAlpha(hex("#262c3c"), 0.7), 7);
            cairo_set_dash(cr, (const double[]){8, 8}, 2, 0);
            stroke(cr, withAlpha(ink::white, 0.5), 1.5);
            // The dash pattern stays set on the context, so without this reset the next road's
            // wide strokes would be broken up too.
            cairo_set_dash(cr, nullptr, 0, 0);
        }
    });
    add(r, "blankBox2.png", W, H, 2, [](cairo_t* cr) {
        roundRect(cr, 8, 30, W - 16, H - 38, 16);
        fill(cr, withAlpha(hex("#0a1024"), 0.55));
    });
    add(r, "blankBoxFrame.png", W, H, 2, [](cairo_t* cr) {
        roundRect(cr, 6, 6, W - 12, H - 12, 18);
        // The 9-wide outline under the 5-wide metal line leaves 2 units dark on each side. With
        // the path 6 from the edge, it still ends 1.5 inside the picture. Nothing is filled, so
        // the middle stays transparent.
        stroke(cr, ink::outline, 9);
        stroke(cr, hex("#d8dee8"), 5);
        roundRect(cr, 12, 12, W - 24, H - 24, 14);
        stroke(cr, withAlpha(ink::white, 0.4), 1.5);
    });
    add(r, "newRaceComplete.png", W, H, 2, [](cairo_t* cr) {
        // A stage at night: spotlight beams crossing onto a lit floor, confetti, then the chequered foot.
        sky(cr, W, H, hex("#0c1236"), hex("#3a4aa8"));
        circle(cr, 130, 250, 220);
        fillRadial(cr, 130, 250, 220,
                   {{0, withAlpha(hex("#7ab0ff"), 0.35)}, {1, withAlpha(hex("#7ab0ff"), 0)}});
        cairo_new_path(cr);
        // Pairs of the x at the top and the x at the floor. The tops run left to right and the
        // feet right to left, which makes the beams cross; each widens from 20 to 120 by y 296,
        // where the chequers begin.
        const double beams[][2] = {{-20, 170}, {130, 110}, {290, 60}};
        for (const auto& b : beams) {
            polygon(cr, {{b[0] - 6, -10}, {b[0] + 14, -10}, {b[1] + 70, 296}, {b[1] - 50, 296}});
            fillLinear(cr, 0, 0, 0, 296,
                       {{0, withAlpha(hex("#fff8d8"), 0.28)}, {1, withAlpha(hex("#fff8d8"), 0.04)}});
            cairo_new_path(cr);
        }
        ellipse(cr, 130, 292, 150, 18);
        fillRadial(cr, 130, 292, 150,
                   {{0, withAlpha(hex("#fff8d8"), 0.35)}, {1, withAlpha(hex("#fff8d8"), 0)}});
        cairo_new_path(cr);
        Rng rng(7);
        const Rgba confetti[] = {ink::red, ink::yellow, ink::cyan, ink::green, hex("#ff7ad0"), ink::white};
        for (int i = 0; i < 70; ++i) {
            double x = rng.uniform(0, W), y = rng.uniform(0, 280), a = rng.uniform(0, M_PI);
            double cw = rng.uniform(2.5, 4.5), ch = rng.uniform(1.2, 2.2);
            // Each piece is moved to its place and turned about its own centre. The save and
            // restore keep these moves from adding up from piece to piece.
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_rotate(cr, a);
            cairo_rectangle(cr, -cw / 2, -ch / 2, cw, ch);
            // The 6 is the number of confetti colours; a colour added to the list is not used
            // until this changes.
            fill(cr, withAlpha(confetti[i % 6], 0.85));
            cairo_new_path(cr);
            cairo_restore(cr);
        }
        // 30 squares of 16 by two rows of 12 fill the strip from 296 to 320. Only every second one
        // is painted, and the stage shows through the rest.
        for (int x = 0; x < 30; ++x)
            for (int y = 0; y < 2; ++y) {
                if ((x + y) % 2) cairo_rectangle(cr, x * 16, 296 + y * 12, 16, 12);
            }
        fill(cr, ink::white);
        cairo_new_path(cr);
        cairo_rectangle(cr, 0, 296, W, 24);
        stroke(cr, ink::outline, 2);
    });
    add(r, "passwordResetBg.png", W, H, 2, [](cairo_t* cr) {
        sky(cr, W, H, hex("#2a3a7a"), hex("#5a8ae0"));
        // The panel, the heading and the empty field are all part of the picture; the field covers
        // x 90 to 390 and y 130 to 170.
        roundRect(cr, 60, 60, 360, 200, 20);
        fill(cr, withAlpha(ink::white, 0.9));
        stroke(cr, ink::outline, 4);
        text(cr, "Reset Password", 240, 92, 22, ink::night);
        roundRect(cr, 90, 130, 300, 40, 10);
        fill(cr, hex("#eef2f8"));
        stroke(cr, ink::grey, 2);
    });
    add(r, "loadScreenReg.png", W, H, 2, [](cairo_t* cr) {
        sky(cr, W, H, hex("#0c1430"), hex("#24408a"));
        // Every star has its own generator seeded with its index, so changing the number of stars
        // leaves the others where they are.
        for (int i = 0; i < 60; ++i) {
            Rng rng(static_cast<uint64_t>(i));
            circle(cr, rng.uniform(0, W), rng.uniform(0, H * 0.6), rng.uniform(0.5, 1.8));
            fill(cr, withAlpha(ink::white, 0.7));
        }
        hills(cr, W, 270, 50, hex("#1a2a5a"), 11);
        emblem(cr, 240, 130, 120);
        text(cr, "QUORVEX RACING", 240, 228, 30, ink::yellow, Align::centre, 2.5);
    });
    add(r, "loadScreen2.png", W, 247, 2, [](cairo_t* cr) {
        sky(cr, W, 247, hex("#060818"), hex("#2a1a5a"));
        for (int i = 0; i < 80; ++i) {
            // The offset gives seeds 500 to 579, apart from the 0 to 59 of the other loading
            // picture, so the two skies differ.
            Rng rng(static_cast<uint64_t>(i) + 500);
            circle(cr, rng.uniform(0, W), rng.uniform(0, 247), rng.uniform(0.5, 2));
            fill(cr, withAlpha(ink::white, 0.8));
        }
        circle(cr, 380, 70, 40);
        // The gradient's centre is 10 up and 10 left of the disc's, which makes the planet look
        // round and lit from the upper left.
        fillRadial(cr, 370, 60, 45, {{0, hex("#b8a0ff")}, {1, hex("#4a2a9a")}});
        stroke(cr, ink::outline, 3);
        text(cr, "ZERO GRAVITY", 240, 130, 34, ink::cyan, Align::centre, 2.5);
        text(cr, "Steer with the stick, surge to fly", 240, 172, 14, ink::white, Align::centre, 1);
    });
    add(r, "trophyShelfBack.png", W, H, 2, [](cairo_t* cr) {
        // Wood panelling: planks with seams and grain, a warm light washing each bay from above.
        sky(cr, W, H, hex("#6a442a"), hex("#2e1c10"));
        Rng rng(31);
        // Eight planks of 60 fill the width. The grain starts at least 6 from a seam and sways by
        // up to 3, so it stays within its plank.
        for (int p = 0; p < 8; ++p) {
            double x = p * 60.0;
            for (int g = 0; g < 5; ++g) {
                double gx = x + rng.uniform(6, 54), wob = rng.uniform(-3, 3);
                cairo_new_path(cr);
                cairo_move_to(cr, gx, 0);
                cairo_curve_to(cr, gx + wob, H * 0.3, gx - wob, H * 0.7, gx + wob * 0.5, H);
                stroke(cr, withAlpha(hex("#2a160a"), rng.uniform(0.12, 0.25)), rng.uniform(0.6, 1.4));
            }
            cairo_new_path(cr);
            cairo_move_to(cr, x, 0);
            cairo_line_to(cr, x, H);
            stroke(cr, withAlpha(ink::black, 0.35), 1.5);
            // A light line just right of the dark seam makes the plank's edge look bevelled.
            cairo_new_path(cr);
            cairo_move_to(cr, x + 1.5, 0);
            cairo_line_to(cr, x + 1.5, H);
            stroke(cr, withAlpha(hex("#c08a52"), 0.25), 1);
        }
        cairo_new_path(cr);
        for (int i = 0; i < 4; ++i) {
            // Each bay is lit by a lamp under the board above it (the frame for the top bay).
            double top = i == 0 ? 8 : kShelfBoards[i - 1] + kShelfBoardHeight;
            // Three lamps at the middles of 160-wide cells cover the 480 between them, and the
            // radius of 80 fades to nothing just where two cells meet. The rectangle cuts the
            // light off at the board below.
            for (double cx : {80.0, 240.0, 400.0}) {
                cairo_rectangle(cr, cx - 80, top, 160, kShelfBoards[i] - top);
                fillRadial(cr, cx, top, 80,
                           {{0, withAlpha(hex("#ffd9a0"), 0.25)}, {1, withAlpha(hex("#ffd9a0"), 0)}});
                cairo_new_path(cr);
            }
            // A dark strip right above each board; the board itself is in the front picture and
            // starts where this ends.
            cairo_rectangle(cr, 0, kShelfBoards[i] - 4, W, 4);
            fill(cr, withAlpha(ink::black, 0.25));
            cairo_new_path(cr);
        }
    });
    // Apart from the boards, their shadows and the frame, this picture stays transparent. It takes
    // the board heights from the same table as the back, so the two fit when laid over each other.
    add(r, "trophyShelfFront.png", W, H, 2, [](cairo_t* cr) {
        for (int i = 0; i < 4; ++i) {
            double y = kShelfBoards[i];
            // A soft shadow under the board, the board with its lit front edge, and brass brackets.
            cairo_rectangle(cr, 8, y + kShelfBoardHeight, W - 16, 6);
            fillLinear(cr, 0, y + kShelfBoardHeight, 0, y + kShelfBoardHeight + 6,
                       {{0, withAlpha(ink::black, 0.4)}, {1, withAlpha(ink::black, 0)}});
            cairo_new_path(cr);
            roundRect(cr, 6, y, W - 12, kShelfBoardHeight, 3);
            fillLinear(cr, 0, y, 0, y + kShelfBoardHeight,
                       {{0, hex("#d49a5e")}, {0.3, hex("#b07a44")}, {1, hex("#6a3e1e")}});
            stroke(cr, ink::outline, 2);
            cairo_new_path(cr);
            cairo_move_to(cr, 9, y + 2.5);
            cairo_line_to(cr, W - 9, y + 2.5);
            stroke(cr, withAlpha(hex("#ffe0b0"), 0.5), 1.2);
            // 30.0 and not 30, because the loop's list needs values of one type and W is a double.
            for (double bx : {30.0, W - 30}) {
                circle(cr, bx, y + kShelfBoardHeight / 2, 2.4);
                fillLinear(cr, 0, y + 2, 0, y + kShelfBoardHeight - 2,
                           {{0, hex("#fff0a0")}, {1, hex("#b07a10")}});
                stroke(cr, ink::outline, 1);
            }
        }
        // The line is 6 wide on a path 3 from the edge, so it covers 0 to 6 and the boards, which
        // start at 6, run right up to it.
        roundRect(cr, 3, 3, W - 6, H - 6, 12);
        stroke(cr, hex("#7a4a24"), 6);
    });
    // The height of 29 is also the one hudBar() flips about, so the two must change together.
    add(r, "hudBarTop.png", W, 29, 2, [](cairo_t* cr) { hudBar(cr, false); });
    add(r, "hudBarBottom.png", W, 29, 2, [](cairo_t* cr) { hudBar(cr, true); });
    add(r, "buttonGrid.png", 316, 286, 2, [](cairo_t* cr) { touchGrid(cr, 316, 286, 3, 2); });
    add(r, "buttonGrid2.png", 316, 307, 2, [](cairo_t* cr) { touchGrid(cr, 316, 307, 3, 3); });
    add(r, "buttonGrid3.png", 585, 286, 1.5, [](cairo_t* cr) { touchGrid(cr, 585, 286, 4, 2); });
    add(r, "buttonGridZG.png", 316, 286, 2, [](cairo_t* cr) {
        touchGrid(cr, 316, 286, 2, 2);
        // The circle is centred on the crossing of the two dividers, at half of 316 and half of
        // 286.
        circle(cr, 158, 143, 60);
        stroke(cr, withAlpha(ink::cyan, 0.3), 3);
    });
    add(r, "quorLogoAlone.png", 182, 119, 2, [](cairo_t* cr) {
        emblem(cr, 91, 48, 80);
        text(cr, "QUORVEX", 91, 104, 28, ink::yellow, Align::centre, 2.2);
    });
    // The spinning logo is read as a one-frame sheet of exactly this size.
    Picture logo = Registry::sheet("images/quorLogo.png", {578, 656, 1, 578, 656}, kRecipe,
                                   [](cairo_t* cr, int) { emblem(cr, 289, 328, 540); });
    // Made as a sheet and therefore not passed through add(), so it names the images/ folder and
    // the recipe itself. The emblem's centre, 289 and 328, is half the frame's size.
    r.add(std::move(logo));
}

}  // namespace assets::recipes
