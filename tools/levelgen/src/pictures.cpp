// Cairo drawings of the level geometry; every terrain picture is cut from the same outline as the bodies.
#include "pictures.hpp"

#include <cairo.h>

#include <cmath>
#include <random>
#include <stdexcept>

namespace levelgen {
namespace {

// Terrain pictures are stored at half their drawn size: they are smooth fills that scale up well, and
// this keeps the repository small.
constexpr double kPictureScale = 0.5;

struct Palette {
    double rock[3], edge[3], sky[3];
};

Palette palette(int level) {
    static const Palette all[] = {
        {{0.36, 0.25, 0.16}, {0.35, 0.75, 0.25}, {0.45, 0.65, 0.85}},  // earth and grass
        {{0.30, 0.30, 0.38}, {0.55, 0.85, 1.00}, {0.20, 0.25, 0.45}},  // night stone
        {{0.55, 0.42, 0.25}, {0.95, 0.80, 0.45}, {0.90, 0.70, 0.45}},  // desert
        {{0.18, 0.16, 0.30}, {0.75, 0.45, 1.00}, {0.05, 0.05, 0.15}},  // space rock
        {{0.25, 0.35, 0.20}, {0.60, 0.90, 0.30}, {0.30, 0.50, 0.30}},  // jungle
        {{0.55, 0.70, 0.85}, {0.92, 0.97, 1.00}, {0.70, 0.85, 0.95}},  // ice
    };
    return all[(level - 1) % 6];
}

struct Surf {
    cairo_surface_t* s;
    cairo_t* cr;
    Surf(int w, int h) : s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(s)) {}
    ~Surf() {
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
    void save(const std::filesystem::path& file) {
        std::filesystem::create_directories(file.parent_path());
        if (cairo_surface_write_to_png(s, file.string().c_str()) != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error("cannot write " + file.string());
    }
};

void path(cairo_t* cr, const Polygon& p) {
    cairo_move_to(cr, p[0].x, p[0].y);
    for (std::size_t i = 1; i < p.size(); ++i) cairo_line_to(cr, p[i].x, p[i].y);
    cairo_close_path(cr);
}

void rgb(cairo_t* cr, const double c[3], double a = 1) {
    cairo_set_source_rgba(cr, c[0], c[1], c[2], a);
}

// A layout number, including sizes written against the reference content size.
double value(const nlohmann::json& v) {
    if (v.is_number()) return v.get<double>();
    const std::string s = v.get<std::string>();
    return std::stod(s.substr(3)) * (s[1] == 'W' ? 480 : 320);
}

// The terrain in world coordinates: solid outside the room, the islands, the loops and a lit edge.
void drawTerrain(cairo_t* cr, const Track& t, bool withBlocks) {
    Palette pal = palette(t.level);
    const double pad = 4000;
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, t.minX() - pad, t.minY() - pad, t.maxX() - t.minX() + 2 * pad,
                    t.maxY() - t.minY() + 2 * pad);
    path(cr, t.room);
    rgb(cr, pal.rock);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    for (const auto& p : t.platforms) path(cr, p);
    cairo_fill(cr);
    // The loops' fixed faces lie in the track bodies.
    for (const auto& [name, body] : t.bodies) {
        if (name == "levelWalls") continue;
        const bool track = name == "levelGround" || name == "levelCeiling";
        if (!track && !withBlocks) continue;
        for (const auto& p : body.polys) path(cr, p);
    }
    rgb(cr, pal.rock);
    cairo_fill(cr);
    // A lit rim where the wheels run.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 14);
    rgb(cr, pal.edge);
    path(cr, t.room);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 4);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    path(cr, t.room);
    cairo_stroke(cr);
}

void drawMidground(const Track& t, const PictureJob& job, cairo_t* cr, int w, int h) {
    Palette pal = palette(t.level);
    std::mt19937 rng(static_cast<unsigned>(t.level * 1000 + job.layer * 100 + job.index));
    std::uniform_real_distribution<double> u(0, 1);
    const double shade = 0.35 + 0.2 * job.layer;
    cairo_set_source_rgba(cr, pal.rock[0] * shade + pal.sky[0] * (1 - shade),
                          pal.rock[1] * shade + pal.sky[1] * (1 - shade),
                          pal.rock[2] * shade + pal.sky[2] * (1 - shade), 1);
    // A ridge of hills whose ends meet the neighbouring tiles' at mid height.
    cairo_move_to(cr, 0, h);
    cairo_line_to(cr, 0, h * 0.6);
    const int bumps = 3 + job.layer;
    double phase = u(rng) * 6.28;
    for (int x = 0; x <= w; x += 4) {
        double k = static_cast<double>(x) / w;
        double y =
            h * (0.6 - 0.25 * std::sin(3.14159 * k) * (0.6 + 0.4 * std::sin(bumps * 6.28 * k + phase)));
        cairo_line_to(cr, x, y);
    }
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The minimap's mapping of world points onto its picture: the race puts a world point at
// (-xStart + x * xScale, yStart + y * yScale) from the left middle of a map drawn 96 high.
void miniMapTransform(cairo_t* cr, const Track& t) {
    const auto& mm = t.src.at("miniMap");
    const double mh = mm[0], xs = mm[1], ys = mm[2], xk = mm[3], yk = mm[4];
    const double k = mh / 96;
    cairo_matrix_t m;
    cairo_matrix_init(&m, xk * k, 0, 0, yk * k, -xs * k, mh / 2 + ys * k);
    cairo_transform(cr, &m);
}

// The line the car drives: floor, far bend, ceiling and near bend, a little into the open space.
void coursePath(cairo_t* cr, const Track& t) {
    bool first = true;
    for (const Surface* s : {&t.floor, &t.bendRight, &t.ceiling, &t.bendLeft}) {
        if (s->pts.size() < 2) continue;
        for (int i = 0; i <= 200; ++i) {
            const Vec p = s->above(i / 200.0, 100);
            if (first)
                cairo_move_to(cr, p.x, p.y), first = false;
            else
                cairo_line_to(cr, p.x, p.y);
        }
    }
    cairo_close_path(cr);
}

void drawMiniMapPath(cairo_t* cr, const Track& t) {
    cairo_save(cr);
    miniMapTransform(cr, t);
    coursePath(cr, t);
    cairo_restore(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgba(cr, 0.1, 0.45, 1, 1);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
}

// The whole room fitted into the picture, in the minimap's style.
// The track's open space, lit and outlined on a darkened picture; `place` maps the track's units onto it.
template <class Place>
void drawRoom(cairo_t* cr, const Track& t, Place place, double lineWidth) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_paint(cr);
    cairo_save(cr);
    place();
    path(cr, t.room);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_set_line_width(cr, lineWidth);
    cairo_stroke(cr);
}

void drawThumbnail(cairo_t* cr, const Track& t, int w, int h) {
    const double ww = t.maxX() - t.minX(), wh = t.maxY() - t.minY();
    const double k = std::min((w - 8) / ww, (h - 8) / wh);
    drawRoom(
        cr, t,
        [&] {
            cairo_translate(cr, w / 2.0, h / 2.0);
            cairo_scale(cr, k, k);
            cairo_translate(cr, -(t.minX() + t.maxX()) / 2, -(t.minY() + t.maxY()) / 2);
        },
        1);
}

// Level 5's backdrop behind the terrain: clear where the parallax layers show through, a lit course
// line, and a glow where each lock block stands, red while the blocks are shut and green once the
// switch has opened them.
void drawBackdrop(cairo_t* cr, const Track& t, const nlohmann::json& L, bool open) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    coursePath(cr, t);
    cairo_set_source_rgba(cr, 1, 1, 1, open ? 0.18 : 0.08);
    cairo_set_line_width(cr, 30);
    cairo_stroke(cr);
    for (const char* key : {"lockBlockTable", "lockBlockTable2"}) {
        if (!L.contains(key)) continue;
        for (const auto& b : L[key]) {
            const double x = b["x"], y = b["y"], bw = value(b["width"]), bh = value(b["height"]);
            cairo_pattern_t* glow = cairo_pattern_create_radial(x, y, 0, x, y, std::max(bw, bh) * 1.2);
            const double r = open ? 0.2 : 1, g = open ? 1 : 0.2;
            cairo_pattern_add_color_stop_rgba(glow, 0, r, g, 0.2, 0.6);
            cairo_pattern_add_color_stop_rgba(glow, 1, r, g, 0.2, 0);
            cairo_set_source(cr, glow);
            cairo_arc(cr, x, y, std::max(bw, bh) * 1.2, 0, 6.2832);
            cairo_fill(cr);
            cairo_pattern_destroy(glow);
        }
    }
}

}  // namespace

