// The five car bodies, each in two layers (the paintable shell and its untinted details), in the
// plain, gold and blacked-out finishes; every finish of a car follows the same outline.
#include <cmath>
#include <functional>
#include <initializer_list>

#include "tools/assets/recipes/recipes.hpp"
#include "tools/assets/src/paint.hpp"

namespace assets::recipes {

namespace {

constexpr const char* kRecipe = "tools/assets/recipes/cars.cpp";
constexpr double kScale = 3;  // the garage shows the cars larger than the race does

struct Finish {
    const char* suffix;  // appended to the plain file's stem
    Rgba shellTop, shellBottom, trim, trimDark, glass, outline, light;
};

// The plain shell is near white so that the race's paint tint shows true.
const Finish kPlain{
    "",           hex("#ffffff"), hex("#c8cdd8"), hex("#c3cad6"), hex("#59606e"), hex("#5fc8ff"),
    ink::outline, hex("#ffe066")};
const Finish kGold{"Gold",         hex("#fff0a0"), hex("#d8951a"), hex("#ffd44a"),
                   hex("#8a5a08"), hex("#ffb040"), hex("#4a2e00"), hex("#fff6c0")};
const Finish kBlackout{"Blackout",     hex("#3a3d46"), hex("#111216"), hex("#2c2f36"),
                       hex("#111216"), hex("#08090c"), hex("#000000"), hex("#2a2c33")};

bool isGold(const Finish& f) {
    return &f == &kGold;
}
bool isBlackout(const Finish& f) {
    return &f == &kBlackout;
}

// The paint: a gradient, a darker sill, a gloss streak along the top (and shine bands on gold), all kept
// inside the shape so that every finish has the same outline.
void shell(cairo_t* cr, const Finish& f, double top, double bottom) {
    fillLinear(cr, 0, top, 0, bottom, {{0, f.shellTop}, {1, f.shellBottom}});
    double x0, y0, x1, y1;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    cairo_path_t* outline = cairo_copy_path(cr);
    double h = bottom - top, w = x1 - x0;
    cairo_save(cr);
    cairo_clip(cr);
    cairo_rectangle(cr, x0, bottom - h * 0.3, w, h * 0.3 + 1);
    fill(cr, withAlpha(darker(f.shellBottom, 0.3), isBlackout(f) ? 0.6 : 0.45));
    cairo_new_path(cr);
    roundRect(cr, x0 + w * 0.1, top + h * 0.1, w * 0.62, std::max(1.2, h * 0.13), h * 0.06);
    fill(cr, withAlpha(ink::white, isBlackout(f) ? 0.16 : 0.6));
    cairo_new_path(cr);
    if (isGold(f)) {
        for (double at : {0.3, 0.62}) {
            double x = x0 + w * at;
            polygon(cr, {{x, top - 1}, {x + 5, top - 1}, {x - 3, bottom + 1}, {x - 8, bottom + 1}});
            fill(cr, withAlpha(hex("#fffbe0"), 0.4));
        }
        cairo_new_path(cr);
    }
    // Blacked-out cars get a faint rim inside the outline so their shape still reads on dark screens.
    if (isBlackout(f)) {
        cairo_append_path(cr, outline);
        stroke(cr, hex("#5a5f6c"), 2.6);
    }
    cairo_restore(cr);
    cairo_new_path(cr);
    cairo_append_path(cr, outline);
    cairo_path_destroy(outline);
    stroke(cr, f.outline, 1.3);
    cairo_new_path(cr);
}

// A panel seam drawn in the paint's own shadow, so it tints with the body.
void seam(cairo_t* cr, const Finish& f, std::initializer_list<Pt> pts, double width = 0.6) {
    cairo_new_path(cr);
    bool first = true;
    for (Pt p : pts) {
        if (first)
            cairo_move_to(cr, p.x, p.y);
        else
            cairo_line_to(cr, p.x, p.y);
        first = false;
    }
    stroke(cr, withAlpha(isBlackout(f) ? hex("#6a6f7c") : darker(f.shellBottom, 0.55), 0.8), width);
    cairo_new_path(cr);
}

void vents(cairo_t* cr, const Finish& f, double x, double y, int n, double w, double h, double step) {
    for (int i = 0; i < n; ++i) {
        roundRect(cr, x + i * step, y, w, h, std::min(w, h) / 2);
        fill(cr, withAlpha(darker(f.trimDark, 0.4), 0.85));
        cairo_new_path(cr);
    }
}

void trimShape(cairo_t* cr, const Finish& f) {
    double x0, y0, x1, y1;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    fillLinear(cr, 0, y0, 0, y1, {{0, lighter(f.trim, 0.35)}, {1, f.trimDark}});
    stroke(cr, f.outline, 0.9);
}

void glass(cairo_t* cr, const Finish& f) {
    double x0, y0, x1, y1;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    fillLinear(cr, x0, y0, x1, y1, {{0, lighter(f.glass, 0.45)}, {0.5, f.glass}, {1, darker(f.glass, 0.35)}});
    stroke(cr, f.outline, 0.9);
}

// A dark arch behind where a wheel turns, under a lip in the trim colour; kept inside the body.
void wheelWell(cairo_t* cr, const Finish& f, double cx, double cy, double r) {
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r + 1.3, M_PI, 2 * M_PI);
    cairo_close_path(cr);
    fill(cr, f.trim);
    stroke(cr, withAlpha(f.outline, 0.8), 0.6);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, M_PI, 2 * M_PI);
    cairo_close_path(cr);
    fillLinear(cr, 0, cy - r, 0, cy, {{0, darker(f.trimDark, 0.7)}, {1, darker(f.trimDark, 0.35)}});
    cairo_new_path(cr);
    cairo_restore(cr);
}

