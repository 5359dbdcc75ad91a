// Enemies and bosses as animated sheets: the flying skull, the ghost, the bat, the level-9 warthog,
// the ice golem and the three sheets of the Apex boss, each frame posed for its sequence.
#include <cmath>
#include <string>

#include "tools/assets/recipes/recipes.hpp"
#include "tools/assets/src/paint.hpp"

namespace assets::recipes {

namespace {

// Draws animated sprite sheets one frame at a time. Each drawing function works out its whole pose
// from the frame index, or for apexBoss from a phase and a mood, so no state passes from frame to
// frame and frames could be drawn in any order. addCreatures at the end ties each function to an
// output path and a sheet layout. The index f counts from 0, while the frame ranges in the
// comments count from 1, so "frames 6-10" is tested as f >= 5 && f < 10. Shapes are painted back
// to front, and each function that moves the origin restores the cairo state before it returns.
constexpr const char* kRecipe = "tools/assets/recipes/creatures.cpp";

// One full sine cycle per unit of t, from -1 to 1, so a motion loops without a jump when its
// frames divide t evenly: f / 3.0 gives 0, 0.87, -0.87 and then 0 again. The y axis points down,
// so a positive value added to y moves a shape lower.
double wave(double t) {
    return std::sin(t * 2 * M_PI);
}

// Draws a pair mirrored about cx, each eye gap away from it. Crossed eyes are two outline-coloured
// strokes, so c has no effect on them. Line widths scale with r, which keeps small and large eyes
// in proportion.
void eyes(cairo_t* cr, double cx, double cy, double gap, double r, Rgba c, bool crossed) {
    for (double s : {-1.0, 1.0}) {
        double x = cx + s * gap;
        if (crossed) {
            // The paint helpers are called in turn on one path, so a shape outlives its own fill
            // or stroke. Without a fresh path, the shape drawn before would be stroked again with
            // the cross.
            cairo_new_path(cr);
            cairo_move_to(cr, x - r, cy - r);
            cairo_line_to(cr, x + r, cy + r);
            cairo_move_to(cr, x + r, cy - r);
            cairo_line_to(cr, x - r, cy + r);
            stroke(cr, ink::outline, r * 0.6);
        } else {
            circle(cr, x, cy, r);
            fill(cr, c);
            stroke(cr, ink::outline, r * 0.25);
        }
    }
    // Leaves no eye shape behind for a caller that goes on with bare cairo_move_to and
    // cairo_line_to calls.
    cairo_new_path(cr);
}

// Skull: frames 1-3 fly, 4-5 wind up, 6-10 attack, 11-14 break apart, 15 gone.
void skullFrame(cairo_t* cr, int f) {
    const double s = 75;
    double bob = wave(f / 3.0) * 3;
    // Full strength at f = 10, then 0.75, 0.5, 0.25 and 0 at f = 14, which gives the empty last
    // frame. Each colour below is multiplied by this, so a new part must use it too or it would
    // stay visible there.
    double alpha = f >= 10 ? std::max(0.0, 1 - (f - 10) / 4.0) : 1;
    bool attack = f >= 5 && f < 10;
    cairo_save(cr);
    cairo_translate(cr, s / 2, s / 2 + bob);
    // The origin is already at the skull's middle, so it spins in place, from 0.35 radians at f =
    // 10 to 1.75 at f = 14.
    if (f >= 10) cairo_rotate(cr, (f - 9) * 0.35);
    // Flame hair behind.
    for (int k = 0; k < 3; ++k) {
        cairo_new_path(cr);
        double x = -12 + k * 12;
        cairo_move_to(cr, x - 8, -12);
        // Adding k shifts each lock by a third of the cycle, so the three flicker in turn instead
        // of together.
        cairo_curve_to(cr, x - 6, -26, x + 2, -30 - 4 * wave((f + k) / 3.0), x + 4, -36);
        cairo_curve_to(cr, x + 6, -24, x + 8, -20, x + 8, -12);
        cairo_close_path(cr);
        fill(cr, withAlpha(attack ? ink::red : ink::orange, 0.9 * alpha));
    }
    ellipse(cr, 0, -2, 21, 19);
    fill(cr, withAlpha(hex("#f4f0e6"), alpha));
    stroke(cr, withAlpha(ink::outline, alpha), 2.5);
    // The jaw's top edge stays at y = 10 and only its height grows, so the mouth opens downwards
    // during the attack.
    roundRect(cr, -11, 10, 22, attack ? 14 : 9, 4);
    fill(cr, withAlpha(hex("#e6e0d2"), alpha));
    stroke(cr, withAlpha(ink::outline, alpha), 2);
    eyes(cr, 0, -3, 8, 5.5, withAlpha(attack ? ink::red : ink::outline, alpha), false);
    cairo_restore(cr);
}

// Ghost: frames 1-7 fade away, 8-13 drift, 14 between, 15-20 idle sway, 21 blank.
void ghostFrame(cairo_t* cr, int f) {
    const double w = 100, h = 126;
    if (f == 20) return;
    // Falls from 1 at f = 0 to about 0.14 at f = 6, and the later poses hold a slightly
    // see-through 0.9.
    double alpha = f < 7 ? 1 - f / 7.0 : 0.9;
    // One sway takes six frames, f = 7 to 12, so f = 13 is back at the centre. From f = 14 the
    // lift joins in with the same period but a sixth of a cycle behind, so the ghost floats round
    // a small oval.
    double sway = f >= 7 ? wave((f - 7) / 6.0) * 4 : 0;
    double lift = f >= 14 ? wave((f - 14) / 6.0) * 4 : 0;
    cairo_save(cr);
    cairo_translate(cr, w / 2 + sway, h / 2 + lift);
    // Flattens the ghost as it fades: at f = 6 it is 1.3 times as wide and 0.7 times as tall.
    if (f < 7) cairo_scale(cr, 1 + f * 0.05, 1 - f * 0.05);
    cairo_new_path(cr);
    cairo_move_to(cr, -36, 50);
    cairo_line_to(cr, -36, -20);
    cairo_curve_to(cr, -36, -62, 36, -62, 36, -20);
    cairo_line_to(cr, 36, 50);
    // The hem runs right to left in four scallops of 18 units, ending at x = 18, 0, -18 and -36.
    // The last one lands on the path's starting point, so a change of count or width has to keep
    // the total at 72.
    for (int i = 0; i < 4; ++i) {
        double x = 36 - (i + 1) * 18;
        cairo_curve_to(cr, x + 13, 40 + 6 * wave((f + i) / 6.0), x + 5, 40, x, 50);
    }
    cairo_close_path(cr);
    fillLinear(cr, 0, -60, 0, 50,
               {{0, withAlpha(ink::white, alpha)}, {1, withAlpha(hex("#c8d8ff"), alpha * 0.8)}});
    stroke(cr, withAlpha(ink::outline, alpha), 3);
    // A sheen down the left side, little waving arms, shiny eyes, blushing cheeks and an "o" mouth.
    ellipse(cr, -22, -26, 5, 12);
    fill(cr, withAlpha(ink::white, alpha * 0.8));
    // (The arms are tucked in while it fades, where the frame is scaled up and would cut them.)
    for (double side : {-1.0, 1.0}) {
        if (f < 7) break;
        // Three frames are half of the six-frame cycle, so one arm rises while the other drops.
        double wv = wave((f + (side > 0 ? 3 : 0)) / 6.0) * 4;
        cairo_new_path(cr);
        cairo_move_to(cr, side * 34, -2);
        cairo_curve_to(cr, side * 42, -6 + wv, side * 45, 4 + wv, side * 41, 10 + wv);
        cairo_curve_to(cr, side * 40, 12, side * 36, 10, side * 34, 10);
        fill(cr, withAlpha(ink::white, alpha));
        stroke(cr, withAlpha(ink::outline, alpha), 2.5);
    }
    for (double x : {-12.0, 12.0}) {
        ellipse(cr, x, -18, 6, 9);
        fill(cr, withAlpha(ink::outline, alpha));
        // The glint is offset by +2 on both eyes rather than mirrored, so both seem lit from the
        // same side.
        circle(cr, x + 2, -22, 2.2);
        fill(cr, withAlpha(ink::white, alpha));
        ellipse(cr, x * 1.7, -4, 5, 3);
        fill(cr, withAlpha(hex("#ff9ab8"), alpha * 0.6));
    }
    ellipse(cr, 0, 6, 8, f >= 14 ? 4 : 7);
    fill(cr, withAlpha(ink::outline, alpha));
    cairo_restore(cr);
}

// Bat: frames 1-6 fall, 7-10 flap.
void batFrame(cairo_t* cr, int f) {
    const double w = 100, h = 65;
    bool dying = f < 6;
    // A falling bat holds its wings almost still. The flapping frames give 0, 1, 0 and -1, which
    // puts the wing tips at y = -4, -18, -4 and 10.
    double flap = dying ? 0.2 : wave((f - 6) / 4.0);
    cairo_save(cr);
    // Each falling frame sinks 2.5 units and turns half a radian further, so f = 5 is 12.5 lower
    // and turned by 2.5 radians. The move comes before the rotation, which keeps the drop
    // vertical.
    cairo_translate(cr, w / 2, h / 2 + (dying ? f * 2.5 : 0));
    if (dying) cairo_rotate(cr, f * 0.5);
    for (double s : {-1.0, 1.0}) {
        cairo_new_path(cr);
        cairo_move_to(cr, s * 8, -4);
        cairo_curve_to(cr, s * 24, -20 - 10 * flap, s * 40, -16 - 14 * flap, s * 46, -4 - 14 * flap);
        cairo_curve_to(cr, s * 38, 0, s * 34, 4 - 4 * flap, s * 28, 2);
        cairo_curve_to(cr, s * 22, 8, s * 14, 4, s * 8, 6);
        cairo_close_path(cr);
        fill(cr, hex("#6a3aa8"));
        stroke(cr, ink::outline, 2);
    }
    ellipse(cr, 0, 2, 11, 13);
    fill(cr, hex("#4a2a78"));
    stroke(cr, ink::outline, 2);
    polygon(cr, {{-8, -8}, {-5, -18}, {-2, -9}});
    fill(cr, hex("#4a2a78"));
    stroke(cr, ink::outline, 1.5);
    polygon(cr, {{8, -8}, {5, -18}, {2, -9}});
    fill(cr, hex("#4a2a78"));
    stroke(cr, ink::outline, 1.5);
    eyes(cr, 0, -1, 4.5, 2.6, ink::yellow, dying);
    cairo_restore(cr);
}

// The warthog boss of level 9, standing on its hind legs and facing right: 1-13 breathing, 14 wind-up,
// 15-39 breathing fire, 40-42 stunned with stars round its head.
void warthogFrame(cairo_t* cr, int f) {
    // Thirteen frames make one breath. The cycle runs on through the fire frames and is back at
    // zero at f = 39, so the stunned pose starts from the resting shape.
    double breath = wave(f / 13.0);
    bool fire = f >= 14 && f < 39, stunned = f >= 39;
    // Runs from 0 at f = 14 to 0.96 at f = 38 and drives the size of the flame.
    double fireT = fire ? (f - 14) / 25.0 : 0;
    const Rgba hide = hex("#b87a4a"), hideDark = hex("#7a4a2a"), hoof = hex("#3a2a22"), mane = hex("#3a2414");
    cairo_save(cr);
    // Legs and hooves.
    for (double x : {36.0, 58.0}) {
        roundRect(cr, x - 8, 104, 16, 30, 6);
        fillLinear(cr, 0, 104, 0, 134, {{0, hide}, {1, hideDark}});
        stroke(cr, ink::outline, 2.2);
        roundRect(cr, x - 9, 130, 18, 9, 3);
        fill(cr, hoof);
        stroke(cr, ink::outline, 2);
    }
    // Body with a pale belly and a spiky mane down the back.
    for (int i = 0; i < 6; ++i) {
        double y = 34 + i * 11;
        // Odd spikes reach three units further out, for a ragged edge. Their bases at x = 28 lie
        // under the body or head painted later, so only the points show.
        polygon(cr, {{28, y}, {14.0 - (i % 2) * 3, y + 5 + breath}, {28, y + 10}});
        fill(cr, mane);
        stroke(cr, ink::outline, 1.5);
    }
    ellipse(cr, 47, 82, 28, 30 + breath * 1.2);
    fillLinear(cr, 0, 52, 0, 112, {{0, lighter(hide, 0.15)}, {1, hideDark}});
    stroke(cr, ink::outline, 2.5);
    ellipse(cr, 53, 88, 15, 19 + breath);
    fill(cr, hex("#e8c09a"));
    stroke(cr, withAlpha(ink::outline, 0.6), 1.5);
    // Arms: the near one swings forward when it breathes fire.
    double reach = fire ? 6 : 0;
    cairo_new_path(cr);
    cairo_move_to(cr, 52, 68);
    cairo_curve_to(cr, 66 + reach, 72, 70 + reach, 84, 66 + reach, 94);
    // The same path is stroked twice: the 11-wide outline first, then the 7.5-wide hide over it,
    // leaving a rim of 1.75 on each side. The reverse order would hide the arm's colour.
    stroke(cr, ink::outline, 11);
    stroke(cr, hide, 7.5);
    circle(cr, 66 + reach, 95, 5.5);
    fill(cr, hoof);
    stroke(cr, ink::outline, 1.8);
    // Head: ears, brow, snout, tusks, eyes.
    polygon(cr, {{36, 24}, {30, 6}, {46, 18}});
    fill(cr, hideDark);
    stroke(cr, ink::outline, 2);
    ellipse(cr, 52, 40, 24, 20);
    fillLinear(cr, 0, 20, 0, 60, {{0, lighter(hide, 0.2)}, {1, hide}});
    stroke(cr, ink::outline, 2.5);
    // This ear comes after the head and overlaps it, while the other was painted before and is
    // partly covered, which gives the head depth.
    polygon(cr, {{56, 22}, {58, 4}, {68, 20}});
    fill(cr, hide);
    stroke(cr, ink::outline, 2);
    polygon(cr, {{58, 18}, {59, 10}, {64, 18}});
    fill(cr, hex("#e8a8a0"));
    ellipse(cr, 76, 47, 12, 10);
    fill(cr, hex("#f0b0a8"));
    stroke(cr, ink::outline, 2.2);
    for (double y : {43.5, 50.5}) {
        ellipse(cr, 84, y, 1.6, 2.4);
        fill(cr, ink::outline);
    }
    for (double x : {66.0, 74.0}) {
        cairo_new_path(cr);
        cairo_move_to(cr, x, 55);
        cairo_curve_to(cr, x + 2, 62, x + 8, 60, x + 8, 50);
        stroke(cr, ink::outline, 5);
        stroke(cr, hex("#fff6e0"), 3);
    }
    cairo_new_path(cr);
    eyes(cr, 58, 34, 6, 3.4, stunned ? ink::white : ink::red, stunned);
    cairo_new_path(cr);
    // Both ends of the brow sit two units lower when stunned, so it drops without changing its
    // slope.
    cairo_move_to(cr, 50, 27 + (stunned ? 2 : 0));
    cairo_line_to(cr, 66, 30 - (stunned ? 0 : 2));
    stroke(cr, ink::outline, 2.5);
    cairo_new_path(cr);
    if (fire) {
        // The flame swells and dies back over the breath; an orange tongue round a yellow core.
        double len = 6 + 14 * std::sin(fireT * M_PI), spread = 4 + 10 * std::sin(fireT * M_PI);
        for (int layer = 0; layer < 2; ++layer) {
            // The second layer is the same shape at 0.6 of the size, painted over the first, so it
            // becomes the core. Only the outer layer gets an edge line.
            double k = layer ? 0.6 : 1.0;
            cairo_new_path(cr);
            cairo_move_to(cr, 86, 47 - 3 * k);
            cairo_curve_to(cr, 90, 47 - spread * k, 92 + len * k, 47 - spread * k, 97, 47 - spread * 0.6 * k);
            cairo_line_to(cr, 97, 47 + spread * 1.2 * k);
            cairo_curve_to(cr, 92 + len * k, 47 + spread * 1.4 * k, 90, 47 + spread * k, 86, 47 + 3 * k);
            cairo_close_path(cr);
            fill(cr, layer ? withAlpha(ink::yellow, 0.95) : withAlpha(ink::orange, 0.95));
            if (!layer) stroke(cr, withAlpha(hex("#a83a10"), 0.9), 1.5);
        }
    }
    if (stunned) {
        for (int i = 0; i < 3; ++i) {
            // The stars sit a third of a turn apart and move 0.7 radians per frame. Their path is
            // 20 wide but only 5 high, so it looks like a ring seen from the side.
            double a = (f - 39) * 0.7 + i * 2 * M_PI / 3;
            star(cr, 52 + 20 * std::cos(a), 14 + 5 * std::sin(a), 4.5, 2, 5);
            fill(cr, ink::yellow);
            stroke(cr, ink::outline, 1);
        }
    }
    cairo_new_path(cr);
    cairo_restore(cr);
}

// The ice golem: nine frames of one walking stride.
void golemFrame(cairo_t* cr, int f) {
    const double w = 339;
    // Divided by the frame count, so the ninth frame stops one step short of the first and the
    // walk loops without a repeated pose.
    double t = f / 9.0;
    double stride = wave(t) * 28;
    const Rgba ice = hex("#a8e4ff"), deep = hex("#4aa8e0");
    // Draws one slab of ice centred on (x, y) and turned about its own middle. The save and
    // restore keep that turn from reaching the next block.
    auto block = [&](double x, double y, double bw, double bh, double rot) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, rot);
        roundRect(cr, -bw / 2, -bh / 2, bw, bh, 10);
        fillLinear(cr, 0, -bh / 2, 0, bh / 2, {{0, lighter(ice, 0.4)}, {1, deep}});
        stroke(cr, ink::outline, 5);
        cairo_new_path(cr);
        cairo_move_to(cr, -bw * 0.3, -bh * 0.2);
        cairo_line_to(cr, bw * 0.1, bh * 0.1);
        stroke(cr, withAlpha(ink::white, 0.7), 3);
        cairo_restore(cr);
    };
    // The absolute value lifts the body twice per stride, once for each swing of the legs, and the
    // minus sign makes the movement upwards.
    double bob = std::fabs(wave(t)) * -6;
    // The legs mirror each other: a positive stride brings them together and a negative one
    // spreads them. They are painted before the torso, which covers their tops.
    block(w / 2 - 40 + stride, 240, 60, 110, stride * 0.01);
    block(w / 2 + 40 - stride, 240, 60, 110, -stride * 0.01);
    block(w / 2, 150 + bob, 190, 130, 0);
    block(w / 2 - 110, 160 + bob - stride * 0.5, 50, 120, 0.2 - stride * 0.01);
    block(w / 2 + 110, 160 + bob + stride * 0.5, 50, 120, -0.2 + stride * 0.01);
    block(w / 2, 60 + bob, 100, 80, 0);
    eyes(cr, w / 2, 58 + bob, 20, 8, hex("#1a6aff"), false);
}

