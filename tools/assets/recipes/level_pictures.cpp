// The pictures that single levels place besides their terrain: the clock of level 10, ice blocks,
// flags and finish overlays, the boss rooms' cages, items, locks, balls and the rope.
#include <cmath>
#include <string>

#include "tools/assets/recipes/recipes.hpp"
#include "tools/assets/src/paint.hpp"

namespace assets::recipes {

namespace {

// Handed to the registry with every picture made here. The string is this file's own path, so it
// must follow if the file moves.
constexpr const char* kRecipe = "tools/assets/recipes/level_pictures.cpp";

// Wraps the drawing in a registry entry stamped with this file's recipe path. The name is used as
// given, so callers pass the whole path from "levels/" on.
void add(Registry& r, const std::string& name, double w, double h, double scale,
         std::function<void(cairo_t*)> draw) {
    r.add(Registry::image(name, w, h, scale, kRecipe, std::move(draw)));
}

// Draws a hand that points up: the tip sits at y = 0, the blade is widest at 12% of the height,
// then narrows to 60% of the width at the pivot end.
void clockHand(cairo_t* cr, double w, double h, Rgba c) {
    polygon(cr, {{w * 0.5, 0}, {w * 0.95, h * 0.12}, {w * 0.8, h}, {w * 0.2, h}, {w * 0.05, h * 0.12}});
    fillLinear(cr, 0, 0, w, 0, {{0, lighter(c, 0.3)}, {1, darker(c, 0.3)}});
    // The floor of 2 keeps the thin second hand outlined: 21 * 0.08 is only 1.68, while the
    // 74-wide hands get 5.92.
    stroke(cr, ink::outline, std::max(2.0, w * 0.08));
}

// One call draws one layer. The back is a dark translucent plate and the front is only bars and
// rails, leaving gaps between the bars so that things can show through.
void cage(cairo_t* cr, double w, double h, bool front) {
    if (!front) {
        roundRect(cr, 4, 4, w - 8, h - 8, 16);
        fill(cr, withAlpha(hex("#1a1420"), 0.85));
        stroke(cr, ink::outline, 4);
        return;
    }
    cairo_new_path(cr);
    for (int i = 0; i <= 9; ++i) {
        // Spreads ten bars evenly between 10 and w - 10. With w = 250 the step is 230 / 9, about
        // 25.6, so they run from x = 10 to x = 240.
        double x = 10 + i * (w - 20) / 9;
        cairo_move_to(cr, x, 12);
        cairo_line_to(cr, x, h - 12);
    }
    // All the bars lie on one path that is stroked twice, which counts on stroke keeping the path.
    // The narrower steel leaves 1.75 units of outline on each side.
    stroke(cr, ink::outline, 8);
    stroke(cr, ink::steel, 4.5);
    // The rails come after the bars so that they cover the bar ends: the top rail spans y = 1 to
    // 15 and the bars start at 12. Both list values must be doubles for the loop's list to have
    // one type.
    for (double y : {8.0, h - 8}) {
        roundRect(cr, 2, y - 7, w - 4, 14, 5);
        fillLinear(cr, 0, y - 7, 0, y + 7, {{0, lighter(ink::steel, 0.3)}, {1, ink::grey}});
        stroke(cr, ink::outline, 3);
    }
}

// Builds the dial from fractions of s, so it scales as a whole. The light's centre is at 40%
// rather than 50%, which shifts the highlight to the upper left.
void compass(cairo_t* cr, double s) {
    circle(cr, s / 2, s / 2, s / 2 - 2);
    fillRadial(cr, s * 0.4, s * 0.4, s / 2, {{0, hex("#fff6d8")}, {1, hex("#d8b878")}});
    stroke(cr, hex("#7a4a1a"), s * 0.08);
    polygon(cr, {{s / 2, s * 0.12}, {s * 0.6, s / 2}, {s / 2, s * 0.88}, {s * 0.4, s / 2}});
    fill(cr, ink::red);
    stroke(cr, ink::outline, s * 0.03);
    // Repaints only the lower half of the red needle in steel, so red is left pointing up. Its
    // first point lies on the top edge and adds no corner.
    polygon(cr, {{s / 2, s / 2}, {s * 0.6, s / 2}, {s / 2, s * 0.88}, {s * 0.4, s / 2}});
    fill(cr, ink::steel);
    stroke(cr, ink::outline, s * 0.03);
}

// The top and bottom edges bend at a third and two thirds of the width, which makes the sheet look
// folded. The route and the cross are placed by fractions of w and h.
void map(cairo_t* cr, double w, double h) {
    polygon(cr, {{2, 4},
                 {w * 0.33, 2},
                 {w * 0.66, 5},
                 {w - 2, 2},
                 {w - 2, h - 4},
                 {w * 0.66, h - 2},
                 {w * 0.33, h - 5},
                 {2, h - 2}});
    fill(cr, hex("#f4e4b8"));
    stroke(cr, hex("#7a4a1a"), 1.5);
    cairo_new_path(cr);
    cairo_move_to(cr, w * 0.15, h * 0.7);
    cairo_curve_to(cr, w * 0.3, h * 0.2, w * 0.5, h * 0.9, w * 0.75, h * 0.35);
    cairo_set_dash(cr, (const double[]){2.5, 2}, 2, 0);
    stroke(cr, ink::red, 1.5);
    // The dash pattern stays set on the context until it is cleared. Without this reset the cross
    // below would be stroked in dashes too, and without the new path after it the route would be
    // drawn again.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_new_path(cr);
    cairo_move_to(cr, w * 0.72, h * 0.25);
    cairo_line_to(cr, w * 0.82, h * 0.45);
    cairo_move_to(cr, w * 0.82, h * 0.25);
    cairo_line_to(cr, w * 0.72, h * 0.45);
    stroke(cr, ink::red, 2);
}

// The head's length is 0.9 of the height, not a share of the width, so wider arrows only gain
// shaft. At h = 34 the head takes 30.6 units, and w must be well above that.
void silverArrow(cairo_t* cr, double w, double h) {
    polygon(cr, {{2, h * 0.38},
                 {w - h * 0.9, h * 0.38},
                 {w - h * 0.9, h * 0.1},
                 {w - 2, h * 0.5},
                 {w - h * 0.9, h * 0.9},
                 {w - h * 0.9, h * 0.62},
                 {2, h * 0.62}});
    fillLinear(cr, 0, 0, 0, h, {{0, ink::white}, {0.5, ink::steel}, {1, ink::grey}});
    stroke(cr, ink::outline, 2);
}

// The empty and full wheels share one geometry and differ only in colour and alpha, so one can
// replace the other without a jump.
void chainWheel(cairo_t* cr, double s, bool full) {
    circle(cr, s / 2, s / 2, s / 2 - 1.5);
    fill(cr, withAlpha(ink::grey, full ? 1 : 0.25));
    stroke(cr, ink::outline, 1.5);
    cairo_new_path(cr);
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6;
        // Twelve studs stand 30 degrees apart. At s = 34 they sit at radius 14 and reach 16, just
        // past the wheel's 15.5 but still inside the half-width of 17.
        circle(cr, s / 2 + (s / 2 - 3) * std::cos(a), s / 2 + (s / 2 - 3) * std::sin(a), 2);
        fill(cr, full ? ink::steel : withAlpha(ink::steel, 0.4));
        stroke(cr, ink::outline, 0.8);
    }
    circle(cr, s / 2, s / 2, s * 0.15);
    fill(cr, full ? ink::gold : withAlpha(ink::grey, 0.5));
    stroke(cr, ink::outline, 1);
}

// The pole ends at 0.25 of s, exactly where the cloth begins, so the two touch without a gap.
void flag(cairo_t* cr, double s, Rgba c) {
    roundRect(cr, s * 0.18, s * 0.08, s * 0.07, s * 0.86, 2);
    fill(cr, ink::steel);
    stroke(cr, ink::outline, 2);
    cairo_new_path(cr);
    cairo_move_to(cr, s * 0.25, s * 0.1);
    cairo_curve_to(cr, s * 0.5, s * 0.02, s * 0.6, s * 0.22, s * 0.9, s * 0.12);
    cairo_line_to(cr, s * 0.9, s * 0.5);
    // The lower edge is the upper one moved down by 0.38 of s and traced backwards, so the cloth
    // keeps the same height along its wave. Change both curves together.
    cairo_curve_to(cr, s * 0.6, s * 0.6, s * 0.5, s * 0.4, s * 0.25, s * 0.48);
    cairo_close_path(cr);
    fill(cr, c);
    stroke(cr, ink::outline, 2.5);
}

// A minimap compass overlay: a rose in one corner, transparent elsewhere, in the minimap's shape.
void miniMapCompass(cairo_t* cr, int corner) {
    const double w = 300, h = 150;
    // Corner 1 is the bottom left (28, 122), 2 the bottom right (272, 122) and 3 the middle of the
    // top edge (150, 28).
    double cx = corner == 1 ? 28 : corner == 2 ? w - 28 : w / 2, cy = corner == 3 ? 28 : h - 28;
    star(cr, cx, cy, 22, 6, 4);
    fill(cr, withAlpha(ink::white, 0.85));
    stroke(cr, ink::outline, 1.5);
    polygon(cr, {{cx, cy - 22}, {cx + 6, cy}, {cx - 6, cy}});
    fill(cr, ink::red);
    text(cr, "N", cx, cy - 30, 9, ink::white, Align::centre, 1);
}

}  // namespace

