// Opened fonts and rendered text pixels, cached so a string is rasterised once per size.
#pragma once

#include <list>
#include <map>
#include <string>
#include <unordered_map>

#include "engine/display/renderer.hpp"
#include "engine/display/text.hpp"

typedef struct _TTF_Font TTF_Font;

namespace engine {

struct TextRaster {
    std::string key;
    PixelImage image;   // the text in its colour on transparent
    bool font = false;  // false: no font could be opened
};

class TextCache {
  public:
    // Never null; valid until the cache is cleared or the entry ages out. The pixels are in `color` (drawn
    // untinted, which SDL's software blitter copies fastest); measuring may pass any colour.
    const TextRaster* raster(const TextDef& def, double density, Color color = Color{});
    // The pixel size the raster of a single line will have, without rasterising it (texts that change
    // every frame, like a race clock, are then rasterised only when drawn). False for texts of several
    // lines (or wider than their wrap width), empty ones and when no font opens: ask raster() then.
    bool measureLine(const TextDef& def, double density, int& width, int& height);
    // Closes the fonts and drops the rasters (the engine calls it when it shuts down).
    void clear();

    static TextCache& instance();

  private:
    TTF_Font* font(const std::string& path, int pixelSize);
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    std::unordered_map<std::string, TextRaster> rasters_;
    std::list<std::string> order_;  // oldest first, for ageing out
};

}  // namespace engine
