// The level pictures that the level data (levels/data/levelLoadN.json, from the level tool) names
// besides its terrain: the parallax backdrops, lock blocks, spin blocks, boulders and the boss levels'
// characters, each at the size its record gives. A backdrop is one picture cut into the layout's tiles,
// so neighbouring tiles join; its sky follows the level's terrain palette.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tools/assets/recipes/recipes.hpp"
#include "tools/assets/src/paint.hpp"

namespace assets::recipes {

namespace {

// Reads each level's layout file and registers a drawing for the pictures it names in that level's
// own folder. addLevelDataPictures first measures the area covered by all backdrop tiles, then
// gives each tile a callback that paints the whole backdrop, shifted so that its own part falls on
// the canvas. The other records go through a table that pairs a list name with a painter. Random
// details come from generators seeded by level or by size, so repeated drawing gives the same
// picture; the joins between tiles depend on this.
constexpr const char* kRecipe = "tools/assets/recipes/level_data_pictures.cpp";
// Sizes in the backdrop painters are world units, so a 14 wide outline comes out 3.5 pixels wide.
constexpr double kScale = 0.25;  // backdrops are soft and far away: a quarter pixel per world unit

// A new theme needs a place in themeOf, a colour in skyOf and a look in backdrop, whose last
// switch treats whatever it does not name as ice.
enum class Theme { day, night, desert, space, jungle, ice };

// The level tool's terrain palettes repeat every six levels; the skies here match them.
Theme themeOf(int level) {
    // Levels count from 1: level 1 is day, 6 is ice, 7 is day again and 18 is ice. A level below 1
    // would index before the array.
    const Theme order[] = {Theme::day, Theme::night, Theme::desert, Theme::space, Theme::jungle, Theme::ice};
    return order[(level - 1) % 6];
}
Rgba skyOf(Theme t) {
    switch (t) {
        case Theme::day:
            return {0.36, 0.66, 0.98, 1};
        case Theme::night:
            return {0.18, 0.22, 0.5, 1};
        case Theme::desert:
            return {1.0, 0.72, 0.42, 1};
        case Theme::space:
            return {0.05, 0.05, 0.15, 1};
        case Theme::jungle:
            return {0.42, 0.8, 0.82, 1};
        case Theme::ice:
            return {0.62, 0.86, 1.0, 1};
    }
    // Reached only by a value outside the enum; it repeats the day sky.
    return {0.36, 0.66, 0.98, 1};
}

// World units with y growing downwards, so top is the smaller number.
struct Extent {
    double left, top, right, bottom;
};

// A puffy cloud: outlined discs filled white with a shaded belly, the menu's clouds at backdrop scale.
void puffyCloud(cairo_t* cr, double x, double y, double s, Rgba line) {
    // Each part is an x offset, a y offset and a radius, all in multiples of s.
    const double parts[][3] = {
        {0, 0, 1}, {-1.1, 0.35, 0.7}, {1.1, 0.3, 0.75}, {-0.45, -0.35, 0.75}, {0.55, -0.4, 0.8}};
    // All outlines are stroked before any disc is filled. The fills then cover the lines inside
    // the cloud, and only the outer half of the stroke, 7 units, is left round the silhouette.
    for (const auto& p : parts) {
        circle(cr, x + p[0] * s, y + p[1] * s, p[2] * s);
        stroke(cr, line, 14);
    }
    for (const auto& p : parts) {
        circle(cr, x + p[0] * s, y + p[1] * s, p[2] * s);
        fill(cr, ink::white);
    }
    cairo_save(cr);
    cairo_new_path(cr);
    // A new sub-path for each disc stops cairo from joining the arcs with straight lines. Together
    // the discs form one clip, which keeps the belly shade inside the cloud.
    for (const auto& p : parts)
        cairo_new_sub_path(cr), cairo_arc(cr, x + p[0] * s, y + p[1] * s, p[2] * s, 0, 2 * M_PI);
    cairo_clip(cr);
    ellipse(cr, x, y + 1.1 * s, 2.2 * s, 0.6 * s);
    fill(cr, withAlpha(line, 0.18));
    cairo_restore(cr);
    // cairo_restore brings back the clip but not the path, so the path is cleared by hand.
    cairo_new_path(cr);
}

// One mountain range across the backdrop: smooth humps for dunes and canopies, sharp peaks otherwise, snow
// on the peaks of the day and ice skies.
void range(cairo_t* cr, const Extent& e, Rng& rng, double base, double height, double step, bool smooth,
           Rgba c, Rgba line, bool snow) {
    // The points start one step left of the area and run past its right side, so the ends of the
    // ridge lie outside the picture. The step must be above zero or the loop would not end.
    std::vector<Pt> pts;
    for (double x = e.left - step; x <= e.right + step * 2; x += step)
        pts.push_back({x, base - height * rng.uniform(0.35, 1.0)});
    // Odd points are pulled down to at most a quarter of the height, while even ones keep 0.35 to
    // 1.0, so peaks and valleys alternate.
    for (size_t i = 1; i < pts.size(); i += 2) pts[i].y = base - height * rng.uniform(0.0, 0.25);
    // Appends the ridge to the current path without starting or closing one, so it serves both the
    // filled body and the open outline.
    auto ridge = [&] {
        cairo_move_to(cr, pts[0].x, pts[0].y);
        for (size_t i = 1; i < pts.size(); ++i) {
            if (smooth) {
                double mx = (pts[i - 1].x + pts[i].x) / 2;
                // Both control points sit halfway across at the height of their own end, so the
                // curve is level at every point and the humps meet without a kink.
                cairo_curve_to(cr, mx, pts[i - 1].y, mx, pts[i].y, pts[i].x, pts[i].y);
            } else {
                cairo_line_to(cr, pts[i].x, pts[i].y);
            }
        }
    };
    cairo_new_path(cr);
    ridge();
    // Goes 10 units below the area so that the bottom edge of the shape stays out of sight.
    cairo_line_to(cr, pts.back().x, e.bottom + 10);
    cairo_line_to(cr, pts[0].x, e.bottom + 10);
    cairo_close_path(cr);
    fillLinear(cr, 0, base - height, 0, e.bottom, {{0, lighter(c, 0.12)}, {1, darker(c, 0.1)}});
    cairo_new_path(cr);
    // The caps are cut along straight slopes, so they would not follow a smooth ridge.
    if (snow && !smooth) {
        // Peaks are the even points. Starting at 2 and stopping one short of the end guarantees a
        // neighbour on both sides.
        for (size_t i = 2; i + 1 < pts.size(); i += 2) {
            Pt p = pts[i], a = pts[i - 1], b = pts[i + 1];
            // The snow reaches 30 percent of the way to each neighbour: if the right valley is 320
            // across and 200 down, the cap's corner is 96 across and 60 down. The points between
            // make the ragged lower edge.
            const double t = 0.3;
            polygon(cr, {p,
                         {p.x + (b.x - p.x) * t, p.y + (b.y - p.y) * t},
                         {p.x + (b.x - p.x) * t * 0.45, p.y + (b.y - p.y) * t * 0.75},
                         {p.x, p.y + (b.y - p.y) * t * 0.9},
                         {p.x + (a.x - p.x) * t * 0.45, p.y + (a.y - p.y) * t * 0.7},
                         {p.x + (a.x - p.x) * t, p.y + (a.y - p.y) * t}});
            fill(cr, withAlpha(ink::white, 0.95));
        }
    }
    cairo_new_path(cr);
    // Traces the ridge again, open this time, so the line follows the skyline and not the sides or
    // the bottom.
    ridge();
    stroke(cr, line, 12);
    cairo_new_path(cr);
}

// The whole backdrop in world units; each tile draws the part under it.
void backdrop(cairo_t* cr, int level, const Extent& e) {
    const Theme theme = themeOf(level);
    const Rgba sky = skyOf(theme);
    const double w = e.right - e.left, h = e.bottom - e.top;
    const bool dark = theme == Theme::night || theme == Theme::space;
    cairo_rectangle(cr, e.left, e.top, w, h);
    fillLinear(cr, 0, e.top, 0, e.bottom, {{0, darker(sky, 0.25)}, {1, lighter(sky, dark ? 0.15 : 0.5)}});
    cairo_new_path(cr);
    // Each tile runs this function from the start with the same seed, so clouds, stars and peaks
    // land in the same places and carry on across tile edges. Skipping or adding a draw for some
    // tiles only would shift everything after it and break the joins.
    Rng rng(static_cast<uint64_t>(level) * 7717);
    if (dark) {
        // One star for every 200 by 200 units: an area of 4000 by 2000 gets 200.
        const int stars = static_cast<int>(w * h / 40000);
        for (int i = 0; i < stars; ++i) {
            double x = e.left + rng.uniform(0, w), y = e.top + rng.uniform(0, h * 0.85),
                   r = rng.uniform(2, 6);
            // Radii run from 2 to 6, so the top fifth of that range becomes four-pointed stars and
            // the rest plain dots.
            if (r > 5.2) {
                star(cr, x, y, r * 3, r, 4);
            } else {
                circle(cr, x, y, r);
            }
            fill(cr, withAlpha(ink::white, rng.uniform(0.4, 0.95)));
        }
    }
    if (theme == Theme::space) {
        for (int i = 0; i < 5; ++i) {
            double x = e.left + rng.uniform(0, w), y = e.top + rng.uniform(0, h), r = rng.uniform(300, 700);
            circle(cr, x, y, r);
            fillRadial(
                cr, x, y, r,
                {{0, withAlpha(i % 2 ? ink::purple : ink::cyan, 0.3)}, {1, withAlpha(ink::purple, 0)}});
        }
        // A ringed planet.
        double px = e.left + w * 0.7, py = e.top + h * 0.3;
        circle(cr, px, py, 260);
        fillRadial(cr, px - 80, py - 80, 320, {{0, hex("#ffc89a")}, {1, hex("#a04a7a")}});
        stroke(cr, withAlpha(ink::outline, 0.6), 12);
        cairo_save(cr);
        cairo_translate(cr, px, py);
        cairo_rotate(cr, -0.3);
        // Flattens the circle below into a tilted ring. The stroke is made before the restore, so
        // the line is squeezed as well and looks thinner at the front and back than at the sides.
        cairo_scale(cr, 1, 0.25);
        circle(cr, 0, 0, 420);
        stroke(cr, withAlpha(hex("#ffe0b0"), 0.8), 50);
        cairo_restore(cr);
        cairo_new_path(cr);
        // Space has no sun, clouds or ranges, so the code below handles only the other five
        // themes.
        return;
    }
    // A sun with its glow or a moon, outlined clouds, then two ranges along the bottom.
    double sx = e.left + w * 0.75, sy = e.top + h * 0.25;
    if (theme == Theme::night) {
        circle(cr, sx, sy, 150);
        fill(cr, hex("#f4f2ff"));
        stroke(cr, withAlpha(ink::outline, 0.4), 10);
        // A sky-coloured disc, shifted up and to the right, covers part of the moon and leaves a
        // crescent.
        circle(cr, sx + 60, sy - 30, 120);
        fill(cr, darker(sky, 0.15));
        cairo_new_path(cr);
    } else {
        circle(cr, sx, sy, 600);
        fillRadial(cr, sx, sy, 600, {{0, withAlpha(hex("#fff6c8"), 0.6)}, {1, withAlpha(hex("#fff6c8"), 0)}});
        circle(cr, sx, sy, 200);
        fillLinear(cr, 0, sy - 200, 0, sy + 200, {{0, hex("#fff8c0")}, {1, hex("#ffd23a")}});
        stroke(cr, hex("#e89a1a"), 14);
        cairo_new_path(cr);
    }
    const Rgba cloudLine = theme == Theme::night ? hex("#5a6aa8") : darker(sky, 0.3);
    // An area 7000 wide gets 10 clouds, or 5 at night; one narrower than the divisor gets none.
    const int clouds = static_cast<int>(w / (theme == Theme::night ? 1400 : 700));
    for (int i = 0; i < clouds; ++i) {
        double cx = e.left + rng.uniform(0, w), cy = e.top + rng.uniform(h * 0.1, h * 0.5);
        double size = rng.uniform(70, 130);
        if (theme == Theme::night) {
            // The cloud is painted into a group and then laid down once at 0.35. Fading each disc
            // separately would let the overlaps and inner outlines show through.
            cairo_push_group(cr);
            puffyCloud(cr, cx, cy, size, cloudLine);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, 0.35);
        } else {
            puffyCloud(cr, cx, cy, size, cloudLine);
        }
    }
    Rgba farC, nearC;
    bool smooth = false, snow = false;
    switch (theme) {
        case Theme::day:
            farC = hex("#9ab4ec"), nearC = hex("#7bc86a"), snow = true;
            break;
        case Theme::night:
            farC = hex("#2a3470"), nearC = hex("#1e2a58");
            break;
        case Theme::desert:
            farC = hex("#f0b878"), nearC = hex("#d89050"), smooth = true;
            break;
        case Theme::jungle:
            farC = hex("#5aa878"), nearC = hex("#3a8a50"), smooth = true;
            break;
        // Only ice arrives here, since space has returned and the other themes have cases of their
        // own.
        default:
            farC = hex("#c8e4fa"), nearC = hex("#a0cdf0"), snow = true;
            break;
    }
    // The far range comes first so that the near one covers its foot. With h = 1000 on a day
    // level, far peaks rise at most 400 above the bottom edge and near humps at most 170. Both
    // draw on the same generator, so the order also fixes their shapes.
    range(cr, e, rng, e.bottom - h * 0.16, h * (theme == Theme::desert ? 0.12 : 0.24), 320, smooth, farC,
          darker(farC, 0.35), snow);
    range(cr, e, rng, e.bottom - h * 0.05, h * (theme == Theme::desert ? 0.08 : 0.12), 460, true, nearC,
          darker(nearC, 0.4), false);
}

// A gate that blocks the way until its switch opens it: steel with hazard stripes.
void lockBlock(cairo_t* cr, double w, double h) {
    // Width and height must both be above zero, because the smaller one sets the stripe width and
    // with it the step of the loop below.
    roundRect(cr, 2, 2, w - 4, h - 4, std::min(w, h) * 0.12);
    fillLinear(cr, 0, 0, w, 0, {{0, ink::steel}, {0.5, ink::white}, {1, ink::grey}});
    stroke(cr, ink::outline, std::max(2.0, std::min(w, h) * 0.05));
    cairo_save(cr);
    roundRect(cr, 2, 2, w - 4, h - 4, std::min(w, h) * 0.12);
    cairo_clip(cr);
    cairo_new_path(cr);
    const double band = std::min(w, h) * 0.25;
    // Each stripe leans left by h on its way down, so k runs on to w + h to fill the lower right
    // corner; the clip trims the rest. A 100 by 200 block has 25 wide stripes, one every 50.
    for (double k = -h; k < w + h; k += band * 2) {
        polygon(cr, {{k, 0}, {k + band, 0}, {k + band - h, h}, {k - h, h}});
        fill(cr, withAlpha(ink::yellow, 0.8));
    }
    cairo_restore(cr);
    circle(cr, w / 2, h / 2, std::min(w, h) * 0.22);
    fill(cr, ink::red);
    stroke(cr, ink::outline, std::max(1.5, std::min(w, h) * 0.04));
}

// A toothed wheel that turns in the way.
void gear(cairo_t* cr, double w, double h) {
    // Uses the shorter side, so the wheel stays round in an oblong picture. The factor 0.96 leaves
    // room for the outline.
    const double c = std::min(w, h) / 2, r = c * 0.96;
    std::vector<Pt> pts;
    for (int i = 0; i < 48; ++i) {
        double a = i * M_PI / 24;
        // Of every four points two lie on the outer radius and two on the inner, so 48 points at
        // 7.5 degrees make 12 teeth.
        double rr = (i % 4 < 2) ? r : r * 0.84;
        pts.push_back({w / 2 + rr * std::cos(a), h / 2 + rr * std::sin(a)});
    }
    polygon(cr, pts);
    fillRadial(cr, w / 2 - c * 0.3, h / 2 - c * 0.3, c * 1.3, {{0, hex("#e0c080")}, {1, hex("#8a6a2a")}});
    stroke(cr, ink::outline, c * 0.04);
    for (int i = 0; i < 6; ++i) {
        double a = i * M_PI / 3;
        circle(cr, w / 2 + c * 0.5 * std::cos(a), h / 2 + c * 0.5 * std::sin(a), c * 0.13);
        fill(cr, hex("#5a4020"));
        stroke(cr, ink::outline, c * 0.02);
    }
    circle(cr, w / 2, h / 2, c * 0.2);
    fill(cr, ink::steel);
    stroke(cr, ink::outline, c * 0.03);
}

void boulder(cairo_t* cr, double w, double h) {
    ellipse(cr, w / 2, h / 2, w / 2 - 2, h / 2 - 2);
    fillRadial(cr, w * 0.38, h * 0.35, std::max(w, h) * 0.6, {{0, hex("#b0a090")}, {1, hex("#5a4a3a")}});
    stroke(cr, ink::outline, std::max(2.0, w * 0.03));
    // Seeded from the size, so a boulder keeps its pits each time it is drawn: 100 by 80 gives
    // seed 1380. Boulders of equal size look alike.
    Rng rng(static_cast<uint64_t>(w * 13 + h));
    for (int i = 0; i < 6; ++i) {
        ellipse(cr, w * rng.uniform(0.25, 0.75), h * rng.uniform(0.25, 0.75), w * 0.07, h * 0.05);
        fill(cr, withAlpha(hex("#3a2a1a"), 0.5));
    }
}

// The boss levels' characters, who tell the story: four rebels in different colours and gear.
void character(cairo_t* cr, double w, double h, int n) {
    const Rgba suits[] = {ink::orange, ink::green, ink::purple, ink::cyan};
    // Numbers 1 to 4 pick the colours in order and then repeat: 5 is orange again, and 0 wraps to
    // cyan. The headgear switch uses the same index, so suit and headgear always go together.
    const Rgba suit = suits[(n - 1 + 4) % 4];
    cairo_save(cr);
    // The figure is laid out on a 120 by 160 canvas. The two axes scale separately, so a record of
    // another shape stretches the figure and its outlines.
    cairo_scale(cr, w / 120, h / 160);
    for (double x : {44.0, 66.0}) {
        roundRect(cr, x, 112, 14, 44, 5);
        fill(cr, hex("#3a3f4c"));
        stroke(cr, ink::outline, 2.5);
    }
    roundRect(cr, 30, 62, 60, 58, 16);
    fillLinear(cr, 0, 62, 0, 120, {{0, lighter(suit, 0.3)}, {1, darker(suit, 0.25)}});
    stroke(cr, ink::outline, 3);
    for (double x : {18.0, 92.0}) {
        roundRect(cr, x, 66, 12, 40, 6);
        fill(cr, darker(suit, 0.15));
        stroke(cr, ink::outline, 2.5);
    }
    circle(cr, 60, 38, 26);
    fill(cr, hex("#ffd8b0"));
    stroke(cr, ink::outline, 3);
    // Headgear by character: helmet, cap, hood or goggles.
    cairo_new_path(cr);
    switch ((n - 1 + 4) % 4) {
        case 0:
            cairo_arc(cr, 60, 34, 28, M_PI, 2 * M_PI);
            cairo_close_path(cr);
            fill(cr, ink::red);
            stroke(cr, ink::outline, 3);
            break;
        case 1:
            polygon(cr, {{32, 30}, {60, 12}, {88, 30}, {100, 34}, {32, 34}});
            fill(cr, darker(ink::green, 0.3));
            stroke(cr, ink::outline, 3);
            break;
        case 2:
            cairo_arc(cr, 60, 40, 32, M_PI * 0.95, M_PI * 2.05);
            // The wide dark stroke under the narrower purple one leaves a 2 unit outline on both
            // sides of the hood.
            stroke(cr, ink::outline, 10);
            stroke(cr, ink::purple, 6);
            break;
        default:
            roundRect(cr, 36, 28, 48, 14, 6);
            fill(cr, ink::steel);
            stroke(cr, ink::outline, 2.5);
            circle(cr, 50, 35, 5);
            fill(cr, ink::cyan);
            circle(cr, 70, 35, 5);
            fill(cr, ink::cyan);
            break;
    }
    // The goggles already have lenses where the eyes would go.
    if ((n - 1 + 4) % 4 != 3) {
        circle(cr, 51, 40, 3);
        fill(cr, ink::outline);
        circle(cr, 69, 40, 3);
        fill(cr, ink::outline);
    }
    cairo_new_path(cr);
    // With y pointing down these angles cover the lower part of the circle, which makes a smile.
    cairo_arc(cr, 60, 48, 8, 0.2 * M_PI, 0.8 * M_PI);
    stroke(cr, ink::outline, 2.5);
    cairo_restore(cr);
}

// Reads the digits just before the last dot: "rebel12.png" gives 12, and a name with no digits
// there gives 1. The name must contain a dot, since the backward scan starts from its position,
// and a number too large for int makes std::stoi throw.
int trailingNumber(const std::string& image) {
    size_t end = image.rfind('.');
    size_t start = end;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(image[start - 1]))) --start;
    return start < end ? std::stoi(image.substr(start, end - start)) : 1;
}

}  // namespace