// An axle arm reaching out to a wheel that stands beyond the body.
void arm(cairo_t* cr, const Finish& f, double x0, double x1, double y) {
    roundRect(cr, std::min(x0, x1), y - 2, std::fabs(x1 - x0), 4, 1.5);
    trimShape(cr, f);
}

void lamp(cairo_t* cr, const Finish& f, double x, double y, double rx, double ry, Rgba c) {
    ellipse(cr, x, y, rx, ry);
    fill(cr, &f == &kBlackout ? f.light : c);
    stroke(cr, f.outline, 0.7);
}

// Car 1, the pod: a rounded capsule over two wheels inside its length.
void podLower(cairo_t* cr, const Finish& f) {
    cairo_new_path(cr);
    cairo_move_to(cr, 10, 30);
    cairo_curve_to(cr, 2, 29.5, 0.5, 22, 1.5, 17);
    cairo_curve_to(cr, 3, 9, 18, 5.5, 42, 5.5);
    cairo_curve_to(cr, 64, 5.5, 79, 8, 82.5, 15);
    cairo_curve_to(cr, 84.5, 21, 82, 29.5, 74, 30);
    cairo_close_path(cr);
    shell(cr, f, 5.5, 30);
    wheelWell(cr, f, 17, 30, 11);
    wheelWell(cr, f, 67, 30, 11);
    // A side stripe that the paint tint keeps light, the hatch seams and the vents between the wheels.
    roundRect(cr, 30, 20.5, 24, 3, 1.5);
    fill(cr, withAlpha(ink::white, isBlackout(f) ? 0.12 : 0.75));
    cairo_new_path(cr);
    seam(cr, f, {{2.5, 15}, {28, 12}, {60, 12}, {82.5, 15.5}});
    seam(cr, f, {{33, 12}, {32, 29.5}});
    seam(cr, f, {{52, 12}, {53, 29.5}});
    vents(cr, f, 37, 14.5, 3, 1.4, 3, 3.5);
}

void podUpper(cairo_t* cr, const Finish& f) {
    cairo_new_path(cr);
    // The bubble canopy on its collar ring.
    roundRect(cr, 25, 6.5, 38, 3.2, 1.6);
    trimShape(cr, f);
    cairo_new_path(cr);
    cairo_move_to(cr, 27, 7.5);
    cairo_curve_to(cr, 29, -0.5, 58, -0.5, 61, 7.5);
    cairo_close_path(cr);
    glass(cr, f);
    ellipse(cr, 37, 3.6, 5.5, 1.5);
    fill(cr, withAlpha(ink::white, isBlackout(f) ? 0.2 : 0.65));
    cairo_new_path(cr);
    // Roof fin and the lamps.
    polygon(cr, {{9, 9}, {15, 2.5}, {21, 2.5}, {20, 7.5}});
    trimShape(cr, f);
    lamp(cr, f, 80.5, 15.5, 2.2, 1.8, hex("#fff2a0"));
    lamp(cr, f, 3.2, 19, 1.3, 2.2, hex("#ff4a4a"));
    roundRect(cr, 36, 26.5, 12, 2.5, 1.2);
    trimShape(cr, f);
}