// The Apex boss: a horned flame cat. `mood` 0 idle, 1 breathing fire, 2 hurt, 3 dying, 4 recoiling from a
// blow (a pose: leaning back, eyes wide, mane blown flat), 5 frozen stiff (iced over, eyes shut, mane out).
void apexBoss(cairo_t* cr, double w, double h, double t, int mood) {
    // The figure is laid out for a width of 222 and scaled evenly from w. The height sets only
    // where its origin lies, so passing a larger h moves the boss down without stretching it.
    double k = w / 222;
    cairo_save(cr);
    cairo_translate(cr, w / 2, h * 0.55);
    cairo_scale(cr, k, k);
    double breath = wave(t) * 3;
    // Reaches zero at about t = 0.91, so the last four of the 37 death frames are empty.
    double alpha = mood == 3 ? std::max(0.0, 1 - t * 1.1) : 1;
    if (mood == 3) cairo_scale(cr, 1 - 0.3 * t, 1 - 0.5 * t);
    if (mood == 4) cairo_rotate(cr, -0.16), cairo_translate(cr, -6, 8);
    if (mood == 5) cairo_scale(cr, 0.94, 0.9), breath = 0;
    // The hurt flash repeats six times over the sheet. With t = f / 30, a cycle is five frames: f
    // = 0 to 2 are white, 3 and 4 dark.
    Rgba fur = mood == 2 && std::fmod(t * 6, 1) < 0.5 ? hex("#ffffff")
               : mood == 4                            ? hex("#5a2a5a")
               : mood == 5                            ? hex("#8ab4d8")
                                                      : hex("#3a1a4a");
    // Flame mane.
    for (int i = 0; i < 9; ++i) {
        // Nine flames fan out 0.32 radians apart, with i = 4 upright and the outer two about 73
        // degrees to either side. Each is drawn pointing up and then turned, and the head painted
        // later hides the roots.
        double a = -M_PI / 2 + (i - 4) * 0.32;
        cairo_save(cr);
        cairo_rotate(cr, a + M_PI / 2);
        cairo_new_path(cr);
        // The usual length swings between 52 and 88. The factor on t has to stay a whole number
        // for the mane to loop, and the step per i makes the flicker travel along it.
        double len = mood == 4   ? 44 + 6 * (i % 2)
                     : mood == 5 ? 30 + 4 * (i % 3)
                                 : 70 + 18 * wave(t * 2 + i * 0.23);
        cairo_move_to(cr, -16, -40);
        cairo_curve_to(cr, -12, -40 - len * 0.6, 4, -40 - len * 0.8, 0, -40 - len);
        cairo_curve_to(cr, 14, -40 - len * 0.6, 18, -50, 16, -40);
        cairo_close_path(cr);
        const Rgba flame = mood == 5 ? (i % 2 ? hex("#c8e4ff") : hex("#6a8aa8"))
                           : i % 2   ? ink::orange
                                     : ink::red;
        fill(cr, withAlpha(flame, 0.95 * alpha));
        cairo_restore(cr);
    }
    // Body and head.
    ellipse(cr, 0, 60, 70, 62 + breath);
    fill(cr, withAlpha(fur, alpha));
    stroke(cr, withAlpha(ink::outline, alpha), 4);
    circle(cr, 0, -20, 58);
    fill(cr, withAlpha(lighter(fur, 0.1), alpha));
    stroke(cr, withAlpha(ink::outline, alpha), 4);
    for (double s : {-1.0, 1.0}) {
        polygon(cr, {{s * 30, -62}, {s * 52, -110}, {s * 56, -50}});
        fill(cr, withAlpha(hex("#f0e0c0"), alpha));
        stroke(cr, withAlpha(ink::outline, alpha), 3);
    }
    eyes(cr, 0, -30, 22, mood == 4 ? 13 : 10,
         withAlpha(mood == 2 || mood == 4 ? ink::white : ink::yellow, alpha),
         (mood == 3 && t > 0.4) || mood == 5);
    double mouth = mood == 1 ? 10 + 14 * std::sin(t * M_PI) : mood == 4 ? 14 : mood == 5 ? 3 : 6;
    ellipse(cr, 0, 8, 20, mouth);
    fill(cr, withAlpha(hex("#8a0a1a"), alpha));
    stroke(cr, withAlpha(ink::outline, alpha), 3);
    if (mood == 1) {
        // The fireball is centred on the lower edge of the mouth, so it sinks as the mouth opens.
        // Its radius grows from 2 to 18 halfway through the breath and shrinks again.
        circle(cr, 0, 8 + mouth, 16 * std::sin(t * M_PI) + 2);
        fillRadial(cr, 0, 8 + mouth, 20,
                   {{0, ink::white}, {0.5, ink::yellow}, {1, withAlpha(ink::orange, 0.2)}});
    }
    if (mood == 5) {
        // Frost: a few icy glints over the fur.
        for (auto [x, y] : {std::pair{-40.0, 40.0}, {30, 70}, {-10, -60}, {45, -10}, {-55, -20}}) {
            polygon(cr, {{x, y - 9}, {x + 3, y}, {x, y + 9}, {x - 3, y}});
            fill(cr, withAlpha(ink::white, 0.9));
        }
    }
    cairo_restore(cr);
}

}  // namespace

