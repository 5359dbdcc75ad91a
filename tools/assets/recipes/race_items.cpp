// The race objects: coins, minimap dots, the start light, finish pictures, the surge tank, switches,
// portals, balls, bubbles and bridge planks.
#include <cmath>
#include <string>

#include "tools/assets/recipes/recipes.hpp"
#include "tools/assets/src/paint.hpp"

namespace assets::recipes {

namespace {

// Paints the race pictures with cairo and registers each one with a size, a scale and this
// recipe's path. The small functions at the top draw one kind of object from a size, colour or
// state, and the two add functions bind them, or drawings of their own, into lambdas for the
// registry. Fill and stroke leave the current path in place, so a drawing that goes on with raw
// cairo path calls clears it first. Later shapes cover earlier ones, which makes the order of
// drawing part of the picture.
constexpr const char* kRecipe = "tools/assets/recipes/race_items.cpp";

// The drawing works in w by h units and never sees scale, so coordinates inside a lambda must
// match the two sizes given here.
void add(Registry& r, const std::string& name, double w, double h, double scale,
         std::function<void(cairo_t*)> draw) {
    r.add(Registry::image(name, w, h, scale, kRecipe, std::move(draw)));
}

void coin(cairo_t* cr, double w, double h) {
    ellipse(cr, w / 2, h / 2, w / 2 - 1.5, h / 2 - 1.5);
    fillLinear(cr, 0, 0, w, h, {{0, hex("#fff6b0")}, {0.45, ink::gold}, {1, ink::goldDark}});
    stroke(cr, ink::outline, 1.8);
    ellipse(cr, w / 2, h / 2, w * 0.32, h * 0.32);
    stroke(cr, withAlpha(ink::goldDark, 0.8), 1.5);
    text(cr, "R", w / 2, h / 2 + 0.5, h * 0.42, ink::goldDark);
    ellipse(cr, w * 0.36, h * 0.3, w * 0.12, h * 0.07);
    fill(cr, withAlpha(ink::white, 0.7));
}

// The inset is a fixed 1 while the stroke grows with d, so the outline stays inside the square up
// to d = 20. At 10 the radius is 4, the stroke 1 wide and the outer edge 4.5 from the centre.
void dot(cairo_t* cr, double d, Rgba c) {
    circle(cr, d / 2, d / 2, d / 2 - 1);
    fillRadial(cr, d * 0.4, d * 0.4, d / 2, {{0, lighter(c, 0.5)}, {1, c}});
    stroke(cr, ink::outline, d * 0.1);
}

void ball(cairo_t* cr, double d, Rgba c) {
    circle(cr, d / 2, d / 2, d / 2 - 1.5);
    fillRadial(cr, d * 0.38, d * 0.35, d * 0.55, {{0, lighter(c, 0.6)}, {0.6, c}, {1, darker(c, 0.3)}});
    stroke(cr, ink::outline, d * 0.06);
    ellipse(cr, d * 0.36, d * 0.3, d * 0.14, d * 0.08);
    fill(cr, withAlpha(ink::white, 0.7));
}

// A start-light plate with three lamps; `lit` is 0 for none, 1 red, 2 yellow, 3 green.
void stopLight(cairo_t* cr, int lit, bool round) {
    roundRect(cr, 2, 2, 96, 55, 12);
    fillLinear(cr, 0, 2, 0, 57, {{0, hex("#3a3f4c")}, {1, hex("#1a1d26")}});
    stroke(cr, ink::outline, 3);
    const Rgba lamps[] = {ink::red, ink::yellow, ink::green};
    for (int i = 0; i < 3; ++i) {
        double cx = 22 + i * 28, cy = 29.5;
        // Lamps count from 0 and `lit` from 1, so lit = 2 lights the middle lamp and lit = 0
        // matches none.
        bool on = lit == i + 1;
        Rgba c = on ? lamps[i] : darker(lamps[i], 0.7);
        if (round) {
            circle(cr, cx, cy, 11);
        } else {
            polygon(cr, {{cx - 10, cy - 6},
                         {cx, cy - 6},
                         {cx, cy - 12},
                         {cx + 11, cy},
                         {cx, cy + 12},
                         {cx, cy + 6},
                         {cx - 10, cy + 6}});
        }
        if (on)
            fillRadial(cr, cx - 3, cy - 3, 14, {{0, lighter(c, 0.7)}, {1, c}});
        else
            fill(cr, c);
        stroke(cr, ink::outline, 2);
        if (on) {
            // The glow goes on after the outline so that it tints that too. It is even out to
            // radius 9, then fades to nothing at 15, just short of the next lamp's ink.
            circle(cr, cx, cy, 15);
            fillRadial(cr, cx, cy, 15, {{0.6, withAlpha(c, 0.45)}, {1, withAlpha(c, 0)}});
        }
    }
}

// A swirl of `arms` arcs, turned by `turn`, for the portals.
void swirl(cairo_t* cr, double cx, double cy, double r, double turn, Rgba a, Rgba b, double open) {
    // `open` scales the disc, the arms and their thickness together, with 1 being fully open.
    circle(cr, cx, cy, r * open);
    fillRadial(cr, cx, cy, r * open, {{0, withAlpha(ink::white, 0.95)}, {0.4, a}, {1, withAlpha(b, 0.2)}});
    cairo_new_path(cr);
    for (int k = 0; k < 5; ++k) {
        double a0 = turn + k * 2 * M_PI / 5;
        // Stroking keeps the path, so each arm starts a fresh one. Otherwise earlier arms would be
        // stroked again and their translucent lines would build up.
        cairo_new_path(cr);
        // An arm is 21 points whose radius grows from 0.15 to 1 of the disc while the angle
        // advances 2.4 radians. Halfway, t = 0.5 gives 0.575 of the radius at a0 + 1.2.
        for (int s = 0; s <= 20; ++s) {
            double t = s / 20.0;
            double rr = r * open * (0.15 + 0.85 * t);
            double ang = a0 + t * 2.4;
            if (s == 0)
                cairo_move_to(cr, cx + rr * std::cos(ang), cy + rr * std::sin(ang));
            else
                cairo_line_to(cr, cx + rr * std::cos(ang), cy + rr * std::sin(ang));
        }
        stroke(cr, withAlpha(lighter(b, 0.3), 0.9), 5 * open + 1);
    }
    circle(cr, cx, cy, r * open);
    stroke(cr, ink::outline, 4);
    // The rim is still the current path, so this narrower stroke runs down the middle of the dark
    // one and leaves a 1-unit dark line on either side.
    stroke(cr, lighter(a, 0.4), 2);
}

// The arrow points right and fills the box from 0 to w and 0 to h. It has no position of its own,
// so the caller moves the origin first.
void arrowShape(cairo_t* cr, double w, double h, Rgba c) {
    polygon(cr, {{0, h * 0.3},
                 {w * 0.6, h * 0.3},
                 {w * 0.6, 0},
                 {w, h * 0.5},
                 {w * 0.6, h},
                 {w * 0.6, h * 0.7},
                 {0, h * 0.7}});
    fill(cr, c);
}

}  // namespace

void addHud(Registry& r) {
    add(r, "images/coin.png", 35, 33, 3, [](cairo_t* cr) { coin(cr, 35, 33); });
    add(r, "images/coinPixel.png", 16, 15, 2, [](cairo_t* cr) {
        // A coin made of pixels for the retro level.
        const char* rows[] = {".....XXXXXX.....", "...XXyyyyyyXX...", "..XyyYYYYYYyyX..", ".XyYYYYooYYYYyX.",
                              ".XyYYYoYYoYYYyX.", "XyYYYYoYYoYYYYyX", "XyYYYYooooYYYYyX", "XyYYYYoYoYYYYYyX",
                              "XyYYYYoYYoYYYYyX", ".XyYYYoYYYoYYyX.", ".XyYYYYYYYYYYyX.", "..XyyYYYYYYyyX..",
                              "...XXyyyyyyXX...", ".....XXXXXX.....", "................"};
        // The bounds must match the bitmap's 15 rows of 16 characters as well as the picture's
        // size; a shorter row would be read past its end.
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 16; ++x) {
                char c = rows[y][x];
                if (c == '.') continue;
                cairo_rectangle(cr, x, y, 1, 1);
                fill(cr, c == 'X'   ? ink::outline
                         : c == 'y' ? ink::goldDark
                         : c == 'o' ? hex("#a86a00")
                                    : ink::gold);
                // cairo_rectangle adds to the path, so without this each fill would repaint all
                // the earlier pixels in the newest colour.
                cairo_new_path(cr);
            }
    });
    const std::pair<const char*, Rgba> dots[] = {{"redDot", ink::red},       {"blueDot", ink::blue},
                                                 {"whiteDot", ink::white},   {"orangeDot", ink::orange},
                                                 {"yellowDot", ink::yellow}, {"greenDot", ink::green},
                                                 {"playerDot", ink::cyan}};
    for (const auto& [name, c] : dots) {
        // The lambda takes its own copy of the colour, since the table is gone once addHud
        // returns.
        Rgba k = c;
        add(r, std::string("images/") + name + ".png", 10, 10, 4, [k](cairo_t* cr) { dot(cr, 10, k); });
    }
    add(r, "images/nitroTank2.png", 26, 12, 4, [](cairo_t* cr) {
        roundRect(cr, 1, 2, 21, 8, 4);
        fillLinear(cr, 0, 2, 0, 10, {{0, hex("#8af0ff")}, {1, hex("#1a7ad8")}});
        stroke(cr, ink::outline, 1);
        roundRect(cr, 21, 4, 4, 4, 1);
        fill(cr, ink::steel);
        stroke(cr, ink::outline, 0.8);
        text(cr, "N2O", 11.5, 6, 5, ink::white);
    });
    // Four states in two lamp shapes make eight pictures. `lit` picks the name and is also the
    // lamp number stopLight expects, so the names must stay in that order.
    for (int lit = 0; lit <= 3; ++lit) {
        const char* names[] = {"Back", "Red", "Yellow", "Green"};
        for (bool round : {false, true}) {
            add(r, std::string("images/stopLight") + names[lit] + (round ? "Round" : "") + ".png", 100, 59, 2,
                [lit, round](cairo_t* cr) { stopLight(cr, lit, round); });
        }
    }
}

