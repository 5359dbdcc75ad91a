// The five car bodies, each in two layers (the paintable shell and its untinted details), in the
// plain, gold and blacked-out finishes; every finish of a car follows the same outline.
#include <cmath>
#include <functional>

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
const Finish kPlain{"", hex("#ffffff"), hex("#c8cdd8"), hex("#c3cad6"), hex("#59606e"), hex("#5fc8ff"),
                    ink::outline, hex("#ffe066")};
const Finish kGold{"Gold", hex("#fff0a0"), hex("#d8951a"), hex("#ffd44a"), hex("#8a5a08"), hex("#ffb040"),
                   hex("#4a2e00"), hex("#fff6c0")};
const Finish kBlackout{"Blackout", hex("#3a3d46"), hex("#111216"), hex("#2c2f36"), hex("#111216"), hex("#08090c"),
                       hex("#000000"), hex("#2a2c33")};

void shell(cairo_t* cr, const Finish& f, double top, double bottom) {
  fillLinear(cr, 0, top, 0, bottom, {{0, f.shellTop}, {1, f.shellBottom}});
  stroke(cr, f.outline, 1.2);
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

// A dark arch behind where a wheel turns.
void wheelWell(cairo_t* cr, const Finish& f, double cx, double cy, double r) {
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, r, M_PI, 2 * M_PI);
  cairo_close_path(cr);
  fill(cr, darker(f.trimDark, 0.5));
  cairo_new_path(cr);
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
  cairo_move_to(cr, 6, 27);
  cairo_curve_to(cr, 1, 26, 0.5, 18, 3, 13);
  cairo_curve_to(cr, 10, 6, 30, 5, 46, 5.5);
  cairo_curve_to(cr, 64, 6, 80, 9, 83, 16);
  cairo_curve_to(cr, 84, 22, 82, 27, 77, 27);
  cairo_close_path(cr);
  shell(cr, f, 5, 27);
  wheelWell(cr, f, 17, 18, 14);
  wheelWell(cr, f, 67, 18, 14);
  // A side stripe that the paint tint keeps light.
  roundRect(cr, 30, 17, 24, 3, 1.5);
  fill(cr, withAlpha(f.shellBottom, 0.8));
}

void podUpper(cairo_t* cr, const Finish& f) {
  cairo_new_path(cr);
  cairo_move_to(cr, 28, 9);
  cairo_curve_to(cr, 30, 1, 54, 0, 60, 9);
  cairo_close_path(cr);
  glass(cr, f);
  ellipse(cr, 38, 5, 5, 1.6);
  fill(cr, withAlpha(ink::white, 0.6));
  // Roof fin and the lamps.
  polygon(cr, {{10, 9}, {16, 2.5}, {21, 2.5}, {20, 8}});
  trimShape(cr, f);
  lamp(cr, f, 80, 14, 2.2, 1.6, hex("#fff2a0"));
  lamp(cr, f, 3.5, 15, 1.4, 2, hex("#ff4a4a"));
  roundRect(cr, 36, 23, 12, 2.5, 1.2);
  trimShape(cr, f);
}

// Car 2, the tumbler: an armoured wedge with its wheels on arms beyond the body.
void tumblerLower(cairo_t* cr, const Finish& f) {
  arm(cr, f, 0, 10, 14);
  arm(cr, f, 46, 56, 14);
  polygon(cr, {{4, 23.5}, {3, 12}, {11, 7}, {30, 4}, {43, 5.5}, {53, 11.5}, {53.5, 20}, {49, 24}, {8, 24}});
  shell(cr, f, 4, 24);
  polygon(cr, {{10, 19}, {46, 19}, {44, 22}, {12, 22}});
  fill(cr, withAlpha(f.shellBottom, 0.9));
}

void tumblerUpper(cairo_t* cr, const Finish& f) {
  polygon(cr, {{29, 6}, {42, 7}, {48, 11.5}, {31, 11.5}});
  glass(cr, f);
  // Fender caps over the arms, the top plates and rivets.
  polygon(cr, {{0, 11}, {7, 9}, {8, 12}, {0, 13}});
  trimShape(cr, f);
  polygon(cr, {{56, 11}, {49, 9}, {48, 12}, {56, 13}});
  trimShape(cr, f);
  polygon(cr, {{13, 8}, {26, 5.5}, {26, 8}, {14, 10}});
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
  // Side exhaust and grille.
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
  polygon(cr, {{5, 22}, {3, 14}, {9, 12}, {47, 12}, {56, 14.5}, {54.5, 19}, {50, 22}});
  shell(cr, f, 12, 22);
  polygon(cr, {{12, 17}, {44, 17}, {42, 19.5}, {14, 19.5}});
  fill(cr, withAlpha(f.shellBottom, 0.9));
}

void buggyUpper(cairo_t* cr, const Finish& f) {
  // Seat and the driver's helmet with its visor.
  roundRect(cr, 18, 8, 5, 5, 1.5);
  trimShape(cr, f);
  circle(cr, 27, 7.5, 4.2);
  fillLinear(cr, 0, 3, 0, 12, {{0, &f == &kPlain ? ink::red : lighter(f.trim, 0.2)}, {1, darker(&f == &kPlain ? ink::red : f.trim, 0.4)}});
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
    {"tumblerRed", "tumblerWheelTop", "tumblerBody1Gold", "tumblerBody2Gold", 56, 28, false, tumblerLower, tumblerUpper},
    {"silhouetteBody", "silhouetteBody2", "silhouetteBodyGold", "silhouetteBody2Gold", 58, 20, true, silhouetteLower,
     silhouetteUpper},
    {"mcQuorBody1", "mcQuorBody2", "mcQuorBody1Gold", "mcQuorBody2Gold", 58, 27, false, hotRodLower, hotRodUpper},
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