void drawPicture(const Track& t, const nlohmann::json& layout, const PictureJob& job,
                 const std::filesystem::path& root) {
    const bool small = job.kind == PictureJob::MiniMap || job.kind == PictureJob::MiniMapPath ||
                       job.kind == PictureJob::Thumbnail;
    const double scale = small ? 1 : kPictureScale;
    const int w = std::max(1, static_cast<int>(std::lround(job.width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(job.height * scale)));
    Surf surf(w, h);
    cairo_t* cr = surf.cr;
    switch (job.kind) {
        case PictureJob::Ground:
            cairo_scale(cr, scale, scale);
            cairo_translate(cr, job.width / 2 - job.centre.x, job.height / 2 - job.centre.y);
            drawTerrain(cr, t, false);
            break;
        case PictureJob::Path: {
            cairo_scale(cr, scale, scale);
            cairo_translate(cr, job.width / 2 - job.centre.x, job.height / 2 - job.centre.y);
            auto it = t.bodies.find(job.body);
            Palette pal = palette(t.level);
            if (it != t.bodies.end())
                for (const auto& p : it->second.polys) path(cr, p);
            rgb(cr, pal.edge, 0.9);
            cairo_fill(cr);
            break;
        }
        case PictureJob::Midground:
            drawMidground(t, job, cr, w, h);
            break;
        case PictureJob::MiniMapPath:
            drawMiniMapPath(cr, t);
            break;
        case PictureJob::Thumbnail:
            drawThumbnail(cr, t, w, h);
            break;
        case PictureJob::Backdrop:
            cairo_scale(cr, scale, scale);
            cairo_translate(cr, job.width / 2 - job.centre.x, job.height / 2 - job.centre.y);
            drawBackdrop(cr, t, layout, job.index == 2);
            break;
        case PictureJob::MiniMap:
            drawRoom(
                cr, t, [&] { miniMapTransform(cr, t); }, 2);
            break;
    }
    surf.save(root / job.file);
}

void drawOverview(const Track& t, const nlohmann::json& L, const std::filesystem::path& file) {
    const double worldW = t.maxX() - t.minX(), worldH = t.maxY() - t.minY();
    const double k = 1600 / std::max(worldW, worldH);
    const int w = static_cast<int>(worldW * k) + 40, h = static_cast<int>(worldH * k) + 40;
    Surf surf(w, h);
    cairo_t* cr = surf.cr;
    Palette pal = palette(t.level);
    rgb(cr, pal.sky);
    cairo_paint(cr);
    cairo_translate(cr, 20, 20);
    cairo_scale(cr, k, k);
    cairo_translate(cr, -t.minX(), -t.minY());
    drawTerrain(cr, t, false);
    const double px = 1 / k;  // one overview pixel in world units

    auto box = [&](const nlohmann::json& s, double r, double g, double b) {
        cairo_save(cr);
        cairo_translate(cr, s["x"].get<double>(), s["y"].get<double>());
        cairo_rotate(cr, s.value("rotation", 0.0) * 3.14159265 / 180);
        double bw = value(s["width"]), bh = value(s["height"]);
        cairo_rectangle(cr, -bw / 2, -bh / 2, bw, bh);
        cairo_restore(cr);
        cairo_set_source_rgba(cr, r, g, b, 0.45);
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, r, g, b, 1);
        cairo_set_line_width(cr, 2 * px);
        cairo_stroke(cr);
    };
    auto dot = [&](double x, double y, double radius, double r, double g, double b) {
        cairo_arc(cr, x, y, radius, 0, 6.2832);
        cairo_set_source_rgb(cr, r, g, b);
        cairo_fill(cr);
    };
    // Path blocks that swap in and out: dashed outlines.
    for (const auto& [name, body] : t.bodies) {
        if (name == "levelGround" || name == "levelCeiling" || name == "levelWalls") continue;
        for (const auto& p : body.polys) path(cr, p);
        cairo_set_source_rgba(cr, 0.2, 0.4, 1, 0.7);
        cairo_fill(cr);
    }
    for (const auto& s : L["levelBlockSensors"]) box(s, 0, 0.9, 0.9);
    for (const auto& s : L["checkPoints"]) box(s, 0.1, 0.9, 0.1);
    for (const auto& s : L["textSensors"]) box(s, 0.9, 0.9, 0.9);
    for (const auto& s : L["timerTable"]) box(s, 0.2, 1, 0.4);
    for (const auto& s : L["boostCanonTable"]) box(s, 1, 0.5, 0);
    box(L["finishLine"], 1, 0.1, 0.1);
    for (const auto& row : L["coinTableHorz"])
        for (int i = 1; i <= row["n"].get<int>(); ++i)
            dot(row["x"].get<double>() + 60 * i, row["y"], 12, 1, 0.85, 0);
    for (const auto& row : L["coinTableVert"])
        for (int i = 1; i <= row["n"].get<int>(); ++i)
            dot(row["x"], row["y"].get<double>() + 60 * i, 12, 1, 0.85, 0);
    for (const auto& sp : L["collTable"]) dot(sp[0], sp[1], 30, 1, 0.3, 0.8);
    for (std::size_t i = 0; i < L["portalsIn"].size(); ++i) {
        const auto& a = L["portalsIn"][i];
        dot(a["x"], a["y"], 70, 0.8, 0, 0.9);
        if (i < L["portalsOut"].size()) {
            const auto& b = L["portalsOut"][i];
            dot(b["x"], b["y"], 70, 0.3, 0, 0.5);
            cairo_move_to(cr, a["x"], a["y"]);
            cairo_line_to(cr, b["x"], b["y"]);
            cairo_set_source_rgba(cr, 0.8, 0, 0.9, 0.8);
            cairo_set_line_width(cr, 3 * px);
            cairo_stroke(cr);
        }
    }
    // Gravity gates: the picture, and its two sensors at the picture's edges.
    for (const auto& g : L.value("gravSensors", nlohmann::json::array())) {
        const double x = g["x"], iw = g["imageW"], sw = g["width"];
        box({{"x", x}, {"y", g["y"]}, {"width", iw}, {"height", g["imageH"]}}, 0.7, 0.3, 1);
        for (const double side : {-1.0, 1.0})
            box({{"x", x + side * (iw / 2 - sw / 2)}, {"y", g["y"]}, {"width", sw}, {"height", g["height"]}},
                1, 1, 1);
    }
    for (const auto& sw : L["secretSwitch"]) dot(sw["x"], sw["y"], 40, 1, 1, 0);
    for (const auto& key : {"lockBlockTable", "lockBlockTable2", "levelBoulder"})
        if (L.contains(key))
            for (const auto& b : L[key]) box(b, 0.6, 0.3, 0.1);
    for (const auto& key : {"spinner", "upDown", "downUp", "characterLoad", "spinBlock"})
        for (const auto& b : L[key]) box(b, 0.5, 0.5, 0.5);
    for (const auto& key : {"bridges", "ballPit", "bubbles"})
        for (const auto& b : L[key]) dot(b["x"], b["y"], 40, 0.3, 0.2, 0.1);
    for (const auto& f : t.src.value("fixed", nlohmann::json::array())) {
        double x = f[0], y = f[1];
        cairo_move_to(cr, x - 60, y - 60);
        cairo_line_to(cr, x + 60, y + 60);
        cairo_move_to(cr, x + 60, y - 60);
        cairo_line_to(cr, x - 60, y + 60);
        cairo_set_source_rgb(cr, 1, 0.5, 0);
        cairo_set_line_width(cr, 4 * px);
        cairo_stroke(cr);
    }
    // The start: the car stands at x 0, a quarter of the screen height above 0.
    dot(0, -80, 45, 1, 1, 1);
    dot(0, -80, 25, 0, 0, 0);
    // The direction of travel.
    cairo_move_to(cr, 0, -80);
    cairo_line_to(cr, 300 * t.carScale, -80);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 8 * px);
    cairo_stroke(cr);
    surf.save(file);
}

}  // namespace levelgen