// Registers the pictures level by level. Sizes are in drawing units and are repeated inside the
// lambdas that capture nothing, so a size changed in the add call must be changed in its drawing
// as well.
void addLevelPictures(Registry& r) {
    add(r, "levels/levelBlank.png", 25, 25, 2, [](cairo_t* cr) {
        cairo_rectangle(cr, 0, 0, 25, 25);
        fill(cr, hex("#5a6070"));
    });
    // Level 10's clock.
    const double k = 1024.0 / 3000;
    // The dial is drawn in 3000-unit coordinates and k brings 3000 down to 1024. The back and the
    // face share size and scale, so they line up when stacked.
    add(r, "levels/level10/clockBack.png", 3000, 3000, k, [](cairo_t* cr) {
        circle(cr, 1500, 1500, 1480);
        fillRadial(cr, 1500, 1500, 1480, {{0, hex("#f8e8c0")}, {1, hex("#b8884a")}});
        stroke(cr, ink::outline, 30);
    });
    add(r, "levels/level10/clockFace.png", 3000, 3000, k, [](cairo_t* cr) {
        for (int i = 0; i < 60; ++i) {
            // Six degrees a step, starting at three o'clock. No turn to the top is needed, because
            // a quarter turn is 15 steps and the long marks at every fifth step fall in the same
            // places.
            double a = i * M_PI / 30;
            double r0 = i % 5 == 0 ? 1250 : 1350;
            cairo_new_path(cr);
            cairo_move_to(cr, 1500 + r0 * std::cos(a), 1500 + r0 * std::sin(a));
            cairo_line_to(cr, 1500 + 1430 * std::cos(a), 1500 + 1430 * std::sin(a));
            stroke(cr, ink::outline, i % 5 == 0 ? 40 : 16);
        }
        const char* numerals[] = {"XII", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI"};
        for (int i = 0; i < 12; ++i) {
            // Here the start does matter: -90 degrees puts "XII" at the top. With y pointing down,
            // growing angles run clockwise, so i = 3 gives angle 0 and "III" lands on the right at
            // (2580, 1500).
            double a = -M_PI / 2 + i * M_PI / 6;
            text(cr, numerals[i], 1500 + 1080 * std::cos(a), 1500 + 1080 * std::sin(a), 170, hex("#3a2410"));
        }
    });
    add(r, "levels/level10/clockCenter.png", 100, 100, 1.28, [](cairo_t* cr) {
        circle(cr, 50, 50, 46);
        fillRadial(cr, 40, 40, 50, {{0, hex("#fff6b0")}, {1, ink::goldDark}});
        stroke(cr, ink::outline, 5);
    });
    // The three hands share one drawing and differ in size and colour. The width and height given
    // to clockHand must match those of the picture, or the hand is cut off or falls short.
    add(r, "levels/level10/hourHand.png", 74, 878, 0.5,
        [](cairo_t* cr) { clockHand(cr, 74, 878, hex("#3a2410")); });
    add(r, "levels/level10/minuteHand.png", 74, 1235, 0.5,
        [](cairo_t* cr) { clockHand(cr, 74, 1235, hex("#3a2410")); });
    add(r, "levels/level10/secondHand.png", 21, 1441, 0.5,
        [](cairo_t* cr) { clockHand(cr, 21, 1441, ink::red); });
    add(r, "levels/level10/sandBall.png", 90, 90, 2, [](cairo_t* cr) {
        circle(cr, 45, 45, 42);
        fillRadial(cr, 36, 34, 48, {{0, hex("#ffe8a8")}, {1, hex("#c8904a")}});
        stroke(cr, ink::outline, 3);
        // A fixed seed gives the same grains on every run, so the picture does not change between
        // builds.
        Rng rng(10);
        for (int i = 0; i < 30; ++i) {
            // The square from 20 to 70 stays inside the ball: its corners are about 35.4 units
            // from the centre and the radius is 42, so no grain needs clipping.
            circle(cr, rng.uniform(20, 70), rng.uniform(20, 70), 1.3);
            fill(cr, withAlpha(hex("#8a5a2a"), 0.6));
        }
    });
    add(r, "levels/level6/iceBlock.png", 100, 100, 1.5, [](cairo_t* cr) {
        roundRect(cr, 2, 2, 96, 96, 8);
        fillLinear(cr, 0, 0, 100, 100, {{0, hex("#e8faff")}, {1, hex("#6ac4f0")}});
        stroke(cr, hex("#1a5a8a"), 3);
        // The fill and stroke helpers leave the block's path behind, so the two glints need a
        // fresh one. Otherwise the white stroke would also run round the edge.
        cairo_new_path(cr);
        cairo_move_to(cr, 14, 30);
        cairo_line_to(cr, 40, 12);
        cairo_move_to(cr, 20, 50);
        cairo_line_to(cr, 60, 22);
        stroke(cr, withAlpha(ink::white, 0.8), 4);
    });
    add(r, "levels/level13/finishRound.png", 200, 200, 1.5, [](cairo_t* cr) {
        circle(cr, 100, 100, 96);
        stroke(cr, ink::outline, 10);
        cairo_save(cr);
        circle(cr, 100, 100, 94);
        // The clip trims the 200 by 200 chequerboard to the disc. The save and restore around it
        // keep the clip from outliving the board.
        cairo_clip(cr);
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) {
                cairo_rectangle(cr, i * 20, j * 20, 20, 20);
                fill(cr, withAlpha((i + j) % 2 ? ink::white : ink::outline, 0.55));
                // cairo_rectangle adds to the current path, so each square is dropped once filled.
                // Kept squares would be painted again in the next colour and build up alpha.
                cairo_new_path(cr);
            }
        cairo_restore(cr);
    });
    // Level 17's four coloured finishes and flags.
    const std::pair<const char*, Rgba> colours[] = {
        {"Red", ink::red}, {"Blue", ink::blue}, {"Yellow", ink::yellow}, {"Green", ink::green}};
    for (const auto& [name, c] : colours) {
        // A plain copy for the lambdas to capture by value, so they do not depend on the loop's
        // binding. Capturing a structured binding directly is not allowed before C++20.
        Rgba col = c;
        add(r, std::string("levels/level17/finishLine") + name + ".png", 100, 180, 2, [col](cairo_t* cr) {
            for (double x : {8.0, 86.0}) {
                roundRect(cr, x, 20, 6, 160, 2);
                fill(cr, col);
                stroke(cr, ink::outline, 1.5);
            }
            // A banner chequered in the flag's colour and white, under a gloss, over a tinted curtain of
            // light.
            roundRect(cr, 4, 6, 92, 28, 6);
            fill(cr, col);
            cairo_save(cr);
            // Confines the squares and the gloss to the banner's rounded shape. The path is
            // cleared next, or the banner itself would be filled with white along with the
            // squares.
            cairo_clip_preserve(cr);
            cairo_new_path(cr);
            // Collects every second cell in one path and fills them together. Twelve columns of
            // 7.67 make 92.04, just enough to cover the 92-wide banner, and four rows of 7 make
            // its 28.
            for (int i = 0; i < 12; ++i)
                for (int j = 0; j < 4; ++j)
                    if ((i + j) % 2) cairo_rectangle(cr, 4 + i * 7.67, 6 + j * 7, 7.67, 7);
            fill(cr, withAlpha(ink::white, 0.9));
            cairo_new_path(cr);
            cairo_rectangle(cr, 4, 6, 92, 10);
            fill(cr, withAlpha(ink::white, 0.25));
            cairo_restore(cr);
            // The outline is laid again because the squares replaced it, and it is stroked after
            // the restore because the clip would have cut off its outer half.
            roundRect(cr, 4, 6, 92, 28, 6);
            stroke(cr, ink::outline, 2.5);
            cairo_new_path(cr);
            // The curtain fills exactly the gap between the posts: the left one ends at 14 and the
            // right one starts at 86.
            cairo_rectangle(cr, 14, 36, 72, 144);
            fillLinear(cr, 0, 36, 0, 180, {{0, withAlpha(col, 0.4)}, {1, withAlpha(col, 0.05)}});
        });
        add(r, std::string("levels/level17/flagIcon") + name + ".png", 80, 80, 2,
            [col](cairo_t* cr) { flag(cr, 80, col); });
    }
    // The boss rooms of levels 9 and 18.
    for (int level : {9, 18}) {
        std::string dir = "levels/level" + std::to_string(level) + "/";
        // Only the cage's height differs between the two rooms. The back and front use the same
        // value, so the bars fit the plate behind them.
        double cageH = level == 9 ? 190 : 273;
        add(r, dir + "cageBack.png", 250, cageH, 1.5, [cageH](cairo_t* cr) { cage(cr, 250, cageH, false); });
        add(r, dir + "cageFront.png", 250, cageH, 1.5, [cageH](cairo_t* cr) { cage(cr, 250, cageH, true); });
        add(r, dir + "compass.png", 60, 60, 3, [](cairo_t* cr) { compass(cr, 60); });
        add(r, dir + "map.png", 73, 40, 3, [](cairo_t* cr) { map(cr, 73, 40); });
        const double arrows[] = {98, 122, 129};
        for (int i = 0; i < 3; ++i) {
            // The lambda captures this width by value, since the array lives only for one pass of
            // the level loop.
            double w = arrows[i];
            add(r, dir + "silverArrow" + std::to_string(i + 1) + ".png", w, 34, 2,
                [w](cairo_t* cr) { silverArrow(cr, w, 34); });
        }
        for (int i = 1; i <= 3; ++i) {
            // The first file has no number: the names are miniMapCompass.png, miniMapCompass2.png
            // and miniMapCompass3.png. The same i chooses where the rose stands.
            add(r, dir + "miniMapCompass" + (i == 1 ? std::string() : std::to_string(i)) + ".png", 300, 150,
                1, [i](cairo_t* cr) { miniMapCompass(cr, i); });
        }
    }
    add(r, "levels/level9/portalLock.png", 270, 270, 1, [](cairo_t* cr) {
        circle(cr, 135, 135, 130);
        fillRadial(cr, 135, 135, 130, {{0, hex("#8a2a2a")}, {1, hex("#3a0a10")}});
        stroke(cr, ink::outline, 8);
        for (int i = 0; i < 8; ++i) {
            double a = i * M_PI / 4;
            // Each spoke gets its own path, so that stroking one does not stroke the earlier ones
            // again.
            cairo_new_path(cr);
            cairo_move_to(cr, 135 + 40 * std::cos(a), 135 + 40 * std::sin(a));
            cairo_line_to(cr, 135 + 118 * std::cos(a), 135 + 118 * std::sin(a));
            stroke(cr, ink::steel, 10);
        }
        // Drawn after the spokes, which start at this same radius of 40, so the hub and its
        // outline cover their inner ends.
        circle(cr, 135, 135, 40);
        fill(cr, ink::gold);
        stroke(cr, ink::outline, 5);
    });
    add(r, "levels/level9/redWheel1.png", 34, 34, 4, [](cairo_t* cr) {
        circle(cr, 17, 17, 15.5);
        fill(cr, hex("#2a1010"));
        stroke(cr, ink::outline, 1.5);
        circle(cr, 17, 17, 10);
        fillRadial(cr, 14, 14, 12, {{0, hex("#ff8a8a")}, {1, ink::red}});
        stroke(cr, ink::outline, 1.2);
        star(cr, 17, 17, 7, 3, 5);
        fill(cr, ink::yellow);
    });
    add(r, "levels/level18/chainWheelEmpty.png", 34, 34, 4, [](cairo_t* cr) { chainWheel(cr, 34, false); });
    add(r, "levels/level18/chainWheelFull.png", 34, 34, 4, [](cairo_t* cr) { chainWheel(cr, 34, true); });
    add(r, "levels/level18/doorLock.png", 170, 91, 2, [](cairo_t* cr) {
        roundRect(cr, 3, 3, 164, 85, 10);
        fillLinear(cr, 0, 3, 0, 88, {{0, ink::steel}, {1, hex("#4a5060")}});
        stroke(cr, ink::outline, 4);
        // The rivets mirror each other across the plate: 150 is 170 - 20 and 73 is 91 - 18.
        for (double x : {20.0, 150.0})
            for (double y : {18.0, 73.0}) {
                circle(cr, x, y, 5);
                fill(cr, ink::grey);
                stroke(cr, ink::outline, 1.5);
            }
        circle(cr, 85, 45, 22);
        fill(cr, ink::gold);
        stroke(cr, ink::outline, 3);
        // The keyhole's round top and the slot below it span y = 34 to 56, which centres the whole
        // on the gold disc at y = 45.
        circle(cr, 85, 40, 6);
        fill(cr, ink::outline);
        cairo_new_path(cr);
        cairo_rectangle(cr, 82, 40, 6, 16);
        fill(cr, ink::outline);
    });
    add(r, "levels/level18/goldBall.png", 196, 196, 1.3, [](cairo_t* cr) {
        circle(cr, 98, 98, 94);
        // The gradient's centre lies up and left of the ball's, so the dark gold gathers at the
        // lower right. The white ellipse sits on that same lit side.
        fillRadial(cr, 76, 70, 110, {{0, hex("#fff8c8")}, {0.5, ink::gold}, {1, ink::goldDark}});
        stroke(cr, ink::outline, 5);
        ellipse(cr, 70, 60, 26, 14);
        fill(cr, withAlpha(ink::white, 0.6));
    });
    add(r, "levels/level18/steelBall.png", 12, 12, 4, [](cairo_t* cr) {
        circle(cr, 6, 6, 5.2);
        fillRadial(cr, 4.5, 4.5, 6, {{0, ink::white}, {1, ink::grey}});
        stroke(cr, ink::outline, 1);
    });
    add(r, "levels/level18/itemFrame.png", 138, 100, 2, [](cairo_t* cr) {
        roundRect(cr, 3, 3, 132, 94, 10);
        fill(cr, withAlpha(hex("#2a1a10"), 0.7));
        stroke(cr, ink::outline, 7);
        // The gold goes over the wider dark stroke on the same path, leaving 1.5 units of outline
        // on either side.
        stroke(cr, ink::gold, 4);
    });
    add(r, "levels/level18/ballRope.png", 240, 120, 2, [](cairo_t* cr) {
        cairo_new_path(cr);
        cairo_move_to(cr, 10, 10);
        // The control points lie below the 120-high picture, but the curve only sags to y = 100 at
        // its middle. With half the stroke's width that makes 106, so the rope still fits.
        cairo_curve_to(cr, 60, 130, 180, 130, 230, 10);
        stroke(cr, ink::outline, 12);
        cairo_set_dash(cr, (const double[]){10, 6}, 2, 0);
        stroke(cr, hex("#c8a060"), 7);
        // Back to solid lines, or the outlines of the end rings would be dashed. The rings come
        // last to cover the rope's cut ends.
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_new_path(cr);
        for (double x : {10.0, 230.0}) {
            circle(cr, x, 10, 8);
            fill(cr, ink::steel);
            stroke(cr, ink::outline, 2);
        }
    });
}

}  // namespace assets::recipes
