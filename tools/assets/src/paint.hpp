// Drawing helpers over cairo that give every picture the game's flat, outlined look.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace assets {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};

// "#rrggbb" or "#rrggbbaa".
Rgba hex(const std::string& code);
Rgba mix(Rgba a, Rgba b, double t);
Rgba lighter(Rgba c, double amount);  // towards white
Rgba darker(Rgba c, double amount);   // towards black
Rgba withAlpha(Rgba c, double a);

// The palette every recipe draws from, so the whole game shares one look.
namespace ink {
inline const Rgba outline{0.08, 0.09, 0.15, 1};
inline const Rgba white{1, 1, 1, 1};
inline const Rgba black{0, 0, 0, 1};
inline const Rgba red{0.92, 0.22, 0.24, 1};
inline const Rgba orange{0.98, 0.55, 0.13, 1};
inline const Rgba yellow{1.0, 0.82, 0.16, 1};
inline const Rgba green{0.27, 0.78, 0.31, 1};
inline const Rgba blue{0.18, 0.52, 0.95, 1};
inline const Rgba cyan{0.25, 0.85, 0.95, 1};
inline const Rgba purple{0.6, 0.3, 0.9, 1};
inline const Rgba grey{0.62, 0.64, 0.68, 1};
inline const Rgba steel{0.78, 0.8, 0.85, 1};
inline const Rgba gold{1.0, 0.78, 0.2, 1};
inline const Rgba goldDark{0.72, 0.47, 0.05, 1};
inline const Rgba night{0.1, 0.12, 0.22, 1};
inline const Rgba sky{0.45, 0.75, 1.0, 1};
}  // namespace ink

struct Stop {
    double at;
    Rgba colour;
};

struct Pt {
    double x, y;
};

// Paths (they replace the current path).
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void circle(cairo_t* cr, double cx, double cy, double r);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void polygon(cairo_t* cr, const std::vector<Pt>& pts);
void star(cairo_t* cr, double cx, double cy, double rOut, double rIn, int points, double turn = 0);

// Fills and strokes keep the path so that an outline can follow a fill.
void fill(cairo_t* cr, Rgba c);
void fillLinear(cairo_t* cr, double x0, double y0, double x1, double y1, std::initializer_list<Stop> stops);
void fillRadial(cairo_t* cr, double cx, double cy, double r, std::initializer_list<Stop> stops);
void stroke(cairo_t* cr, Rgba c, double width);
// Flat fill, a soft light band on the upper part and the dark outline.
void flatShape(cairo_t* cr, Rgba c, double outlineWidth, Rgba outline = ink::outline);

enum class Align { left, centre, right };
// Bold text with its middle at (x, y); an outline width of 0 draws none.
void text(cairo_t* cr, const std::string& s, double x, double y, double size, Rgba c,
          Align align = Align::centre, double outlineWidth = 0, Rgba outline = ink::outline);

// A small deterministic generator so that every run draws the same pictures.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t next();
    double uniform(double lo = 0, double hi = 1);
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }

  private:
    uint64_t state_;
};

uint64_t hashName(const std::string& s);

}  // namespace assets
