// The catalogue pictures: 20 wheels (and the rivals' and locked wheels), 20 decal patterns and
// 20 rank badges; each family shares one frame so that the members read as a set.
#include <cmath>
#include <string>

#include "tools/assets/recipes/recipes.hpp"
#include "tools/assets/src/paint.hpp"

namespace assets::recipes {

namespace {

// Registers the wheel, decal and rank pictures, each as a path, a size and a callback that paints
// it with cairo. The numbered wheels take two steps: a look is first worked out from the number,
// then handed to the painter, while decals and ranks branch on the number inside their painters.
// The painters use fixed coordinates, so the size given at registration has to match the unit
// square or card each one assumes. They paint back to front and share the context's single current
// path, which is why it is cleared between shapes built from raw cairo calls.
constexpr const char* kRecipe = "tools/assets/recipes/wheels_decals_ranks.cpp";

// Order matters: wheelLook casts 0 to 4 straight to this type, so the first five values form the
// repeating cycle. flame sits last, outside that cycle, and is reached only by the wheels that
// name it.
enum class Rim { spokes, disc, star, holes, turbine, flame };

struct WheelLook {
    Rgba tyre, rim, hub;
    Rim style;
    // Sets how many spokes, disc bolts, star points or holes are drawn; the turbine adds three to
    // it.
    int spokes;
};

// Wheels 8, 14 and 20 are the flame wheels; their rims carry a skull-like flame burst.
WheelLook wheelLook(int n) {
    // Ten colours against a cycle of five styles means wheels n and n + 10 share both, and differ
    // by their spoke count. n must be at least 1, since 0 would index before the array.
    const Rgba rims[] = {ink::steel,  ink::red,    ink::blue, ink::yellow, ink::green,
                         ink::orange, ink::purple, ink::cyan, ink::white,  hex("#ff66c4")};
    Rgba rim = rims[(n - 1) % 10];
    Rim style = static_cast<Rim>((n - 1) % 5);
    // Gives 3 to 8. Wheel 3, for example, has 21 % 6 = 3 and so 6 spokes, with the blue rim and
    // the star style.
    int spokes = 3 + (n * 7) % 6;
    // These fixed looks return before the computed one, so the colour, style and count worked out
    // above are dropped for them.
    if (n == 1) return {hex("#2a2c33"), ink::steel, ink::grey, Rim::spokes, 5};
    if (n == 8) return {hex("#2a1010"), ink::red, ink::orange, Rim::flame, 6};
    if (n == 14) return {hex("#10182a"), ink::blue, ink::cyan, Rim::flame, 6};
    if (n == 20) return {hex("#1d1d22"), ink::white, ink::gold, Rim::flame, 6};
    return {hex("#26282f"), rim, darker(rim, 0.3), style, spokes};
}

// A wheel in a 64 x 64 unit square.
void drawWheel(cairo_t* cr, const WheelLook& w) {
    const double c = 32;
    // Half of the 2 unit outline falls outside the circle, so the wheel reaches 31 + 1 = 32 and
    // just fills the square.
    circle(cr, c, c, 31);
    fill(cr, w.tyre);
    stroke(cr, ink::outline, 2);
    // Tread blocks around the tyre.
    for (int i = 0; i < 16; ++i) {
        double a = i * M_PI / 8;
        cairo_save(cr);
        // Moving to the tyre and then turning by the same angle lets one upright block serve all
        // 16 places. Its 3 unit side points outwards, covering radii 27 to 30, just inside the
        // outline. The save and restore keep these transforms from piling up from block to block.
        cairo_translate(cr, c + 28.5 * std::cos(a), c + 28.5 * std::sin(a));
        cairo_rotate(cr, a);
        roundRect(cr, -1.5, -3.2, 3, 6.4, 1);
        fill(cr, lighter(w.tyre, 0.18));
        cairo_restore(cr);
    }
    circle(cr, c, c, 21);
    // The light centre is shifted up and to the left, as are the hub's gradient and the final
    // highlight, so the wheel appears lit from one side.
    fillRadial(cr, c - 5, c - 6, 26, {{0, lighter(w.rim, 0.5)}, {1, darker(w.rim, 0.25)}});
    stroke(cr, ink::outline, 1.5);
    // Drops the rim circle from the path; otherwise the spokes case, which starts with a bare
    // move, would stroke it again along with the spokes.
    cairo_new_path(cr);
    switch (w.style) {
        case Rim::spokes:
            for (int i = 0; i < w.spokes; ++i) {
                double a = i * 2 * M_PI / w.spokes;
                // The spokes are gathered as separate segments and stroked once after the loop.
                // They start at radius 6, where the hub's outline later covers their inner ends.
                cairo_move_to(cr, c + 6 * std::cos(a), c + 6 * std::sin(a));
                cairo_line_to(cr, c + 19 * std::cos(a), c + 19 * std::sin(a));
            }
            stroke(cr, darker(w.rim, 0.55), 3.2);
            break;
        case Rim::disc:
            circle(cr, c, c, 15);
            fill(cr, lighter(w.rim, 0.3));
            stroke(cr, darker(w.rim, 0.5), 1.2);
            for (int i = 0; i < w.spokes; ++i) {
                double a = i * 2 * M_PI / w.spokes;
                circle(cr, c + 11 * std::cos(a), c + 11 * std::sin(a), 1.4);
                fill(cr, darker(w.rim, 0.5));
            }
            break;
        case Rim::star:
            star(cr, c, c, 19, 7, w.spokes);
            fill(cr, lighter(w.rim, 0.35));
            stroke(cr, darker(w.rim, 0.5), 1.2);
            break;
        case Rim::holes:
            for (int i = 0; i < w.spokes; ++i) {
                double a = i * 2 * M_PI / w.spokes;
                // Holes span radii 9 to 17, inside the rim's 21. Even with eight of them the
                // centres are almost 10 units apart, so the 8 unit circles don't touch.
                circle(cr, c + 13 * std::cos(a), c + 13 * std::sin(a), 4);
                // Uses the tyre's colour rather than the rim's, so that the holes look like
                // openings through the rim.
                fill(cr, darker(w.tyre, 0.2));
                stroke(cr, darker(w.rim, 0.5), 1);
            }
            break;
        case Rim::turbine:
            // Wheel 5 has 3 + 35 % 6 = 8 spokes and therefore gets 11 blades. The divisor below
            // must use the same sum to space them evenly.
            for (int i = 0; i < w.spokes + 3; ++i) {
                double a = i * 2 * M_PI / (w.spokes + 3);
                cairo_new_path(cr);
                cairo_move_to(cr, c + 5 * std::cos(a), c + 5 * std::sin(a));
                // The angle advances by up to 0.9 radians as the radius grows from 5 to 19, which
                // bends each blade the same way round.
                cairo_curve_to(cr, c + 12 * std::cos(a + 0.2), c + 12 * std::sin(a + 0.2),
                               c + 16 * std::cos(a + 0.6), c + 16 * std::sin(a + 0.6),
                               c + 19 * std::cos(a + 0.9), c + 19 * std::sin(a + 0.9));
                stroke(cr, darker(w.rim, 0.5), 2.4);
            }
            break;
        case Rim::flame:
            star(cr, c, c, 19, 9, 7, 0.2);
            fill(cr, w.hub);
            stroke(cr, darker(w.rim, 0.5), 1.2);
            // Two eye holes make the burst a little skull.
            circle(cr, c - 4, c - 2, 2.6);
            fill(cr, ink::outline);
            circle(cr, c + 4, c - 2, 2.6);
            fill(cr, ink::outline);
            break;
    }
    cairo_new_path(cr);
    // Painted after the style so that it covers the inner ends of spokes and blades.
    circle(cr, c, c, 5.5);
    fillRadial(cr, c - 1.5, c - 1.5, 6, {{0, lighter(w.hub, 0.6)}, {1, w.hub}});
    stroke(cr, ink::outline, 1.2);
    ellipse(cr, c - 8, c - 10, 6, 3);
    fill(cr, withAlpha(ink::white, 0.25));
}

// A rival's holographic wheel: a glowing ring in the rival's colour.
void drawHoloWheel(cairo_t* cr, Rgba glow) {
    circle(cr, 32, 32, 31);
    // Opacity rises from 0.15 at the centre to 0.9 at the edge, so whatever lies behind shows
    // through the middle most.
    fillRadial(cr, 32, 32, 31,
               {{0, withAlpha(glow, 0.15)}, {0.75, withAlpha(glow, 0.45)}, {1, withAlpha(glow, 0.9)}});
    stroke(cr, lighter(glow, 0.5), 2.5);
    // Without this the ring would still be in the path and be stroked a second time with the six
    // spokes.
    cairo_new_path(cr);
    for (int i = 0; i < 6; ++i) {
        double a = i * M_PI / 3;
        cairo_move_to(cr, 32 + 6 * std::cos(a), 32 + 6 * std::sin(a));
        cairo_line_to(cr, 32 + 24 * std::cos(a), 32 + 24 * std::sin(a));
    }
    stroke(cr, withAlpha(lighter(glow, 0.6), 0.9), 2.5);
    circle(cr, 32, 32, 6);
    fill(cr, lighter(glow, 0.7));
}

// Decals are blended over the body with vivid light, where mid grey changes nothing: each pattern
// is light and dark marks on mid grey, over a 128 x 64 unit card.
void drawDecal(cairo_t* cr, int n) {
    const Rgba base{0.5, 0.5, 0.5, 1};
    const Rgba hi{0.92, 0.92, 0.92, 1}, lo{0.12, 0.12, 0.14, 1};
    cairo_rectangle(cr, 0, 0, 128, 64);
    fill(cr, base);
    cairo_new_path(cr);
    // Seeded from the pattern number, so each random pattern has its own sequence: pattern 7 uses
    // 6839. Adding or removing a draw shifts the marks that come after it.
    Rng rng(static_cast<uint64_t>(n) * 977);
    switch (n) {
        case 1:
            break;  // the plain body
        case 2:     // twin racing stripes
            cairo_rectangle(cr, 0, 22, 128, 7);
            cairo_rectangle(cr, 0, 35, 128, 7);
            fill(cr, hi);
            break;
        case 3:  // flames licking back from the nose
            for (int i = 0; i < 5; ++i) {
                // Flames are 12 units high at the root but only 9 apart, so each overlaps the one
                // before; alternating light and dark keeps them distinct.
                double y = 14 + i * 9;
                cairo_new_path(cr);
                cairo_move_to(cr, 128, y - 6);
                cairo_curve_to(cr, 90, y - 8, 70, y + 6, 30 + i * 6, y);
                cairo_curve_to(cr, 70, y + 10, 95, y + 6, 128, y + 6);
                cairo_close_path(cr);
                fill(cr, i % 2 ? hi : lo);
            }
            break;
        case 4:  // chequers
            // The 8 unit squares fill the card exactly, 16 by 8. The odd ones are collected into
            // one path and filled together, leaving the even ones grey.
            for (int x = 0; x < 16; ++x)
                for (int y = 0; y < 8; ++y)
                    if ((x + y) % 2) cairo_rectangle(cr, x * 8, y * 8, 8, 8);
            fill(cr, lo);
            break;
        case 5:  // polka dots
            for (int x = 0; x < 9; ++x)
                for (int y = 0; y < 5; ++y) {
                    // Odd rows shift by 7, half the column step of 14, which staggers the dots.
                    circle(cr, 8 + x * 14 + (y % 2) * 7, 7 + y * 13, 4);
                    fill(cr, hi);
                }
            break;
        case 6:  // zigzag band
            cairo_move_to(cr, 0, 32);
            for (int i = 0; i <= 16; ++i) cairo_line_to(cr, i * 8, i % 2 ? 22 : 42);
            stroke(cr, lo, 6);
            break;
        case 7:  // stars
            for (int i = 0; i < 12; ++i) {
                // Centres keep 8 units from the card's edges, matching the largest star size, so
                // no star is cut off.
                star(cr, rng.uniform(8, 120), rng.uniform(8, 56), rng.uniform(4, 8), 2.5, 5,
                     rng.uniform(0, 1));
                fill(cr, hi);
            }
            break;
        case 8:  // tiger stripes
            for (int i = 0; i < 10; ++i) {
                double x = 6 + i * 12.5;
                polygon(cr, {{x, 0}, {x + 7, 0}, {x + 2, 30}, {x + 5, 64}, {x - 1, 64}, {x - 3, 30}});
                fill(cr, lo);
            }
            break;
        case 9:  // diagonal stripes
            // Stripes lean 32 units to the right as they rise, so some must start left of the card
            // to fill its top left corner: i = -3 begins at x = -30 and reaches the top at 2.
            for (int i = -6; i < 18; ++i) {
                // The 10.0 keeps the coordinates floating point; a plain int expression would be a
                // narrowing conversion inside these braces.
                polygon(cr, {{i * 10.0, 64}, {i * 10.0 + 5, 64}, {i * 10.0 + 37, 0}, {i * 10.0 + 32, 0}});
                fill(cr, hi);
            }
            break;
        case 10:  // waves
            for (int row = 0; row < 3; ++row) {
                cairo_new_path(cr);
                double y = 14 + row * 18;
                cairo_move_to(cr, 0, y);
                // Eight 16 unit waves span the card. The control points sit 5 units in from each
                // end, 7 above and then 7 below, so the slopes agree where two waves join.
                for (int i = 0; i < 8; ++i)
                    cairo_curve_to(cr, i * 16 + 5, y - 7, i * 16 + 11, y + 7, i * 16 + 16, y);
                stroke(cr, row == 1 ? lo : hi, 4);
            }
            break;
        case 11:  // camouflage blobs
            for (int i = 0; i < 22; ++i) {
                ellipse(cr, rng.uniform(0, 128), rng.uniform(0, 64), rng.uniform(6, 14), rng.uniform(4, 9));
                fill(cr, i % 2 ? lo : mix(base, lo, 0.5));
            }
            break;
        case 12:  // honeycomb
            for (int x = 0; x < 11; ++x)
                for (int y = 0; y < 6; ++y) {
                    // Odd rows move by half a column, 6 of 12, to give the staggered comb.
                    double cx = x * 12 + (y % 2) * 6, cy = y * 11 + 4;
                    std::vector<Pt> hexPts;
                    for (int k = 0; k < 6; ++k)
                        hexPts.push_back(
                            {cx + 5.5 * std::cos(k * M_PI / 3), cy + 5.5 * std::sin(k * M_PI / 3)});
                    polygon(cr, hexPts);
                    stroke(cr, lo, 1.4);
                }
            break;
        case 13:  // lightning bolt
            polygon(cr, {{10, 40},
                         {50, 18},
                         {48, 30},
                         {90, 14},
                         {86, 28},
                         {124, 20},
                         {78, 48},
                         {80, 36},
                         {40, 52},
                         {42, 40}});
            fill(cr, hi);
            stroke(cr, lo, 2);
            break;
        case 14:  // circuit traces
            for (int i = 0; i < 9; ++i) {
                // y is drawn before x, so swapping the two would move the traces.
                double y = rng.uniform(6, 58), x = rng.uniform(0, 60);
                cairo_new_path(cr);
                cairo_move_to(cr, x, y);
                cairo_line_to(cr, x + 30, y);
                // The same 10 unit offset, down for odd traces and up for even ones, is repeated
                // for the end of the line and its pad; all three must agree for the pad to sit on
                // the end.
                cairo_line_to(cr, x + 40, y + (i % 2 ? 10 : -10));
                cairo_line_to(cr, x + 70, y + (i % 2 ? 10 : -10));
                stroke(cr, hi, 2);
                circle(cr, x + 70, y + (i % 2 ? 10 : -10), 2.6);
                fill(cr, hi);
            }
            break;
        case 15:  // chevrons
            for (int i = 0; i < 6; ++i) {
                double x = 10 + i * 20;
                polygon(cr, {{x, 8}, {x + 10, 8}, {x + 22, 32}, {x + 10, 56}, {x, 56}, {x + 12, 32}});
                fill(cr, i % 2 ? hi : lo);
            }
            break;
        case 16:  // a racing roundel with its number
            circle(cr, 64, 32, 20);
            fill(cr, hi);
            stroke(cr, lo, 3);
            text(cr, "7", 64, 32, 28, lo);
            break;
        case 17:  // paint splatter
            for (int i = 0; i < 30; ++i) {
                circle(cr, rng.uniform(0, 128), rng.uniform(0, 64), rng.uniform(1, 6));
                // Every third blot is dark, which makes 10 dark and 20 light.
                fill(cr, i % 3 ? hi : lo);
            }
            break;
        case 18:  // tribal arcs
            for (int i = 0; i < 4; ++i) {
                cairo_new_path(cr);
                cairo_move_to(cr, 10 + i * 28, 60);
                cairo_curve_to(cr, 20 + i * 28, 20, 40 + i * 28, 10, 60 + i * 28, 6);
                cairo_curve_to(cr, 42 + i * 28, 20, 32 + i * 28, 36, 26 + i * 28, 60);
                cairo_close_path(cr);
                fill(cr, lo);
            }
            break;
        case 19:  // blocks, shown pixelated by the game
            for (int x = 0; x < 16; ++x)
                for (int y = 0; y < 8; ++y) {
                    // Drawn for each cell, even those left grey, so a skipped cell still uses up
                    // one number.
                    int k = rng.below(3);
                    if (k == 0) continue;
                    cairo_rectangle(cr, x * 8, y * 8, 8, 8);
                    fill(cr, k == 1 ? hi : lo);
                    // cairo_rectangle adds to the current path, so without this each fill would
                    // also repaint the earlier blocks in the newest colour.
                    cairo_new_path(cr);
                }
            break;
        // Being the default, this also catches any number without a case of its own.
        default:  // 20: diamonds and sparkles for the top rank
            for (int x = 0; x < 8; ++x)
                for (int y = 0; y < 4; ++y) {
                    double cx = 8 + x * 16, cy = 8 + y * 16;
                    polygon(cr, {{cx, cy - 7}, {cx + 6, cy}, {cx, cy + 7}, {cx - 6, cy}});
                    fill(cr, (x + y) % 2 ? hi : lo);
                }
            for (int i = 0; i < 8; ++i) {
                star(cr, rng.uniform(4, 124), rng.uniform(4, 60), 4, 1, 4);
                fill(cr, hi);
            }
            break;
    }
    cairo_new_path(cr);
}

// Rank badges: tiers of four in bronze, silver, gold, crystal and ruby, with one to four
// chevrons within a tier; rank 20 is the Xtreme badge.
void drawRank(cairo_t* cr, int n) {
    const Rgba tiers[] = {hex("#d08a4e"), hex("#c9d2dc"), hex("#ffd23a"), hex("#7fe6ff"), hex("#ff4f7a")};
    // Rank 7 gives 6 / 4 = 1, silver, and 6 % 4 + 1 = 3 chevrons. The min keeps numbers above 20
    // inside the array.
    const int tier = std::min(4, (n - 1) / 4);
    const int marks = (n - 1) % 4 + 1;
    const Rgba c = n == 20 ? hex("#2b1d3a") : tiers[tier];
    // The shield.
    cairo_new_path(cr);
    // The outline is mirrored about x = 64, with 116 opposite 12 and 118 opposite 10, so a change
    // to one side needs its twin on the other.
    cairo_move_to(cr, 64, 6);
    cairo_curve_to(cr, 84, 16, 104, 16, 116, 14);
    cairo_curve_to(cr, 118, 60, 100, 100, 64, 122);
    cairo_curve_to(cr, 28, 100, 10, 60, 12, 14);
    cairo_curve_to(cr, 24, 16, 44, 16, 64, 6);
    cairo_close_path(cr);
    fillLinear(cr, 0, 6, 0, 122, {{0, lighter(c, 0.45)}, {1, darker(c, 0.3)}});
    stroke(cr, ink::outline, 5);
    cairo_new_path(cr);
    if (n == 20) {
        // Xtreme: a flame inside the shield.
        cairo_move_to(cr, 64, 100);
        cairo_curve_to(cr, 36, 96, 36, 64, 50, 44);
        cairo_curve_to(cr, 52, 58, 58, 60, 60, 62);
        cairo_curve_to(cr, 56, 44, 64, 30, 74, 22);
        cairo_curve_to(cr, 72, 40, 92, 52, 88, 76);
        cairo_curve_to(cr, 86, 92, 76, 100, 64, 100);
        cairo_close_path(cr);
        // The gradient runs from y = 22 to 100, the flame's tip and base, so the whole colour
        // range shows.
        fillLinear(cr, 0, 22, 0, 100, {{0, ink::yellow}, {0.6, ink::orange}, {1, ink::red}});
        stroke(cr, ink::outline, 3);
        text(cr, "X", 64, 78, 26, ink::white, Align::centre, 2);
        // Leaves before the chevrons and the star, which rank 20 doesn't carry.
        return;
    }
    // White marks therefore appear on ranks 17 to 19; the other tiers use a darker shade of their
    // own colour.
    const Rgba mark = tier == 4 ? ink::white : darker(c, 0.55);
    for (int i = 0; i < marks; ++i) {
        // Chevrons are 9 thick at a step of 17, leaving gaps of 8. The fourth starts at 87 and its
        // point ends at 108, above the shield's tip at 122.
        double y = 36 + i * 17;
        polygon(cr, {{34, y}, {64, y + 12}, {94, y}, {94, y + 9}, {64, y + 21}, {34, y + 9}});
        fill(cr, mark);
        stroke(cr, ink::outline, 2);
    }
    star(cr, 64, 27, 9, 4, 5);
    fill(cr, ink::white);
    stroke(cr, ink::outline, 1.5);
}

}  // namespace

void addWheelsDecalsRanks(Registry& r) {
    for (int n = 1; n <= 20; ++n) {
        WheelLook look = wheelLook(n);
        // The callbacks capture look and n by value because both go out of scope at the end of
        // each pass, while a callback may run later.
        r.add(Registry::image("images/cars/wheels/wheel" + std::to_string(n) + ".png", 64, 64, 2, kRecipe,
                              [look](cairo_t* cr) { drawWheel(cr, look); }));
        r.add(Registry::image("images/cars/decals/pattern" + std::to_string(n) + ".png", 128, 64, 2, kRecipe,
                              [n](cairo_t* cr) { drawDecal(cr, n); }));
        r.add(Registry::image("images/ranks/rank" + std::to_string(n) + ".png", 128, 128, 1, kRecipe,
                              [n](cairo_t* cr) { drawRank(cr, n); }));
    }
    // The holo rivals' wheels, one colour per rival.
    const std::pair<int, Rgba> holo[] = {
        {9997, hex("#ffd23a")}, {9998, hex("#ff9a3a")}, {9999, hex("#5dff7a")}};
    for (const auto& [n, glow] : holo) {
        // A lambda can't capture a structured binding in C++17, so the colour is first copied to
        // an ordinary variable.
        Rgba g = glow;
        r.add(Registry::image("images/cars/wheels/wheel" + std::to_string(n) + ".png", 64, 64, 2, kRecipe,
                              [g](cairo_t* cr) { drawHoloWheel(cr, g); }));
    }
    // The locked wheel: mid grey, so that laid over a locked body it leaves the body's shading.
    r.add(Registry::image("images/cars/wheels/wheelBlank.png", 64, 64, 2, kRecipe, [](cairo_t* cr) {
        // Same tyre radius and outline width as the ordinary wheels, so the silhouette matches
        // theirs.
        circle(cr, 32, 32, 31);
        fill(cr, hex("#808080"));
        stroke(cr, hex("#5a5a5a"), 2);
        circle(cr, 32, 32, 20);
        fill(cr, hex("#8c8c8c"));
        stroke(cr, hex("#6a6a6a"), 1.5);
        text(cr, "?", 32, 32, 24, hex("#6a6a6a"));
    }));
}

}  // namespace assets::recipes