// Car 2, the tumbler: an armoured wedge with its wheels on arms beyond the body.
void tumblerLower(cairo_t* cr, const Finish& f) {
    arm(cr, f, 0, 10, 14);
    arm(cr, f, 46, 56, 14);
    // A tall armoured tail sloping down to a low nose.
    polygon(cr, {{4, 23.5},
                 {2.5, 7},
                 {7, 3.5},
                 {22, 3},
                 {30, 5},
                 {44, 9},
                 {53.5, 12.5},
                 {54, 20},
                 {49, 24},
                 {8, 24}});
    shell(cr, f, 3, 24);
    polygon(cr, {{10, 19}, {46, 19}, {44, 22}, {12, 22}});
    fill(cr, withAlpha(f.shellBottom, 0.9));
    cairo_new_path(cr);
    // Armour plates and a ram on the nose.
    seam(cr, f, {{11, 7.5}, {13, 18.5}});
    seam(cr, f, {{21, 5.5}, {22, 18.5}});
    seam(cr, f, {{34, 5}, {34, 18.5}});
    seam(cr, f, {{4, 12}, {53, 12}});
    vents(cr, f, 24, 14, 4, 2.2, 1.2, 2.8);
    polygon(cr, {{49, 17}, {55, 16.5}, {55.5, 21}, {49, 22.5}});
    trimShape(cr, f);
}

void tumblerUpper(cairo_t* cr, const Finish& f) {
    polygon(cr, {{24, 5.2}, {31, 6.4}, {40, 10}, {25, 10}});
    glass(cr, f);
    // Fender caps over the arms, the top plates and rivets.
    polygon(cr, {{0, 11}, {7, 9}, {8, 12}, {0, 13}});
    trimShape(cr, f);
    polygon(cr, {{56, 11}, {49, 9}, {48, 12}, {56, 13}});
    trimShape(cr, f);
    polygon(cr, {{7, 6.5}, {21, 5.5}, {21, 8.5}, {8, 10}});
    trimShape(cr, f);
    // The tail's air brake flap.
    polygon(cr, {{2, 4}, {11, 1.2}, {12.5, 3.2}, {3.5, 6}});
    trimShape(cr, f);
    for (double x : {12.0, 20.0, 28.0, 36.0, 44.0}) {
        circle(cr, x, 16, 0.9);
        fill(cr, f.trimDark);
    }
    lamp(cr, f, 52, 15, 1.3, 1.8, hex("#fff2a0"));
    lamp(cr, f, 4.5, 16, 1.1, 1.8, hex("#ff4a4a"));
}

// Car 3, the low silhouette: a long flat wedge with a spoiler.
void silhouetteLower(cairo_t* cr, const Finish& f) {
    arm(cr, f, 0, 8, 10);
    arm(cr, f, 50, 58, 10);
    cairo_new_path(cr);
    cairo_move_to(cr, 4, 18.5);
    cairo_line_to(cr, 2.5, 9);
    cairo_curve_to(cr, 10, 6, 16, 4.5, 24, 4.5);
    cairo_curve_to(cr, 32, 4.5, 38, 7, 44, 9.5);
    cairo_line_to(cr, 56, 12.5);
    cairo_curve_to(cr, 58, 14, 57.5, 17, 55, 18.5);
    cairo_close_path(cr);
    shell(cr, f, 4.5, 18.5);
    polygon(cr, {{14, 13}, {44, 13}, {46, 14.5}, {16, 14.5}});
    fill(cr, withAlpha(f.shellBottom, 0.9));
    cairo_new_path(cr);
    // Door line, a side intake and a splitter under the nose.
    seam(cr, f, {{16, 8}, {18, 15}});
    seam(cr, f, {{38, 9}, {36, 15}});
    polygon(cr, {{22, 11}, {31, 10.2}, {29.5, 12}, {22.5, 12.3}});
    fill(cr, withAlpha(darker(f.trimDark, 0.4), 0.85));
    cairo_new_path(cr);
    polygon(cr, {{44, 17.5}, {57, 17}, {55, 19}, {44, 19}});
    trimShape(cr, f);
}

