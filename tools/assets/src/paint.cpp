// Drawing helpers over cairo: colours, paths, fills, outlines and text.
#include "tools/assets/src/paint.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace assets {

// Reads two hex digits per channel and scales them to 0 to 1: "#ff8000" gives 1, 0.502, 0 and
// alpha 1. Any length but 7 or 9 throws, and so does a pair that does not start as a number.
Rgba hex(const std::string& code) {
    if (code.size() != 7 && code.size() != 9) throw std::invalid_argument("colour " + code);
    auto byte = [&](size_t at) { return std::stoi(code.substr(at, 2), nullptr, 16) / 255.0; };
    return {byte(1), byte(3), byte(5), code.size() == 9 ? byte(7) : 1.0};
}

// Blends alpha as well as colour. t is not clamped: 0 gives a, 1 gives b, and values outside that
// range extrapolate.
Rgba mix(Rgba a, Rgba b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// The white target carries c's own alpha, so the blend leaves opacity unchanged.
Rgba lighter(Rgba c, double amount) {
    return mix(c, {1, 1, 1, c.a}, amount);
}
Rgba darker(Rgba c, double amount) {
    return mix(c, {0, 0, 0, c.a}, amount);
}
Rgba withAlpha(Rgba c, double a) {
    return {c.r, c.g, c.b, a};
}

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Caps the radius at half the shorter side so opposite corners cannot overlap: a 40 by 10 box
    // with r 8 gets 5 and becomes a pill.
    r = std::min({r, w / 2, h / 2});
    cairo_new_path(cr);
    // cairo_arc joins the current point to the arc's start with a line, so the four corners in
    // clockwise order also draw the straight sides.
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void circle(cairo_t* cr, double cx, double cy, double r) {
    // Without a fresh path, the arc would be joined by a line to whatever point came before.
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_close_path(cr);
}

// Draws a unit circle under a scaled matrix. The restore comes before any stroke so that the
// outline keeps an even width; the path itself survives it. Both radii must be nonzero, as cairo
// rejects a scale of 0.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_close_path(cr);
}

void polygon(cairo_t* cr, const std::vector<Pt>& pts) {
    cairo_new_path(cr);
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i == 0)
            cairo_move_to(cr, pts[i].x, pts[i].y);
        else
            cairo_line_to(cr, pts[i].x, pts[i].y);
    }
    cairo_close_path(cr);
}

// Alternates outer and inner corners, starting straight up because y grows downwards. Five points
// make ten corners 36 degrees apart; turn is in radians and rotates clockwise.
void star(cairo_t* cr, double cx, double cy, double rOut, double rIn, int points, double turn) {
    std::vector<Pt> pts;
    for (int i = 0; i < points * 2; ++i) {
        double a = turn - M_PI / 2 + i * M_PI / points;
        double r = (i % 2 == 0) ? rOut : rIn;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    polygon(cr, pts);
}

static void source(cairo_t* cr, Rgba c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void fill(cairo_t* cr, Rgba c) {
    source(cr, c);
    cairo_fill_preserve(cr);
}

// Takes over the caller's reference to p. The context holds its own reference once p is the
// source, so the destroy at the end only drops this one.
static void fillPattern(cairo_t* cr, cairo_pattern_t* p, std::initializer_list<Stop> stops) {
    for (const Stop& s : stops)
        cairo_pattern_add_color_stop_rgba(p, s.at, s.colour.r, s.colour.g, s.colour.b, s.colour.a);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
}

void fillLinear(cairo_t* cr, double x0, double y0, double x1, double y1, std::initializer_list<Stop> stops) {
    fillPattern(cr, cairo_pattern_create_linear(x0, y0, x1, y1), stops);
}

// The colours run from the centre to r; beyond r cairo carries on with the last stop's colour.
void fillRadial(cairo_t* cr, double cx, double cy, double r, std::initializer_list<Stop> stops) {
    fillPattern(cr, cairo_pattern_create_radial(cx, cy, 0, cx, cy, r), stops);
}

// The line is centred on the path, half its width on each side. Width, joins and caps stay set on
// the context afterwards.
void stroke(cairo_t* cr, Rgba c, double width) {
    source(cr, c);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke_preserve(cr);
}

void flatShape(cairo_t* cr, Rgba c, double outlineWidth, Rgba outline) {
    double x0, y0, x1, y1;
    // Measured now because the band below replaces the path.
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    fill(cr, c);
    // The light band: the shape clipped to its upper 45 %, a little lighter.
    cairo_save(cr);
    // The clip trims the band's plain rectangle to the shape, and the restore lifts it again.
    cairo_clip_preserve(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, x0, y0, x1 - x0, (y1 - y0) * 0.45);
    // Scaled by the shape's alpha, so a half-transparent shape gets a band of 0.11 rather than
    // 0.22.
    source(cr, withAlpha(ink::white, 0.22 * c.a));
    cairo_fill(cr);
    cairo_restore(cr);
    if (outlineWidth > 0) stroke(cr, outline, outlineWidth);
}

void text(cairo_t* cr, const std::string& s, double x, double y, double size, Rgba c, Align align,
          double outlineWidth, Rgba outline) {
    cairo_save(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, s.c_str(), &ext);
    // Subtracting the bearing aligns the visible ink, not the pen origin, with x.
    double left = x - ext.x_bearing;
    if (align == Align::centre) left = x - ext.width / 2 - ext.x_bearing;
    if (align == Align::right) left = x - ext.width - ext.x_bearing;
    // Centres the ink box on y: with height 14, y_bearing -14 and y 50, the baseline is 57. The
    // box depends on the letters, so different strings at one y can have different baselines.
    double base = y - ext.height / 2 - ext.y_bearing;
    cairo_new_path(cr);
    cairo_move_to(cr, left, base);
    cairo_text_path(cr, s.c_str());
    if (outlineWidth > 0) {
        // Drawn first at double width, since the fill then covers the inner half and leaves
        // outlineWidth showing outside the letters.
        stroke(cr, outline, outlineWidth * 2);
    }
    source(cr, c);
    cairo_fill(cr);
    cairo_restore(cr);
}

uint64_t Rng::next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The top 53 bits over 2^53 fit a double exactly and give a fraction from 0 up to but not
// including 1.
double Rng::uniform(double lo, double hi) {
    return lo + (hi - lo) * (static_cast<double>(next() >> 11) / 9007199254740992.0);
}

// Folds in one byte at a time, so order matters. Reading bytes as unsigned gives the same hash
// whether or not plain char is signed.
uint64_t hashName(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace assets