void addRaceItems(Registry& r) {
    add(r, "images/finishLine.png", 100, 180, 2, [](cairo_t* cr) {
        // Two posts and a chequered banner across the top.
        for (double x : {8.0, 86.0}) {
            roundRect(cr, x, 20, 6, 160, 2);
            fill(cr, ink::steel);
            stroke(cr, ink::outline, 1.5);
        }
        cairo_new_path(cr);  // the first square would otherwise fill the kept outline of the last post too
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 3; ++j) {
                // Ten squares of 8.8 by three of 8 fill 88 by 24 from (6, 10), the same box the
                // frame below outlines, so a change to one needs a change to the other.
                cairo_rectangle(cr, 6 + i * 8.8, 10 + j * 8, 8.8, 8);
                fill(cr, (i + j) % 2 ? ink::white : ink::outline);
                cairo_new_path(cr);
            }
        cairo_rectangle(cr, 6, 10, 88, 24);
        stroke(cr, ink::outline, 2);
    });
    add(r, "images/finishLineSign.png", 100, 76, 2, [](cairo_t* cr) {
        roundRect(cr, 4, 4, 92, 48, 8);
        fillLinear(cr, 0, 4, 0, 52, {{0, hex("#2a3454")}, {1, hex("#121a30")}});
        stroke(cr, ink::outline, 3);
        roundRect(cr, 8, 8, 84, 40, 6);
        stroke(cr, ink::yellow, 1.5);
        cairo_new_path(cr);
        cairo_rectangle(cr, 46, 52, 8, 24);
        fill(cr, ink::steel);
        stroke(cr, ink::outline, 1.5);
    });
    add(r, "images/pathBlock.png", 100, 20, 2, [](cairo_t* cr) {
        roundRect(cr, 1, 1, 98, 18, 4);
        fillLinear(cr, 0, 1, 0, 19, {{0, hex("#ffd24a")}, {1, hex("#d88a10")}});
        stroke(cr, ink::outline, 2);
        for (int i = 0; i < 6; ++i) {
            // Each stripe is 5 wide, leans 6 to the right and repeats every 16. The last runs from
            // 88 at the bottom to 99 at the top, the block's right edge, so a seventh would not
            // fit.
            polygon(cr, {{8.0 + i * 16, 17}, {14.0 + i * 16, 3}, {19.0 + i * 16, 3}, {13.0 + i * 16, 17}});
            fill(cr, withAlpha(ink::outline, 0.6));
        }
    });
    add(r, "images/post.png", 15, 40, 4, [](cairo_t* cr) {
        roundRect(cr, 1.5, 1, 12, 38, 3);
        fillLinear(cr, 1.5, 0, 13.5, 0, {{0, hex("#c88a50")}, {1, hex("#7a4a24")}});
        stroke(cr, ink::outline, 1.5);
        // Clears the kept outline, or the faint grain stroke would run round the post as well.
        cairo_new_path(cr);
        for (int i = 0; i < 4; ++i) {
            cairo_move_to(cr, 4, 6 + i * 9);
            cairo_line_to(cr, 11, 8 + i * 9);
        }
        stroke(cr, withAlpha(ink::outline, 0.4), 0.8);
    });
    add(r, "images/logEnd.png", 60, 20, 3, [](cairo_t* cr) {
        roundRect(cr, 1, 1, 58, 18, 5);
        fillLinear(cr, 0, 1, 0, 19, {{0, hex("#d09a60")}, {1, hex("#7a4a24")}});
        stroke(cr, ink::outline, 1.5);
        cairo_new_path(cr);
        cairo_move_to(cr, 4, 7);
        cairo_line_to(cr, 56, 7);
        cairo_move_to(cr, 4, 13);
        cairo_line_to(cr, 56, 13);
        stroke(cr, withAlpha(ink::outline, 0.35), 1);
    });
    add(r, "images/bubble.png", 40, 40, 3, [](cairo_t* cr) {
        circle(cr, 20, 20, 18.5);
        fillRadial(cr, 20, 20, 19,
                   {{0, withAlpha(ink::cyan, 0.1)},
                    {0.8, withAlpha(ink::cyan, 0.35)},
                    {1, withAlpha(ink::white, 0.9)}});
        stroke(cr, withAlpha(ink::white, 0.9), 1.5);
        ellipse(cr, 13, 12, 5, 3);
        fill(cr, withAlpha(ink::white, 0.85));
    });
    const std::pair<const char*, Rgba> balls[] = {{"redBall", ink::red},
                                                  {"greenBall", ink::green},
                                                  {"blueBall", ink::blue},
                                                  {"yellowBall", ink::yellow}};
    for (const auto& [name, c] : balls) {
        Rgba k = c;
        add(r, std::string("images/") + name + ".png", 40, 40, 3, [k](cairo_t* cr) { ball(cr, 40, k); });
    }
    add(r, "images/boostLazer.png", 60, 40, 3, [](cairo_t* cr) {
        polygon(cr, {{4, 4}, {30, 4}, {56, 20}, {30, 36}, {4, 36}, {28, 20}});
        fillLinear(cr, 0, 0, 60, 0, {{0, withAlpha(ink::cyan, 0.4)}, {1, ink::cyan}});
        stroke(cr, ink::outline, 2);
    });
    add(r, "images/arrowSign.png", 80, 60, 3, [](cairo_t* cr) {
        // The tutorial's road sign pointing the way.
        roundRect(cr, 36, 34, 8, 26, 2);
        fill(cr, ink::steel);
        stroke(cr, ink::outline, 1.5);
        roundRect(cr, 3, 3, 74, 34, 8);
        fill(cr, ink::yellow);
        stroke(cr, ink::outline, 2.5);
        cairo_save(cr);
        // Centres the 52 by 28 arrow on the board: 14 + 26 = 40 and 6 + 14 = 20.
        cairo_translate(cr, 14, 6);
        arrowShape(cr, 52, 28, ink::outline);
        cairo_restore(cr);
    });
    add(r, "images/gravityGate.png", 120, 300, 1.5, [](cairo_t* cr) {
        // A zero-gravity gate: two glowing pylons with a shimmering field between them.
        cairo_rectangle(cr, 20, 10, 80, 280);
        fillLinear(cr, 20, 0, 100, 0,
                   {{0, withAlpha(ink::purple, 0.45)},
                    {0.5, withAlpha(ink::cyan, 0.15)},
                    {1, withAlpha(ink::purple, 0.45)}});
        cairo_new_path(cr);
        for (int i = 0; i < 7; ++i) {
            cairo_move_to(cr, 24, 30 + i * 40);
            // Each line starts and ends at one height while its control points pull 15 up and then
            // 15 down, which gives a shallow wave.
            cairo_curve_to(cr, 50, 15 + i * 40, 70, 45 + i * 40, 96, 30 + i * 40);
        }
        stroke(cr, withAlpha(ink::white, 0.35), 3);
        for (double x : {6.0, 98.0}) {
            // The pylons overlap the field by 2 units on each side, so drawing them last hides its
            // edges.
            roundRect(cr, x, 2, 16, 296, 7);
            fillLinear(cr, x, 0, x + 16, 0, {{0, lighter(ink::purple, 0.4)}, {1, darker(ink::purple, 0.3)}});
            stroke(cr, ink::outline, 2.5);
            for (int i = 0; i < 5; ++i) {
                circle(cr, x + 8, 30 + i * 60, 4);
                fill(cr, ink::cyan);
            }
        }
    });
    add(r, "images/movingPlatform.png", 240, 40, 2, [](cairo_t* cr) {
        // A lift platform: a steel deck with hazard edges and rivets.
        roundRect(cr, 2, 4, 236, 32, 8);
        fillLinear(cr, 0, 4, 0, 36, {{0, ink::white}, {0.4, ink::steel}, {1, ink::grey}});
        stroke(cr, ink::outline, 3);
        cairo_save(cr);
        // The deck's shape is used again as a clip because the stripes run past it: the last one
        // on the right reaches 250 at the top, beyond the deck's edge at 238.
        roundRect(cr, 2, 4, 236, 32, 8);
        cairo_clip(cr);
        cairo_new_path(cr);
        for (double x0 : {0.0, 208.0})
            for (int i = 0; i < 3; ++i) {
                polygon(
                    cr,
                    {{x0 + i * 12, 36}, {x0 + i * 12 + 6, 36}, {x0 + i * 12 + 18, 4}, {x0 + i * 12 + 12, 4}});
                fill(cr, ink::yellow);
            }
        cairo_restore(cr);
        for (int i = 1; i < 8; ++i) {
            circle(cr, 30 + i * 22.5, 20, 2.5);
            fill(cr, ink::grey);
            stroke(cr, ink::outline, 1);
        }
    });
    add(r, "images/spinner.png", 200, 200, 2, [](cairo_t* cr) {
        // A turning cross of beams around a hub.
        for (int i = 0; i < 2; ++i) {
            // Each pass turns about the centre from a restored matrix, so the beams lie at 0 and
            // 90 degrees. A beam spans both sides of the hub, so two of them make four arms.
            cairo_save(cr);
            cairo_translate(cr, 100, 100);
            cairo_rotate(cr, i * M_PI / 2);
            roundRect(cr, -96, -12, 192, 24, 10);
            fillLinear(cr, 0, -12, 0, 12, {{0, lighter(ink::red, 0.3)}, {1, darker(ink::red, 0.3)}});
            stroke(cr, ink::outline, 3);
            cairo_restore(cr);
        }
        circle(cr, 100, 100, 22);
        fillRadial(cr, 94, 94, 26, {{0, ink::white}, {1, ink::grey}});
        stroke(cr, ink::outline, 3);
    });
    // Switch sheets: a lever tipped left when off (frame 1) and right when on (frame 2). The secret
    // switch is red and green; the super secret one purple and gold; the super duper one gold on a gold
    // base; the gravity switch turns an arrow from down to up.
    struct Lever {
        const char* path;
        Rgba off, on, base;
    };
    const Lever levers[] = {{"images/switchSprite1.png", ink::red, ink::green, hex("#3a3f4c")},
                            {"images/switchSprite2.png", ink::purple, ink::gold, hex("#3a2a50")},
                            {"images/switchSprite3.png", ink::gold, hex("#fff6b0"), ink::goldDark},
                            {"images/gravitySwitch.png", ink::blue, ink::cyan, hex("#1a2a50")}};
    for (const Lever& l : levers) {
        // The path also decides the look: a name containing "gravity" gets an arrow on its base,
        // so renaming a sheet can add or remove it.
        const bool gravity = std::string(l.path).find("gravity") != std::string::npos;
        // Two 40 by 34 frames side by side make the 80 by 34 sheet. Frames count from 0 here, so f
        // = 1 is the second one, with the lever on.
        r.add(Registry::sheet(l.path, {40, 34, 2, 80, 34}, kRecipe, [l, gravity](cairo_t* cr, int f) {
            const bool on = f == 1;
            cairo_save(cr);
            // Moves the origin to the lever's foot so that it swings about that point. With y
            // downwards a positive angle tips it right: at 0.6 the knob lands near (31, 9.5).
            cairo_translate(cr, 20, 26);
            cairo_rotate(cr, on ? 0.6 : -0.6);
            roundRect(cr, -2.5, -20, 5, 20, 2);
            fill(cr, ink::steel);
            stroke(cr, ink::outline, 1.5);
            circle(cr, 0, -20, 5);
            fill(cr, on ? l.on : l.off);
            stroke(cr, ink::outline, 1.5);
            cairo_restore(cr);
            roundRect(cr, 4, 24, 32, 9, 3);
            fill(cr, l.base);
            stroke(cr, ink::outline, 1.5);
            if (gravity) {
                // y grows downwards, so d = 1 puts the tip at 32, pointing down, and d = -1 puts
                // it at 25, pointing up.
                double y = 28.5, d = on ? -1 : 1;
                polygon(cr, {{20, y + 3.5 * d}, {23.5, y - 1.5 * d}, {16.5, y - 1.5 * d}});
                fill(cr, on ? l.on : ink::white);
            }
        }));
    }
    // Portals: entries pull inwards in blue, exits push out in orange; 12 frames of a growing turn.
    for (bool in : {true, false}) {
        // Twelve 170 by 170 frames fill 510 by 680 as three columns by four rows, so another frame
        // count needs another sheet size.
        r.add(Registry::sheet(in ? "images/portalSpriteIn.png" : "images/portalSpriteOut.png",
                              {170, 170, 12, 510, 680}, kRecipe, [in](cairo_t* cr, int f) {
                                  // An entry holds full size for frames 0 and 1, then loses 0.07 a
                                  // frame: 0.93 at f = 2 and 0.3 at f = 11. The cap of 1.0 in the
                                  // swirl call keeps the radius at 72 or less.
                                  double open = f < 2 ? 1.0 : 1.0 - 0.07 * (f - 1) * (in ? 1 : -0.3);
                                  // Each frame turns 30 degrees, so twelve steps make a full
                                  // circle. The sign makes entries and exits spin opposite ways.
                                  double turn = (in ? -1 : 1) * f * M_PI / 6;
                                  Rgba a = in ? ink::cyan : ink::orange;
                                  Rgba b = in ? ink::blue : ink::red;
                                  swirl(cr, 85, 85, 72, turn, a, b, std::min(1.0, open));
                              }));
    }
}

}  // namespace assets::recipes
