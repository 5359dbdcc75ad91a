// Text objects: SDL_ttf rendering cached per string, font fallback, and a box when no font can be opened.
#include "engine/display/text.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/display/draw_context.hpp"
#include "engine/display/renderer.hpp"
#include "engine/display/stage.hpp"
#include "engine/display/text_cache.hpp"

namespace engine {

// Measures and draws text in content units while the glyphs are rasterised in output pixels.
// Changing the string or size only marks the layout stale; the next request for a size or bounds
// measures it, by a cheap line measurement if possible and by the full raster otherwise. Drawing
// fetches the raster from the text cache, has the renderer keep a texture under its key and places
// it within the bounds. Without a font, both paths fall back to a box.
const char* Text::kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

namespace {

bool fileReadable(const std::string& path) {
    SDL_RWops* f = path.empty() ? nullptr : SDL_RWFromFile(path.c_str(), "rb");
    if (!f) return false;
    SDL_RWclose(f);
    return true;
}

// Text is rendered at the output's pixel density so it stays sharp under the letterbox scale.
double pixelDensity() {
    return Stage::exists() ? Stage::current().content().scale() : 1.0;
}

}  // namespace

// Tries the resource path as given, then with .ttf added, then the default font. The outcome is
// remembered per name for the whole process, failures included, so a font file added later is not
// noticed.
std::string Text::resolveFont(const std::string& font) {
    static std::map<std::string, std::string> resolved;
    static std::set<std::string> warned;
    auto it = resolved.find(font);
    if (it != resolved.end()) return it->second;
    std::string path;
    if (!font.empty()) {
        std::string full = Paths::current().resolveResource(font);
        if (fileReadable(full))
            path = full;
        else if (fileReadable(full + ".ttf"))
            path = full + ".ttf";
        else if (warned.insert(font).second)
            log::warn("font \"" + font + "\" not found; using DejaVu Sans");
    }
    if (path.empty() && fileReadable(kDefaultFont)) path = kDefaultFont;
    if (path.empty() && warned.insert("").second) log::warn("no font could be opened; texts show as boxes");
    resolved.emplace(font, path);
    return path;
}

std::shared_ptr<Text> Text::create(const TextDef& def) {
    return std::shared_ptr<Text>(new Text(def));
}

Text::Text(const TextDef& def) : def_(def) {
    // The definition's colour only seeds the fill; measuring and drawing read fill.color, so later
    // fill changes show.
    fill.color = def.color;
}

void Text::setText(const std::string& text) {
    // Setting the same string every frame costs only this comparison.
    if (text == def_.text) return;
    def_.text = text;
    laidOut_ = false;
}

void Text::setFontSize(double size) {
    def_.fontSize = size;
    laidOut_ = false;
}

std::pair<double, double> Text::laidOut() const {
    if (!laidOut_) {
        layout();
        laidOut_ = true;
    }
    return {w_, h_};
}

void Text::layout() const {
    double density = pixelDensity();
    if (int w = 0, h = 0; TextCache::instance().measureLine(def_, density, w, h)) {
        w_ = def_.width > 0 ? def_.width : w / density;
        h_ = h / density;
        return;
    }
    // Reached for empty, multi-line or wrapped text, whose size is known only from the raster, and
    // when there is no font.
    const TextRaster* r = TextCache::instance().raster(def_, density, fill.color);
    if (r && r->font) {
        w_ = def_.width > 0 ? def_.width : r->image.width / density;
        h_ = r->image.height / density;
    } else {
        // No font at all: a box of about the size the text would take.
        std::size_t longest = 0, lines = 1, current = 0;
        // Counts bytes, so a multi-byte UTF-8 character widens the estimate. "abc" above "abcde"
        // at size 10 gives 0.6 * 10 * 5 = 30 wide and 1.2 * 10 * 2 = 24 high.
        for (char c : def_.text) {
            if (c == '\n') {
                ++lines;
                current = 0;
            } else {
                longest = std::max(longest, ++current);
            }
        }
        w_ = def_.width > 0 ? def_.width : 0.6 * def_.fontSize * static_cast<double>(longest);
        h_ = 1.2 * def_.fontSize * static_cast<double>(lines);
    }
}

Bounds Text::localBounds() const {
    const auto [w, h] = laidOut();
    return {-anchorX * w, -anchorY * h, (1 - anchorX) * w, (1 - anchorY) * h};
}

void Text::drawSelf(DrawContext& ctx, const Matrix& m, double a) {
    Bounds box = localBounds();
    double density = pixelDensity();
    const TextRaster* r = TextCache::instance().raster(def_, density, fill.color);
    if (!r || !r->font) {
        ctx.stroke(m,
                   {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}},
                   1, fillWith(a), true);
        return;
    }
    // The raster already has its colour, so the tint is white and brings in only the alpha; a fade
    // needs no new raster.
    Color tint{1, 1, 1, static_cast<float>(fill.color.a * a)};
    if (r->image.width == 0) return;  // empty string
    TexturePtr tex = ctx.renderer().cached("text:" + r->key, [r] { return r->image; });
    if (!tex) return;
    // The raster may be narrower than the wrap width: 120 units centred in a box of 200 start 40
    // from its left edge, and right-aligned they start at 80.
    double tw = r->image.width / density;
    double left = box.xMin;
    if (def_.align == TextAlign::Center)
        left = box.xMin + (box.width() - tw) / 2;
    else if (def_.align == TextAlign::Right)
        left = box.xMax - tw;
    ctx.texturedQuad(m, Bounds{left, box.yMin, left + tw, box.yMax}, tex.get(), tint, Bounds{0, 0, 1, 1},
                     blendMode);
}

void Text::describe(std::ostream& out) const {
    out << " text=\"" << def_.text << "\" size=" << def_.fontSize;
}

}  // namespace engine
