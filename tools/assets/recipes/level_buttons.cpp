// The level-select buttons: one round picture per level and circuit, each with a small scene of
// its level (hills, loops, ice, the clock, the boss lairs) inside a rim of the circuit's colour.
#include <algorithm>
#include <cmath>
#include <string>

#include "levels/level_facts.hpp"
#include "tools/assets/recipes/recipes.hpp"
#include "tools/assets/src/paint.hpp"

namespace assets::recipes {

namespace {

constexpr const char* kRecipe = "tools/assets/recipes/level_buttons.cpp";

struct Circuit {
    const char* name;
    Rgba rim;
};
const Circuit kCircuits[] = {{"Red", hex("#e8383d")}, {"Blue", hex("#2f7cf0")}, {"White", hex("#e6ebf2")}};

// Sky and ground colours by level, so that neighbouring levels differ at a glance.
struct Scene {
    Rgba skyTop, skyBottom, ground;
};
Scene sceneOf(int level) {
    const Scene scenes[] = {
        {hex("#6cc3ff"), hex("#d6f0ff"), hex("#4cbf4f")},  // meadow
        {hex("#ffb35c"), hex("#ffe3a8"), hex("#c9803a")},  // desert
        {hex("#3a4a8a"), hex("#8aa0e0"), hex("#5a5f78")},  // night rocks
        {hex("#0e1030"), hex("#3a2a6a"), hex("#8a6ad8")},  // space, zero gravity
        {hex("#7fd4c8"), hex("#e0fff8"), hex("#2f9a7a")},  // jungle
        {hex("#bfe8ff"), hex("#ffffff"), hex("#9fd8f0")},  // ice
        {hex("#ff8a5c"), hex("#ffd0a0"), hex("#9a3a2a")},  // volcano
        {hex("#101838"), hex("#2a3a78"), hex("#40e0ff")},  // neon space
    };
    // By level: the zero-gravity levels (4, 8, 13, 17) float in space, level 6 is the ice level. The level
    // select writes dark labels on levels 2 and 11-16 and light ones elsewhere, so those levels get the
    // bright scenes (level 13 a pale nebula) and the others the deeper ones.
    const int sceneOfLevel[] = {0, 8, 0, 1, 3, 2, 5, 6, 7, 6, 1, 4, 0, 9, 5, 4, 1, 7, 6};
    if (level == 1)
        return {hex("#2f8ae8"), hex("#8fd0ff"), hex("#2f9a3c")};  // a deeper meadow under a light label
    if (level == 13) return {hex("#c8b8ff"), hex("#fff0ff"), hex("#b89af0")};
    return scenes[std::min(sceneOfLevel[level], 7)];
}

void landscape(cairo_t* cr, int level, double c, double r) {
    Scene s = sceneOf(level);
    circle(cr, c, c, r);
    cairo_save(cr);
    cairo_clip(cr);
    cairo_rectangle(cr, c - r, c - r, 2 * r, 2 * r);
    fillLinear(cr, 0, c - r, 0, c + r, {{0, s.skyTop}, {1, s.skyBottom}});
    Rng rng(static_cast<uint64_t>(level) * 131);
    // Rolling ground line.
    cairo_new_path(cr);
    double base = c + r * 0.25;
    cairo_move_to(cr, c - r, c + r);
    for (int i = 0; i <= 12; ++i) {
        double x = c - r + i * (2 * r / 12);
        double y = base + std::sin(i * 0.9 + level) * r * 0.14 + rng.uniform(-r * 0.08, r * 0.08);
        cairo_line_to(cr, x, y);
    }
    cairo_line_to(cr, c + r, c + r);
    cairo_close_path(cr);
    fillLinear(cr, 0, base - r * 0.2, 0, c + r, {{0, lighter(s.ground, 0.15)}, {1, darker(s.ground, 0.25)}});
    stroke(cr, darker(s.ground, 0.45), 2.5);
    // A race road sweeping across the ground, with its kerb and centre dashes.
    cairo_new_path(cr);
    double ry = base + r * 0.38, tilt = ((level % 3) - 1) * r * 0.12;
    cairo_move_to(cr, c - r - 2, ry + tilt);
    cairo_curve_to(cr, c - r * 0.3, ry - r * 0.16, c + r * 0.3, ry + r * 0.16, c + r + 2, ry - tilt);
    stroke(cr, ink::outline, r * 0.26);
    stroke(cr, ink::white, r * 0.21);
    stroke(cr, hex("#3a3f4c"), r * 0.16);
    cairo_set_dash(cr, (const double[]){4, 4}, 2, 0);
    stroke(cr, ink::yellow, 1.4);
    cairo_set_dash(cr, nullptr, 0, 0);
    // One feature per level: a loop, a ramp, a tower or stars.
    cairo_new_path(cr);
    switch ((level + level / 8) % 4) {
        case 0:
            circle(cr, c + r * 0.2, c - r * 0.1, r * 0.3);
            stroke(cr, ink::outline, r * 0.16);
            stroke(cr, lighter(s.ground, 0.2), r * 0.1);
            break;
        case 1:
            polygon(cr, {{c - r * 0.5, base}, {c + r * 0.1, base - r * 0.45}, {c + r * 0.1, base}});
            fill(cr, lighter(s.ground, 0.1));
            stroke(cr, ink::outline, 2.5);
            polygon(cr, {{c - r * 0.2, base - r * 0.22},
                         {c - r * 0.05, base - r * 0.3},
                         {c - r * 0.05, base - r * 0.22}});
            fill(cr, ink::yellow);
            break;
        case 2:
            for (int i = 0; i < 6; ++i) {
                star(cr, c + rng.uniform(-r * 0.7, r * 0.7), c - rng.uniform(r * 0.2, r * 0.7), r * 0.07,
                     r * 0.03, 5);
                fill(cr, ink::white);
            }
            break;
        default:
            roundRect(cr, c + r * 0.25, base - r * 0.55, r * 0.2, r * 0.6, 2);
            fill(cr, lighter(s.ground, 0.1));
            stroke(cr, ink::outline, 2);
            polygon(cr, {{c + r * 0.35, base - r * 0.55},
                         {c + r * 0.35, base - r * 0.85},
                         {c + r * 0.6, base - r * 0.75},
                         {c + r * 0.35, base - r * 0.68}});
            fill(cr, ink::red);
            stroke(cr, ink::outline, 1.5);
            break;
    }
    // A sun, or a moon on the dark skies.
    cairo_new_path(cr);
    double sx = c - r * 0.45, sy = c - r * 0.5;
    bool night = 0.3 * s.skyTop.r + 0.59 * s.skyTop.g + 0.11 * s.skyTop.b < 0.4;
    circle(cr, sx, sy, r * 0.15);
    fill(cr, night ? hex("#f4f0d8") : hex("#fff2a0"));
    stroke(cr, withAlpha(ink::outline, 0.6), 1.5);
    if (night) {
        circle(cr, sx + r * 0.07, sy - r * 0.04, r * 0.12);
        fill(cr, withAlpha(s.skyTop, 0.9));
    }
    cairo_restore(cr);
}

// The boss lairs: level 9 a fortress gate, the Apex a mountain peak under a dark sky.
void bossScene(cairo_t* cr, int level, double c, double r) {
    circle(cr, c, c, r);
    cairo_save(cr);
    cairo_clip(cr);
    cairo_rectangle(cr, c - r, c - r, 2 * r, 2 * r);
    fillLinear(cr, 0, c - r, 0, c + r, {{0, hex("#200818")}, {1, hex("#ff5a2a")}});
    cairo_new_path(cr);
    if (level == 9) {
        polygon(cr, {{c - r * 0.6, c + r},
                     {c - r * 0.6, c - r * 0.2},
                     {c - r * 0.35, c - r * 0.35},
                     {c - r * 0.1, c - r * 0.2},
                     {c + r * 0.1, c - r * 0.2},
                     {c + r * 0.35, c - r * 0.35},
                     {c + r * 0.6, c - r * 0.2},
                     {c + r * 0.6, c + r}});
        fill(cr, hex("#3a2a36"));
        stroke(cr, ink::outline, 2.5);
        cairo_new_path(cr);
        cairo_move_to(cr, c - r * 0.22, c + r);
        cairo_line_to(cr, c - r * 0.22, c + r * 0.2);
        cairo_arc(cr, c, c + r * 0.2, r * 0.22, M_PI, 2 * M_PI);
        cairo_line_to(cr, c + r * 0.22, c + r);
        cairo_close_path(cr);
        fill(cr, hex("#ffb02a"));
    } else {
        polygon(cr, {{c - r, c + r},
                     {c - r * 0.1, c - r * 0.55},
                     {c + r * 0.15, c - r * 0.3},
                     {c + r * 0.3, c - r * 0.45},
                     {c + r, c + r}});
        fill(cr, hex("#4a3a5a"));
        stroke(cr, ink::outline, 2.5);
        polygon(cr, {{c - r * 0.1, c - r * 0.55}, {c + r * 0.05, c - r * 0.35}, {c - r * 0.2, c - r * 0.38}});
        fill(cr, ink::white);
    }
    cairo_restore(cr);
}

void levelButton(cairo_t* cr, int level, Rgba rim, bool pressed, bool boss) {
    const double c = 64;
    circle(cr, c, c + 3, 60);
    fill(cr, darker(rim, 0.5));
    circle(cr, c, c, 60);
    fillLinear(cr, 0, 4, 0, 124, {{0, lighter(rim, 0.35)}, {1, darker(rim, 0.2)}});
    stroke(cr, ink::outline, 4);
    if (boss)
        bossScene(cr, level, c, 47);
    else
        landscape(cr, level, c, 47);
    circle(cr, c, c, 47);
    stroke(cr, ink::outline, 3);
    // A soft shade under the middle keeps the game's level number, drawn in the circuit's colour, readable.
    circle(cr, c, c + 8, 30);
    fillRadial(cr, c, c + 8, 30,
               {{0, withAlpha(ink::night, 0.45)},
                {0.6, withAlpha(ink::night, 0.25)},
                {1, withAlpha(ink::night, 0)}});
    ellipse(cr, c, 26, 36, 12);
    fill(cr, withAlpha(ink::white, pressed ? 0.08 : 0.28));
    if (pressed) {
        circle(cr, c, c, 60);
        fill(cr, withAlpha(ink::black, 0.28));
    }
}

}  // namespace

void addLevelButtons(Registry& r) {
    for (const Circuit& k : kCircuits) {
        Rgba rim = k.rim;
        for (int level = 1; level <= 18; ++level) {
            bool boss = qv::isBossLevel(level);
            std::string stem = "images/levelButtons/level" + std::to_string(level) + "Button" + k.name;
            for (bool pressed : {false, true}) {
                r.add(Registry::image(stem + (pressed ? "Over" : "") + ".png", 128, 128, 1, kRecipe,
                                      [=](cairo_t* cr) { levelButton(cr, level, rim, pressed, boss); }));
            }
        }
        // The Apex buttons of the boss popups: the level-18 scene without the boss glow.
        std::string stem = std::string("images/levelButtons/level18Button") + k.name;
        for (bool pressed : {false, true}) {
            r.add(Registry::image(stem + (pressed ? "OverNorm" : "Norm") + ".png", 128, 128, 1, kRecipe,
                                  [=](cairo_t* cr) { levelButton(cr, 18, rim, pressed, false); }));
        }
    }
}

}  // namespace assets::recipes
