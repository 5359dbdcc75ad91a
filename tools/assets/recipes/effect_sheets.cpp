// Animated sheets of flames, fireballs, smoke, water and the boost overlay, in the frame layouts
// the game reads them with.
#include <cmath>
#include <string>

#include "tools/assets/recipes/recipes.hpp"
#include "tools/assets/src/paint.hpp"

namespace assets::recipes {

namespace {

// Paints the frames of the game's animated effects with cairo and registers each set as a sprite
// sheet. addEffectSheets gives the registry a cell size, a frame count, a sheet size and a
// callback; the callback takes a frame number counted from 0, turns it into a phase where it needs
// one, and paints one cell. The flames, the fireball and the flame wheels are all built from the
// same tongue shape. No state passes from one frame to the next, so a picture depends on its frame
// number alone.
constexpr const char* kRecipe = "tools/assets/recipes/effect_sheets.cpp";

// One flame tongue rising from (cx, base), swaying with `phase` (0..1 over the loop).
void tongue(cairo_t* cr, double cx, double base, double w, double h, double phase, Rgba outer, Rgba inner) {
    // The phase feeds only this sine, so callers may pass values above 1: 1.25 leans the tip
    // exactly as 0.25 does, by a quarter of w.
    double sway = std::sin(phase * 2 * M_PI) * w * 0.25;
    // k shrinks the outline towards its foot at (cx, base), but the sway is not scaled, so the
    // inner flame at 0.55 leans as far sideways as the outer one.
    auto shape = [&](double k) {
        cairo_new_path(cr);
        cairo_move_to(cr, cx - w * k / 2, base);
        cairo_curve_to(cr, cx - w * k * 0.6, base - h * k * 0.5, cx + sway - w * k * 0.1, base - h * k * 0.7,
                       cx + sway, base - h * k);
        cairo_curve_to(cr, cx + sway + w * k * 0.2, base - h * k * 0.6, cx + w * k * 0.6, base - h * k * 0.4,
                       cx + w * k / 2, base);
        cairo_close_path(cr);
    };
    shape(1);
    fill(cr, outer);
    stroke(cr, withAlpha(darker(outer, 0.4), outer.a), std::max(1.0, w * 0.05));
    shape(0.55);
    fill(cr, inner);
    cairo_new_path(cr);
}

// Three overlapping tongues stand at 0.32, 0.50 and 0.68 of the width, about a third of a loop
// apart. Their heights swing between 0.30 and 0.80 of h, which is 38.4 to 102.4 in a 128 cell.
void flameFrame(cairo_t* cr, double w, double h, double phase, Rgba outer, Rgba inner) {
    for (int k = 0; k < 3; ++k) {
        double p = phase + k * 0.33;
        double hh = h * (0.55 + 0.25 * std::sin(p * 2 * M_PI + k));
        tongue(cr, w * (0.32 + 0.18 * k), h * 0.95, w * 0.42, hh, p, outer, inner);
    }
}

// The tongues go down first so that the core hides their roots: they start 0.05 s from the centre,
// well inside the core's radius of 0.2 s.
void fireBall(cairo_t* cr, double s, double phase, Rgba outer, Rgba inner) {
    const double c = s / 2;
    // Trailing flames streaming to the left, a glowing core in front.
    for (int k = 0; k < 6; ++k) {
        // The tongues fan out around M_PI, which points left: k = 0 gives M_PI - 0.7 and k = 5
        // gives M_PI + 0.7, before a wobble of at most 0.08.
        double a = M_PI + (k - 2.5) * 0.28 + 0.08 * std::sin((phase + k * 0.2) * 2 * M_PI);
        // The length pulses twice per loop. The factor on phase has to stay a whole number, or the
        // last frame would not lead back into the first.
        double len = s * (0.3 + 0.12 * std::sin((phase * 2 + k * 0.37) * 2 * M_PI));
        cairo_save(cr);
        cairo_translate(cr, c, c);
        // A tongue grows towards negative y, so a quarter turn is added to make it point along
        // angle a.
        cairo_rotate(cr, a + M_PI / 2);
        tongue(cr, 0, -s * 0.05, s * 0.22, len + s * 0.15, phase + k * 0.17, withAlpha(outer, 0.9), inner);
        cairo_restore(cr);
    }
    circle(cr, c, c, s * 0.2);
    fillRadial(cr, c - s * 0.05, c - s * 0.05, s * 0.22, {{0, ink::white}, {0.45, inner}, {1, outer}});
    stroke(cr, darker(outer, 0.4), s * 0.015);
}

// The boost overlay, drawn beneath the body so that only its rim shows round the car: frames 1-4 the surge
// igniting, 5-7 (the looping "boosting") at full power with flickering flame tongues, 8 dying and 9 the blank
// idle "noBoost"; 10-18 the same streaming the other way, ending blank too.
void boostFrame(cairo_t* cr, int f) {
    // These must equal the cell size given for playerSpriteBlank.png in addEffectSheets.
    const double fw = 50, fh = 42.5;
    const bool reverse = f >= 9;
    const int k = reverse ? f - 9 : f;  // 0..8
    // The blank frames, f = 8 and f = 17, leave before cairo_save, so no restore is owed.
    if (k == 8) return;
    // For k = 0 to 8 the power runs 0.45, 0.6, 0.75, 0.9, then 1.0 three times, then 0.35; the
    // blank k = 8 has already returned.
    const double power = k < 4 ? 0.45 + 0.15 * k : k < 7 ? 1.0 : 0.35;
    const double flicker = 0.85 + 0.15 * std::sin(k * 2.1);
    cairo_save(cr);
    if (reverse) {
        // Maps x to 50 - x, so everything below is written for one direction only.
        cairo_translate(cr, fw, 0);
        cairo_scale(cr, -1, 1);
    }
    const double cx = fw / 2, cy = fh / 2;
    ellipse(cr, cx, cy, fw / 2 - 0.5, (fh / 2 - 0.5) * (0.6 + 0.4 * power));
    fillRadial(cr, cx, cy, fw / 2,
               {{0, withAlpha(ink::white, 0.9 * power)},
                {0.45, withAlpha(ink::cyan, 0.75 * power)},
                {0.8, withAlpha(ink::blue, 0.35 * power)},
                {1, withAlpha(ink::blue, 0)}});
    cairo_new_path(cr);
    // Flame tongues licking back off the top and bottom rims, each with a white core.
    for (int side = -1; side <= 1; side += 2) {
        for (int t = 0; t < 3; ++t) {
            // The remainder hands the lengths 15, 19 and 23 (before power and flicker) round the
            // three tongues, so each tongue changes length from frame to frame.
            double x0 = fw * (0.72 - 0.2 * t), len = fw * (0.3 + 0.08 * ((t + k) % 3)) * power * flicker;
            double y0 = cy + side * fh * (0.24 + 0.04 * t), bulge = side * fh * 0.09 * power;
            for (int layer = 0; layer < 2; ++layer) {
                double s = layer ? 0.55 : 1.0;
                cairo_new_path(cr);
                cairo_move_to(cr, x0, y0 - side * 1.5);
                cairo_curve_to(cr, x0 - len * 0.3 * s, y0 + bulge * s, x0 - len * 0.7 * s, y0 + bulge * s,
                               x0 - len * s, y0);
                cairo_curve_to(cr, x0 - len * 0.6 * s, y0 - side * 1, x0 - len * 0.3 * s, y0 - side * 2.5, x0,
                               y0 - side * 1.5);
                cairo_close_path(cr);
                fill(cr, layer ? withAlpha(ink::white, 0.85 * power) : withAlpha(ink::cyan, 0.8 * power));
            }
        }
    }
    // Speed streaks trailing backwards.
    cairo_new_path(cr);
    for (int i = 0; i < 5; ++i) {
        double y = fh * (0.2 + 0.15 * i);
        // The remainder is 0 to 3, so a streak has 0.6 to 1.0 of the full length, and adding k
        // reshuffles the lengths each frame.
        double len = fw * 0.45 * power * flicker * (0.6 + 0.4 * ((i * 3 + k) % 4) / 3.0);
        cairo_move_to(cr, fw * 0.5, y);
        cairo_line_to(cr, fw * 0.5 - len, y);
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    stroke(cr, withAlpha(ink::white, 0.8 * power), 1.6);
    cairo_new_path(cr);
    cairo_restore(cr);
}

// Falling water: bands of light and dark blue sliding down by `phase`, white foam at the foot.
void waterFrame(cairo_t* cr, double w, double h, double phase) {
    // The blue column stands still; the movement comes from the white streaks and the pulsing
    // foam.
    cairo_rectangle(cr, w * 0.1, 0, w * 0.8, h);
    fillLinear(cr, 0, 0, w, 0,
               {{0, withAlpha(hex("#2a7ad8"), 0.85)},
                {0.5, withAlpha(hex("#5ac0ff"), 0.9)},
                {1, withAlpha(hex("#2a7ad8"), 0.85)}});
    cairo_new_path(cr);
    // The fixed seed gives every frame the same 14 streaks, so that phase alone moves them. A seed
    // that varied by frame would make them jump about.
    Rng rng(7);
    for (int i = 0; i < 14; ++i) {
        double x = w * (0.14 + 0.72 * rng.uniform());
        double len = h * rng.uniform(0.1, 0.25);
        // Wrapping over h + len and then subtracting len keeps y between -len and h, so a streak
        // slides in from above the top edge instead of popping up whole.
        double y = std::fmod(rng.uniform(0, h) + phase * h, h + len) - len;
        roundRect(cr, x, y, w * 0.03, len, w * 0.015);
        fill(cr, withAlpha(ink::white, 0.45));
    }
    for (int i = 0; i < 7; ++i) {
        double x = w * (0.15 + i * 0.12);
        circle(cr, x, h * 0.96, w * (0.07 + 0.02 * std::sin(phase * 2 * M_PI + i)));
        fill(cr, withAlpha(ink::white, 0.85));
    }
}

void smokeFrame(cairo_t* cr, double w, double h, double phase) {
    for (int i = 0; i < 7; ++i) {
        // The seven puffs are spread evenly over one life from 0 to 1. At phase 0.5 puff 4 is at
        // 0.5 + 0.571 = 1.071, which wraps to 0.071, near the bottom again.
        double t = std::fmod(phase + i / 7.0, 1.0);
        double y = h * (0.95 - 0.8 * t);
        double x = w * 0.5 + std::sin((t + i) * 3) * w * 0.12;
        circle(cr, x, y, w * (0.12 + 0.22 * t));
        // Opacity falls to 0 as t nears 1, so a puff has faded out before it wraps back to the
        // bottom.
        fill(cr, withAlpha(hex("#c8ccd6"), 0.55 * (1 - t)));
    }
}

// The mini-game ball: frames 1-20 one full roll, 21-23 a squash on impact.
void ballFrame(cairo_t* cr, int f) {
    const double c = 15.5;
    cairo_save(cr);
    cairo_translate(cr, c, c);
    // f = 20, 21 and 22 widen the ball by 1.1, 1.15 and 1.2 and flatten it to 0.9, 0.85 and 0.8.
    // Scaling before the rotation keeps the squash upright whatever the roll.
    if (f >= 20) cairo_scale(cr, 1.1 + 0.05 * (f - 20), 0.9 - 0.05 * (f - 20));
    circle(cr, 0, 0, 13.5);
    fillRadial(cr, -4, -4, 16, {{0, hex("#fff6b0")}, {1, ink::orange}});
    stroke(cr, ink::outline, 1.5);
    // One frame turns the seams by 18 degrees. The disc is painted before this, so its highlight
    // stays at the upper left while the seams roll.
    cairo_rotate(cr, f * 2 * M_PI / 20);
    cairo_new_path(cr);
    cairo_move_to(cr, -13, 0);
    cairo_line_to(cr, 13, 0);
    cairo_move_to(cr, 0, -13);
    cairo_line_to(cr, 0, 13);
    stroke(cr, withAlpha(ink::outline, 0.6), 1.5);
    cairo_restore(cr);
}

}  // namespace

// The numbers in each entry are cell width, cell height, frame count, sheet width and sheet
// height, and the cells must fit the sheet: 150 / 50 = 3 columns by 255 / 42.5 = 6 rows hold the
// 18 boost frames.
void addEffectSheets(Registry& r) {
    r.add(Registry::sheet("images/playerSpriteBlank.png", {50, 42.5, 18, 150, 255}, kRecipe, boostFrame));
    r.add(
        Registry::sheet("images/flameSprite.png", {128, 128, 32, 1024, 512}, kRecipe, [](cairo_t* cr, int f) {
            // Dividing by the frame count ends the loop at 31/32; a phase of 1 would only repeat
            // frame 0.
            flameFrame(cr, 128, 128, f / 32.0, withAlpha(ink::orange, 0.95), withAlpha(ink::yellow, 0.95));
        }));
    r.add(Registry::sheet(
        "images/fireBallSprite.png", {256, 256, 32, 2048, 1024}, kRecipe,
        [](cairo_t* cr, int f) { fireBall(cr, 256, f / 32.0, withAlpha(ink::red, 0.95), ink::yellow); }));
    // Flame wheels: red for wheel 8, blue for wheel 14, white for wheel 20.
    const std::pair<int, std::pair<Rgba, Rgba>> flameWheels[] = {
        {2, {ink::red, ink::yellow}}, {3, {ink::blue, ink::cyan}}, {4, {hex("#b8c4d8"), ink::white}}};
    for (const auto& [n, colours] : flameWheels) {
        auto [outer, inner] = colours;
        r.add(Registry::sheet("images/flameSkullSprite" + std::to_string(n) + ".png", {44, 44, 25, 220, 220},
                              kRecipe, [outer, inner](cairo_t* cr, int f) {
                                  double p = f / 25.0;
                                  for (int k = 0; k < 8; ++k) {
                                      // Eight tongues stand 45 degrees apart and the wheel makes
                                      // one whole turn in 25 frames, 14.4 degrees a frame.
                                      double a = k * M_PI / 4 + p * 2 * M_PI;
                                      cairo_save(cr);
                                      cairo_translate(cr, 22, 22);
                                      cairo_rotate(cr, a);
                                      tongue(cr, 0, -14, 9, 8 + 3 * std::sin((p + k * 0.3) * 4 * M_PI),
                                             p + k * 0.1, withAlpha(outer, 0.9), withAlpha(inner, 0.9));
                                      cairo_restore(cr);
                                  }
                              }));
    }
    r.add(Registry::sheet("images/smoke5Sprite.png", {128, 256, 32, 1024, 1024}, kRecipe,
                          [](cairo_t* cr, int f) { smokeFrame(cr, 128, 256, f / 32.0); }));
    // The 5 by 5 grid has 25 cells for 23 frames, so two cells have no frame.
    r.add(Registry::sheet("images/quorBallSprite.png", {31, 31, 23, 155, 155}, kRecipe, ballFrame));
    r.add(Registry::sheet("levels/level15/waterFallSprite.png", {512, 1024, 32, 4096, 4096}, kRecipe,
                          [](cairo_t* cr, int f) { waterFrame(cr, 512, 1024, f / 32.0); }));
}

}  // namespace assets::recipes