void silhouetteUpper(cairo_t* cr, const Finish& f) {
    cairo_new_path(cr);
    cairo_move_to(cr, 17, 8.5);
    cairo_curve_to(cr, 21, 5.5, 30, 5.2, 39, 8.8);
    cairo_close_path(cr);
    glass(cr, f);
    polygon(cr, {{1, 3}, {10, 3}, {9, 5}, {4, 5.5}, {4, 8}, {2.5, 8}});
    trimShape(cr, f);
    polygon(cr, {{50, 12.5}, {56, 13.5}, {55.5, 15}, {50, 14}});
    fill(cr, &f == &kBlackout ? f.light : hex("#fff2a0"));
    stroke(cr, f.outline, 0.6);
    lamp(cr, f, 3.5, 12, 0.9, 1.6, hex("#ff4a4a"));
}

// Car 4, the hot rod: a chopped cab behind a long hood with a chrome engine on top.
void hotRodLower(cairo_t* cr, const Finish& f) {
    arm(cr, f, 0, 8, 13.5);
    arm(cr, f, 50, 58, 13.5);
    polygon(cr, {{4, 23}, {3, 6}, {7, 3.5}, {21, 3.5}, {24, 11}, {55, 12}, {57, 15}, {56, 23}});
    shell(cr, f, 3.5, 23);
    // Door, hood seam and louvres.
    seam(cr, f, {{6, 11}, {6, 21}, {22, 21}, {23, 11}});
    seam(cr, f, {{24, 14.5}, {56, 15.5}});
    vents(cr, f, 44, 16.5, 3, 1.2, 3, 2.6);
}

void hotRodUpper(cairo_t* cr, const Finish& f) {
    polygon(cr, {{8, 5.5}, {19.5, 5.5}, {21.5, 10.5}, {8, 10.5}});
    glass(cr, f);
    // Engine block, blower and the intake stacks.
    roundRect(cr, 31, 7, 14, 5.5, 1.2);
    trimShape(cr, f);
    roundRect(cr, 33, 3.5, 10, 4, 1);
    trimShape(cr, f);
    for (double x : {34.5, 38.0, 41.5}) {
        roundRect(cr, x - 1, 0.5, 2, 3.5, 0.8);
        trimShape(cr, f);
    }
    // Flames licking back from the nose, then the side exhaust and grille.
    cairo_new_path(cr);
    cairo_move_to(cr, 54, 16);
    cairo_curve_to(cr, 48, 15, 44, 16.5, 40, 15.5);
    cairo_curve_to(cr, 42, 17, 38, 17.5, 34, 16.8);
    cairo_curve_to(cr, 37, 18.5, 33, 19.5, 28, 19);
    cairo_curve_to(cr, 34, 21, 46, 21.5, 54, 20.5);
    cairo_close_path(cr);
    fillLinear(cr, 28, 0, 54, 0,
               {{0, isBlackout(f) ? f.trim
                    : isGold(f)   ? hex("#fff3b0")
                                  : ink::yellow},
                {1, isBlackout(f) ? f.trimDark
                    : isGold(f)   ? hex("#c07a10")
                                  : ink::red}});
    stroke(cr, f.outline, 0.7);
    roundRect(cr, 24, 18, 26, 2.4, 1.2);
    trimShape(cr, f);
    polygon(cr, {{55, 13}, {57.5, 15}, {57, 21}, {55, 21}});
    trimShape(cr, f);
    lamp(cr, f, 53.5, 14, 1.6, 1.4, hex("#fff2a0"));
    lamp(cr, f, 4.2, 12, 1.0, 1.8, hex("#ff4a4a"));
}

// Car 5, the buggy: a low tub under a tube roll cage with the driver inside.
void buggyLower(cairo_t* cr, const Finish& f) {
    arm(cr, f, 0, 9, 12.5);
    arm(cr, f, 49, 58, 12.5);
    polygon(cr, {{5, 22.5},
                 {3, 12.5},
                 {6, 9.5},
                 {15, 9.5},
                 {18, 12.5},
                 {38, 12.5},
                 {45, 9},
                 {50, 9.5},
                 {56, 14.5},
                 {54.5, 19},
                 {50, 22.5}});
    shell(cr, f, 9, 22.5);
    polygon(cr, {{12, 17}, {44, 17}, {42, 19.5}, {14, 19.5}});
    fill(cr, withAlpha(f.shellBottom, 0.9));
    cairo_new_path(cr);
    // Side pod seam, a racing-number roundel and the skid plate under the nose.
    seam(cr, f, {{4, 14.5}, {55, 15}});
    vents(cr, f, 6.5, 11, 3, 1.2, 2.5, 2.6);
    seam(cr, f, {{30, 12.3}, {30, 21.5}});
    circle(cr, 38, 17.5, 3);
    fill(cr, withAlpha(ink::white, isBlackout(f) ? 0.12 : 0.85));
    stroke(cr, withAlpha(f.outline, 0.7), 0.5);
    cairo_new_path(cr);
    polygon(cr, {{47, 20}, {55.5, 17}, {55, 19.5}, {50, 22}});
    trimShape(cr, f);
}