void addLevelDataPictures(Registry& r, const std::string& root) {
    namespace fs = std::filesystem;
    for (int level = 1; level <= 18; ++level) {
        fs::path file = fs::path(root) / "levels/data" / ("levelLoad" + std::to_string(level) + ".json");
        std::ifstream in(file);
        // A level without a layout file is skipped, so the levels need not all be present.
        if (!in) continue;
        // With exceptions turned off, malformed JSON gives a discarded value, which the object
        // test below skips like a missing file.
        nlohmann::json layout = nlohmann::json::parse(in, nullptr, false);
        if (!layout.is_object()) continue;
        const std::string dir = "levels/level" + std::to_string(level) + "/";

        const auto& tiles = layout.value("bgTable", nlohmann::json::array());
        // Starts inside out so that the first tile sets all four sides. With no tiles it stays
        // that way, but then the second loop has nothing to draw either.
        Extent all{1e18, 1e18, -1e18, -1e18};
        for (const auto& t : tiles) {
            // x and y are the tile's centre. The defaults apply only to missing keys; a value of
            // the wrong type makes the JSON library throw.
            double x = t.value("x", 0.0), y = t.value("y", 0.0), w = t.value("width", 0.0),
                   h = t.value("height", 0.0);
            // Takes in every tile, including those the next loop skips, so the backdrop is laid
            // out over the whole level. Tiles of width 1024 centred at 512 and 1536 give left 0
            // and right 2048.
            all = {std::min(all.left, x - w / 2), std::min(all.top, y - h / 2),
                   std::max(all.right, x + w / 2), std::max(all.bottom, y + h / 2)};
        }
        for (const auto& t : tiles) {
            const std::string image = t.value("image", "");
            // rfind at position 0 is a starts-with test. Only bg pictures in this level's own
            // folder are made here, and a picture already registered is left as it is.
            if (image.rfind(dir + "bg", 0) != 0 || r.has(image)) continue;
            double x = t.value("x", 0.0), y = t.value("y", 0.0), w = t.value("width", 0.0),
                   h = t.value("height", 0.0);
            r.add(Registry::image(image, w, h, kScale, kRecipe, [=](cairo_t* cr) {
                // Moves the tile's top left corner to the origin: a tile 1024 wide centred at 1536
                // shifts the backdrop left by 1024.
                cairo_translate(cr, -(x - w / 2), -(y - h / 2));
                backdrop(cr, level, all);
            }));
        }
        // Furniture pictures by the list that names them; several records may share one picture.
        using Draw = std::function<void(cairo_t*, double, double, const std::string&)>;
        const std::pair<const char*, Draw> furniture[] = {
            {"lockBlockTable",
             [](cairo_t* cr, double w, double h, const std::string&) { lockBlock(cr, w, h); }},
            {"lockBlockTable2",
             [](cairo_t* cr, double w, double h, const std::string&) { lockBlock(cr, w, h); }},
            {"spinBlock", [](cairo_t* cr, double w, double h, const std::string&) { gear(cr, w, h); }},
            {"levelBoulder", [](cairo_t* cr, double w, double h, const std::string&) { boulder(cr, w, h); }},
            {"characterLoad", [](cairo_t* cr, double w, double h,
                                 const std::string& image) { character(cr, w, h, trailingNumber(image)); }},
        };
        std::set<std::string> made;
        for (const auto& [key, draw] : furniture) {
            for (const auto& b : layout.value(key, nlohmann::json::array())) {
                if (!b.is_object()) continue;
                const std::string image = b.value("image", "");
                // The folder test comes before the insert, so names from elsewhere are not
                // recorded. When records share a picture, the first one sets its size.
                if (image.rfind(dir, 0) != 0 || !made.insert(image).second || r.has(image)) continue;
                double w = b.value("width", 50.0), h = b.value("height", 50.0);
                // draw refers into the table, which is rebuilt for each level, so the callback
                // keeps its own copy.
                Draw d = draw;
                // Aims for 400 pixels on the longer side, with the scale held between 0.5 and 2:
                // 400 units give scale 1, 100 units would need 4 and get 2, and 1000 units would
                // need 0.4 and get 0.5.
                r.add(Registry::image(image, w, h, std::clamp(400.0 / std::max(w, h), 0.5, 2.0), kRecipe,
                                      [d, w, h, image](cairo_t* cr) { d(cr, w, h, image); }));
            }
        }
    }
}

}  // namespace assets::recipes
