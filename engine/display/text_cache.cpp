// Font and text raster cache on SDL_ttf.
#include "engine/display/text_cache.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <sstream>

#include "engine/core/log.hpp"
#include "engine/display/sdl/surface_pixels.hpp"

namespace engine {
namespace {
// Keeps opened fonts by path and pixel size, and rendered texts by a key made of everything that
// affects their pixels. A raster request resolves the font, looks up the key and renders only on a
// miss, with order_ recording insertion order for eviction. Measuring a line shares the fonts but
// stores no raster. Fonts stay open until clear().
constexpr std::size_t kMaxRasters = 2048;

// Makes a converted copy; the caller still has to free the surface it passed in. A failed
// conversion gives an empty image.
PixelImage toPixels(SDL_Surface* surface) {
    SDL_Surface* s = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!s) return {};
    return takeRgbaPixels(s);
}
}  // namespace

TextCache& TextCache::instance() {
    static TextCache cache;
    return cache;
}

TTF_Font* TextCache::font(const std::string& path, int pixelSize) {
    auto key = std::make_pair(path, pixelSize);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    // A failed start is not stored, so the next request tries again; a font that fails to open is
    // stored as null below and warns once.
    if (!TTF_WasInit() && TTF_Init() != 0) {
        log::error(std::string("SDL_ttf cannot start: ") + TTF_GetError());
        return nullptr;
    }
    TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize);
    if (!f) log::warn("font \"" + path + "\" cannot be opened: " + TTF_GetError());
    fonts_.emplace(key, f);
    return f;
}

const TextRaster* TextCache::raster(const TextDef& def, double density, Color color) {
    std::string path = Text::resolveFont(def.font);
    // Size 14 at density 1.5 gives 21 pixels; max() keeps tiny sizes at 1 or more.
    int px = std::max(1, static_cast<int>(std::lround(def.fontSize * density)));
    int wrap = def.width > 0 ? std::max(1, static_cast<int>(std::lround(def.width * density))) : 0;
    std::ostringstream k;
    // Alpha is fixed at 255 and absent from the key, so texts differing only in opacity share a
    // raster. A channel of 0.5 rounds to 128.
    SDL_Color c{static_cast<Uint8>(color.r * 255 + 0.5f), static_cast<Uint8>(color.g * 255 + 0.5f),
                static_cast<Uint8>(color.b * 255 + 0.5f), 255};
    k << path << '|' << px << '|' << wrap << '|' << static_cast<int>(def.align) << '|' << int(c.r) << ','
      << int(c.g) << ',' << int(c.b) << '|' << def.text;
    std::string key = k.str();
    auto it = rasters_.find(key);
    if (it != rasters_.end()) return &it->second;

    // Runs before the insertion, so the new entry cannot be evicted by its own call. At 2048
    // entries the 1024 inserted first go, however recently used; a pointer returned earlier must
    // not be kept across another call.
    if (rasters_.size() >= kMaxRasters) {
        // Drop the older half; texts that are still shown are simply made again.
        for (std::size_t i = 0; i < kMaxRasters / 2 && !order_.empty(); ++i) {
            rasters_.erase(order_.front());
            order_.pop_front();
        }
    }
    TextRaster r;
    r.key = key;
    TTF_Font* f = path.empty() ? nullptr : font(path, px);
    if (f) {
        // Stays false without a font, and that result is cached too; Text then draws its box.
        r.font = true;
        if (def.text.empty()) {
            // Empty text has width 0 but keeps a line's height, so its layout does not collapse.
            r.image.height = TTF_FontLineSkip(f);
        } else {
            TTF_SetFontWrappedAlign(f, def.align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                       : def.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                       : TTF_WRAPPED_ALIGN_LEFT);
            SDL_Surface* s =
                TTF_RenderUTF8_Blended_Wrapped(f, def.text.c_str(), c, static_cast<Uint32>(wrap));
            if (s) {
                r.image = toPixels(s);
                SDL_FreeSurface(s);
            } else {
                r.image.height = TTF_FontLineSkip(f);
            }
        }
    }
    // Must go together with the insertion below: an entry missing from order_ could never be
    // evicted.
    order_.push_back(key);
    return &rasters_.emplace(key, std::move(r)).first->second;
}

// Returns false when the text is not plainly one line, and the caller then needs raster(). The
// outputs may have been written even so and must be ignored.
bool TextCache::measureLine(const TextDef& def, double density, int& width, int& height) {
    if (def.text.empty() || def.text.find('\n') != std::string::npos) return false;
    std::string path = Text::resolveFont(def.font);
    int px = std::max(1, static_cast<int>(std::lround(def.fontSize * density)));
    TTF_Font* f = path.empty() ? nullptr : font(path, px);
    if (!f || TTF_SizeUTF8(f, def.text.c_str(), &width, &height) != 0 || width <= 0 || height <= 0)
        return false;
    // A wrapped text that fits its width is one line, as tall as the line.
    const int wrap = def.width > 0 ? std::max(1, static_cast<int>(std::lround(def.width * density))) : 0;
    // A 300 pixel line with width 100 at density 2 exceeds the wrap of 200, so it will break and
    // its height is unknown here.
    return wrap == 0 || width <= wrap;
}

void TextCache::clear() {
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    fonts_.clear();
    rasters_.clear();
    order_.clear();
    if (TTF_WasInit()) TTF_Quit();
}

}  // namespace engine