// Each layout gives frame width, frame height, frame count, sheet width and sheet height. The
// sheet has to hold every frame: 375 x 225 at 75 x 75 is 5 columns by 3 rows, exactly the skull's
// 15. The sizes are also written into the drawing functions, so change both together.
void addCreatures(Registry& r) {
    r.add(Registry::sheet("images/skullSprite.png", {75, 75, 15, 375, 225}, kRecipe, skullFrame));
    r.add(Registry::sheet("images/ghostSprite.png", {100, 126, 21, 700, 378}, kRecipe, ghostFrame));
    r.add(Registry::sheet("images/batSprite.png", {100, 65, 10, 200, 325}, kRecipe, batFrame));
    r.add(Registry::sheet("images/wartHogSprite2.png", {99, 144, 42, 693, 864}, kRecipe, warthogFrame));
    r.add(Registry::sheet("images/iceGolemSprite.png", {339, 300, 9, 1017, 900}, kRecipe, golemFrame));
    // The Apex boss sheets are read at two sizes (its two forms); the files take the first form's layout.
    // Between idle (1-30) and fire (33-62) stand the second form's own poses: 31 hurt, 32 frozen (its
    // death pose too), so the one sheet the second form reads holds every sequence it plays.
    r.add(Registry::sheet("levels/level18/bossIdle-fire.png", {222, 291, 62, 1776, 2328}, kRecipe,
                          [](cairo_t* cr, int f) {
                              // The idle phase stops at 29/30 so that it loops. The two single
                              // poses pass t = 0, which keeps them still, and the fire phase
                              // starts again from 0 at f = 32.
                              if (f < 30)
                                  apexBoss(cr, 222, 291, f / 30.0, 0);
                              else if (f >= 32)
                                  apexBoss(cr, 222, 291, (f - 32) / 30.0, 1);
                              else
                                  apexBoss(cr, 222, 291, 0, f == 30 ? 4 : 5);
                          }));
    // The frame is 220 high, but 1.3 times that is passed to lower the origin from 121 to about
    // 157. The mane reaches up to 128 units above it and would otherwise cross the top edge.
    r.add(Registry::sheet("levels/level18/bossHurt.png", {221, 220, 30, 1768, 880}, kRecipe,
                          [](cairo_t* cr, int f) { apexBoss(cr, 221, 220 * 1.3, f / 30.0, 2); }));
    // Dividing by 36 rather than 37 lets the last frame reach t = 1, since a death ends instead of
    // looping.
    r.add(Registry::sheet("levels/level18/bossDeath.png", {488, 456, 37, 3904, 2280}, kRecipe,
                          [](cairo_t* cr, int f) { apexBoss(cr, 488, 456 * 1.25, f / 36.0, 3); }));
}

}  // namespace assets::recipes
