// quorvex_contact: lays chosen pictures side by side on a dark and a light band in one PNG, so the art can
// be judged together at the size the game shows it.
//   quorvex_contact --out sheet.png [--zoom Z] [--width W] item ...
// An item is one or more comma-separated layers "file.png[@scale][!sx,sy,sw,sh][#x,y,w,h][%rrggbb]" ("!"
// crops the picture to a pixel rectangle, such as one frame of a sheet): a layer is drawn at its pixel size /
// scale content units (scale: the pixels per unit it was written at, default 1), or in the given content
// rectangle, multiplied by the tint if one is given. Content units are shown zoom times, so zoom 2 shows
// everything as the game draws 480 x 320 content at twice its size.
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// One picture of an item: where it goes in the item's content units and an optional multiply tint, the way
// the game tints the plain car bodies and the grey boxes.
struct Layer {
    cairo_surface_t* s = nullptr;
    double x = 0, y = 0, w = 0, h = 0;
    bool tinted = false;
    bool cropped = false;
    double sx = 0, sy = 0, sw = 0, sh = 0;  // source rectangle in pixels, when cropped
    double r = 1, g = 1, b = 1;
};

struct Item {
    std::vector<Layer> layers;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // content bounds of all layers
    double w = 0, h = 0;                    // shown size
};

// "path[@scale][!sx,sy,sw,sh][#x,y,w,h][%rrggbb]" (the "!" part crops the picture, in pixels: one frame of a
// sheet)
bool parseLayer(std::string a, Layer& l) {
    if (auto p = a.find('%'); p != std::string::npos) {
        unsigned v = static_cast<unsigned>(std::strtoul(a.c_str() + p + 1, nullptr, 16));
        l.tinted = true;
        l.r = ((v >> 16) & 255) / 255.0;
        l.g = ((v >> 8) & 255) / 255.0;
        l.b = (v & 255) / 255.0;
        a = a.substr(0, p);
    }
    bool placed = false;
    if (auto p = a.find('#'); p != std::string::npos) {
        placed = std::sscanf(a.c_str() + p + 1, "%lf,%lf,%lf,%lf", &l.x, &l.y, &l.w, &l.h) == 4;
        a = a.substr(0, p);
    }
    if (auto p = a.find('!'); p != std::string::npos) {
        l.cropped = std::sscanf(a.c_str() + p + 1, "%lf,%lf,%lf,%lf", &l.sx, &l.sy, &l.sw, &l.sh) == 4;
        a = a.substr(0, p);
    }
    double scale = 1;
    if (auto p = a.rfind('@'); p != std::string::npos) {
        scale = std::atof(a.c_str() + p + 1);
        a = a.substr(0, p);
    }
    l.s = cairo_image_surface_create_from_png(a.c_str());
    if (cairo_surface_status(l.s) != CAIRO_STATUS_SUCCESS) {
        std::cerr << "cannot read " << a << "\n";
        cairo_surface_destroy(l.s);
        l.s = nullptr;
        return false;
    }
    if (!l.cropped) {
        l.sw = cairo_image_surface_get_width(l.s);
        l.sh = cairo_image_surface_get_height(l.s);
    }
    if (!placed) {
        l.w = l.sw / scale;
        l.h = l.sh / scale;
    }
    return true;
}

void drawLayer(cairo_t* cr, const Layer& l) {
    cairo_save(cr);
    cairo_translate(cr, l.x, l.y);
    cairo_scale(cr, l.w / l.sw, l.h / l.sh);
    cairo_rectangle(cr, 0, 0, l.sw, l.sh);
    cairo_clip(cr);
    cairo_translate(cr, -l.sx, -l.sy);
    cairo_push_group(cr);
    cairo_set_source_surface(cr, l.s, 0, 0);
    cairo_paint(cr);
    if (l.tinted) {
        cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
        cairo_set_source_rgb(cr, l.r, l.g, l.b);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_surface(cr, l.s, 0, 0);
        cairo_paint(cr);
    }
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = "/tmp/contact.png";
    double zoom = 2, width = 1400;
    std::vector<Item> items;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--zoom" && i + 1 < argc)
            zoom = std::atof(argv[++i]);
        else if (a == "--width" && i + 1 < argc)
            width = std::atof(argv[++i]);
        else {
            Item it;
            // Split into layers at the commas that are not inside a "!" or "#" group of four numbers.
            std::vector<std::string> parts(1);
            int inGroup = 0;
            for (char ch : a) {
                if (ch == '!' || ch == '#') inGroup = 3;
                if (ch == ',' && inGroup-- <= 0) {
                    parts.emplace_back();
                    continue;
                }
                parts.back() += ch;
            }
            for (const std::string& part : parts) {
                Layer l;
                if (parseLayer(part, l)) {
                    if (it.layers.empty()) it.x0 = l.x, it.y0 = l.y, it.x1 = l.x + l.w, it.y1 = l.y + l.h;
                    it.x0 = std::min(it.x0, l.x);
                    it.y0 = std::min(it.y0, l.y);
                    it.x1 = std::max(it.x1, l.x + l.w);
                    it.y1 = std::max(it.y1, l.y + l.h);
                    it.layers.push_back(l);
                }
            }
            if (it.layers.empty()) continue;
            it.w = (it.x1 - it.x0) * zoom;
            it.h = (it.y1 - it.y0) * zoom;
            items.push_back(it);
        }
    }
    // Rows of pictures, wrapped at the sheet width; each band repeats the layout.
    const double gap = 10;
    double x = gap, y = gap, rowH = 0;
    std::vector<std::pair<double, double>> at;
    for (const Item& it : items) {
        if (x + it.w + gap > width && x > gap) {
            x = gap;
            y += rowH + gap;
            rowH = 0;
        }
        at.push_back({x, y});
        x += it.w + gap;
        rowH = std::max(rowH, it.h);
    }
    double bandH = y + rowH + gap;
    cairo_surface_t* sheet =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(bandH * 2));
    cairo_t* cr = cairo_create(sheet);
    for (int band = 0; band < 2; ++band) {
        double top = band * bandH;
        cairo_rectangle(cr, 0, top, width, bandH);
        if (band == 0)
            cairo_set_source_rgb(cr, 0.12, 0.13, 0.17);
        else
            cairo_set_source_rgb(cr, 0.86, 0.88, 0.9);
        cairo_fill(cr);
        for (size_t k = 0; k < items.size(); ++k) {
            cairo_save(cr);
            cairo_translate(cr, at[k].first, top + at[k].second);
            cairo_scale(cr, zoom, zoom);
            cairo_translate(cr, -items[k].x0, -items[k].y0);
            for (const Layer& l : items[k].layers) drawLayer(cr, l);
            cairo_restore(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(sheet, out.c_str());
    cairo_surface_destroy(sheet);
    for (Item& it : items)
        for (Layer& l : it.layers) cairo_surface_destroy(l.s);
    return 0;
}