void buggyUpper(cairo_t* cr, const Finish& f) {
    // Seat and the driver's helmet with its visor.
    roundRect(cr, 18, 8, 5, 5, 1.5);
    trimShape(cr, f);
    circle(cr, 27, 7.5, 4.2);
    fillLinear(cr, 0, 3, 0, 12,
               {{0, &f == &kPlain ? ink::red : lighter(f.trim, 0.2)},
                {1, darker(&f == &kPlain ? ink::red : f.trim, 0.4)}});
    stroke(cr, f.outline, 0.9);
    polygon(cr, {{27.5, 5.5}, {31, 6}, {31, 8.5}, {27.5, 8.5}});
    glass(cr, f);
    // The roll cage.
    cairo_new_path(cr);
    cairo_move_to(cr, 11, 12.5);
    cairo_line_to(cr, 17, 1.5);
    cairo_line_to(cr, 35, 1.5);
    cairo_line_to(cr, 44, 12.5);
    cairo_move_to(cr, 17, 1.5);
    cairo_line_to(cr, 24, 12.5);
    stroke(cr, f.outline, 2.6);
    stroke(cr, f.trim, 1.4);
    cairo_new_path(cr);
    lamp(cr, f, 31, 1.5, 1.6, 1.2, hex("#fff2a0"));
    lamp(cr, f, 54.5, 16, 1.2, 1.6, hex("#fff2a0"));
    lamp(cr, f, 4.5, 16, 1.0, 1.6, hex("#ff4a4a"));
}

struct CarArt {
    const char* lowerName;  // plain lower-layer file stem
    const char* upperName;  // plain upper-layer file stem
    const char* goldLower;
    const char* goldUpper;
    double w, h;
    bool blackout;
    void (*lower)(cairo_t*, const Finish&);
    void (*upper)(cairo_t*, const Finish&);
};

const CarArt kCars[] = {
    {"quorPod", "quorPod2", "quorPodGold", "quorPod2Gold", 84, 34, true, podLower, podUpper},
    {"tumblerRed", "tumblerWheelTop", "tumblerBody1Gold", "tumblerBody2Gold", 56, 28, false, tumblerLower,
     tumblerUpper},
    {"silhouetteBody", "silhouetteBody2", "silhouetteBodyGold", "silhouetteBody2Gold", 58, 20, true,
     silhouetteLower, silhouetteUpper},
    {"mcQuorBody1", "mcQuorBody2", "mcQuorBody1Gold", "mcQuorBody2Gold", 58, 27, false, hotRodLower,
     hotRodUpper},
    {"vuzerBody1", "vuzerBody2", "vuzerBody1Gold", "vuzerBody2Gold", 58, 25, true, buggyLower, buggyUpper},
};

void addLayer(Registry& r, const std::string& stem, const CarArt& car, void (*layer)(cairo_t*, const Finish&),
              const Finish& f) {
    r.add(Registry::image("images/cars/" + stem + ".png", car.w, car.h, kScale, kRecipe,
                          [layer, &f](cairo_t* cr) { layer(cr, f); }));
}

}  // namespace

void addCars(Registry& r) {
    for (const CarArt& car : kCars) {
        addLayer(r, car.lowerName, car, car.lower, kPlain);
        addLayer(r, car.upperName, car, car.upper, kPlain);
        addLayer(r, car.goldLower, car, car.lower, kGold);
        addLayer(r, car.goldUpper, car, car.upper, kGold);
        if (car.blackout) {
            addLayer(r, std::string(car.lowerName) + "Blackout", car, car.lower, kBlackout);
            addLayer(r, std::string(car.upperName) + "Blackout", car, car.upper, kBlackout);
        }
    }
}

}  // namespace assets::recipes
